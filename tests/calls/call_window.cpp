/*
 * CallWindow stands in for the main window. The constructor creates the controls the call code
 * uses and points the global g_mainWindowHooks at lambdas that read and write them, and the
 * destructor clears those hooks. Because every lambda captures this, the hooks work only while the
 * object lives, and a second instance would overwrite the first one's hooks. Reading an unknown
 * name gives an empty text, and writes to it are ignored.
 */
#include "call_window.h"

CallWindow::CallWindow() {
    for (const char* name :
         {"line_1", "line_2", "line_3", "edit_dialnum", "last_callhis_list", "stat_callout", "stat_callin",
          "btn_dial", "mic_detect", "spk_detect", "call_rcd", "rcd_stat"})
        controls_[name] = ControlState{};
    // The dial field and the recording status start hidden; every other control starts visible, as
    // ControlState sets by default.
    controls_["edit_dialnum"].visible = false;
    controls_["rcd_stat"].visible = false;

    MainWindowHooks& c = g_mainWindowHooks;
    // A control dropped with remove() is reported as missing from then on.
    c.exists = [this](const char* name) { return controls_.count(name) != 0; };
    c.text = [this](const char* name) {
        auto it = controls_.find(name);
        return it == controls_.end() ? QString() : it->second.text;
    };
    c.setText = [this](const char* name, const QString& text) {
        if (auto it = controls_.find(name); it != controls_.end())
            it->second.text = text;
    };
    c.setVisible = [this](const char* name, bool visible) {
        if (auto it = controls_.find(name); it != controls_.end())
            it->second.visible = visible;
    };
    c.setAttribute = [this](const char* name, const char* attribute, const QString& value) {
        if (auto it = controls_.find(name); it != controls_.end())
            it->second.attributes[attribute] = value;
    };
    // Focus is kept as a bare name and is never checked against the controls.
    c.setFocus = [this](const char* name) { focused = name; };
    c.showMainWindow = [this] { ++shownCount; };
}

// Each hook is nulled so the call code cannot call into a window that has been destroyed.
CallWindow::~CallWindow() {
    MainWindowHooks& c = g_mainWindowHooks;
    c.exists = nullptr;
    c.text = nullptr;
    c.setText = nullptr;
    c.setVisible = nullptr;
    c.setAttribute = nullptr;
    c.setFocus = nullptr;
    c.showMainWindow = nullptr;
}

// An unknown control throws std::out_of_range from at(); an unknown attribute gives an empty
// string.
QString CallWindow::attribute(const std::string& name, const std::string& attr) const {
    const auto& attrs = controls_.at(name).attributes;
    auto it = attrs.find(attr);
    return it == attrs.end() ? QString() : it->second;
}
