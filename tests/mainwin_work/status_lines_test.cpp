// Status line, call duration, level meters and the recent numbers.
#include "main_window_fixture.h"

#include "accounts.h"
#include "controls.h"
#include "database.h"
#include "main_status.h"
#include "main_window_hooks.h"
#include "markup.h"
#include "wait_for.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// One row of the status-line table: the slot made default (-1 for none), the extension and
// registration state written into that slot, and the markup the status control should hold
// afterwards.
struct StatusCase {
    const char* what;
    int defaultSlot;
    const char* user;
    bool online;
    const char* shown;
};

// Each case writes the globals, then plants "stale" in the control so the wait ends only once the
// one-second status timer has rewritten it. A case whose expected text matches the previous case
// still proves a fresh write, because "stale" never matches any expected text.
TEST_F(MainWindowTest, StatusLineShowsTheDefaultAccountsPictureAndExtension) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    const StatusCase cases[] = {
        {"no default account", -1, "801", true, ""},
        {"default not registered", 1, "801", false, "{i reg_stop.png} 801"},
        {"default registered", 1, "801", true, "{i reg_ok.png} 801"},
        {"braces in the extension stay text", 0, "{b}80", true, "{i reg_ok.png} {{b}80"},
    };
    for (const StatusCase& c : cases) {
        // With -1 the slots keep what the previous case left in them, so the empty expected text
        // shows that the status line reads no slot at all when there is no default.
        g_defaultAccount = c.defaultSlot;
        if (c.defaultSlot >= 0) {
            g_accounts[c.defaultSlot].display_user = c.user;
            g_accounts[c.defaultSlot].online = c.online;
        }
        Find("stat_ext")->SetText(QStringLiteral("stale"));
        // The status timer runs every second from the start-up timer on.
        ASSERT_TRUE(WaitFor([this] { return Text("stat_ext") != QStringLiteral("stale"); }, 3s)) << c.what;
        EXPECT_EQ(Text("stat_ext"), QString::fromUtf8(c.shown)) << c.what;
    }
    // The last case's markup reduced to plain text: the picture tag drops out but its following
    // space stays, and the doubled brace becomes one literal brace, so the extension "{b}80" comes
    // back unchanged.
    EXPECT_EQ(MarkupToPlain(Text("stat_ext")), " {b}80");
}

// Hours neither wrap at 24 nor stop at two digits. 3725 s is 1 h 2 min 5 s, giving "01:02:05".
// 360000 s is 100 h, giving "100:00:00".
TEST_F(MainWindowTest, DurationTextUsesTheLabelsPattern) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    const std::pair<int, const char*> cases[] = {
        {0, "呼叫建立：00:00:00"},
        {3725, "呼叫建立：01:02:05"},
        {59, "呼叫建立：00:00:59"},
        {360000, "呼叫建立：100:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(CallDurationText(seconds), QString::fromUtf8(text)) << seconds;
}

TEST_F(MainWindowTest, MetersShowLevelsAboveOneHundredAsAFullBar) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    auto* mic = dynamic_cast<Progress*>(Find("mic_detect"));
    auto* spk = dynamic_cast<Progress*>(Find("spk_detect"));
    ASSERT_TRUE(mic && spk);
    // Each tuple is mic level in, speaker level in, then the two values the bars should show. 255
    // and 101 are shown as 100, while 0, 7 and 50 pass through unchanged.
    const std::tuple<int, int, int, int> cases[] = {{255, 50, 100, 50}, {101, 100, 100, 100}, {0, 7, 0, 7}};
    for (const auto& [micLevel, spkLevel, micShown, spkShown] : cases) {
        ShowSignalLevels(micLevel, spkLevel);
        EXPECT_EQ(mic->GetValue(), micShown);
        EXPECT_EQ(spk->GetValue(), spkShown);
    }
}

// The number is bound as a parameter, so braces or 80 digits are stored verbatim. Every row gets
// the same time, so the newest-first order the tests expect separates rows only by the order they
// were inserted.
void AddHistory(const std::string& number) {
    DbExec("insert into history (answered, length, number, time, type) values (1, '3', ?, '2026-01-01 "
           "10:00:00', 1)",
           {number});
}

// Item texts in the order the combo shows them, index 0 first.
QStringList Entries(Control* list) {
    QStringList texts;
    for (int i = 0; i < list->GetCount(); ++i)
        texts << list->GetItemAt(i)->GetText();
    return texts;
}

// Thirteen rows go in: 1001 to 1012, then 1012 again. Ten are kept, newest first, so the repeated
// 1012 appears twice and 1001 to 1003 fall off. Nothing is selected after loading, so the current
// selection is -1.
TEST_F(MainWindowTest, RecentListHoldsTheTenNewestNumbersNewestFirst) {
    for (int i = 1; i <= 12; ++i)
        AddHistory(std::to_string(1000 + i));
    AddHistory("1012"); // a number called twice is listed twice
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    auto* list = dynamic_cast<Combo*>(Find("last_callhis_list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Entries(list),
              QStringList({"1012", "1012", "1011", "1010", "1009", "1008", "1007", "1006", "1005", "1004"}));
    EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(MainWindowTest, RecentListWithFewRowsAndOddNumbers) {
    AddHistory("2001");
    AddHistory("{b}2002"); // a number is never markup
    // An 80-digit number must appear whole, without being cut short.
    AddHistory(std::string(80, '9'));
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    auto* list = dynamic_cast<Combo*>(Find("last_callhis_list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Entries(list), QStringList({QString(80, u'9'), "{b}2002", "2001"}));
}

TEST_F(MainWindowTest, ChoosingARecentNumberFillsTheDisplayAndKeepsTheList) {
    AddHistory("3001");
    AddHistory("3002");
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    auto* list = dynamic_cast<Combo*>(Find("last_callhis_list"));
    ASSERT_NE(list, nullptr);
    // Index 1 is the older row, 3001, because the list is newest first. Choosing it fills the
    // number display while the list stays in front of it.
    list->SelectItem(1);
    EXPECT_EQ(Text("edit_dialnum"), "3001");
    EXPECT_TRUE(Visible("last_callhis_list"));
    EXPECT_FALSE(Visible("edit_dialnum"));
}

// The drop-down opened by a click on the box: below it, the layout's 150
// pixels tall once the entries need that much, as wide as the box, its
// entries in the layout's item font and the window's text colour on white.
TEST_F(MainWindowTest, RecentListDropsDownBelowItsBoxInTheSkinsFont) {
    // Ten 11-digit numbers, 13800000001 to 13800000010, are enough entries for the drop-down to
    // reach its full height.
    for (int i = 1; i <= 10; ++i)
        AddHistory(std::to_string(13800000000 + i));
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    auto* list = dynamic_cast<Combo*>(Find("last_callhis_list"));
    ASSERT_NE(list, nullptr);
    QComboBox* box = list->ComboBox();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    // The popup is the view's top-level container window, not the view itself, so position and
    // size are read from that window.
    QWidget* popup = box->view()->window();
    ASSERT_TRUE(WaitFor([popup] { return popup->isVisible(); }, 3s));
    PumpEventsFor(100ms);

    const QPoint boxBottomLeft = box->mapToGlobal(QPoint(0, box->height()));
    EXPECT_EQ(popup->y(), boxBottomLeft.y()) << "right below the box";
    EXPECT_EQ(popup->x(), boxBottomLeft.x());
    EXPECT_EQ(popup->height(), 150);
    EXPECT_EQ(popup->width(), box->width());

    const QFont skinFont = window_->GetPaintManager().GetFont(0);
    // QFontInfo compares the font actually resolved on this system rather than the one requested,
    // for both the view and the layout's font 0.
    const QFontInfo shown(box->view()->font());
    EXPECT_EQ(shown.family().toStdString(), QFontInfo(skinFont).family().toStdString());
    EXPECT_EQ(shown.pixelSize(), QFontInfo(skinFont).pixelSize());
    const QPalette colours = box->view()->palette();
    EXPECT_EQ(colours.color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(colours.color(QPalette::Text), QColor(Qt::black));

    // The window with its drop-down, as the screen shows them.
    QImage shot(window_->size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    {
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, window_->grab());
        painter.drawPixmap(window_->mapFromGlobal(popup->pos()), popup->grab());
    }
    QDir().mkpath(QStringLiteral(QZV_SCREENSHOT_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(QZV_SCREENSHOT_DIR "/mainwork_recent_dropdown.png")));

    // The drop-down takes no click in its first moments.
    PumpEventsFor(600ms);
    // Row 2 in newest-first order is 13800000010, 13800000009, 13800000008, so the click must put
    // "13800000008" in the display.
    QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      box->view()->visualRect(box->model()->index(2, 0)).center());
    EXPECT_EQ(Text("edit_dialnum"), "13800000008");
}

} // namespace
