#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class MsgIcon { None, Error, Question, Information, Warning };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Cancel, Yes, No };

// A modal message box. An empty caption shows no title text.
MsgResult ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MsgButtons buttons,
                         MsgIcon icon);

// Tests answer message boxes through a hook instead of a real dialog.
// The hook sees every box that would have been shown.
using MessageBoxHook =
    std::function<MsgResult(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon)>;
void SetMessageBoxHook(MessageBoxHook hook);
