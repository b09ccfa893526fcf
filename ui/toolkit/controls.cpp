/*
 * Implements the interactive controls: buttons and options that pick a picture by state, an edit,
 * a combo box and a slider that each wrap a Qt child widget, and a progress bar. Each wrapping
 * control makes its Qt widget the focus proxy, passes on the enabled state, and sets the child's
 * geometry on resize. An event filter turns focus gained by mouse or Tab into toolkit focus. User
 * actions reach the window as PaintManager notifications, while changes made in code run under
 * QSignalBlocker so they raise none. Options that share a group name deselect each other through
 * the manager's group list.
 */
#include "controls.h"

#include "attributes.h"
#include "list.h"
#include "markup.h"
#include "text_render.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyledItemDelegate>

// ---- Button ----

Button::Button(QWidget* parent) : Label(parent) {
    // Click focus only: Tab never lands here, so Space or Return reach keyPressEvent only after a
    // click or SetFocus.
    setFocusPolicy(Qt::ClickFocus);
}

// Each name handled here repaints. Other names go to Label and return early, so this update is
// skipped for them.
void Button::SetAttribute(const QString& name, const QString& value) {
    if (name == "normalimage")
        normalImage_ = value;
    else if (name == "hotimage")
        hotImage_ = value;
    else if (name == "pushedimage")
        pushedImage_ = value;
    else if (name == "focusedimage")
        focusedImage_ = value;
    else if (name == "disabledimage")
        disabledImage_ = value;
    else if (name == "foreimage")
        foreImage_ = value;
    else if (name == "hottextcolor")
        hotTextColor_ = ParseColor(value);
    else if (name == "pushedtextcolor")
        pushedTextColor_ = ParseColor(value);
    else {
        Label::SetAttribute(name, value);
        return;
    }
    update();
}

// Without a manager, activation raises nothing. Option builds its selection on top of this click.
void Button::Activate() {
    if (GetManager())
        GetManager()->SendNotify(this, QStringLiteral("click"));
}

// Only a left press on an enabled button is taken. Other presses are ignored so the parent can see
// them. pushed_ records that the press began here, which release relies on.
void Button::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !IsEnabled()) {
        event->ignore();
        return;
    }
    pushed_ = true;
    TakeUserFocus();
    update();
    event->accept();
}

// A release with no press of our own is ignored. Clearing pushed_ first means the pushed image
// goes away even when no click follows.
void Button::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pushed_) {
        event->ignore();
        return;
    }
    pushed_ = false;
    update();
    // The click fires only if the pointer is still inside. For a 40x20 button pressed at (5,5) and
    // released at (50,5), rect() does not contain the point, so dragging off cancels the click.
    if (IsEnabled() && rect().contains(event->position().toPoint()))
        Activate();
}

// hot_ drives the hover picture and the hover text colour.
void Button::enterEvent(QEnterEvent*) {
    hot_ = true;
    update();
}

void Button::leaveEvent(QEvent*) {
    hot_ = false;
    update();
}

// Space or Return on an enabled button activates it at once, with no pushed picture shown. Other
// keys, and any key while disabled, are ignored so they pass to the parent.
void Button::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && IsEnabled()) {
        Activate();
        return;
    }
    event->ignore();
}

// Priority is disabled, then pushed, then hot, then focused. An empty choice falls back to
// normalimage, so a hovered button with no hotimage shows its normal picture. foreimage is drawn
// on top in every state.
void Button::PaintStatusImage(QPainter& painter) {
    QString image;
    if (!IsEnabled())
        image = disabledImage_;
    else if (pushed_)
        image = pushedImage_;
    else if (hot_)
        image = hotImage_;
    else if (IsFocused())
        image = focusedImage_;
    if (image.isEmpty())
        image = normalImage_;
    DrawImage(painter, image);
    DrawImage(painter, foreImage_);
}

// rgb() yields an opaque value, so the pushed and hot colours lose any alpha. Both apply only
// while enabled.
QColor Button::CurrentTextColor() const {
    if (IsEnabled() && pushed_ && pushedTextColor_.isValid())
        return QColor(pushedTextColor_.rgb());
    if (IsEnabled() && hot_ && hotTextColor_.isValid())
        return QColor(hotTextColor_.rgb());
    return Label::CurrentTextColor();
}

// ---- Option ----

Option::~Option() {
    // Leaving the group here keeps the manager's group list free of a destroyed option.
    if (GetManager() && !group_.isEmpty())
        GetManager()->RemoveOptionFromGroup(group_, this);
}

// "selected" goes through Selected, so with a manager already set it can raise selectchanged and
// clear other options in the group.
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

// Leave the old group before joining the new one. With no manager only the name is stored, and
// registration waits for OnManagerChanged. Selection is not reconciled here.
void Option::SetGroup(const QString& group) {
    if (GetManager() && !group_.isEmpty())
        GetManager()->RemoveOptionFromGroup(group_, this);
    group_ = group;
    if (GetManager() && !group_.isEmpty())
        GetManager()->AddOptionToGroup(group_, this);
}

// Moves the group registration from the previous manager to the new one. With no group there is
// nothing to move.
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

// Setting the same value returns without notifying. In a group, deselecting returns before the
// notification, so only a selection is reported there. An ungrouped option reports both
// directions. Options cleared by this one get a repaint but no notification of their own.
void Option::Selected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
    PaintManager* pm = GetManager();
    if (!group_.isEmpty()) {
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

// The click is sent before the selection changes. A grouped option only selects, so clicking a
// selected one keeps it selected. An ungrouped option toggles.
void Option::Activate() {
    Button::Activate();
    if (!group_.isEmpty())
        Selected(true);
    else
        Selected(!selected_);
}

// When selected and enabled, selectedhotimage is used while hovered if it is set, otherwise
// selectedimage. If the chosen picture is empty, the button's state pictures apply. A disabled
// selected option shows the button's disabled picture.
void Option::PaintStatusImage(QPainter& painter) {
    if (selected_ && IsEnabled()) {
        QString image = (hot_ && !selectedHotImage_.isEmpty()) ? selectedHotImage_ : selectedImage_;
        if (!image.isEmpty()) {
            DrawImage(painter, image);
            return;
        }
    }
    Button::PaintStatusImage(painter);
}

// Unlike the hot and pushed colours, the selected colour is used even while disabled.
QColor Option::CurrentTextColor() const {
    if (selected_ && selectedTextColor_.isValid())
        return QColor(selectedTextColor_.rgb());
    return Button::CurrentTextColor();
}

// ---- Edit ----

Edit::Edit(QWidget* parent) : Control(parent), edit_(new QLineEdit(this)) {
    // No frame, and 255 characters until maxchar says otherwise.
    edit_->setFrame(false);
    edit_->setMaxLength(255);
    edit_->installEventFilter(this);
    // As focus proxy, the line edit gets the focus given to this control.
    setFocusProxy(edit_);
    // textEdited fires only on user edits, not on setText, so AssignText raises no "textchanged".
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        if (GetManager())
            GetManager()->SendNotify(this, QStringLiteral("textchanged"));
    });
}

QString Edit::GetText() const {
    return edit_->text();
}

// The plain flag is unused: a line edit always shows its text as given.
void Edit::AssignText(const QString& text, bool) {
    edit_->setText(text);
}

void Edit::SetEnabled(bool enabled) {
    Control::SetEnabled(enabled);
    edit_->setEnabled(enabled);
}

// Lengths below 1 become 1; maxchar="0" allows one character.
void Edit::SetMaxChar(int count) {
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
        // The line edit draws its own text, so a new font or text colour stored by the base is
        // copied into its font and palette.
        Control::SetAttribute(name, value);
        if (name == "font" || name == "textcolor") {
            edit_->setFont(ControlFont());
            QPalette pal = edit_->palette();
            pal.setColor(QPalette::Text, CurrentTextColor());
            edit_->setPalette(pal);
        }
    }
}

void Edit::resizeEvent(QResizeEvent* event) {
    Control::resizeEvent(event);
    // The line edit fills the control minus textpadding, and the font is applied again on each
    // resize.
    edit_->setGeometry(rect().marginsRemoved(textPadding_));
    edit_->setFont(ControlFont());
}

// Only mouse and Tab focus count as the user's. Focus moved by code gives no "setfocus". The event
// is passed on either way.
bool Edit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason)
            TakeUserFocus();
    }
    return Control::eventFilter(watched, event);
}

// ---- Combo ----

namespace {

// Per-entry data for the delegate: the text as set, and whether it is drawn as markup.
constexpr int kRawTextRole = Qt::UserRole + 1;
constexpr int kMarkupRole = Qt::UserRole + 2;

// Draws the drop-down entries with their markup (fonts, pictures); the box
// itself shows the entry's text without tags.
class MarkupItemDelegate : public QStyledItemDelegate {
public:
    explicit MarkupItemDelegate(Combo* combo) : QStyledItemDelegate(combo), combo_(combo) {}

    // Plain entries are drawn by Qt. Markup entries get Qt's background and selection with the
    // text blanked, then the markup is drawn 4 px in from each side in the selected or normal text
    // colour.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!index.data(kMarkupRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        DrawControlText(*painter, option.rect.adjusted(4, 0, -4, 0), index.data(kRawTextRole).toString(),
                        true, option.font, color, Qt::AlignLeft | Qt::AlignVCenter, combo_->GetManager());
    }

private:
    Combo* combo_;
};

} // namespace

// The Qt box's own delegate is replaced so drop-down entries can show markup.
Combo::Combo(QWidget* parent) : Control(parent), box_(new QComboBox(this)) {
    box_->installEventFilter(this);
    setFocusProxy(box_);
    box_->setItemDelegate(new MarkupItemDelegate(this));
    // Only a user's choice counts; index changes from filling or clearing the
    // Qt box are not selections.
    connect(box_, &QComboBox::activated, this, [this](int index) { SelectItem(index, true); });
}

// Deletes the items still held. Removed ones were already passed to deleteLater.
Combo::~Combo() {
    for (ListLabelElement* item : items_)
        delete item;
}

void Combo::SetAttribute(const QString& name, const QString& value) {
    if (name == "itemshowhtml")
        itemsHtml_ = ParseBool(value);
    else if (name == "dropboxsize")
        box_->setMaxVisibleItems(qMax(1, ParseSize(value).height() / 20));
    else {
        Control::SetAttribute(name, value);
        if (name == "font")
            box_->setFont(ControlFont());
    }
}

void Combo::SetEnabled(bool enabled) {
    Control::SetEnabled(enabled);
    box_->setEnabled(enabled);
}

Control* Combo::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return items_[static_cast<size_t>(index)];
}

// In the box itself, markup entries appear with their tags removed.
QString Combo::ShownText(const ListLabelElement* item) const {
    const bool markup = itemsHtml_ && item->IsMarkupText() ? true : false;
    return markup ? MarkupToPlain(item->GetText()) : item->GetText();
}

// Null or already held items are refused. The item's widget stays hidden, since the Qt box shows
// its text. Signals are blocked, and the current index is restored because QComboBox selects the
// first entry added to an empty box.
bool Combo::Add(ListLabelElement* item) {
    if (!item || std::find(items_.begin(), items_.end(), item) != items_.end())
        return false;
    item->setParent(this);
    item->QWidget::hide();
    item->Attach(this, GetManager());
    if (itemsHtml_)
        item->SetAttribute(QStringLiteral("showhtml"), QStringLiteral("true"));
    items_.push_back(item);
    const QSignalBlocker block(box_);
    box_->addItem(ShownText(item));
    box_->setCurrentIndex(current_);
    SyncItem(item);
    return true;
}

ListLabelElement* Combo::AddItem(const QString& text, const QString& userData, bool plain) {
    auto* item = new ListLabelElement;
    if (plain)
        item->SetPlainText(text);
    else
        item->SetText(text);
    item->SetUserData(userData);
    Add(item);
    return item;
}

// Refreshes the box entry after an item's text changes. An item that is not held is ignored.
void Combo::SyncItem(ListLabelElement* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    const int index = static_cast<int>(it - items_.begin());
    const QSignalBlocker block(box_);
    box_->setItemText(index, ShownText(item));
    box_->setItemData(index, item->GetText(), kRawTextRole);
    box_->setItemData(index, itemsHtml_ && item->IsMarkupText(), kMarkupRole);
}

// The item is detached, then deleted later, so it still exists until control returns to the event
// loop. The selection follows its entry: with current 3, removing 1 gives 2, and removing 3 gives
// -1 without a notification.
bool Combo::RemoveAt(int index) {
    if (index < 0 || index >= GetCount())
        return false;
    ListLabelElement* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    item->Attach(nullptr, nullptr);
    item->deleteLater();
    if (current_ == index)
        current_ = -1;
    else if (current_ > index)
        --current_;
    const QSignalBlocker block(box_);
    box_->removeItem(index);
    box_->setCurrentIndex(current_);
    return true;
}

// Removing from the end keeps the remaining indices unchanged.
void Combo::RemoveAll() {
    while (GetCount() > 0)
        RemoveAt(GetCount() - 1);
}

// -1 clears the selection. Other out-of-range indices return false. Re-selecting the current index
// returns true with no notification. "itemselect" carries the new and previous index, and clearing
// to -1 never sends it.
bool Combo::SelectItem(int index, bool notify) {
    if (index < -1 || index >= GetCount())
        return false;
    if (index == current_)
        return true;
    const int previous = current_;
    current_ = index;
    {
        const QSignalBlocker block(box_);
        box_->setCurrentIndex(index);
    }
    // Each item's selected_ mirrors the current index.
    for (int i = 0; i < GetCount(); ++i)
        items_[static_cast<size_t>(i)]->selected_ = i == index;
    if (notify && index >= 0 && GetManager())
        GetManager()->SendNotify(this, QStringLiteral("itemselect"), index, previous);
    return true;
}

// Empty when nothing is selected.
QString Combo::GetText() const {
    const Control* item = GetItemAt(current_);
    return item ? item->GetText() : QString();
}

void Combo::resizeEvent(QResizeEvent* event) {
    Control::resizeEvent(event);
    box_->setGeometry(rect());
}

bool Combo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason)
            TakeUserFocus();
    }
    return Control::eventFilter(watched, event);
}

// ---- Slider ----

Slider::Slider(QWidget* parent) : Control(parent), slider_(new QSlider(Qt::Horizontal, this)) {
    // 0 to 100 until min and max are set.
    slider_->setRange(0, 100);
    slider_->installEventFilter(this);
    setFocusProxy(slider_);
    // A drag reports once, on release, and only if the value differs from the one at the press.
    connect(slider_, &QSlider::sliderPressed, this, [this] { pressValue_ = slider_->value(); });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        if (slider_->value() != pressValue_ && GetManager())
            GetManager()->SendNotify(this, QStringLiteral("valuechanged"), slider_->value());
    });
    // Keys, wheel and clicks on the groove step the value: reported once the
    // step has been applied.
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        // Key, wheel and groove steps mark a pending report. Drags and no-actions do not, so the
        // valueChanged handler skips them.
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            stepPending_ = true;
    });
    // Reports a pending step once, then clears the flag, so values changed by drags or code are
    // not reported here.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (!stepPending_)
            return;
        stepPending_ = false;
        if (GetManager())
            GetManager()->SendNotify(this, QStringLiteral("valuechanged"), value);
    });
}

void Slider::SetAttribute(const QString& name, const QString& value) {
    if (name == "min")
        SetMinValue(ParseInt(value));
    else if (name == "max")
        SetMaxValue(ParseInt(value));
    else if (name == "value")
        SetValue(ParseInt(value));
    else if (name == "hor")
        slider_->setOrientation(ParseBool(value) ? Qt::Horizontal : Qt::Vertical);
    else
        Control::SetAttribute(name, value);
}

void Slider::SetEnabled(bool enabled) {
    Control::SetEnabled(enabled);
    slider_->setEnabled(enabled);
}

int Slider::GetValue() const {
    return slider_->value();
}
int Slider::GetMinValue() const {
    return slider_->minimum();
}
int Slider::GetMaxValue() const {
    return slider_->maximum();
}

// Blocked signals and a cleared flag mean a value set by code raises no "valuechanged". The value
// is clamped into the current range.
void Slider::SetValue(int value) {
    const QSignalBlocker block(slider_);
    stepPending_ = false;
    slider_->setValue(qBound(slider_->minimum(), value, slider_->maximum()));
}

// Blocked so that QSlider moving the value into the new range reports nothing.
void Slider::SetMinValue(int value) {
    const QSignalBlocker block(slider_);
    slider_->setMinimum(value);
}

void Slider::SetMaxValue(int value) {
    const QSignalBlocker block(slider_);
    slider_->setMaximum(value);
}

void Slider::resizeEvent(QResizeEvent* event) {
    Control::resizeEvent(event);
    slider_->setGeometry(rect());
}

bool Slider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == slider_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason)
            TakeUserFocus();
    }
    return Control::eventFilter(watched, event);
}

// ---- Progress ----

void Progress::SetAttribute(const QString& name, const QString& value) {
    if (name == "min")
        SetMinValue(ParseInt(value));
    else if (name == "max")
        SetMaxValue(ParseInt(value));
    else if (name == "value")
        SetValue(ParseInt(value)); // repaints only a changed value
    else if (name == "hor") {
        horizontal_ = ParseBool(value);
        update();
    } else if (name == "foreimage") {
        foreImage_ = value;
        update();
    } else
        Label::SetAttribute(name, value);
}

void Progress::SetValue(int value) {
    // qMax keeps the bounds ordered. With 0..100, 150 becomes 100. With min 50 and max 10, any
    // value becomes 50.
    const int clamped = qBound(min_, value, qMax(min_, max_));
    if (clamped == value_)
        return;
    value_ = clamped;
    update();
}

void Progress::SetMinValue(int value) {
    min_ = value;
    // The stored value is clamped again into the new range.
    value_ = qBound(min_, value_, qMax(min_, max_));
    update();
}

void Progress::SetMaxValue(int value) {
    max_ = value;
    value_ = qBound(min_, value_, qMax(min_, max_));
    update();
}

// An empty or inverted range draws no bar.
void Progress::PaintStatusImage(QPainter& painter) {
    if (max_ <= min_)
        return;
    const double fraction = double(value_ - min_) / double(max_ - min_);
    QRect filled = rect();
    if (horizontal_)
        filled.setWidth(int(filled.width() * fraction + 0.5));
    else
        filled.setTop(filled.bottom() + 1 - int(filled.height() * fraction + 0.5));
    if (filled.isEmpty())
        return;
    painter.save();
    // The foreimage or highlight fill is laid over the whole control and clipped to the filled
    // part, so the picture is revealed rather than squeezed.
    painter.setClipRect(filled, Qt::IntersectClip);
    if (foreImage_.isEmpty())
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    else
        DrawImage(painter, foreImage_);
    painter.restore();
}
