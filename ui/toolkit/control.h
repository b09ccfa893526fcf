#pragma once

#include <QString>
#include <vector>

class PaintManager;

// A named control of a skinned window's tree. The window toolkit owns every
// control; code outside the toolkit holds plain pointers that live as long as
// the window. Only the UI thread touches controls.
class Control {
public:
    virtual ~Control();

    QString GetName() const;
    // Kind of control as the toolkit names its classes, e.g. "ButtonUI",
    // "VerticalLayoutUI", "ListContainerElementUI".
    virtual QString GetClass() const = 0;

    virtual QString GetText() const;
    virtual void SetText(const QString& text);
    bool IsVisible() const;
    virtual void SetVisible(bool visible);
    bool IsEnabled() const;
    virtual void SetEnabled(bool enabled);
    // Sets a layout attribute by its XML name, e.g. "normalimage".
    virtual void SetAttribute(const QString& name, const QString& value);

    // Children, for containers (class names holding "Layout" or "Container").
    int GetCount() const;
    Control* GetItemAt(int index) const;

protected:
    Control();

private:
    friend class PaintManager;
    struct Impl;
    Impl* d_;
};

// A window's control tree and the window it belongs to.
class PaintManager {
public:
    Control* FindControl(const QString& name) const;
    Control* GetRoot() const;

    // Window timers by numeric id, delivered to the window's timer handler.
    void SetTimer(int id, int elapseMs);
    void KillTimer(int id);
};

// The main window's paint manager, set when the main window is created and
// never cleared. Null before that.
extern PaintManager* g_mainPaintManager;

// Text of a hidden "uistr_" label of the main layout. A missing label gives
// an empty text and a log line.
QString MainUiString(const char* name);

// Depth-first search for a named control below start (start itself is only
// looked into when it is a container).
Control* FindChildControl(Control* start, const QString& name);
