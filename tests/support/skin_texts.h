#pragma once

#include <QHash>
#include <QString>

// The "uistr_" label texts of a skin layout file, by label name.
QHash<QString, QString> ReadSkinTexts(const QString& layoutPath);

// The texts of the main window's layout in the source tree.
const QHash<QString, QString>& MainSkinTexts();
