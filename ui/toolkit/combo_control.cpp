#include "controls.h"

#include "attributes.h"
#include "list.h"
#include "markup.h"
#include "text_render.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyledItemDelegate>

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

} // namespace

// The Qt box inside takes the mouse and the keys and opens the drop-down;
// under a combo that draws itself it draws nothing.
class Combo::Box : public QComboBox {
public:
    explicit Box(Combo* owner) : QComboBox(owner), owner_(owner) {
        static QPointer<DropDownStyle> style;
        if (!style)
            style = new DropDownStyle;
        setStyle(style);
    }
    void showPopup() override {
        owner_->PreparePopup();
        QComboBox::showPopup();
        owner_->PlacePopup();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!owner_->DrawsItself())
            QComboBox::paintEvent(event);
    }

private:
    Combo* owner_;
};

Combo::Combo(QWidget* parent) : Control(parent), box_(new Box(this)) {
    box_->installEventFilter(this);
    setFocusProxy(box_);
    // The box has no menu of its own: a right-click on it is the window's,
    // as on any other control that is not a text field.
    box_->setContextMenuPolicy(Qt::NoContextMenu);
    box_->setItemDelegate(new MarkupItemDelegate(this));
    // The drop-down is a window of its own; it is watched to draw the box
    // pushed while it is open.
    box_->view()->window()->installEventFilter(this);
    // Only a user's choice counts; index changes from filling or clearing the
    // Qt box are not selections.
    connect(box_, &QComboBox::activated, this, [this](int index) { SelectItem(index, true); });
}

Combo::~Combo() {
    for (ListLabelElement* item : items_)
        delete item;
}

void Combo::SetAttribute(const QString& name, const QString& value) {
    if (itemStyle_.SetAttribute(name, value))
        return;
    if (name == "dropboxsize") {
        dropHeight_ = qMax(1, ParseSize(value).height());
        return;
    }
    if (images_.SetAttribute(name, value)) {
        box_->update();
        update();
        return;
    }
    Control::SetAttribute(name, value);
    if (name == "font")
        box_->setFont(ControlFont());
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
    const bool markup = itemStyle_.showHtml && item->IsMarkupText() ? true : false;
    return markup ? MarkupToPlain(item->GetText()) : item->GetText();
}

bool Combo::Add(ListLabelElement* item) {
    if (!item || item->GetParent() || item->GetOwnerList())
        return false;
    item->index_ = GetCount();
    item->setParent(this);
    item->QWidget::hide();
    item->Attach(this, GetManager());
    if (itemStyle_.showHtml)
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
    box_->setItemData(index, itemStyle_.showHtml && item->IsMarkupText(), kMarkupRole);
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
    view->setFont(itemStyle_.font >= 0 && GetManager() ? GetManager()->GetFont(itemStyle_.font)
                                                       : ControlFont());
    // The entry under the mouse is the view's current one: it takes the hot
    // colour, or the selected one, or a light blue of the toolkit's own.
    const QColor text = itemStyle_.textColor.isValid() ? itemStyle_.textColor : CurrentTextColor();
    QColor highlight = itemStyle_.hotBkColor.isValid() ? itemStyle_.hotBkColor : itemStyle_.selectedBkColor;
    if (!highlight.isValid())
        highlight = QColor(0xC1, 0xE3, 0xFF);
    QPalette colours = view->palette();
    colours.setColor(QPalette::Base, itemStyle_.bkColor.isValid() && itemStyle_.bkColor.alpha() > 0
                                         ? itemStyle_.bkColor
                                         : Qt::white);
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

bool Combo::IsOpen() const {
    return box_->view()->window()->isVisible();
}

void Combo::SetPointerState(bool hot, bool held) {
    if (hot == hot_ && held == held_)
        return;
    hot_ = hot;
    held_ = held;
    update();
}

void Combo::PaintStatusImage(QPainter& painter) {
    if (!DrawsItself())
        return;
    const bool pushed = IsOpen() || (held_ && hot_);
    DrawImage(painter, images_.For(IsEnabled(), pushed, hot_, IsFocused()));
}

void Combo::PaintText(QPainter& painter) {
    if (DrawsText())
        PaintTextInside(painter, box_->currentText(), false);
}

bool Combo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                reason == Qt::BacktabFocusReason)
                TakeUserFocus();
            break;
        }
        case QEvent::Enter:
            SetPointerState(true, held_);
            break;
        case QEvent::Leave:
            SetPointerState(false, held_);
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && IsEnabled())
                SetPointerState(true, true);
            break;
        case QEvent::MouseMove:
            // A held box looks pressed only while the pointer is over it.
            if (held_)
                SetPointerState(box_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()),
                                true);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                SetPointerState(box_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()),
                                false);
            break;
        case QEvent::Hide:
            // Hidden with its window the box is no longer under the pointer,
            // and Qt may never report the pointer leaving it.
            SetPointerState(false, false);
            break;
        default:
            break;
        }
    } else if (watched == box_->view()->window()) {
        if (event->type() == QEvent::Show)
            update();
        // The release of the press that opened the drop-down goes to the
        // drop-down, not to the box; and while it was open Qt may have
        // reported the pointer leaving the box but not coming back, or the
        // reverse: where the pointer is now decides.
        if (event->type() == QEvent::Hide) {
            held_ = false;
            hot_ = box_->isVisible() && box_->rect().contains(box_->mapFromGlobal(QCursor::pos()));
            update();
        }
    }
    return Control::eventFilter(watched, event);
}
