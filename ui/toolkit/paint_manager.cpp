/*
 * Holds one window's control tree and the services its controls share: lookup by name or by point,
 * notifications sent to registered listeners, numbered timers, fonts by index, default attribute
 * lists, focus and option groups. Init should come before AttachRoot, so that the root is parented
 * to the window and sized to it. Controls that leave the tree report it through ForgetControl,
 * which clears the focus, root and group entries that point to them. Timer calls made on another
 * thread are posted to the UI thread, while notifications are delivered at once on the calling
 * thread.
 */
#include "paint_manager.h"

#include "control.h"
#include "controls.h"
#include "ui_thread.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QTimer>

PaintManager* g_mainPaintManager = nullptr;

PaintManager::PaintManager() = default;

PaintManager::~PaintManager() {
    // The timers are destroyed before the root is detached, so no tick reaches the handler while
    // the tree is being unhooked.
    timers_.clear();
    if (root_)
        root_->SetManagerTree(nullptr);
}

void PaintManager::AttachRoot(Control* root) {
    // Only a different previous root is detached; attaching the same root again keeps its manager.
    if (root_ && root_ != root)
        root_->SetManagerTree(nullptr);
    root_ = root;
    if (!root_)
        return;
    if (window_)
        root_->setParent(window_);
    root_->Attach(nullptr, this);
    root_->QWidget::setVisible(root_->IsOwnVisible());
    if (window_)
        root_->setGeometry(window_->rect());
    // Layout runs after the geometry is set, so the children are placed for the window's size.
    root_->Relayout();
}

namespace {
Control* FindByName(Control* control, const QString& name) {
    if (control->GetName() == name)
        return control;
    // A List reports only the rows built so far, so rows not yet built are never found by name.
    for (Control* child : control->AllChildren())
        if (Control* found = FindByName(child, name))
            return found;
    return nullptr;
}
} // namespace

Control* PaintManager::FindControl(const QString& name) const {
    if (!root_ || name.isEmpty())
        return nullptr;
    return FindByName(root_, name);
}

Control* PaintManager::FindControlAt(const QPoint& windowPos) const {
    if (!window_)
        return nullptr;
    // Walks up from the deepest widget at the point and returns the first Control that belongs to
    // this manager, skipping plain widgets and controls of other managers.
    for (QWidget* w = window_->childAt(windowPos); w && w != window_; w = w->parentWidget())
        if (auto* control = qobject_cast<Control*>(w); control && control->GetManager() == this)
            return control;
    return nullptr;
}

void PaintManager::AddNotifier(INotify* notifier) {
    // Null notifiers and notifiers already registered are ignored.
    if (notifier && std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end())
        notifiers_.push_back(notifier);
}

void PaintManager::RemoveNotifier(INotify* notifier) {
    std::erase(notifiers_, notifier);
}

void PaintManager::SendNotify(Control* sender, const QString& type, qintptr wParam, qintptr lParam) {
    TNotify msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.dwTimestamp = QDateTime::currentMSecsSinceEpoch();
    if (window_)
        msg.ptMouse = window_->mapFromGlobal(QCursor::pos());
    msg.wParam = wParam;
    msg.lParam = lParam;
    // A handler may add or remove notifiers.
    const auto notifiers = notifiers_;
    for (INotify* notifier : notifiers)
        if (std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end())
            notifier->Notify(msg);
}

void PaintManager::SetTimer(int id, int elapseMs) {
    if (!OnUiThread()) {
        // The posted call captures this, so the manager must outlive it.
        PostToUiThread([this, id, elapseMs] { SetTimer(id, elapseMs); });
        return;
    }
    // One QTimer is made per id and then reused, so arming an id that is already running restarts
    // it.
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] {
            if (timerHandler_)
                timerHandler_(id);
        });
    }
    // A negative interval is treated as 0.
    timer->start(qMax(0, elapseMs));
}

void PaintManager::KillTimer(int id) {
    if (!OnUiThread()) {
        PostToUiThread([this, id] { KillTimer(id); });
        return;
    }
    auto it = timers_.find(id);
    // A stopped timer stays in the map and can be armed again; an unknown id does nothing.
    if (it != timers_.end())
        it->second->stop();
}

bool PaintManager::IsTimerActive(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

void PaintManager::AddFont(int index, const QFont& font, bool isDefault) {
    fonts_[index] = font;
    // Only the first font marked as default becomes the default; later ones are ignored.
    if (isDefault && defaultFont_ < 0)
        defaultFont_ = index;
}

QFont PaintManager::GetFont(int index) const {
    auto it = fonts_.find(index);
    if (it != fonts_.end())
        return it->second;
    // Example: with fonts 0 and 1 and no default, GetFont(7) returns font 0; with no fonts at all
    // it returns the application font.
    it = fonts_.find(defaultFont_ >= 0 ? defaultFont_ : 0);
    if (it != fonts_.end())
        return it->second;
    return QApplication::font();
}

void PaintManager::SetFocus(Control* control, bool notify) {
    if (control && control->GetManager() != this)
        return;
    // Qt focus is set even when the toolkit focus does not change; notify chooses the mouse focus
    // reason.
    if (control)
        control->setFocus(notify ? Qt::MouseFocusReason : Qt::OtherFocusReason);
    if (focus_ == control)
        return;
    focus_ = control;
    if (notify && control)
        SendNotify(control, QStringLiteral("setfocus"));
}

void PaintManager::AddOptionToGroup(const QString& group, Option* option) {
    auto& members = groups_[group];
    if (std::find(members.begin(), members.end(), option) == members.end())
        members.push_back(option);
}

void PaintManager::RemoveOptionFromGroup(const QString& group, Option* option) {
    auto it = groups_.find(group);
    if (it != groups_.end())
        std::erase(it.value(), option);
}

std::vector<Option*> PaintManager::GetOptionGroup(const QString& group) const {
    // An unknown group gives an empty list.
    return groups_.value(group);
}

void PaintManager::ForgetControl(Control* control) {
    if (focus_ == control)
        focus_ = nullptr;
    if (root_ == control)
        root_ = nullptr;
    // The control is removed from every group, whatever its name.
    for (auto it = groups_.begin(); it != groups_.end(); ++it)
        std::erase_if(it.value(), [control](Option* o) { return static_cast<Control*>(o) == control; });
}
