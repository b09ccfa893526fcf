#pragma once

#include "containers.h"
#include "item_style.h"
#include "skin_image.h"

class QComboBox;
class QLineEdit;
class QSlider;

// Shows a text (markup when showhtml is on) over its pictures. A line too
// wide for the label loses its end; with startellipsis="true" it loses its
// start instead, so that the end stays in view.
class Label : public Control {
    Q_OBJECT
public:
    using Control::Control;
    QString GetClass() const override { return QStringLiteral("LabelUI"); }
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    bool DrawsText() const override { return true; }
    bool KeepsBackdrop() const override { return true; }
};

class Text : public Label {
    Q_OBJECT
public:
    using Label::Label;
    QString GetClass() const override { return QStringLiteral("TextUI"); }
};

// Raises "click" when pressed and released over it. Pictures per state:
// normalimage, hotimage, pushedimage, focusedimage, disabledimage, foreimage.
class Button : public Label {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("ButtonUI"); }
    void SetAttribute(const QString& name, const QString& value) override;
    // What a click does; raises "click".
    virtual void Activate();

    void SetNormalImage(const QString& image) { SetAttribute(QStringLiteral("normalimage"), image); }
    void SetHotImage(const QString& image) { SetAttribute(QStringLiteral("hotimage"), image); }
    void SetPushedImage(const QString& image) { SetAttribute(QStringLiteral("pushedimage"), image); }
    void SetFocusedImage(const QString& image) { SetAttribute(QStringLiteral("focusedimage"), image); }
    QString GetNormalImage() const { return images_.normal; }
    QString GetHotImage() const { return images_.hot; }
    QString GetPushedImage() const { return images_.pushed; }
    QString GetFocusedImage() const { return images_.focused; }

protected:
    // A text shown as it stands (not markup, not set as plain) marks its
    // mnemonic with "&": the letter is underlined and Alt with it presses the
    // button; "&&" shows one "&".
    void AssignText(const QString& text, bool plain) override;
    void PaintText(QPainter& painter) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void PaintStatusImage(QPainter& painter) override;
    QColor CurrentTextColor() const override;
    int DefaultAlign() const override { return Qt::AlignCenter; }
    bool KeepsBackdrop() const override { return false; }
    // Drawn states: hot while the pointer is over the button, pushed while
    // the left button pressed on it is held with the pointer over it.
    bool hot_ = false;
    bool pushed_ = false;

    StateImages images_;
    QString foreImage_;
    QColor hotTextColor_, pushedTextColor_;

private:
    bool HasMnemonicText() const;
    void UpdateMnemonic();
    void SetPointerState(bool hot, bool pushed);
    int shortcutId_ = 0;
    bool captured_ = false; // the left button was pressed here and is held
};

// A button with a selected state. Options with the same group name in one
// window are exclusive: selecting one deselects the others, and a click on the
// selected one changes nothing. An option without a group toggles (check box).
// "selectchanged" is raised when an option becomes selected, and for options
// without a group also when it is cleared.
class Option : public Button {
    Q_OBJECT
public:
    explicit Option(QWidget* parent = nullptr) : Button(parent) {}
    ~Option() override;
    QString GetClass() const override { return QStringLiteral("OptionUI"); }
    void SetAttribute(const QString& name, const QString& value) override;
    void Activate() override;

    bool IsSelected() const { return selected_; }
    void Selected(bool selected);
    QString GetGroup() const { return group_; }
    void SetGroup(const QString& group);
    void SetSelectedImage(const QString& image) { SetAttribute(QStringLiteral("selectedimage"), image); }
    QString GetSelectedImage() const { return selectedImage_; }

protected:
    void PaintStatusImage(QPainter& painter) override;
    QColor CurrentTextColor() const override;
    void OnManagerChanged(PaintManager* previous) override;

private:
    bool selected_ = false;
    QString group_;
    QString selectedImage_, selectedHotImage_;
    QColor selectedTextColor_;
};

class CheckBox : public Option {
    Q_OBJECT
public:
    using Option::Option;
    QString GetClass() const override { return QStringLiteral("CheckBoxUI"); }
};

// A one-line text field; its text is never markup. Raises "textchanged" when
// the user edits it.
class Edit : public Control {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("EditUI"); }
    QString GetText() const override;
    void SetEnabled(bool enabled) override;
    void SetAttribute(const QString& name, const QString& value) override;
    void SetMaxChar(int count);
    int GetMaxChar() const;
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    void SetPasswordMode(bool password);
    QLineEdit* LineEdit() const { return edit_; }

protected:
    void AssignText(const QString& text, bool plain) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceLineEdit();
    QLineEdit* edit_;
};

// A drop-down list. Items are list label elements; the selection is the
// toolkit's own: filling or clearing the list selects nothing and raises
// nothing. "itemselect" (wParam new index, lParam previous) is raised when the
// user picks another item or SelectItem changes the selection. With pictures
// (normalimage, hotimage, pushedimage, focusedimage, disabledimage) the box
// draws itself: the picture of its state and over it the selected item's
// text inside textpadding; hot while the pointer is over it, pushed while the
// left button pressed on it is held over it and while its drop-down is open.
// Without them Qt draws it.
class ListLabelElement;
class Combo : public Control {
    Q_OBJECT
public:
    explicit Combo(QWidget* parent = nullptr);
    ~Combo() override;
    QString GetClass() const override { return QStringLiteral("ComboUI"); }
    void SetAttribute(const QString& name, const QString& value) override;
    void SetEnabled(bool enabled) override;

    int GetCount() const override { return static_cast<int>(items_.size()); }
    Control* GetItemAt(int index) const override;
    // Takes ownership of item.
    bool Add(ListLabelElement* item);
    // Adds an item with that text; plain texts are never read as markup.
    ListLabelElement* AddItem(const QString& text, const QString& userData = {}, bool plain = false);
    bool RemoveAt(int index);
    void RemoveAll();
    int GetCurSel() const { return current_; }
    // Selects index (-1 clears without a notification); notify false selects
    // silently. Selecting the selected item changes nothing.
    bool SelectItem(int index, bool notify = true);
    // Text of the selected item, empty without a selection.
    QString GetText() const override;
    QComboBox* ComboBox() const { return box_; }
    // Brings the shown entry of item up to date after its text changed.
    void SyncItem(ListLabelElement* item);
    // True when the layout gives the box pictures to draw itself with.
    bool DrawsItself() const { return !images_.IsEmpty(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void PaintStatusImage(QPainter& painter) override;
    void PaintText(QPainter& painter) override;
    bool DrawsText() const override { return DrawsItself(); }

private:
    class Box;
    QString ShownText(const ListLabelElement* item) const;
    // The drop-down takes the skin's item font and colours, then opens below
    // the box (above it when the screen has no room below), as wide as the
    // box and as tall as its entries, at most the layout's dropboxsize.
    void PreparePopup();
    void PlacePopup();
    bool IsOpen() const;
    void SetPointerState(bool hot, bool held);
    QComboBox* box_;
    std::vector<ListLabelElement*> items_;
    int current_ = -1;
    ItemStyle itemStyle_;
    int dropHeight_ = 150;
    StateImages images_;
    bool hot_ = false;  // the pointer is over the box
    bool held_ = false; // the left button was pressed on the box and is held
};

// Slider: SetValue clamps and raises nothing; "valuechanged" (wParam the value)
// comes when the user releases the thumb or steps it with keys, the wheel or
// clicks on the rail. With pictures (foreimage, thumbimage, thumbhotimage,
// thumbpushedimage) it draws itself: bkimage along the whole rail, foreimage
// over the part before the thumb, and the thumb at thumbsize (10,10 when not
// given), hot while the pointer is over the slider and pushed while it is
// dragged. Without them Qt draws it.
class Slider : public Control {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("SliderUI"); }
    void SetAttribute(const QString& name, const QString& value) override;
    void SetEnabled(bool enabled) override;
    int GetValue() const;
    void SetValue(int value);
    int GetMinValue() const;
    int GetMaxValue() const;
    void SetMinValue(int value);
    void SetMaxValue(int value);
    QSlider* QtSlider() const;
    // True when the layout gives the slider pictures to draw itself with.
    bool DrawsItself() const;
    QSize GetThumbSize() const { return thumbSize_; }
    // Where the thumb is drawn and grabbed, in the slider's coordinates.
    QRect GetThumbRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void PaintStatusImage(QPainter& painter) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetHot(bool hot);
    class Input;
    Input* slider_;
    int pressValue_ = 0;
    bool stepPending_ = false;
    bool hot_ = false;
    QSize thumbSize_{10, 10};
    QString foreImage_, thumbImage_, thumbHotImage_, thumbPushedImage_;
};

// A meter: values outside min..max are clamped, never ignored.
class Progress : public Label {
    Q_OBJECT
public:
    using Label::Label;
    QString GetClass() const override { return QStringLiteral("ProgressUI"); }
    void SetAttribute(const QString& name, const QString& value) override;
    int GetValue() const { return value_; }
    void SetValue(int value);
    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    void SetMinValue(int value);
    void SetMaxValue(int value);

protected:
    void PaintStatusImage(QPainter& painter) override;

private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    bool horizontal_ = true;
    QString foreImage_;
};
