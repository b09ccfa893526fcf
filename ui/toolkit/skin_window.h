#pragma once

#include "control.h"
#include "frame_hit_test.h"

#include <QWidget>

// System commands a window can be sent (the caption buttons send them).
enum class SysCommand { Minimize, Maximize, Restore, Close };

// Base of the skinned top-level windows: a frameless, translucent window with
// rounded corners whose content is the control tree of one layout. The frame
// drags the window by its caption band and resizes it by its borders, keeps the
// layout's minimum size, maximises to the work area and swaps the maxbtn and
// restorebtn caption buttons. The object deletes itself when its window is
// closed.
//
//   auto* w = new MyDialog;          // a subclass naming its layout file
//   if (w->Create(title, 600, 400)) { w->CenterWindow(); w->show(); }
class SkinWindow : public QWidget, public INotify {
    Q_OBJECT
public:
    SkinWindow();
    ~SkinWindow() override;

    // Creation step: frame settings, layout, notifier, then InitWindow. When the
    // layout cannot be built it shows "Missing skin data..", ends the
    // application's event loop and returns false; the object then deletes
    // itself later and must not be used.
    bool Create(const QString& title, int width, int height);
    void CenterWindow();
    // Posts a close request: the window closes after the current notification.
    void Close();
    void SendSysCommand(SysCommand command) { OnSysCommand(command); }

    PaintManager& GetPaintManager() { return pm_; }
    Control* FindControl(const QString& name) const { return pm_.FindControl(name); }
    void SetTimer(int id, int elapseMs) { pm_.SetTimer(id, elapseMs); }
    void KillTimer(int id) { pm_.KillTimer(id); }

    // The frame rule applied at a point of this window.
    HitCode HitTestAt(const QPoint& windowPos) const;

protected:
    // The layout file in the skin archive.
    virtual QString GetSkinFile() const = 0;
    // Runs after the paint manager is attached and before the layout is built.
    virtual void OnPrepareCreate() {}
    // Runs once the control tree is attached and the window is its notifier.
    virtual void InitWindow() {}
    void Notify(const TNotify&) override {}
    // Window timer ticks, by id.
    virtual void OnTimer(int) {}
    // Keys sent to this window or any of its controls, before the control sees
    // them. True when handled. The dialogs' default: Escape closes.
    virtual bool OnKeyDown(QKeyEvent* event);
    // Minimise, maximise, restore and close. The main window overrides it.
    virtual void OnSysCommand(SysCommand command);
    // The dialogs' caption buttons: a click on closebtn, minbtn, maxbtn or
    // restorebtn closes, minimises, maximises or restores the window. True
    // when the clicked control was one of them.
    bool OnCaptionButtonClick(const Control* sender);
    // A close request about to close the window; false keeps it open.
    virtual bool OnClose() { return true; }
    // Escape closes dialogs; the main window returns false.
    virtual bool IsDialog() const { return true; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    PaintManager pm_;

private:
    bool OwnsEvent(QObject* watched) const;
    void UpdateRegion();
    void SwapCaptionButtons();
    bool windowInitSent_ = false;
    bool wasMaximized_ = false;
    const QEvent* lastKey_ = nullptr;
    int lastKeyType_ = 0;
    int lastKeyCode_ = 0;
    quint64 lastKeyTime_ = 0;
};

// Ends the application's event loop once control returns to it.
void PostQuit();
