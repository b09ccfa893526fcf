// Adding, changing and deleting contacts in the edit panel and the rows.

#include "addr_window_fixture.h"
#include "list.h"
#include "wait_for.h"

#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

using NameList = std::vector<QString>;

// Finds the window's control named addr_list and casts it with qobject_cast, which gives null when
// that control is not a List; callers use the result without a check.
List* ListOf(CDlgAddrWnd* window) {
    return qobject_cast<List*>(window->FindControl(QStringLiteral("addr_list")));
}

class ContactEditTest : public AddrWindowTest {
protected:
    // Returns the text of the control Find returns for name, read even while the edit panel is
    // hidden.
    QString Field(CDlgAddrWnd* window, const char* name) { return Find(window, name)->GetText(); }
};

TEST_F(ContactEditTest, AddStoresANewContactAndReloadsWithTheSearchText) {
    // Each case gives the text left in the search field, whether the new contact is marked inside,
    // and whether the reload after apply must list it. An empty search shows every contact, 0199
    // matches only the new number, and nobody matches neither contact.
    const struct {
        QString search;
        bool inside;
        bool listed;
    } cases[] = {
        {"", false, true},
        {"", true, true},
        {"0199", false, true},    // part of the new number
        {"nobody", false, false}, // the new contact does not match the search text
    };
    // Gives a row to open for editing before Add, and an id the new contact must not reuse.
    const long long existing = StoreContact("Existing", "70000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        CDlgAddrWnd* window = Open();
        // Typed, not searched: the apply reloads with it.
        Type(window, "addr_key", c.search);
        // Leftovers of an earlier edit are cleared.
        Click(RowButton(window, 0, "addr_edit"));
        // Add must wipe the fields the edit click just filled and preselect outside, as the checks
        // below require.
        Click(window, "addr_add");
        EXPECT_TRUE(Visible(window, "addr_edp"));
        EXPECT_EQ(Field(window, "addr_id"), "");
        EXPECT_EQ(Field(window, "addr_name"), "");
        EXPECT_EQ(Field(window, "addr_number"), "");
        EXPECT_TRUE(Selected(window, "addr_out"));
        EXPECT_FALSE(Selected(window, "addr_in"));

        Type(window, "addr_name", QStringLiteral("New"));
        Type(window, "addr_number", QStringLiteral("0199"));
        if (c.inside)
            Click(window, "addr_in");
        // Apply hides the panel, inserts the contact and reloads the list with the typed search
        // text.
        Click(window, "addr_apply");
        EXPECT_FALSE(Visible(window, "addr_edp"));

        const std::vector<StoredContact> stored = StoredContacts();
        ASSERT_EQ(stored.size(), 2u);
        const StoredContact& added = stored.back();
        EXPECT_NE(added.id, existing);
        // Type 1 stores inside and type 2 outside, the same codes StoreContact takes.
        EXPECT_EQ(added, (StoredContact{added.id, "New", "0199", c.inside ? 1 : 2}));
        const std::vector<ContactRow> rows = Rows(window);
        if (c.listed) {
            ASSERT_FALSE(rows.empty());
            // The new contact has the highest id, so when it is listed it is the first row.
            EXPECT_EQ(rows[0].id, added.id);
            EXPECT_EQ(rows[0].inside, c.inside);
        } else {
            EXPECT_TRUE(rows.empty());
        }
        window->close();
        // Names are unique per row: keep the next case's list simple.
        DbExec("delete from addr where id = ?", {added.id});
    }
}

TEST_F(ContactEditTest, ApplyWithoutNameOrNumberStoresNothing) {
    const struct { QString name, number; } cases[] = {{"", "123"}, {"Name", ""}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + "/" + c.number.toStdString());
        CDlgAddrWnd* window = Open();
        // Stored behind the window's back: only a reload would show it.
        StoreContact("Elsewhere", "555");
        Click(window, "addr_add");
        Type(window, "addr_name", c.name);
        Type(window, "addr_number", c.number);
        Click(window, "addr_apply");
        // Apply hides the panel even when it rejects the input.
        EXPECT_FALSE(Visible(window, "addr_edp"));
        EXPECT_EQ(StoredContacts().size(), 1u);
        // The list still lacks the contact stored after opening, so the rejected apply did not
        // reload; no message box was shown either.
        EXPECT_TRUE(Rows(window).empty());
        EXPECT_TRUE(boxes_.empty());
        // The hidden fields keep what was typed.
        EXPECT_EQ(Field(window, "addr_name"), c.name);
        window->close();
        // Emptying the table lets the next case expect exactly one stored contact again.
        DbExec("delete from addr");
    }
}

// Rows are newest first, so row 0 is the inside contact and row 1 the outside one.
TEST_F(ContactEditTest, EditFillsThePanelFromTheRowAndApplyUpdatesThatContact) {
    const long long first = StoreContact("Outside", "88776655", 2);
    const long long second = StoreContact("Inside", "{1001}", 1);
    CDlgAddrWnd* window = Open();

    Click(RowButton(window, 0, "addr_edit")); // "Inside", the newest
    EXPECT_TRUE(Visible(window, "addr_edp"));
    // The id field holds the row's contact id as decimal text.
    EXPECT_EQ(Field(window, "addr_id"), QString::number(second));
    EXPECT_EQ(Field(window, "addr_name"), "Inside");
    EXPECT_EQ(Field(window, "addr_number"), "{1001}");
    EXPECT_TRUE(Selected(window, "addr_in"));
    EXPECT_FALSE(Selected(window, "addr_out"));

    // Editing another row while the panel is open replaces every field and the inside or outside
    // choice.
    Click(RowButton(window, 1, "addr_edit"));
    EXPECT_EQ(Field(window, "addr_id"), QString::number(first));
    EXPECT_EQ(Field(window, "addr_name"), "Outside");
    EXPECT_EQ(Field(window, "addr_number"), "88776655");
    EXPECT_FALSE(Selected(window, "addr_in"));
    EXPECT_TRUE(Selected(window, "addr_out"));

    Type(window, "addr_name", QStringLiteral("Now inside"));
    Type(window, "addr_number", QStringLiteral("2002"));
    Click(window, "addr_in");
    Click(window, "addr_apply");
    // Only the edited contact changes, and its id is kept, so this is an update and not a new row.
    EXPECT_EQ(StoredContacts(), (std::vector<StoredContact>{{first, "Now inside", "2002", 1},
                                                            {second, "Inside", "{1001}", 1}}));
    const std::vector<ContactRow> rows = Rows(window);
    ASSERT_EQ(rows.size(), 2u);
    // After the reload the updated contact keeps its place below the newer one.
    EXPECT_EQ(rows[1].id, first);
    EXPECT_EQ(rows[1].name, "Now inside");
    EXPECT_TRUE(rows[1].inside);
}

TEST_F(ContactEditTest, CancelHidesThePanelAndStoresNothing) {
    StoreContact("Kept", "1");
    CDlgAddrWnd* window = Open();
    Click(RowButton(window, 0, "addr_edit"));
    Type(window, "addr_name", QStringLiteral("Changed"));
    Click(window, "addr_cancel");
    EXPECT_FALSE(Visible(window, "addr_edp"));
    // Cancel leaves both the stored name and the listed row as they were.
    EXPECT_EQ(StoredContacts()[0].name, "Kept");
    EXPECT_EQ(Names(window), (NameList{"Kept"}));
}

TEST_F(ContactEditTest, TextsAreStoredAndReadBackExactlyAsTyped) {
    // The cases cover quotes, LIKE wildcards, non-Latin text, an SQL fragment, backslashes, double
    // quotes and brace markup, and each must come back unchanged.
    const struct {
        QString name, number;
    } cases[] = {
        {"O'Brien", "0'1"},
        {"100% _sure_", "%_"},
        {"张三", "13800138000"},
        {"'); drop table addr; --", "1');--"},
        {"Back\\slash \"quoted\"", "{b}9{/b}"},
    };
    // One window serves all cases: each new contact gets the highest id, so it is both the last
    // stored contact and the first row.
    CDlgAddrWnd* window = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Click(window, "addr_add");
        Type(window, "addr_name", c.name);
        Type(window, "addr_number", c.number);
        Click(window, "addr_apply");
        const StoredContact stored = StoredContacts().back();
        EXPECT_EQ(QString::fromStdString(stored.name), c.name);
        EXPECT_EQ(QString::fromStdString(stored.phone), c.number);
        const ContactRow row = Rows(window).front();
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.number, c.number);
        // Through the edit panel and back unchanged.
        Click(RowButton(window, 0, "addr_edit"));
        EXPECT_EQ(Find(window, "addr_name")->GetText(), c.name);
        EXPECT_EQ(Find(window, "addr_number")->GetText(), c.number);
        // Applying the unchanged panel must leave the stored record equal to the one first stored.
        Click(window, "addr_apply");
        EXPECT_EQ(StoredContacts().back(), stored);
    }
    // Edit and apply updated rather than inserted, so there is one contact per case.
    EXPECT_EQ(StoredContacts().size(), std::size(cases));
}

TEST_F(ContactEditTest, ApplyOnAContactDeletedElsewhereChangesNothingAndReloads) {
    const long long gone = StoreContact("Gone", "1");
    const long long kept = StoreContact("Kept", "2");
    CDlgAddrWnd* window = Open();
    // Row 1 is the older contact, which is then deleted from the table directly while its data
    // sits in the panel.
    Click(RowButton(window, 1, "addr_edit"));
    DbExec("delete from addr where id = ?", {gone});
    Type(window, "addr_name", QStringLiteral("Back again"));
    Click(window, "addr_apply");
    // Apply brings the deleted contact back neither under its old id nor under a new one, and the
    // list is reloaded without it.
    EXPECT_EQ(StoredContacts(), (std::vector<StoredContact>{{kept, "Kept", "2", 2}}));
    EXPECT_EQ(Names(window), (NameList{"Kept"}));
}

TEST_F(ContactEditTest, DeleteAsksAndAnsweredNoKeepsTheRowSelected) {
    StoreContact("A", "1");
    StoreContact("B", "2");
    CDlgAddrWnd* window = Open();
    // The next message box is answered No.
    answers_ = {MsgResult::No};
    // Row 1 is A, the older contact.
    Click(RowButton(window, 1, "addr_del"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("确定删除该联系人？"));
    EXPECT_EQ(boxes_[0].caption, QString());
    EXPECT_EQ(boxes_[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Question);
    // Clicking a row's delete button selects that row, and the refusal leaves it selected.
    EXPECT_EQ(ListOf(window)->GetCurSel(), 1);
    // Waits before checking, so a deferred deletion is given time to run.
    QTest::qWait(300);
    EXPECT_EQ(StoredContacts().size(), 2u);
    EXPECT_EQ(Names(window), (NameList{"B", "A"}));
}

TEST_F(ContactEditTest, DeleteAnsweredYesRemovesTheContactAFewTicksLater) {
    StoreContact("A", "1");
    const long long b = StoreContact("B", "2");
    StoreContact("C", "3");
    // Adds a history row whose number equals B's, to show that deleting B keeps its calls.
    const long long callRow = StoreCall("2", "2024-01-01 00:00:00");
    CDlgAddrWnd* window = Open();
    answers_ = {MsgResult::Yes};
    // Row 1 is B, between C and A.
    Click(RowButton(window, 1, "addr_del"));
    // Deferred: the row and the contact are still there right after the answer.
    EXPECT_EQ(StoredContacts().size(), 3u);
    EXPECT_EQ(Names(window).size(), 3u);
    // Polls for up to five seconds until the deferred deletion removes the row.
    ASSERT_TRUE(WaitFor([&] { return Names(window).size() == 2; }, 5s));
    EXPECT_EQ(Names(window), (NameList{"C", "A"}));
    for (const StoredContact& c : StoredContacts())
        EXPECT_NE(c.id, b);
    EXPECT_EQ(StoredContacts().size(), 2u);
    // The contact's calls stay in the history.
    int calls = 0;
    DbQuery("select id from history where id = ?", {callRow}, [&calls](const DbRow&) { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST_F(ContactEditTest, TheConfirmedRowIsDeletedEvenWhenTheSelectionMoves) {
    const long long a = StoreContact("A", "1");
    StoreContact("B", "2");
    CDlgAddrWnd* window = Open();
    answers_ = {MsgResult::Yes};
    Click(RowButton(window, 0, "addr_del")); // B
    ListOf(window)->SelectItem(1);           // A, before the timer fires
    // The confirmed row, B, is the one removed, not the row selected when the timer fires.
    ASSERT_TRUE(WaitFor([&] { return Names(window).size() == 1; }, 5s));
    EXPECT_EQ(Names(window), (NameList{"A"}));
    EXPECT_EQ(StoredContacts(), (std::vector<StoredContact>{{a, "A", "1", 2}}));
}

TEST_F(ContactEditTest, AReloadBeforeTheTimerLeavesTheContactAlone) {
    StoreContact("A", "1");
    CDlgAddrWnd* window = Open();
    answers_ = {MsgResult::Yes};
    Click(RowButton(window, 0, "addr_del"));
    // An empty search reloads the list, and that drops the pending deletion.
    Search(window, QString());
    QTest::qWait(300);
    EXPECT_EQ(StoredContacts().size(), 1u);
    EXPECT_EQ(Names(window), (NameList{"A"}));
}

TEST_F(ContactEditTest, DeletingASharedNameDeletesOnlyTheContactShown) {
    const long long older = StoreContact("Same", "1");
    StoreContact("Same", "2");
    CDlgAddrWnd* window = Open();
    // Both contacts share a name, so the list shows one row: the newer contact, with number 2.
    ASSERT_EQ(Rows(window).size(), 1u);
    EXPECT_EQ(Rows(window)[0].number, "2");
    answers_ = {MsgResult::Yes};
    Click(RowButton(window, 0, "addr_del"));
    // The row goes away without a reload, so the older contact stays hidden until the search below
    // reloads.
    ASSERT_TRUE(WaitFor([&] { return Rows(window).empty(); }, 5s));
    // Only the shown contact's id was deleted; a deletion by name would have taken both.
    EXPECT_EQ(StoredContacts(), (std::vector<StoredContact>{{older, "Same", "1", 2}}));
    Search(window, QString());
    ASSERT_EQ(Rows(window).size(), 1u);
    EXPECT_EQ(Rows(window)[0].id, older);
}

TEST_F(ContactEditTest, ClosingWithADeletionPendingDeletesNothing) {
    StoreContact("A", "1");
    CDlgAddrWnd* window = Open();
    // QPointer turns null once the window object is destroyed, which closing does here.
    QPointer<CDlgAddrWnd> alive(window);
    answers_ = {MsgResult::Yes};
    Click(RowButton(window, 0, "addr_del"));
    window->close();
    QTest::qWait(300);
    EXPECT_TRUE(alive.isNull());
    // The pending deletion ended with the window.
    EXPECT_EQ(StoredContacts().size(), 1u);
}

} // namespace
