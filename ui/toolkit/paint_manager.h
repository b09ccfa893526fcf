#pragma once

#include <QFont>
#include <QHash>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Control;
class Option;
class QTimer;
class QWidget;

// One notification of a window's controls. Types used: "click",
// "selectchanged", "valuechanged", "itemselect", "itemclick", "itemactivate",
// "headerclick", "setfocus", "textchanged", "windowinit".
struct TNotify {
    QString sType;
    Control* pSender = nullptr;
    qint64 dwTimestamp = 0; // ms since the epoch
    QPoint ptMouse;         // cursor position in the window
    qintptr wParam = 0;     // itemselect: new index; valuechanged: new value
    qintptr lParam = 0;     // itemselect: previous index
};

// Receives a window's notifications, synchronously on the UI thread.
class INotify {
public:
    virtual void Notify(const TNotify& msg) = 0;

protected:
    ~INotify() = default;
};

// Settings of a layout's root Window element that the frame uses.
struct WindowSettings {
    QSize size;        // "size"
    QMargins sizeBox;  // "sizebox": resize border widths l,t,r,b
    QMargins caption;  // "caption": left inset, top, right inset, bottom
    QSize minInfo;     // "mininfo"
    QSize maxInfo;     // "maxinfo"
    QSize roundCorner; // "roundcorner": corner ellipse width, height
};

// A window's control tree, fonts, default attributes, notifications and timers.
class PaintManager {
public:
    PaintManager();
    ~PaintManager();
    PaintManager(const PaintManager&) = delete;
    PaintManager& operator=(const PaintManager&) = delete;

    void Init(QWidget* window) { window_ = window; }
    QWidget* GetPaintWindow() const { return window_; }

    // Makes root the window's control tree; the window then owns it.
    void AttachRoot(Control* root);
    Control* GetRoot() const { return root_; }
    // First control of that name in depth-first order (rows and items included).
    Control* FindControl(const QString& name) const;
    // The top-most visible control at a point of the window, or null.
    Control* FindControlAt(const QPoint& windowPos) const;

    void AddNotifier(INotify* notifier);
    void RemoveNotifier(INotify* notifier);
    void SendNotify(Control* sender, const QString& type, qintptr wParam = 0, qintptr lParam = 0);

    // Window timers by numeric id: arming an armed id restarts it. Each tick
    // goes to the timer handler. From another thread the call is posted to the
    // UI thread.
    void SetTimer(int id, int elapseMs);
    void KillTimer(int id);
    bool IsTimerActive(int id) const;
    void SetTimerHandler(std::function<void(int)> handler) { timerHandler_ = std::move(handler); }

    // Fonts by index in layout order; -1 or an unknown index is the default font.
    void AddFont(int index, const QFont& font, bool isDefault);
    QFont GetFont(int index) const;
    int GetFontCount() const { return static_cast<int>(fonts_.size()); }

    // Attribute lists that controls of a class element ("Button") start with.
    void SetDefaultAttributes(const QString& element, const QString& list) { defaults_[element] = list; }
    QString GetDefaultAttributes(const QString& element) const { return defaults_.value(element); }

    WindowSettings& Settings() { return settings_; }
    const WindowSettings& Settings() const { return settings_; }

    Control* GetFocus() const { return focus_; }
    // Moves the toolkit focus; with notify, a change raises "setfocus".
    void SetFocus(Control* control, bool notify);

    // Option groups, by group name within this window.
    void AddOptionToGroup(const QString& group, Option* option);
    void RemoveOptionFromGroup(const QString& group, Option* option);
    std::vector<Option*> GetOptionGroup(const QString& group) const;

    // A control leaves the tree (removed or destroyed).
    void ForgetControl(Control* control);

private:
    QWidget* window_ = nullptr;
    Control* root_ = nullptr;
    Control* focus_ = nullptr;
    std::vector<INotify*> notifiers_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
    std::function<void(int)> timerHandler_;
    std::map<int, QFont> fonts_;
    int defaultFont_ = -1;
    QHash<QString, QString> defaults_;
    QHash<QString, std::vector<Option*>> groups_;
    WindowSettings settings_;
};

// The main window's paint manager, set when the main window is created and
// never cleared. Null before that.
extern PaintManager* g_mainPaintManager;
