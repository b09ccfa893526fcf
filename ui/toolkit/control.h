#pragma once

#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

#include "text_render.h"

class PaintManager;
class QPainter;

// A named control of a skinned window's tree: a Qt widget built from a layout
// element or in code. The window owns every control; code outside the toolkit
// holds plain pointers that live as long as the window (a row removed from a
// list is destroyed). Only the UI thread touches controls.
class Control : public QWidget {
    Q_OBJECT
public:
    explicit Control(QWidget* parent = nullptr);
    ~Control() override;

    QString GetName() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    // Kind of control as the toolkit names its classes, e.g. "ButtonUI",
    // "VerticalLayoutUI", "ListContainerElementUI".
    virtual QString GetClass() const { return QStringLiteral("ControlUI"); }

    // The text as it was set. With showhtml on, SetText reads brace markup;
    // SetPlainText always shows the text exactly as given (names, numbers).
    virtual QString GetText() const { return text_; }
    void SetText(const QString& text) { AssignText(text, false); }
    void SetPlainText(const QString& text) { AssignText(text, true); }
    // True when the text is drawn as markup.
    bool IsMarkupText() const { return showHtml_ && !plainText_; }
    // Where the text is drawn in the control (nothing for controls that draw
    // no text of their own).
    TextPlacement GetTextPlacement() const;
    // True when the text was set with SetPlainText.
    bool IsPlainText() const { return plainText_; }

    // The control's own visibility, from the layout's "visible" attribute or
    // code; containers give room only to controls that have it. Being on
    // screen (Qt's isVisible) also needs every parent shown and, inside a tab
    // layout, the page to be the current one; paging never changes this flag.
    bool IsOwnVisible() const { return ownVisible_; }
    virtual void SetOwnVisible(bool visible);
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    QString GetToolTip() const { return toolTip(); }
    void SetToolTip(const QString& tip) { setToolTip(tip); }
    QString GetUserData() const { return userData_; }
    void SetUserData(const QString& userData) { userData_ = userData; }

    // Sets a layout attribute by its XML name, e.g. "normalimage"; unknown names
    // are ignored.
    virtual void SetAttribute(const QString& name, const QString& value);
    // Applies a list such as: height="25" align="center".
    void ApplyAttributeList(const QString& list);

    QString GetBkImage() const { return bkImage_; }
    void SetBkImage(const QString& image);
    // The border drawn around the control: bordersize pixels in bordercolor,
    // nothing without both.
    int GetBorderSize() const { return borderSize_; }
    QColor GetBorderColor() const { return borderColor_; }
    bool HasBorder() const { return borderSize_ > 0 && borderColor_.isValid(); }

    // Layout settings (0 = take what the container gives).
    int GetFixedWidth() const { return fixedWidth_; }
    void SetFixedWidth(int width);
    int GetFixedHeight() const { return fixedHeight_; }
    void SetFixedHeight(int height);
    int GetMinWidth() const { return minWidth_; }
    int GetMaxWidth() const { return maxWidth_; }
    int GetMinHeight() const { return minHeight_; }
    int GetMaxHeight() const { return maxHeight_; }
    QMargins GetPadding() const { return padding_; }
    bool IsFloat() const { return float_; }
    QRect GetFloatPos() const { return floatPos_; }
    QRect GetPos() const { return geometry(); }

    // Children, for containers (class names holding "Layout" or "Container"),
    // and the items of lists and combo boxes.
    virtual int GetCount() const { return 0; }
    virtual Control* GetItemAt(int index) const;
    // Every child control, also those outside the items (a list's header).
    virtual std::vector<Control*> AllChildren() const;
    Control* GetParent() const { return parent_; }
    PaintManager* GetManager() const { return manager_; }

    // Gives the control the keyboard focus (no notification).
    void SetFocus();
    bool IsFocused() const;
    // Redraws the control.
    void Invalidate() { update(); }
    // Lays out the children again (containers, lists).
    virtual void Relayout() {}
    // A child's size, padding or visibility changed; lists place only what
    // moved, containers lay out all their children.
    virtual void ChildLayoutChanged(Control*) { Relayout(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

    // Controls whose value changes often (texts, meters) keep a picture of
    // what their layouts paint beneath them and draw it themselves: Qt then
    // redraws only the control when it changes, not every container and the
    // window under it. Only where nothing but plain layouts lie beneath.
    virtual bool KeepsBackdrop() const { return false; }
    // The pictures beneath this control and its children are out of date.
    void DropBackdrops();

    // Stores a text; plain texts are never read as markup.
    virtual void AssignText(const QString& text, bool plain);
    // Painting steps, in this order.
    virtual void PaintBkColor(QPainter& painter);
    virtual void PaintBkImage(QPainter& painter);
    virtual void PaintStatusImage(QPainter& painter);
    virtual void PaintText(QPainter& painter);
    virtual void PaintBorder(QPainter& painter);
    // Draws text as the control draws its own: inside textpadding, aligned,
    // cut and coloured as the layout says.
    void PaintTextInside(QPainter& painter, const QString& text, bool markup);
    virtual bool DrawsText() const { return false; }
    // Whether a press moves the toolkit focus here (containers pass it on).
    virtual bool TakesFocusOnPress() const { return true; }
    virtual QColor CurrentTextColor() const;
    virtual int DefaultAlign() const { return Qt::AlignLeft | Qt::AlignVCenter; }

    // A user's press: moves the toolkit focus here and raises "setfocus".
    void TakeUserFocus();
    void DrawImage(QPainter& painter, const QString& image) const;
    void NeedParentUpdate();
    virtual void OnManagerChanged(PaintManager* previous);
    QFont ControlFont() const;
    QColor textColor_;
    QColor disabledTextColor_;
    int align_ = -1;
    QMargins textPadding_;
    TextCut textCut_ = TextCut::End;

private:
    friend class PaintManager;
    friend class Container;
    friend class List;
    friend class Combo;
    void Attach(Control* parent, PaintManager* manager);
    void SetManagerTree(PaintManager* manager);
    // A control that appears, disappears, moves or resizes changes what lies
    // beneath the siblings drawn over it.
    void DropBackdropsAbove(const QRect& area);
    void DropBackdropsWithin(const QRect& area);
    bool BackdropPossible() const;
    void PaintBackdrop(QPainter& painter);

    QString name_;
    QString text_;
    QString userData_;
    QString bkImage_;
    QColor bkColor_;
    QColor borderColor_;
    int borderSize_ = 0;
    QSize borderRound_;
    int fontIndex_ = -1;
    bool ownVisible_ = true;
    bool enabled_ = true;
    bool showHtml_ = false;
    bool plainText_ = false;
    bool float_ = false;
    QRect floatPos_;
    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
    int minWidth_ = 0;
    int maxWidth_ = 0;
    int minHeight_ = 0;
    int maxHeight_ = 0;
    QMargins padding_;
    Control* parent_ = nullptr;
    PaintManager* manager_ = nullptr;
    QPixmap backdrop_; // null when it must be painted again
};

// Depth-first search for a named control below start. A start whose class
// name holds "Container" or "Layout" is looked into (its own name is not
// compared); any other start is the result only when its own name matches.
Control* FindChildControl(Control* start, const QString& name);

#include "paint_manager.h"
#include "ui_string.h"
