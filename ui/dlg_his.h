#pragma once

#include "history_query.h"
#include "skin_window.h"

#include <QPointer>

class List;

// The call history window: the history table, newest first, in one of four
// categories, each number shown with the names of matching contacts. The
// expanded row shows the call's time and its redial, outside-line redial and
// delete buttons. Built from "dlg_his.xml"; every opening is an independent
// window that deletes itself when closed.
class CDlgHisWnd : public SkinWindow {
    Q_OBJECT
public:
    using Category = HistoryCategory;

    CDlgHisWnd() = default;

    // Rebuilds the list from the database for one category.
    void LoadHistory(Category category);
    // Asks, then deletes the rows of the selected category and empties the list.
    void ClearHistory();
    void ShowCount(int count);

protected:
    QString GetSkinFile() const override { return QStringLiteral("dlg_his.xml"); }
    void InitWindow() override;
    void Notify(const TNotify& msg) override;
    void OnTimer(int id) override;

private:
    List* HistoryList() const;
    void Redial(Control* button, bool outsideLine);
    void DeleteSelectedRow();

    // The row whose time and buttons are shown; none after a clear or delete.
    QPointer<Control> m_expandedRow;
};

// Expands (45 pixels, time and buttons shown, 32-pixel direction picture) or
// collapses (25 pixels) one row of the history list.
void ExpandHistoryItem(Control* row, bool expand);

// Opens a further call history window, centred and shown.
void OpenHistoryWindow();
