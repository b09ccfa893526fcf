/*
 * Builds clickable controls on Label. Button follows the pointer's hot and pushed state, grabs a
 * mnemonic shortcut from '&' text, and sends "click" to its PaintManager when activated by mouse
 * release, Space, Return or shortcut. Option adds a selected state: when it belongs to a named
 * group the manager keeps, selecting it clears the others, and changes send "selectchanged" after
 * the click.
 */
#include "controls.h"

#include "attributes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

Button::Button(QWidget* parent) : Label(parent) {
    setFocusPolicy(Qt::ClickFocus);
}

void Button::SetAttribute(const QString& name, const QString& value) {
    // Attributes handled by the status-image set come first, and the rest fall through to the
    // Button and Label ones.
    if (images_.SetAttribute(name, value)) {
        update();
        return;
    }
    if (name == "foreimage")
        foreImage_ = value;
    else if (name == "hottextcolor")
        hotTextColor_ = ParseColor(value);
    else if (name == "pushedtextcolor")
        pushedTextColor_ = ParseColor(value);
    else {
        Label::SetAttribute(name, value);
        // "showhtml" changes how the text is read, so whether it carries a mnemonic is checked
        // again.
        if (name == "showhtml")
            UpdateMnemonic();
        return;
    }
    update();
}

void Button::AssignText(const QString& text, bool plain) {
    Label::AssignText(text, plain);
    UpdateMnemonic();
}

// Only text that is neither plain nor markup and contains '&' is treated as having a mnemonic.
bool Button::HasMnemonicText() const {
    return !IsPlainText() && !IsMarkupText() && GetText().contains(u'&');
}

void Button::UpdateMnemonic() {
    // The old shortcut is released first, so a button holds at most one.
    if (shortcutId_)
        releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    if (HasMnemonicText())
        if (const QKeySequence key = QKeySequence::mnemonic(GetText()); !key.isEmpty())
            shortcutId_ = grabShortcut(key);
}

bool Button::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        // Two buttons with one letter: each press moves the focus on.
        if (static_cast<QShortcutEvent*>(event)->isAmbiguous())
            SetFocus();
        else if (IsEnabled())
            Activate();
        return true;
    }
    return Label::event(event);
}

void Button::PaintText(QPainter& painter) {
    if (!HasMnemonicText()) {
        Label::PaintText(painter);
        return;
    }
    painter.save();
    painter.setFont(ControlFont());
    painter.setPen(CurrentTextColor());
    // A negative align_ means none was set, so the default alignment applies.
    const int align = align_ >= 0 ? align_ : DefaultAlign();
    painter.drawText(rect().marginsRemoved(textPadding_), align | Qt::TextShowMnemonic | Qt::TextSingleLine,
                     GetText());
    painter.restore();
}

void Button::Activate() {
    if (GetManager())
        GetManager()->SendNotify(this, QStringLiteral("click"));
}

void Button::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !IsEnabled()) {
        event->ignore();
        return;
    }
    // Capturing on press lets the move and release handlers follow the drag even outside the
    // button.
    captured_ = true;
    SetPointerState(true, true);
    TakeUserFocus();
    event->accept();
}

void Button::mouseMoveEvent(QMouseEvent* event) {
    if (!captured_) {
        event->ignore();
        return;
    }
    // A held button looks pressed only while the pointer is over it.
    const bool inside = rect().contains(event->position().toPoint());
    SetPointerState(inside, inside);
}

void Button::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !captured_) {
        event->ignore();
        return;
    }
    captured_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    // Releasing outside the button un-presses it without activating.
    SetPointerState(inside, false);
    if (IsEnabled() && inside)
        Activate();
}

void Button::enterEvent(QEnterEvent*) {
    // Coming back over a still-held button shows it pressed again.
    SetPointerState(true, captured_);
}

void Button::leaveEvent(QEvent*) {
    SetPointerState(false, false);
}

// Hidden with its window (minimised, or hidden to the tray) the button is no
// longer under the pointer, and Qt may never report the pointer leaving it.
void Button::hideEvent(QHideEvent* event) {
    Label::hideEvent(event);
    captured_ = false;
    SetPointerState(false, false);
}

void Button::SetPointerState(bool hot, bool pushed) {
    // Repaints only when one of the two states actually changes.
    if (hot == hot_ && pushed == pushed_)
        return;
    hot_ = hot;
    pushed_ = pushed;
    update();
}

void Button::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && IsEnabled()) {
        Activate();
        return;
    }
    event->ignore();
}

void Button::PaintStatusImage(QPainter& painter) {
    DrawImage(painter, images_.For(IsEnabled(), pushed_, hot_, IsFocused()));
    DrawImage(painter, foreImage_);
}

QColor Button::CurrentTextColor() const {
    // rgb() drops the alpha, so the text colour is always drawn opaque.
    if (IsEnabled() && pushed_ && pushedTextColor_.isValid())
        return QColor(pushedTextColor_.rgb());
    if (IsEnabled() && hot_ && hotTextColor_.isValid())
        return QColor(hotTextColor_.rgb());
    return Label::CurrentTextColor();
}

// ---- Option ----

Option::~Option() {
    // Leaves its group so the manager no longer lists a destroyed option.
    if (GetManager() && !group_.isEmpty())
        GetManager()->RemoveOptionFromGroup(group_, this);
}

void Option::SetAttribute(const QString& name, const QString& value) {
    if (name == "group")
        SetGroup(value);
    else if (name == "selected")
        Selected(ParseBool(value));
    else if (name == "selectedimage")
        selectedImage_ = value;
    else if (name == "selectedhotimage")
        selectedHotImage_ = value;
    else if (name == "selectedtextcolor")
        selectedTextColor_ = ParseColor(value);
    else {
        Button::SetAttribute(name, value);
        return;
    }
    update();
}

void Option::SetGroup(const QString& group) {
    if (GetManager() && !group_.isEmpty())
        GetManager()->RemoveOptionFromGroup(group_, this);
    group_ = group;
    if (GetManager() && !group_.isEmpty())
        GetManager()->AddOptionToGroup(group_, this);
}

// Moves the option's group membership from the previous manager to the new one.
void Option::OnManagerChanged(PaintManager* previous) {
    if (group_.isEmpty())
        return;
    if (previous)
        previous->RemoveOptionFromGroup(group_, this);
    if (GetManager()) {
        GetManager()->AddOptionToGroup(group_, this);
        // An option that arrives selected takes the selection of its group.
        if (selected_)
            for (Option* other : GetManager()->GetOptionGroup(group_))
                if (other != this && other->selected_) {
                    other->selected_ = false;
                    other->update();
                }
    }
}

void Option::Selected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
    PaintManager* pm = GetManager();
    if (!group_.isEmpty()) {
        // A grouped option being deselected returns without notifying; only selecting it clears
        // the others and sends "selectchanged". An ungrouped option notifies both ways.
        if (!selected_)
            return;
        if (pm)
            for (Option* other : pm->GetOptionGroup(group_))
                if (other != this && other->selected_) {
                    other->selected_ = false;
                    other->update();
                }
    }
    if (pm)
        pm->SendNotify(this, QStringLiteral("selectchanged"));
}

void Option::Activate() {
    Button::Activate();
    // In a group, activation only selects, like a radio button; outside a group it toggles.
    // "click" is always sent before any "selectchanged".
    if (!group_.isEmpty())
        Selected(true);
    else
        Selected(!selected_);
}

void Option::PaintStatusImage(QPainter& painter) {
    if (selected_ && IsEnabled()) {
        // The selected-hot image falls back to the selected image; with neither set, the Button's
        // images are drawn.
        QString image = (hot_ && !selectedHotImage_.isEmpty()) ? selectedHotImage_ : selectedImage_;
        if (!image.isEmpty()) {
            DrawImage(painter, image);
            return;
        }
    }
    Button::PaintStatusImage(painter);
}

QColor Option::CurrentTextColor() const {
    if (selected_ && selectedTextColor_.isValid())
        return QColor(selectedTextColor_.rgb());
    return Button::CurrentTextColor();
}
