#pragma once

#include "skin_window.h"

#include <QKeyEvent>
#include <QString>
#include <algorithm>
#include <vector>

// A window over a layout of the test's archive that records what reaches it.
class TestWindow : public SkinWindow {
public:
    struct Note {
        QString type;
        QString sender;
        qintptr wParam;
        qintptr lParam;
    };

    explicit TestWindow(QString file, bool dialog = true, bool* destroyed = nullptr)
        : file_(std::move(file)), dialog_(dialog), destroyed_(destroyed) {}
    ~TestWindow() override {
        if (destroyed_)
            *destroyed_ = true;
    }

    std::vector<Note> notes;
    std::vector<int> ticks;
    std::vector<int> killOnTick; // timers that stop themselves at their tick
    std::vector<int> keys;       // keys that reached OnKeyDown
    int initCalls = 0;
    bool vetoClose = false;
    bool captionButtons = false; // clicks on the caption buttons act as in a dialog

    // Notes of one type, as "sender" strings.
    QStringList Of(const QString& type) const {
        QStringList out;
        for (const Note& n : notes)
            if (n.type == type)
                out << n.sender;
        return out;
    }
    QStringList Types() const {
        QStringList out;
        for (const Note& n : notes)
            out << n.type + ":" + n.sender;
        return out;
    }

protected:
    QString GetSkinFile() const override { return file_; }
    void InitWindow() override { ++initCalls; }
    void Notify(const TNotify& msg) override {
        notes.push_back(
            {msg.sType, msg.pSender ? msg.pSender->GetName() : QString(), msg.wParam, msg.lParam});
        if (captionButtons && msg.sType == QLatin1String("click"))
            OnCaptionButtonClick(msg.pSender);
    }
    void OnTimer(int id) override {
        ticks.push_back(id);
        if (std::find(killOnTick.begin(), killOnTick.end(), id) != killOnTick.end())
            KillTimer(id);
    }
    bool OnKeyDown(QKeyEvent* event) override {
        keys.push_back(event->key());
        return SkinWindow::OnKeyDown(event);
    }
    bool OnClose() override { return !vetoClose; }
    bool IsDialog() const override { return dialog_; }

private:
    QString file_;
    bool dialog_;
    bool* destroyed_;
};
