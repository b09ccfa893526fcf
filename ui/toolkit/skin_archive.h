#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Where layouts and pictures come from: a ZIP archive in the resource folder.
// Both are set once at start; the archive path is folder + "/" + archive name.
void SetResourcePath(const QString& folder);
void SetResourceZip(const QString& archiveName);
QString ResourceZipPath();

// Reads one file of the skin archive. Names are case-sensitive. False when the
// archive or the file is missing or damaged.
bool ReadSkinFile(const QString& name, QByteArray& data);

// A picture of the skin archive (png, bmp, jpg), cached until the archive
// changes. A null image when it cannot be read.
QImage LoadSkinImage(const QString& name);
