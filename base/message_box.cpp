/*
 * Shows a modal QMessageBox, or passes the request to a hook when one is set.
 */
#include "message_box.h"

#include <QMessageBox>

namespace {
MessageBoxHook& Hook() {
    // A function-local static is built on first use, so a hook can be set before or after any
    // other static is ready.
    static MessageBoxHook hook;
    return hook;
}
} // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

MsgResult ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MsgButtons buttons,
                         MsgIcon icon) {
    // A set hook answers in place of the dialog, and its result is returned as is. A test can
    // therefore return Cancel, which the real box never gives.
    if (Hook())
        return Hook()(text, caption, buttons, icon);

    QMessageBox box(owner);
    box.setText(text);
    box.setWindowTitle(caption);
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Closing the box in any way other than Yes counts as No.
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
    }
    // Any buttons value other than YesNo shows a single Ok button, and the result is Ok however
    // the box is closed.
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MsgResult::Ok;
}
