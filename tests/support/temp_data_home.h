#pragma once

#include <QTemporaryDir>
#include <string>

// A fresh per-user data folder for one test: XDG_DATA_HOME points at a new
// temporary folder (removed at the end) that holds an empty "qzvphone" folder.
class TempDataHome {
public:
    TempDataHome();
    ~TempDataHome();
    TempDataHome(const TempDataHome&) = delete;
    TempDataHome& operator=(const TempDataHome&) = delete;

    bool ok() const { return dir_.isValid(); }
    // The XDG_DATA_HOME folder.
    std::string root() const;
    // The program's folder inside it ("<root>/qzvphone"), no trailing '/'.
    std::string appDataDir() const;
    // A path inside the program's folder.
    std::string file(const std::string& name) const;

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};
