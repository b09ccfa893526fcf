// Dialling a contact through the main window, and the window's life: opened
// per press, closed by its button, Escape or a dial.

#include "addr_window_fixture.h"
#include "lines.h"
#include "wait_for.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

class ContactDialTest : public AddrWindowTest {};

TEST_F(ContactDialTest, DialPutsTheNumberIntoTheMainDisplayAndClosesTheWindow) {
    const struct {
        int type;
        const char* number;
        const char* dialled;
    } cases[] = {
        {2, "88776655", "*988776655"},
        {1, "1001", "1001"},
        {2, "*9123", "*9*9123"}, // the prefix goes before whatever the number starts with
        {0, "5550100", "*95550100"},
        {2, "12345678901234567890123456789012345", "*912345678901234567890123456789012345"},
    };
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // One contact per case, so it is always row 0; it is deleted at the end so the next window
        // lists only its own.
        const long long id = StoreContact("Callee", c.number, c.type);
        CDlgAddrWnd* window = Open();
        QPointer<CDlgAddrWnd> alive(window);
        Click(RowButton(window, 0, "redial"));
        EXPECT_EQ(Text("edit_dialnum"), QString::fromLatin1(c.dialled));
        EXPECT_TRUE(Visible("edit_dialnum"));
        EXPECT_FALSE(Visible("last_callhis_list"));
        // Without a registered default account the dial action places no call.
        EXPECT_EQ(g_callIds[g_currentLine], -1);
        // The dial closes the window; its QPointer turns null once the window is deleted, polled
        // for up to 5 s.
        EXPECT_TRUE(WaitFor([&] { return alive.isNull(); }, 5s));
        DbExec("delete from addr where id = ?", {id});
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ContactDialTest, DialOnABusyLineChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    StoreContact("Callee", "88776655", 2);
    CDlgAddrWnd* window = Open();
    QPointer<CDlgAddrWnd> alive(window);
    const QString before = Text("edit_dialnum");
    const bool listShown = Visible("last_callhis_list");
    // A call on the current line (the id only has to be other than -1).
    g_callIds[g_currentLine] = 0;
    Click(RowButton(window, 0, "redial"));
    // Time for a deferred close to happen, so its absence is meaningful.
    QTest::qWait(200);
    // Reset before the checks, so a failed expectation still leaves the line idle for later tests.
    g_callIds[g_currentLine] = -1;
    EXPECT_FALSE(alive.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Text("edit_dialnum"), before);
    EXPECT_EQ(Visible("last_callhis_list"), listShown);
    EXPECT_TRUE(boxes_.empty());
}

// Visible top-level address book windows, in topLevelWidgets order.
std::vector<CDlgAddrWnd*> OpenAddressBooks() {
    std::vector<CDlgAddrWnd*> out;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<CDlgAddrWnd*>(widget); window && window->isVisible())
            out.push_back(window);
    return out;
}

TEST_F(ContactDialTest, EachPressOfTheMainWindowsButtonOpensAnotherWindow) {
    ASSERT_NO_FATAL_FAILURE(StartMainWindow());
    StoreContact("Callee", "1001", 1);
    Control* button = window_->FindControl(QStringLiteral("btn_addr"));
    Click(button);
    Click(button);
    const std::vector<CDlgAddrWnd*> opened = OpenAddressBooks();
    // Handed to windows_ before the count is asserted, so TearDown deletes them even if the assert
    // ends the test.
    for (CDlgAddrWnd* window : opened)
        windows_.emplace_back(window);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0], opened[1]);
    for (CDlgAddrWnd* window : opened) {
        EXPECT_EQ(window->parentWidget(), nullptr);
        EXPECT_EQ(Names(window), std::vector<QString>{"Callee"});
    }
    // Closing one leaves the other and the main window alone.
    QPointer<CDlgAddrWnd> first(opened[0]);
    Click(opened[0], "closebtn");
    EXPECT_TRUE(WaitFor([&] { return first.isNull(); }, 5s));
    EXPECT_EQ(OpenAddressBooks(), std::vector<CDlgAddrWnd*>{opened[1]});
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(ContactDialTest, CloseButtonAndEscapeCloseOnlyTheirWindow) {
    CDlgAddrWnd* one = Open();
    CDlgAddrWnd* two = Open();
    QPointer<CDlgAddrWnd> first(one), second(two);
    Click(one, "closebtn");
    EXPECT_TRUE(WaitFor([&] { return first.isNull(); }, 5s));
    EXPECT_FALSE(second.isNull());
    // Escape from inside the search field closes the window too.
    Find(two, "addr_key")->SetFocus();
    QTest::keyClick(qobject_cast<Edit*>(Find(two, "addr_key"))->LineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return second.isNull(); }, 5s));
}

TEST_F(ContactDialTest, CaptionButtonsMaximiseAndRestore) {
    CDlgAddrWnd* window = Open();
    Click(window, "maxbtn");
    ASSERT_TRUE(WaitFor([&] { return window->isMaximized(); }, 5s));
    // Maximising swaps maxbtn for restorebtn; restoring swaps them back.
    EXPECT_FALSE(Visible(window, "maxbtn"));
    EXPECT_TRUE(Visible(window, "restorebtn"));
    Click(window, "restorebtn");
    ASSERT_TRUE(WaitFor([&] { return !window->isMaximized(); }, 5s));
    EXPECT_TRUE(Visible(window, "maxbtn"));
    EXPECT_FALSE(Visible(window, "restorebtn"));
}

} // namespace
