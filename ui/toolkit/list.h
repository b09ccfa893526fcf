#pragma once

#include "controls.h"

class QScrollArea;
class List;

// What a row of a list (or an item of a combo box) has in common.
class ListItem {
public:
    bool IsSelected() const { return selected_; }
    List* GetOwnerList() const { return list_; }

protected:
    ~ListItem() = default;
    // Press: "itemclick", then the row is selected. Double click or Return:
    // "itemactivate".
    void ItemPressed(Control* self);
    void ItemActivated(Control* self);
    // The row's own handling of presses, double clicks, Return and hover;
    // true when the event needs nothing more.
    bool RowEvent(Control* self, QEvent* event);
    void PaintItemBackground(Control* self, QPainter& painter);
    bool hot_ = false;

private:
    friend class List;
    friend class Combo;
    bool selected_ = false;
    List* list_ = nullptr;
};

// A row that shows one text (markup when the owner's itemshowhtml is on).
class ListLabelElement : public Label, public ListItem {
    Q_OBJECT
public:
    using Label::Label;
    QString GetClass() const override { return QStringLiteral("ListLabelElementUI"); }

protected:
    void AssignText(const QString& text, bool plain) override;
    bool event(QEvent* event) override { return RowEvent(this, event) || Label::event(event); }
    void PaintBkColor(QPainter& painter) override;
};

// A row that holds controls, built in code.
class ListContainerElement : public Container, public ListItem {
    Q_OBJECT
public:
    using Container::Container;
    QString GetClass() const override { return QStringLiteral("ListContainerElementUI"); }

protected:
    bool event(QEvent* event) override { return RowEvent(this, event) || Container::event(event); }
    void PaintBkColor(QPainter& painter) override;
};

// A column header; a click raises "headerclick".
class ListHeaderItem : public Button {
    Q_OBJECT
public:
    using Button::Button;
    QString GetClass() const override { return QStringLiteral("ListHeaderItemUI"); }
    void Activate() override;
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void PaintBorder(QPainter& painter) override;

private:
    QString sepImage_;
};

class ListHeader : public HorizontalLayout {
    Q_OBJECT
public:
    using HorizontalLayout::HorizontalLayout;
    QString GetClass() const override { return QStringLiteral("ListHeaderUI"); }
};

// A scrolling list of rows under an optional header. GetCount and GetItemAt
// count rows only. "itemselect" is raised when the selection changes.
class List : public Control {
    Q_OBJECT
public:
    explicit List(QWidget* parent = nullptr);
    ~List() override;
    QString GetClass() const override { return QStringLiteral("ListUI"); }
    void SetAttribute(const QString& name, const QString& value) override;

    ListHeader* GetHeader() const { return header_; }
    int GetCount() const override { return static_cast<int>(rows_.size()); }
    Control* GetItemAt(int index) const override;
    std::vector<Control*> AllChildren() const override;
    int GetItemIndex(Control* row) const;
    // Takes ownership of row, which must be a ListContainerElement or a
    // ListLabelElement (a ListHeader becomes the header).
    bool Add(Control* row);
    bool AddAt(Control* row, int index);
    // Removed rows are destroyed.
    bool Remove(Control* row);
    bool RemoveAt(int index);
    void RemoveAll();
    int GetCurSel() const { return current_; }
    // -1 clears the selection (no notification).
    bool SelectItem(int index, bool notify = true);
    void Relayout() override;

    QColor ItemBkColor(bool selected, bool hot) const;
    bool ItemsShowHtml() const { return itemShowHtml_; }
    int ItemFont() const { return itemFont_; }
    QColor ItemTextColor() const { return itemTextColor_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Detach(Control* row);
    void LayoutRows();
    ListHeader* header_;
    QScrollArea* scroll_;
    QWidget* body_;
    std::vector<Control*> rows_;
    QMargins inset_;
    int current_ = -1;
    QColor itemBk_, itemSelectedBk_, itemHotBk_, itemTextColor_;
    bool itemShowHtml_ = false;
    int itemFont_ = -1;
};

ListItem* AsListItem(Control* control);
