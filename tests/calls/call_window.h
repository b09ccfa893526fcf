#pragma once

#include "main_window_controls.h"

#include <QHash>
#include <QString>
#include <map>
#include <string>

// The main window's controls as the call code sees them, kept in memory: each
// named control of the main layout that the call code uses, with its text,
// visibility and attributes. Unknown names are missing controls.
class CallWindow {
public:
    struct ControlState {
        QString text;
        bool visible = true;
        std::map<std::string, QString> attributes;
    };

    CallWindow();
    ~CallWindow();
    CallWindow(const CallWindow&) = delete;
    CallWindow& operator=(const CallWindow&) = delete;

    ControlState& operator[](const std::string& name) { return controls_.at(name); }
    QString text(const std::string& name) const { return controls_.at(name).text; }
    bool visible(const std::string& name) const { return controls_.at(name).visible; }
    QString attribute(const std::string& name, const std::string& attr) const;
    void remove(const std::string& name) { controls_.erase(name); }

    int shownCount = 0;
    std::string focused;

private:
    std::map<std::string, ControlState> controls_;
};
