// The contact list: one row per name with its last call, the search field
// and the column headers.

#include "addr_window_fixture.h"
#include "database.h"
#include "list.h"
#include "markup.h"

#include <QTest>

namespace {

using NameList = std::vector<QString>;

// Contacts whose numbers meet the history in every way the list joins them.
class ContactListTest : public AddrWindowTest {
protected:
    // Stores six contacts with ids 1 to 6 in this order, then eight history rows. A call matches a
    // contact when its number equals the contact's, or equals it with one or two extra leading
    // characters. Three extra characters do not match, and neither does one extra character on the
    // 31-digit number.
    void StoreCallingContacts() {
        StoreContact("Alice", "1001", 1);
        StoreContact("Bob", "88776655", 2);
        StoreContact("Carol", "5550100", 0); // neither inside nor outside
        StoreContact("Dave", "12345", 1);
        StoreContact("Alice", "2002", 2);
        StoreContact("Long", kLongNumber, 2);

        StoreCall("1001", "2024-03-01 09:00:00");
        StoreCall("*988776655", "2024-03-05 12:00:00"); // outside-line prefix
        StoreCall("95550100", "2024-03-02 08:00:00");   // one extra character
        StoreCall("2002", "2024-03-04 10:00:00");
        StoreCall(kLongNumber, "2024-03-03 11:00:00");
        StoreCall(std::string("9") + kLongNumber, "2024-03-09 00:00:00"); // too long to be cut back
        StoreCall("**95550100", "2024-03-08 00:00:00");                   // three extra characters
        StoreCall("2002", "2024-02-01 00:00:00"); // the newest row, though not the latest time
    }
    static constexpr const char* kLongNumber = "1234567890123456789012345678901"; // 31 digits
};

// The first contact with a shared name (id 1) is hidden behind the newer one (id 5). Id 5's shown
// call is the older-time row stored last. The contact with no matching call gets an empty time.
TEST_F(ContactListTest, EachNameShowsItsNewestContactWithThatContactsLastCall) {
    StoreCallingContacts();
    CDlgAddrWnd* window = Open();
    // Newest contact first: ids 6 down to 2.
    const std::vector<ContactRow> expected = {
        {"Long", kLongNumber, false, "2024-03-03 11:00:00", 6},
        {"Alice", "2002", false, "2024-02-01 00:00:00", 5},
        {"Dave", "12345", true, "", 4},
        {"Carol", "5550100", false, "2024-03-02 08:00:00", 3},
        {"Bob", "88776655", false, "2024-03-05 12:00:00", 2},
    };
    const std::vector<ContactRow> rows = Rows(window);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].name, expected[i].name);
        EXPECT_EQ(rows[i].number, expected[i].number);
        EXPECT_EQ(rows[i].inside, expected[i].inside);
        EXPECT_EQ(rows[i].time, expected[i].time);
        EXPECT_EQ(rows[i].id, expected[i].id);
    }
}

TEST_F(ContactListTest, HeadersSortDescendingAndASearchSortsByNewestAgain) {
    StoreCallingContacts();
    CDlgAddrWnd* window = Open();
    // Each header click sorts its column in descending order.
    const struct {
        const char* header;
        NameList names;
    } cases[] = {
        {"ao_name", {"Long", "Dave", "Carol", "Bob", "Alice"}},
        // Text order: a number that extends another sorts after it.
        {"ao_number", {"Bob", "Carol", "Alice", "Long", "Dave"}},
        // Contacts never called come last.
        {"ao_lastcall", {"Bob", "Long", "Carol", "Alice", "Dave"}},
        // The same header again sorts the same way again.
        {"ao_lastcall", {"Bob", "Long", "Carol", "Alice", "Dave"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        Click(window, c.header);
        EXPECT_EQ(Names(window), c.names);
    }
    // A search, an empty one included, goes back to newest-contact-first order.
    Search(window, QString());
    EXPECT_EQ(Names(window), (NameList{"Long", "Alice", "Dave", "Carol", "Bob"}));
}

TEST_F(ContactListTest, AHeaderClickKeepsTheSearchTextAsFilter) {
    StoreCallingContacts();
    CDlgAddrWnd* window = Open();
    // Typing alone does not search.
    Type(window, "addr_key", QStringLiteral("a"));
    EXPECT_EQ(Names(window).size(), 5u);
    Click(window, "ao_name");
    // The header click filters by the typed text. The contact spelled with only a capital A stays,
    // so the match ignores letter case, while the two names with no a drop out.
    EXPECT_EQ(Names(window), (NameList{"Dave", "Carol", "Alice"}));
    // The unnamed fourth header does nothing.
    auto* list = qobject_cast<List*>(Find(window, "addr_list"));
    Click(list->GetHeader()->GetItemAt(3));
    EXPECT_EQ(Names(window), (NameList{"Dave", "Carol", "Alice"}));
}

TEST_F(ContactListTest, SearchMatchesAnyPartOfNameOrNumberLiterally) {
    StoreContact("O'Brien", "600100");
    StoreContact("100% Club", "700200");
    StoreContact("under_score", "800300");
    StoreContact("underXscore", "800301");
    StoreContact("张三", "13800138000");
    StoreContact("李四", "010-555");
    StoreContact("Back\\slash", "900");
    CDlgAddrWnd* window = Open();
    // Each filter and the names it must give, newest first. Percent and underscore match only
    // themselves, not as wildcards, so _ finds under_score but not underXscore. 0013 and -55 match
    // numbers, 30 matches both 8003xx numbers, and the quoted SQL fragment matches nothing.
    const struct {
        QString filter;
        NameList names;
    } cases[] = {
        {"", {"Back\\slash", "李四", "张三", "underXscore", "under_score", "100% Club", "O'Brien"}},
        {"O'B", {"O'Brien"}},
        {"'", {"O'Brien"}},
        {"%", {"100% Club"}},
        {"0%", {"100% Club"}},
        {"_", {"under_score"}},
        {"r_s", {"under_score"}},
        {"\\", {"Back\\slash"}},
        {"张", {"张三"}},
        {"三", {"张三"}},
        {"0013", {"张三"}},
        {"-55", {"李四"}},
        {"30", {"underXscore", "under_score"}},
        {"zzz", {}},
        {"' or 1=1 --", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        Search(window, c.filter);
        EXPECT_EQ(Names(window), c.names);
    }
}

TEST_F(ContactListTest, AnEmptySearchLeavesOutContactsWithNeitherNameNorNumber) {
    StoreContact("Named", "111");
    // Inserted by SQL to get null fields: id 2 has no name, id 3 no number, and id 4 neither.
    DbExec("insert into addr(name, phone, type) values(null, '222', 1)");
    DbExec("insert into addr(name, phone, type) values('NoNumber', null, 1)");
    DbExec("insert into addr(name, phone, type) values(null, null, null)");
    CDlgAddrWnd* window = Open();
    // Without a filter the nameless contacts make one row (the newest of them).
    EXPECT_EQ(Names(window), (NameList{"", "NoNumber", "Named"}));
    // The nameless row is the newest nameless contact, id 4.
    EXPECT_EQ(Rows(window)[0].id, 4);
    // Any search leaves out id 4, so the nameless row becomes id 2, with its number and inside
    // type.
    Search(window, QString());
    const std::vector<ContactRow> rows = Rows(window);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "NoNumber");
    EXPECT_EQ(rows[0].number, "");
    EXPECT_EQ(rows[1].name, "");
    EXPECT_EQ(rows[1].number, "222");
    EXPECT_TRUE(rows[1].inside);
    EXPECT_EQ(rows[2].name, "Named");
}

// Each way of loading the list copes with an empty table.
TEST_F(ContactListTest, AnEmptyBookGivesAnEmptyList) {
    CDlgAddrWnd* window = Open();
    EXPECT_TRUE(Rows(window).empty());
    Search(window, QStringLiteral("1"));
    EXPECT_TRUE(Rows(window).empty());
    Click(window, "ao_lastcall");
    EXPECT_TRUE(Rows(window).empty());
}

TEST_F(ContactListTest, UserTextIsShownAsTypedNeverAsMarkup) {
    // Both name and number hold brace markup; type 2 means outside.
    StoreContact("{b}Bold{/b} {i num_in.png}", "{x 5}12", 2);
    CDlgAddrWnd* window = Open();
    const std::vector<ContactRow> rows = Rows(window);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "{b}Bold{/b} {i num_in.png}");
    EXPECT_EQ(rows[0].number, "{x 5}12");
    EXPECT_FALSE(rows[0].inside);
    Control* name = FindChildControl(qobject_cast<List*>(Find(window, "addr_list"))->GetItemAt(0),
                                     QStringLiteral("la_name"));
    // The name label shows plain text, so braces in it are not read as markup.
    EXPECT_FALSE(name->IsMarkupText());
    // The number shares its label with the picture: what a reader sees is the
    // number exactly.
    Control* number = FindChildControl(name->GetParent(), QStringLiteral("la_number"));
    // The number label's text is markup, yet converting it to plain text must give the number
    // exactly as typed.
    EXPECT_EQ(MarkupToPlain(number->GetText()), "{x 5}12");
}

// Each window loads its own list. A change made in one window shows in the other only after that
// other window reloads.
TEST_F(ContactListTest, TwoWindowsKeepTheirOwnLists) {
    StoreContact("First", "1");
    CDlgAddrWnd* one = Open();
    CDlgAddrWnd* two = Open();
    ASSERT_NE(one, two);
    Click(one, "addr_add");
    Type(one, "addr_name", QStringLiteral("Second"));
    Type(one, "addr_number", QStringLiteral("2"));
    Click(one, "addr_apply");
    EXPECT_EQ(Names(one), (NameList{"Second", "First"}));
    EXPECT_EQ(Names(two), (NameList{"First"}));
    Search(two, QString());
    EXPECT_EQ(Names(two), (NameList{"Second", "First"}));
}

} // namespace
