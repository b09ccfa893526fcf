/*
 * Gives one test its own XDG_DATA_HOME: a temporary folder holding "qzvphone". The destructor
 * restores the earlier value or unsets it.
 */
#include "temp_data_home.h"

#include <QDir>

TempDataHome::TempDataHome() : dir_(QDir::tempPath() + QStringLiteral("/qzvtest-XXXXXX")) {
    // Saved before the validity check, so the destructor restores correctly even when no folder
    // was made.
    hadPrevious_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    previous_ = qgetenv("XDG_DATA_HOME");
    // Without a folder, XDG_DATA_HOME is left untouched and ok() reports false.
    if (!dir_.isValid())
        return;
    QDir(dir_.path()).mkpath(QStringLiteral("qzvphone"));
    qputenv("XDG_DATA_HOME", dir_.path().toLocal8Bit());
}

TempDataHome::~TempDataHome() {
    if (hadPrevious_)
        qputenv("XDG_DATA_HOME", previous_);
    else
        qunsetenv("XDG_DATA_HOME");
}

std::string TempDataHome::root() const {
    return dir_.path().toStdString();
}

std::string TempDataHome::appDataDir() const {
    return root() + "/qzvphone";
}

std::string TempDataHome::file(const std::string& name) const {
    return appDataDir() + "/" + name;
}
