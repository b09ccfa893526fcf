#pragma once

#include "controls.h"

#include <functional>
#include <memory>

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
    // Position among the owner's rows or items, kept by the owner.
    int index_ = -1;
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
//
// Rows stack from the top at their fixed height. Adding, removing or resizing
// a row lays out only that row and the rows below it, so filling a list row by
// row costs time in proportion to its rows. Rows added with AddRows are built
// only when they come into view or are asked for, so a list of thousands of
// rows costs what the rows in view cost. The rows are as wide as the list, and
// at least as wide as the header's columns need: the header then scrolls
// sideways with them, so every column stays above its cells.
class List : public Control {
    Q_OBJECT
public:
    // Builds a row when it is first needed; gets the row's position among the
    // rows of its AddRows call. It returns a ListContainerElement or a
    // ListLabelElement that is in no list yet.
    using RowBuilder = std::function<Control*(int index)>;

    explicit List(QWidget* parent = nullptr);
    ~List() override;
    QString GetClass() const override { return QStringLiteral("ListUI"); }
    void SetAttribute(const QString& name, const QString& value) override;

    ListHeader* GetHeader() const { return header_; }
    int GetCount() const override { return static_cast<int>(rows_.size()); }
    // Builds the row first when it has not been built yet.
    Control* GetItemAt(int index) const override;
    // The header and the rows built so far.
    std::vector<Control*> AllChildren() const override;
    int GetItemIndex(Control* row) const;
    // Takes ownership of row, which must be a ListContainerElement or a
    // ListLabelElement (a ListHeader becomes the header).
    bool Add(Control* row);
    bool AddAt(Control* row, int index);
    // Appends count rows, each height pixels high until it is built.
    void AddRows(int count, int height, RowBuilder build);
    // Removed rows are destroyed.
    bool Remove(Control* row);
    bool RemoveAt(int index);
    void RemoveAll();
    int GetCurSel() const { return current_; }
    // -1 clears the selection (no notification).
    bool SelectItem(int index, bool notify = true);
    void Relayout() override;
    void ChildLayoutChanged(Control* child) override;

    const ItemStyle& GetItemStyle() const { return itemStyle_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnManagerChanged(PaintManager* previous) override;

private:
    // A row, or what builds it.
    struct Slot {
        Control* row = nullptr;
        int height = 0; // until built
        std::shared_ptr<const RowBuilder> build;
        int source = 0; // the builder's index
    };
    Control* RowAt(int index);
    void Join(Control* row, int index);
    void Detach(Control* row);
    void Renumber(int first);
    int SlotHeight(const Slot& slot) const;
    // Places the rows from index first on, below the rows before it.
    void LayoutRowsFrom(int first);
    void LayoutRows() { LayoutRowsFrom(0); }
    void PlaceRow(Control* row, const QRect& place);
    void BuildRowsInView();
    void PlaceHeader();
    int ContentWidth() const;
    int HeaderNeededWidth() const;
    ListHeader* header_;
    QScrollArea* scroll_;
    QWidget* body_;
    // Holds the header and cuts it to the list's width while it scrolls.
    QWidget* headerClip_;
    int rowWidth_ = 0;
    std::vector<Slot> rows_;
    // Top of every row, then the bottom of the last one.
    std::vector<int> tops_{0};
    bool buildingInView_ = false;
    QMargins inset_;
    int current_ = -1;
    ItemStyle itemStyle_;
};

ListItem* AsListItem(Control* control);
