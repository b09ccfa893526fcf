#include "controls.h"

#include "attributes.h"
#include "list.h"
#include "markup.h"
#include "text_render.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcutEvent>
#include <QSlider>
#include <QStyledItemDelegate>

// ---- Button ----

Button::Button(QWidget* parent) : Label(parent) {
    setFocusPolicy(Qt::ClickFocus);
}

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

bool Button::HasMnemonicText() const {
    return !IsPlainText() && !IsMarkupText() && GetText().contains(u'&');
}

void Button::UpdateMnemonic() {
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
    pushed_ = true;
    TakeUserFocus();
    update();
    event->accept();
}

void Button::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pushed_) {
        event->ignore();
        return;
    }
    pushed_ = false;
    update();
    if (IsEnabled() && rect().contains(event->position().toPoint()))
        Activate();
}

void Button::enterEvent(QEnterEvent*) {
    hot_ = true;
    update();
}

void Button::leaveEvent(QEvent*) {
    hot_ = false;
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

QColor Button::CurrentTextColor() const {
    if (IsEnabled() && pushed_ && pushedTextColor_.isValid())
        return QColor(pushedTextColor_.rgb());
    if (IsEnabled() && hot_ && hotTextColor_.isValid())
        return QColor(hotTextColor_.rgb());
    return Label::CurrentTextColor();
}

// ---- Option ----

Option::~Option() {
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
    if (!group_.isEmpty())
        Selected(true);
    else
        Selected(!selected_);
}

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

QColor Option::CurrentTextColor() const {
    if (selected_ && selectedTextColor_.isValid())
        return QColor(selectedTextColor_.rgb());
    return Button::CurrentTextColor();
}

// ---- Edit ----

Edit::Edit(QWidget* parent) : Control(parent), edit_(new QLineEdit(this)) {
    edit_->setFrame(false);
    edit_->setMaxLength(255);
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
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
    edit_->setGeometry(rect().marginsRemoved(textPadding_));
    edit_->setFont(ControlFont());
}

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

constexpr int kRawTextRole = Qt::UserRole + 1;
constexpr int kMarkupRole = Qt::UserRole + 2;

// Draws the drop-down entries with their markup (fonts, pictures); the box
// itself shows the entry's text without tags.
class MarkupItemDelegate : public QStyledItemDelegate {
public:
    explicit MarkupItemDelegate(Combo* combo) : QStyledItemDelegate(combo), combo_(combo) {}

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

// A list that drops down under its box with a scroll bar, not a menu laid
// over the box.
class DropDownStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        return hint == SH_ComboBox_Popup ? 0 : QProxyStyle::styleHint(hint, option, widget, data);
    }
};

class DropDownBox : public QComboBox {
public:
    DropDownBox(QWidget* parent, std::function<void()> prepare, std::function<void()> place)
        : QComboBox(parent), prepare_(std::move(prepare)), place_(std::move(place)) {
        static QPointer<DropDownStyle> style;
        if (!style)
            style = new DropDownStyle;
        setStyle(style);
    }
    void showPopup() override {
        prepare_();
        QComboBox::showPopup();
        place_();
    }

private:
    std::function<void()> prepare_, place_;
};

} // namespace

Combo::Combo(QWidget* parent)
    : Control(parent), box_(new DropDownBox(
                           this, [this] { PreparePopup(); }, [this] { PlacePopup(); })) {
    box_->installEventFilter(this);
    setFocusProxy(box_);
    box_->setItemDelegate(new MarkupItemDelegate(this));
    // Only a user's choice counts; index changes from filling or clearing the
    // Qt box are not selections.
    connect(box_, &QComboBox::activated, this, [this](int index) { SelectItem(index, true); });
}

Combo::~Combo() {
    for (ListLabelElement* item : items_)
        delete item;
}

void Combo::SetAttribute(const QString& name, const QString& value) {
    if (name == "itemshowhtml")
        itemsHtml_ = ParseBool(value);
    else if (name == "dropboxsize")
        dropHeight_ = qMax(1, ParseSize(value).height());
    else if (name == "itemfont")
        itemFont_ = ParseInt(value, -1);
    else if (name == "itemtextcolor")
        itemTextColor_ = ParseColor(value);
    else if (name == "itembkcolor")
        itemBkColor_ = ParseColor(value);
    else if (name == "itemselectedbkcolor")
        itemSelectedBkColor_ = ParseColor(value);
    else if (name == "itemhotbkcolor")
        itemHotBkColor_ = ParseColor(value);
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

QString Combo::ShownText(const ListLabelElement* item) const {
    const bool markup = itemsHtml_ && item->IsMarkupText() ? true : false;
    return markup ? MarkupToPlain(item->GetText()) : item->GetText();
}

bool Combo::Add(ListLabelElement* item) {
    if (!item || item->GetParent() || item->GetOwnerList())
        return false;
    item->index_ = GetCount();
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

void Combo::SyncItem(ListLabelElement* item) {
    const int index = item->GetParent() == this ? item->index_ : -1;
    if (GetItemAt(index) != item)
        return;
    const QSignalBlocker block(box_);
    box_->setItemText(index, ShownText(item));
    box_->setItemData(index, item->GetText(), kRawTextRole);
    box_->setItemData(index, itemsHtml_ && item->IsMarkupText(), kMarkupRole);
}

bool Combo::RemoveAt(int index) {
    if (index < 0 || index >= GetCount())
        return false;
    ListLabelElement* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    for (int i = index; i < GetCount(); ++i)
        items_[static_cast<size_t>(i)]->index_ = i;
    item->Attach(nullptr, nullptr);
    item->index_ = -1;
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

void Combo::RemoveAll() {
    while (GetCount() > 0)
        RemoveAt(GetCount() - 1);
}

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
    for (int i = 0; i < GetCount(); ++i)
        items_[static_cast<size_t>(i)]->selected_ = i == index;
    if (notify && index >= 0 && GetManager())
        GetManager()->SendNotify(this, QStringLiteral("itemselect"), index, previous);
    return true;
}

QString Combo::GetText() const {
    const Control* item = GetItemAt(current_);
    return item ? item->GetText() : QString();
}

void Combo::resizeEvent(QResizeEvent* event) {
    Control::resizeEvent(event);
    box_->setGeometry(rect());
    box_->setFont(ControlFont());
}

void Combo::PreparePopup() {
    QAbstractItemView* view = box_->view();
    view->setFont(itemFont_ >= 0 && GetManager() ? GetManager()->GetFont(itemFont_) : ControlFont());
    // The entry under the mouse is the view's current one: it takes the hot
    // colour, or the selected one, or a light blue of the toolkit's own.
    const QColor text = itemTextColor_.isValid() ? itemTextColor_ : CurrentTextColor();
    QColor highlight = itemHotBkColor_.isValid() ? itemHotBkColor_ : itemSelectedBkColor_;
    if (!highlight.isValid())
        highlight = QColor(0xC1, 0xE3, 0xFF);
    QPalette colours = view->palette();
    colours.setColor(QPalette::Base,
                     itemBkColor_.isValid() && itemBkColor_.alpha() > 0 ? itemBkColor_ : Qt::white);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::Highlight, highlight);
    colours.setColor(QPalette::HighlightedText, text);
    view->setPalette(colours);
}

void Combo::PlacePopup() {
    QAbstractItemView* view = box_->view();
    QWidget* popup = view->window();
    if (popup == window() || !popup->isVisible())
        return;
    int rows = 0;
    for (int i = 0; i < box_->count(); ++i)
        rows += view->sizeHintForRow(i);
    const int frame = popup->height() - view->viewport()->height();
    const int height = qMin(dropHeight_, rows + frame);
    QPoint at = box_->mapToGlobal(QPoint(0, box_->height()));
    if (const QScreen* screen = box_->screen()) {
        const QRect area = screen->availableGeometry();
        const int above = box_->mapToGlobal(QPoint(0, 0)).y() - height;
        if (at.y() + height > area.bottom() + 1 && above >= area.top())
            at.setY(above);
    }
    popup->setGeometry(QRect(at, QSize(box_->width(), height)));
    view->scrollTo(view->currentIndex());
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
    slider_->setRange(0, 100);
    slider_->installEventFilter(this);
    setFocusProxy(slider_);
    connect(slider_, &QSlider::sliderPressed, this, [this] { pressValue_ = slider_->value(); });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        if (slider_->value() != pressValue_ && GetManager())
            GetManager()->SendNotify(this, QStringLiteral("valuechanged"), slider_->value());
    });
    // Keys, wheel and clicks on the groove step the value: reported once the
    // step has been applied.
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            stepPending_ = true;
    });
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

void Slider::SetValue(int value) {
    const QSignalBlocker block(slider_);
    stepPending_ = false;
    slider_->setValue(qBound(slider_->minimum(), value, slider_->maximum()));
}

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
        SetValue(ParseInt(value));
    else if (name == "hor")
        horizontal_ = ParseBool(value);
    else if (name == "foreimage")
        foreImage_ = value;
    else {
        Label::SetAttribute(name, value);
        return;
    }
    update();
}

void Progress::SetValue(int value) {
    value_ = qBound(min_, value, qMax(min_, max_));
    update();
}

void Progress::SetMinValue(int value) {
    min_ = value;
    SetValue(value_);
}

void Progress::SetMaxValue(int value) {
    max_ = value;
    SetValue(value_);
}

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
    painter.setClipRect(filled, Qt::IntersectClip);
    if (foreImage_.isEmpty())
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    else
        DrawImage(painter, foreImage_);
    painter.restore();
}
