#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

// Mouse and balloon events of the tray icon, by the codes the main window's
// tray handler takes.
enum TrayEvent : int {
    kTrayMouseMove = 0x200,
    kTrayLeftButtonDown = 0x201,
    kTrayRightButtonUp = 0x205,
    kTrayBalloonHide = 0x403,
    kTrayBalloonTimeout = 0x404,
    kTrayBalloonClick = 0x405,
};

// The program's icon in the notification area, with its tooltip and balloon.
// The system's tray is one implementation; tests install another.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;

    // Puts the icon into the tray.
    virtual void show(const QIcon& icon, const QString& toolTip) = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    // Shows a balloon with the information icon; an empty text shows none.
    virtual void showMessage(const QString& title, const QString& text, int timeoutMs) = 0;
    virtual void hide() = 0;
    // True while the icon is shown in a tray that exists, so that a window
    // hidden to it can be brought back.
    virtual bool isVisible() const = 0;

    // Receives the icon's events (TrayEvent codes) on the UI thread.
    void setEventHandler(std::function<void(int)> handler) { handler_ = std::move(handler); }

protected:
    void raiseEvent(int code) {
        if (handler_)
            handler_(code);
    }

private:
    std::function<void(int)> handler_;
};

using TrayIconFactory = std::function<std::unique_ptr<TrayIcon>()>;

// Replaces the system's tray icon (tests); an empty factory restores it.
void SetTrayIconFactory(TrayIconFactory factory);
std::unique_ptr<TrayIcon> CreateTrayIcon();
