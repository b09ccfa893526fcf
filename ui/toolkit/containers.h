#pragma once

#include "control.h"

#include <vector>

// A control holding child controls. A plain container gives every child the
// whole inner area (inset and the child's padding taken off).
class Container : public Control {
    Q_OBJECT
public:
    explicit Container(QWidget* parent = nullptr) : Control(parent) {}

    QString GetClass() const override { return QStringLiteral("ContainerUI"); }
    int GetCount() const override { return static_cast<int>(items_.size()); }
    Control* GetItemAt(int index) const override;
    int GetItemIndex(Control* control) const;

    // The container takes ownership of added controls.
    bool Add(Control* control);
    bool AddAt(Control* control, int index);
    // Removed controls are destroyed.
    bool Remove(Control* control);
    bool RemoveAt(int index);
    void RemoveAll();

    void SetAttribute(const QString& name, const QString& value) override;
    QMargins GetInset() const { return inset_; }
    int GetChildPadding() const { return childPadding_; }
    void Relayout() override;

protected:
    bool TakesFocusOnPress() const override { return false; }
    // Places the non-floating children inside area.
    virtual void LayoutChildren(const QRect& area);
    void PlaceFloating(Control* child);
    std::vector<Control*> items_;
    QMargins inset_;
    int childPadding_ = 0;
};

class VerticalLayout : public Container {
    Q_OBJECT
public:
    using Container::Container;
    QString GetClass() const override { return QStringLiteral("VerticalLayoutUI"); }

protected:
    void LayoutChildren(const QRect& area) override;
};

class HorizontalLayout : public Container {
    Q_OBJECT
public:
    using Container::Container;
    QString GetClass() const override { return QStringLiteral("HorizontalLayoutUI"); }

protected:
    void LayoutChildren(const QRect& area) override;
};

// Shows one child at a time.
class TabLayout : public Container {
    Q_OBJECT
public:
    using Container::Container;
    QString GetClass() const override { return QStringLiteral("TabLayoutUI"); }
    int GetCurSel() const { return current_; }
    bool SelectItem(int index);
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void LayoutChildren(const QRect& area) override;

private:
    int current_ = 0;
};
