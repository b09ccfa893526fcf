/*
 * Wraps a frameless QLineEdit child that covers the control's text area. Text, length limit,
 * read-only state and echo mode all live in the line edit, and the Edit forwards calls to it. The
 * line edit is the focus proxy, and its user edits raise "textchanged" through the window's
 * manager. It is re-placed on every resize and whenever a border or padding attribute changes.
 */
#include "controls.h"

#include "attributes.h"

#include <QFocusEvent>
#include <QLineEdit>

Edit::Edit(QWidget* parent) : Control(parent), edit_(new QLineEdit(this)) {
    edit_->setFrame(false);
    // 255 matches the default of the maxchar attribute.
    edit_->setMaxLength(255);
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    // textEdited fires only for edits made by the user, so text set through AssignText raises no
    // notification.
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        if (GetManager())
            GetManager()->SendNotify(this, QStringLiteral("textchanged"));
    });
}

QString Edit::GetText() const {
    return edit_->text();
}

void Edit::AssignText(const QString& text, bool) {
    edit_->setText(text);
}

void Edit::SetEnabled(bool enabled) {
    Control::SetEnabled(enabled);
    edit_->setEnabled(enabled);
}

void Edit::SetMaxChar(int count) {
    // Limits below one become one; for example 0 or -5 gives a limit of 1.
    edit_->setMaxLength(qMax(1, count));
}
int Edit::GetMaxChar() const {
    return edit_->maxLength();
}
void Edit::SetReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
}
bool Edit::IsReadOnly() const {
    return edit_->isReadOnly();
}
void Edit::SetPasswordMode(bool password) {
    edit_->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

void Edit::SetAttribute(const QString& name, const QString& value) {
    if (name == "text")
        SetText(value);
    else if (name == "maxchar")
        SetMaxChar(ParseInt(value, 255));
    else if (name == "readonly")
        SetReadOnly(ParseBool(value));
    else if (name == "password")
        SetPasswordMode(ParseBool(value));
    else {
        Control::SetAttribute(name, value);
        if (name == "bordersize" || name == "bordercolor" || name == "textpadding")
            PlaceLineEdit();
        if (name == "font" || name == "textcolor") {
            // Control takes the new font or colour first, then they are copied here because the
            // line edit draws its own text.
            edit_->setFont(ControlFont());
            QPalette pal = edit_->palette();
            pal.setColor(QPalette::Text, CurrentTextColor());
            edit_->setPalette(pal);
        }
    }
}

void Edit::resizeEvent(QResizeEvent* event) {
    Control::resizeEvent(event);
    PlaceLineEdit();
    edit_->setFont(ControlFont());
}

// The text field lies inside the text padding and never over the border.
void Edit::PlaceLineEdit() {
    QRect area = rect().marginsRemoved(textPadding_);
    if (HasBorder()) {
        const int border = GetBorderSize();
        // Example: a 100x30 control with padding 2 and border 4 gives the padded rectangle
        // 2,2,96x26, which is cut to 4,4,92x22.
        area &= rect().marginsRemoved(QMargins(border, border, border, border));
    }
    edit_->setGeometry(area);
}

bool Edit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::FocusIn) {
        // Only focus gained by mouse, Tab or Backtab counts as the user's; focus set by code
        // leaves TakeUserFocus uncalled, and the event is passed on either way.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason)
            TakeUserFocus();
    }
    return Control::eventFilter(watched, event);
}
