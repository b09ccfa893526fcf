#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTemporaryDir>
#include <map>

// A skin archive written by the test into a folder of its own and made the
// toolkit's resource archive.
class SkinFixture {
public:
    SkinFixture();
    void Add(const QString& name, const QByteArray& bytes) { files_[name] = bytes; }
    void AddPicture(const QString& name, const QColor& color, int width = 8, int height = 8);
    // Writes the archive and points the toolkit at it.
    void Install();
    QString Folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::map<QString, QByteArray> files_;
};
