/*
 * Backs the TrayIcon interface with QSystemTrayIcon and turns Qt's activation, tooltip,
 * balloon-click and timer signals into TrayEvent codes for the registered handler. CreateTrayIcon
 * hands out this implementation unless a factory has been set through SetTrayIconFactory.
 */
#include "main_tray.h"

#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// The tray icon of the desktop, through QSystemTrayIcon. Qt reports no hover
// and no balloon time-out: the icon's tooltip request stands for the mouse
// moving over it, and the balloon counts as gone once its time has passed.
class SystemTrayIcon : public QObject, public TrayIcon {
public:
    SystemTrayIcon() {
        // The filter catches the icon's tooltip event, which stands for the pointer hovering over
        // it.
        icon_.installEventFilter(this);
        connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a single click and a context request are forwarded; other activation reasons,
            // such as a double click, raise nothing.
            if (reason == QSystemTrayIcon::Trigger)
                raiseEvent(kTrayLeftButtonDown);
            else if (reason == QSystemTrayIcon::Context)
                raiseEvent(kTrayRightButtonUp);
        });
        connect(&icon_, &QSystemTrayIcon::messageClicked, this, [this] {
            // Stopping the timer keeps a timeout from being reported after the balloon was already
            // clicked.
            balloonTimer_.stop();
            raiseEvent(kTrayBalloonClick);
        });
        balloonTimer_.setSingleShot(true);
        connect(&balloonTimer_, &QTimer::timeout, this, [this] { raiseEvent(kTrayBalloonTimeout); });
    }

    void show(const QIcon& icon, const QString& toolTip) override {
        icon_.setIcon(icon);
        icon_.setToolTip(toolTip);
        icon_.show();
    }
    void setToolTip(const QString& toolTip) override { icon_.setToolTip(toolTip); }
    void showMessage(const QString& title, const QString& text, int timeoutMs) override {
        if (text.isEmpty())
            return;
        icon_.showMessage(title, text, QSystemTrayIcon::Information, timeoutMs);
        // Each new balloon restarts the single-shot timer, so a timeout follows only the latest
        // balloon.
        balloonTimer_.start(timeoutMs);
    }
    void hide() override {
        balloonTimer_.stop();
        icon_.hide();
    }
    // Even a shown icon counts as invisible when the desktop has no tray.
    bool isVisible() const override { return QSystemTrayIcon::isSystemTrayAvailable() && icon_.isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &icon_ && event->type() == QEvent::ToolTip)
            raiseEvent(kTrayMouseMove);
        return QObject::eventFilter(watched, event);
    }

private:
    QSystemTrayIcon icon_;
    QTimer balloonTimer_;
};

// A function-local static, so the factory exists before its first use; an empty one means no
// replacement is set.
TrayIconFactory& Factory() {
    static TrayIconFactory factory;
    return factory;
}

} // namespace

void SetTrayIconFactory(TrayIconFactory factory) {
    Factory() = std::move(factory);
}

// A set factory wins over the system icon.
std::unique_ptr<TrayIcon> CreateTrayIcon() {
    if (Factory())
        return Factory()();
    return std::make_unique<SystemTrayIcon>();
}
