#pragma once

#include "skin_window.h"

#include <QPointer>
#include <optional>

// The address book: the contacts of table addr with the time of each one's
// last call, searched and sorted from the window, added, changed and deleted
// in its edit panel, and dialled through the main window. Built from
// "dlg_addr.xml". Every press of the main window's address book button opens
// a further, independent window; each loads its list when it is created and
// only reloads it on its own search, apply and header clicks.
class CDlgAddrWnd : public SkinWindow {
    Q_OBJECT
public:
    // List orders: newest contact first, then by name, number and last call,
    // each descending.
    enum Sort { kSortById = 0, kSortByName = 1, kSortByNumber = 2, kSortByLastCall = 3 };

    CDlgAddrWnd();

    // Refills addr_list. With a filter, only contacts whose number or name
    // holds the text (taken literally) are listed.
    void LoadContacts(int sort, const std::optional<QString>& filter);
    // Stores the edit panel's contact: a new one when addr_id holds no id
    // above 0, else that contact. False, storing nothing, when the name or
    // the number is empty.
    bool SaveContact();

protected:
    QString GetSkinFile() const override { return QStringLiteral("dlg_addr.xml"); }
    void InitWindow() override;
    void Notify(const TNotify& msg) override;
    void OnTimer(int id) override;

private:
    void ShowEditPanel(bool show);
    void SelectContactType(bool inside);
    void StartNewContact();
    void EditContact(Control* rowLayout);
    void AskToDelete(Control* rowElement);
    void DeleteConfirmedRow();
    void DialContact(Control* rowLayout);
    QString SearchText() const;

    // The row whose deletion the user confirmed; the timer deletes this row
    // even when the selection moved in the meantime.
    QPointer<Control> m_rowToDelete;
};

// Opens a new address book window, centred on the desktop. Null when its
// layout cannot be built (the program is then ending).
CDlgAddrWnd* OpenAddrWindow();
