/*
 * A frameless top-level window whose content is a control tree built from a skin layout and held
 * by the paint manager pm_. Create must run first: it initialises pm_, builds and attaches the
 * root, applies size limits and installs an application-wide event filter. The filter turns left
 * presses on frame hit codes into system moves and resizes and hands keys to OnKeyDown. Resizes
 * and state changes lay out the root again, swap the max and restore buttons and recompute the
 * rounded mask. Close queues a close that OnClose may refuse.
 */
#include "skin_window.h"

#include "layout_builder.h"
#include "message_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Queued, so the exit happens after the current event is handled. With no application object
// nothing happens.
void PostQuit() {
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// WA_DeleteOnClose makes an accepted close delete the window, so no raw pointer to it may be used
// afterwards.
SkinWindow::SkinWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
}

SkinWindow::~SkinWindow() {
    // The controls go first, while the paint manager they report to still exists.
    delete pm_.GetRoot();
#ifdef __GLIBC__
    // Long lists leave their rows' many small blocks free in malloc's heap,
    // which glibc gives back to the system only when asked: closing the
    // history of 20000 calls then gives back 4 MB of 41 (qzv_list_windows_bench).
    malloc_trim(0);
#endif
}

bool SkinWindow::Create(const QString& title, int width, int height) {
    setWindowTitle(title);
    // A fixed translucency of 240/255, about 94 percent opaque.
    setWindowOpacity(240 / 255.0);
    resize(width, height);
    pm_.Init(this);
    OnPrepareCreate();
    Control* root = BuildLayout(GetSkinFile(), pm_);
    // Without a layout the window reports the error, asks the application to quit and deletes
    // itself later; after a false return the caller must not use it.
    if (!root) {
        ShowMessageBox(nullptr, QStringLiteral("Missing skin data.."), QStringLiteral("ERROR"),
                       MsgButtons::Ok, MsgIcon::Error);
        PostQuit();
        deleteLater();
        return false;
    }
    pm_.AttachRoot(root);
    // Each limit applies only when the layout sets it; an empty size leaves Qt's limit in place.
    const WindowSettings& s = pm_.Settings();
    if (!s.minInfo.isEmpty())
        setMinimumSize(s.minInfo);
    if (!s.maxInfo.isEmpty())
        setMaximumSize(s.maxInfo);
    pm_.AddNotifier(this);
    pm_.SetTimerHandler([this](int id) { OnTimer(id); });
    // Filtering the whole application lets the window see presses and keys aimed at its child
    // controls. OwnsEvent narrows this to widgets inside this window.
    qApp->installEventFilter(this);
    UpdateRegion();
    InitWindow();
    return true;
}

void SkinWindow::CenterWindow() {
    // Falls back to the primary screen while the window has none. With no screen at all the window
    // stays where it is.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void SkinWindow::Close() {
    // Queued, so the close runs after the current event returns rather than inside the caller.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

HitCode SkinWindow::HitTestAt(const QPoint& windowPos) const {
    const Control* control = pm_.FindControlAt(windowPos);
    const WindowSettings& s = pm_.Settings();
    return FrameHitTest(windowPos, size(), s.sizeBox, s.caption, isMaximized(),
                        control ? control->GetClass() : QString());
}

bool SkinWindow::OnKeyDown(QKeyEvent* event) {
    if (IsDialog() && event->key() == Qt::Key_Escape) {
        Close();
        return true;
    }
    return false;
}

bool SkinWindow::OnCaptionButtonClick(const Control* sender) {
    if (!sender)
        return false;
    // Caption buttons are looked up by name on each click; a button the layout lacks never
    // matches.
    if (sender == pm_.FindControl(QStringLiteral("closebtn")))
        Close();
    else if (sender == pm_.FindControl(QStringLiteral("minbtn")))
        SendSysCommand(SysCommand::Minimize);
    else if (sender == pm_.FindControl(QStringLiteral("maxbtn")))
        SendSysCommand(SysCommand::Maximize);
    else if (sender == pm_.FindControl(QStringLiteral("restorebtn")))
        SendSysCommand(SysCommand::Restore);
    else
        return false;
    return true;
}

void SkinWindow::OnSysCommand(SysCommand command) {
    switch (command) {
    case SysCommand::Minimize:
        showMinimized();
        break;
    case SysCommand::Maximize:
        showMaximized();
        break;
    case SysCommand::Restore:
        showNormal();
        break;
    case SysCommand::Close:
        Close();
        break;
    }
}

// Matches only widgets whose top-level window is this one, so events of other windows and of
// non-widget objects pass through.
bool SkinWindow::OwnsEvent(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == this;
}

namespace {
Qt::Edges EdgesOf(HitCode code) {
    switch (code) {
    case HitCode::Left:
        return Qt::LeftEdge;
    case HitCode::Right:
        return Qt::RightEdge;
    case HitCode::Top:
        return Qt::TopEdge;
    case HitCode::Bottom:
        return Qt::BottomEdge;
    case HitCode::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case HitCode::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case HitCode::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HitCode::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}
} // namespace

bool SkinWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && OwnsEvent(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // An unhandled key travels up from the focused control to the window;
        // the window sees each press once.
        if (event == lastKey_ && int(type) == lastKeyType_ && key->key() == lastKeyCode_ &&
            key->timestamp() == lastKeyTime_)
            return false;
        // Remembered so that a later delivery of this same event to a parent widget is recognised
        // and skipped.
        lastKey_ = event;
        lastKeyType_ = int(type);
        lastKeyCode_ = key->key();
        lastKeyTime_ = key->timestamp();
        if (type == QEvent::KeyPress && OnKeyDown(key))
            return true;
        return false;
    }
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && OwnsEvent(watched)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button drives the frame; other buttons go on to the controls.
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Mapped through global coordinates because watched may be any child widget, whose own
        // position is not relative to the window.
        const QPoint pos = mapFromGlobal(mouse->globalPosition().toPoint());
        const HitCode code = HitTestAt(pos);
        if (code == HitCode::Client)
            return false;
        // A double click on the caption toggles maximize. On an edge it is consumed and does
        // nothing.
        if (type == QEvent::MouseButtonDblClick) {
            if (code == HitCode::Caption)
                OnSysCommand(isMaximized() ? SysCommand::Restore : SysCommand::Maximize);
            return true;
        }
        // Move and resize are handed to the window system. The press is consumed even when there
        // is no native window yet.
        if (QWindow* handle = windowHandle()) {
            if (code == HitCode::Caption)
                handle->startSystemMove();
            else
                handle->startSystemResize(EdgesOf(code));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Builds a rounded rectangle from two crossing bands and four corner ellipses. A 300x200 window
// with corner 10x10 gives bands (0,5,300,190) and (5,0,290,200) plus a 10x10 ellipse in each
// corner. While minimized, or when no rounding is set, nothing is done and any earlier mask stays.
void SkinWindow::UpdateRegion() {
    const QSize corner = pm_.Settings().roundCorner;
    if (isMinimized() || corner.isEmpty())
        return;
    const int w = width(), h = height();
    // Capped to the window, so a window smaller than the corner does not give negative band sizes.
    const int ew = qMin(corner.width(), w), eh = qMin(corner.height(), h);
    QRegion region(0, eh / 2, w, h - eh);
    region += QRegion(ew / 2, 0, w - ew, h);
    region += QRegion(0, 0, ew, eh, QRegion::Ellipse);
    region += QRegion(w - ew, 0, ew, eh, QRegion::Ellipse);
    region += QRegion(0, h - eh, ew, eh, QRegion::Ellipse);
    region += QRegion(w - ew, h - eh, ew, eh, QRegion::Ellipse);
    setMask(region);
}

void SkinWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (Control* root = pm_.GetRoot()) {
        // The root fills the window and lays out again on every resize, before the mask is
        // recomputed.
        root->setGeometry(rect());
        root->Relayout();
    }
    UpdateRegion();
}

void SkinWindow::SwapCaptionButtons() {
    const bool maximized = isMaximized();
    // Acts only when the maximized state really changes, so repeated state events do not toggle
    // the buttons again.
    if (maximized == wasMaximized_)
        return;
    wasMaximized_ = maximized;
    if (Control* max = pm_.FindControl(QStringLiteral("maxbtn")))
        max->SetOwnVisible(!maximized);
    if (Control* restore = pm_.FindControl(QStringLiteral("restorebtn")))
        restore->SetOwnVisible(maximized);
}

void SkinWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        SwapCaptionButtons();
        UpdateRegion();
    }
}

void SkinWindow::closeEvent(QCloseEvent* event) {
    // OnClose may refuse. An ignored event keeps the window open and, despite WA_DeleteOnClose,
    // not deleted.
    if (OnClose())
        event->accept();
    else
        event->ignore();
}

void SkinWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // windowinit is sent once, on the first show with a root, not again when the window is shown
    // after hiding.
    if (!windowInitSent_ && pm_.GetRoot()) {
        windowInitSent_ = true;
        pm_.SendNotify(pm_.GetRoot(), QStringLiteral("windowinit"));
    }
}
