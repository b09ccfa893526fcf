// The main window built the way the program builds it: per-user files written
// into a fresh data folder, the skin archive the build makes, the database and
// settings opened by the window's initialisation and the SIP stack brought up
// on free loopback ports with the null sound device.

#include "accounts.h"
#include "carried_data.h"
#include "carried_files.h"
#include "controls.h"
#include "default_crash_handling.h"
#include "main_dlg.h"
#include "message_box.h"
#include "paths.h"
#include "settings.h"
#include "skin_archive.h"
#include "skin_fonts.h"
#include "stack.h"
#include "temp_data_home.h"
#include "udp_ports.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QTimer>
#include <QtTest>
#include <sqlite3.h>

#include <memory>

namespace {

// One message box the window asked for. The hook set in StartMainWindow records it here instead of
// showing a dialog, so tests can check which question was asked and with which buttons and icon.
struct ShownBox {
    QString text;
    QString caption;
    MsgButtons buttons;
    MsgIcon icon;
};

// Reads one value of the first row of a query from a database file through a
// connection of its own, the way a later start would see the file.
QString ReadValue(const std::string& dbPath, const char* sql) {
    sqlite3* db = nullptr;
    // Stays empty when the file cannot be opened, the statement fails to prepare or the query
    // yields no row. A caller comparing against an expected value then sees a mismatch.
    QString value;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // Only the first column of the first row is read; any further rows are ignored.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        // Runs even when preparing failed, because sqlite3_finalize accepts a null statement.
        sqlite3_finalize(stmt);
    }
    // Reached on every path, including a failed open; sqlite3_close accepts a null handle.
    sqlite3_close(db);
    return value;
}

} // namespace

// Lets HitCode be a column type of a Qt Test data table, as frameOfTheMainLayout_data needs.
Q_DECLARE_METATYPE(HitCode)

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in declaration order. initTestCase runs once before the first, and
    // init runs before each one. Each _data slot fills the rows for the slot of the same name,
    // which then runs once per row.
    void initTestCase();
    void init();
    void controls_data();
    void controls();
    void controlsFitTheWindow();
    void frameOfTheMainLayout_data();
    void frameOfTheMainLayout();
    void texts_data();
    void texts();
    void textLabelsAreCompleteAndHidden();
    void skinFontsResolve_data();
    void skinFontsResolve();
    void quitAnsweredNoChangesNothing();
    void everyCloseRequestAsksToQuit_data();
    void everyCloseRequestAsksToQuit();
    void screenshot();
    // Ends the stack and the loop: keep it last.
    void quitAnsweredYesSavesAndEndsTheLoop();

private:
    void StartMainWindow();
    Control* Find(const char* name) const;

    // Owns the temporary data folder for the whole run, so the database file that ReadValue opens
    // stays in place across test functions.
    std::unique_ptr<TempDataHome> home_;
    // Set by StartMainWindow. Every test function after initTestCase uses this one window.
    CMainDlgWnd* window_ = nullptr;
    // Filled by the message-box hook and cleared by init, so each test function counts only the
    // boxes it caused.
    std::vector<ShownBox> boxes_;
    // What the hook answers to a Yes/No box. init resets it to No, so a quit question ends the
    // loop only where a test sets Yes.
    MsgResult answer_ = MsgResult::No;
};

// Start-up as the program does it, but with the settings row pointing the
// stack at ports that are free now.
void MainWindowTest::StartMainWindow() {
    home_ = std::make_unique<TempDataHome>();
    QVERIFY(home_->ok());
    // The database lives in the temporary home. It is written from the carried template bytes
    // before anything else opens it.
    const std::string dbPath = home_->file("qmx3.dat");
    {
        QFile db(QString::fromStdString(dbPath));
        QVERIFY(db.open(QIODevice::WriteOnly));
        db.write(CarriedData("qmx3.dat"));
    }
    sqlite3* db = nullptr;
    // A separate connection rewrites the ports before the window opens the database. The stack
    // then binds a SIP port and an RTP range start that were free just now, not the stored ones.
    QCOMPARE(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    const QByteArray update =
        QStringLiteral("update system set local_sip_port='%1', local_rtp_port_start='%2'")
            .arg(PickFreeUdpPort())
            .arg(PickFreeUdpPort())
            .toUtf8();
    QCOMPARE(sqlite3_exec(db, update.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing releases the file before the window's initialisation opens it.
    sqlite3_close(db);

    boxes_.clear();
    // Records every box and answers Yes/No boxes with answer_ and any other kind with Ok, so no
    // dialog ever waits for a person.
    SetMessageBoxHook([this](const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) {
        boxes_.push_back({text, caption, buttons, icon});
        return buttons == MsgButtons::YesNo ? answer_ : MsgResult::Ok;
    });

    // The null sound device lets the stack start without audio hardware.
    UseNullSoundDevice(true);
    PrepareUserFiles();
    // Resources come from the data folder that PrepareUserFiles has just filled, with the skin
    // taken from the archive qmx2.dat.
    SetResourcePath(QString::fromStdString(g_appDataDir));
    SetResourceZip(QStringLiteral("qmx2.dat"));

    window_ = new CMainDlgWnd();
    // 280x430 is the size that controlsFitTheWindow, the hit tests and screenshot rely on.
    QVERIFY(window_->Create(QStringLiteral("KORVEL QZV T47"), 280, 430));
    window_->CenterWindow();
    window_->show();
    // Waiting for exposure makes later geometry checks, hit tests and grabs see a shown, laid-out
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // Start-up must raise no message box. On failure the first box's text is printed.
    QVERIFY2(boxes_.empty(), qPrintable(boxes_.empty() ? QString() : boxes_.front().text));
    // The global paint manager must be this window's own, so code reaching it through the global
    // works on this window.
    QCOMPARE(g_mainPaintManager, &window_->GetPaintManager());
}

Control* MainWindowTest::Find(const char* name) const {
    // Control names are plain ASCII, so Latin-1 conversion keeps them exact.
    return window_->FindControl(QString::fromLatin1(name));
}

// One window per process, as in the program; ctest runs each test function
// in a process of its own.
void MainWindowTest::initTestCase() {
    StartMainWindow();
}

void MainWindowTest::init() {
    // Resets per test function, so the box counts and the Yes/No answer never carry over from an
    // earlier function.
    boxes_.clear();
    answer_ = MsgResult::No;
}

void MainWindowTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");

    struct Row {
        const char* name;
        const char* kind;
        bool visible;
        QString text;
        QString tooltip;
    };
    // Texts and tooltips are compared as raw strings, with any markup braces included. An empty
    // string means the control starts with no text or no tooltip.
    const Row rows[] = {
        {"closebtn", "ButtonUI", true, "", ""},
        {"minbtn", "ButtonUI", true, "", ""},
        {"maxbtn", "ButtonUI", false, "", ""},
        {"restorebtn", "ButtonUI", false, "", ""},
        {"sys_ico", "ButtonUI", false, "", "系统菜单"},
        {"btn_help", "ButtonUI", true, "{b}?{/b}", ""},
        {"stat_callin", "LabelUI", true, "", ""},
        {"edit_dialnum", "LabelUI", false, "", ""},
        {"last_callhis_list", "ComboUI", true, "", ""},
        {"stat_callout", "LabelUI", true, "", ""},
        {"stat_ext", "LabelUI", true, "", "请点击更换默认呼出账号.."},
        {"line_1", "OptionUI", true, "1", "线路1"},
        {"line_2", "OptionUI", true, "2", "线路2"},
        {"line_3", "OptionUI", true, "3", "线路3"},
        {"mic_detect", "ProgressUI", true, "", ""},
        {"spk_detect", "ProgressUI", true, "", ""},
        {"slider_mic", "SliderUI", true, "", ""},
        {"slider_spk", "SliderUI", true, "", ""},
        {"btn_dial", "ButtonUI", true, "", ""},
        {"btn_hang", "ButtonUI", true, "", ""},
        {"btn_his", "ButtonUI", true, "", "呼叫历史"},
        {"btn_addr", "ButtonUI", true, "", "地址本"},
        {"btn_num_1", "ButtonUI", true, "{f 2}1{/f}", ""},
        {"btn_num_2", "ButtonUI", true, "{f 2}2{b}", ""},
        {"btn_num_3", "ButtonUI", true, "{f 2}3{b}", ""},
        {"btn_num_4", "ButtonUI", true, "{f 2}4{b}", ""},
        {"btn_num_5", "ButtonUI", true, "{f 2}5{b}", ""},
        {"btn_num_6", "ButtonUI", true, "{f 2}6{b}", ""},
        {"btn_num_7", "ButtonUI", true, "{f 2}7{b}", ""},
        {"btn_num_8", "ButtonUI", true, "{f 2}8{b}", ""},
        {"btn_num_9", "ButtonUI", true, "{f 2}9{b}", ""},
        {"btn_num_*", "ButtonUI", true, "{f 2}*{b}", ""},
        {"btn_num_0", "ButtonUI", true, "{f 2}0{b}", ""},
        {"btn_num_#", "ButtonUI", true, "{f 2}#{b}", ""},
        {"call_rcd", "ButtonUI", true, "", "通话录音"},
        {"rcd_stat", "LabelUI", false, "{b}录音中...{/b}", ""},
        {"link_url", "ButtonUI", true, "www.example.com", ""},
    };
    // Each row is tagged with the control's name, so a failure report names the control.
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.kind) << r.visible
                              << r.text << r.tooltip;
}

// Every control the program finds by name, with its kind and its state right
// after start-up.
void MainWindowTest::controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, visible);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);

    Control* c = window_->FindControl(name);
    QVERIFY2(c, qPrintable(name));
    QCOMPARE(c->GetClass(), kind);
    QCOMPARE(c->IsOwnVisible(), visible);
    // A combo's text is not compared; its contents are checked below through GetCount and
    // GetCurSel.
    if (kind != QLatin1String("ComboUI"))
        QCOMPARE(c->GetText(), text);
    QCOMPARE(c->GetToolTip(), tooltip);

    // The dynamic_casts choose the extra checks by the control's actual type, apart from the kind
    // string checked above. For example, only the two meters reach the 0..100 range check.
    if (auto* meter = dynamic_cast<Progress*>(c)) {
        QCOMPARE(meter->GetMinValue(), 0);
        QCOMPARE(meter->GetMaxValue(), 100);
        QCOMPARE(meter->GetValue(), 0);
    }
    if (auto* slider = dynamic_cast<Slider*>(c)) {
        QCOMPARE(slider->GetMinValue(), 1);
        QCOMPARE(slider->GetMaxValue(), 100);
        // The stored levels of the template database.
        QCOMPARE(slider->GetValue(), 30);
    }
    if (auto* combo = dynamic_cast<Combo*>(c)) {
        // A new database has no history: no recent numbers, none selected.
        QCOMPARE(combo->GetCount(), 0);
        QCOMPARE(combo->GetCurSel(), -1);
    }
    if (auto* option = dynamic_cast<Option*>(c)) {
        QVERIFY(!option->GetGroup().isEmpty());
        // All line options must share one non-empty group, the one of line_1. The static_cast
        // assumes line_1 exists and is an Option, which its own row checks.
        QCOMPARE(option->GetGroup(), static_cast<Option*>(Find("line_1"))->GetGroup());
        // Start-up selects line 1.
        QCOMPARE(option->IsSelected(), name == QLatin1String("line_1"));
    }
    // The recording button uses its own pair of pictures, not the default button pictures.
    if (name == QLatin1String("call_rcd")) {
        auto* button = static_cast<Button*>(c);
        QCOMPARE(button->GetNormalImage(), QStringLiteral("rcd_stop.png"));
        QCOMPARE(button->GetHotImage(), QStringLiteral("rcd_start.png"));
    }
    // Matches the twelve dial-pad keys, from btn_num_0 to btn_num_9 plus btn_num_* and btn_num_#.
    if (name.startsWith(QLatin1String("btn_num_"))) {
        // Dial-pad keys take the default button pictures.
        QCOMPARE(static_cast<Button*>(c)->GetNormalImage(), QStringLiteral("button_normal.bmp"));
    }
}

// At the created size every visible named control has room and lies inside
// the window; nothing is pushed out by the rows above it.
void MainWindowTest::controlsFitTheWindow() {
    // Size and minimum size are equal, so the window cannot be shrunk below the layout's size.
    QCOMPARE(window_->size(), QSize(280, 430));
    QCOMPARE(window_->minimumSize(), QSize(280, 430));
    // Only three line options exist; a fourth would not fit the row.
    QVERIFY(!Find("line_4"));

    const char* named[] = {"closebtn",     "minbtn",     "btn_help",   "stat_callin", "last_callhis_list",
                           "stat_callout", "stat_ext",   "line_1",     "line_2",      "line_3",
                           "mic_detect",   "spk_detect", "slider_mic", "slider_spk",  "btn_dial",
                           "btn_hang",     "btn_his",    "btn_addr",   "btn_num_1",   "btn_num_#",
                           "btn_num_0",    "btn_num_*",  "call_rcd",   "link_url"};
    // The window's rectangle and each control's rectangle below are both in window coordinates
    // with the origin at 0,0.
    const QRect windowRect(QPoint(0, 0), window_->size());
    for (const char* name : named) {
        Control* c = Find(name);
        QVERIFY2(c, name);
        const QRect r(c->mapTo(window_, QPoint(0, 0)), c->size());
        // A control of zero size fails, just like one that sticks out. The message gives its place
        // and size, in the form "link_url at x,y WxH".
        QVERIFY2(!r.isEmpty() && windowRect.contains(r), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                                        .arg(QLatin1String(name))
                                                                        .arg(r.x())
                                                                        .arg(r.y())
                                                                        .arg(r.width())
                                                                        .arg(r.height())));
    }
    QCOMPARE(Find("btn_dial")->size(), QSize(50, 50));
    QCOMPARE(Find("btn_hang")->size(), QSize(50, 50));
    QCOMPARE(Find("stat_callout")->width(), 140);
    QCOMPARE(Find("link_url")->width(), 120);
    // The dial pad's bottom row sits above the recording row.
    QVERIFY(Find("btn_num_0")->mapTo(window_, QPoint(0, Find("btn_num_0")->height())).y() <=
            Find("call_rcd")->mapTo(window_, QPoint(0, 0)).y());
}

void MainWindowTest::frameOfTheMainLayout_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<HitCode>("expected");
    // A missing control gives (-1,-1), a point outside the window. That row then fails in the test
    // function instead of crashing the data function.
    const auto centreOf = [this](const char* name) {
        Control* c = Find(name);
        return c ? c->mapTo(window_, c->rect().center()) : QPoint(-1, -1);
    };
    // In the 280x430 window, 2,2 and 277,427 lie within a few pixels of opposite corners. 120,15
    // lies in the title band away from its buttons, and 120,45 lies just below the band.
    QTest::newRow("top-left corner") << QPoint(2, 2) << HitCode::TopLeft;
    QTest::newRow("bottom-right corner") << QPoint(277, 427) << HitCode::BottomRight;
    QTest::newRow("empty title bar drags") << QPoint(120, 15) << HitCode::Caption;
    QTest::newRow("close button clicks") << centreOf("closebtn") << HitCode::Client;
    QTest::newRow("minimise button clicks") << centreOf("minbtn") << HitCode::Client;
    QTest::newRow("banner below the band") << QPoint(120, 45) << HitCode::Client;
}

// The title bar of the layout drags the window and keeps its buttons.
void MainWindowTest::frameOfTheMainLayout() {
    QFETCH(QPoint, point);
    QFETCH(HitCode, expected);
    QCOMPARE(window_->HitTestAt(point), expected);
}

void MainWindowTest::texts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Multi-line texts use CR LF between lines, so the expected strings need it to compare
    // exactly.
    const QString crlf = QStringLiteral("\r\n");
    const std::pair<const char*, QString> rows[] = {
        {"uistr_call_est", "呼叫建立：%s"},
        {"uistr_call_process", "呼叫处理中.."},
        {"uistr_call_missing", "%s 未接"},
        {"uistr_call_callin", "%s 来电"},
        {"uistr_call_str_ci", "来电"},
        {"uistr_call_str_ms", "未接"},
        {"uistr_call_extna", ""},
        {"uistr_acnt_online", "在线"},
        {"uistr_acnt_404", "账号错误"},
        {"uistr_acnt_401", "密码错误"},
        {"uistr_acnt_timeout", "超时等待重试.."},
        {"uistr_acnt_retry_code", "错误:%d ,等待重试.."},
        {"uistr_acnt_registering", "注册中.."},
        {"uistr_acnt_disabled", "账号禁用"},
        {"uistr_call_connected", "呼叫建立：00:00:00"},
        {"uistr_call_tring", "呼叫请求中"},
        {"uistr_call_incoming", "来电请求"},
        {"uistr_call_tone", "呼叫建立：提示音"},
        {"uistr_call_ring", "呼叫振铃.."},
        {"uistr_call_connecting", "呼叫连接中.."},
        {"uistr_dbrun", "端口被占用，可能已经运行了一个进程实例？" + crlf +
                            "运行多个实例可能造成不可预料结果，是否继续运行？"},
        {"uistr_notify_init",
         "账号状态在这里更新显示..." + crlf + "鼠标移动到托盘区域图标上获取更多信息，点击显示或隐藏主界面。"},
        {"uistr_menu_cfg", "配置(&C)"},
        {"uistr_menu_about", "关于(&A)"},
        {"uistr_menu_quit", "退出(&Q)"},
        {"uistr_help_msg", "1)点击右键进行软电话配置。" + crlf + "2)支持使用电脑键盘拨号，回车键发起呼叫。" +
                               crlf + "3)点击录音后请注意主动停止录音，否则录音会一直继续。"},
        {"uistr_quit_alert", "确认退出？"},
        {"uistr_btn_history", "呼叫历史"},
        {"uistr_ext_list_outgoing", "请选择呼出时默认账号"},
        {"uistr_rcd_file_err", "创建录音文件失败，请检查路径参数.."},
    };
    for (const auto& [name, text] : rows)
        QTest::newRow(name) << QString::fromLatin1(name) << text;
}

// Each text the program shows, read back from the built window exactly.
void MainWindowTest::texts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    // Each text must exist as a LabelUI of the built window; MainUiString then returns the text it
    // holds.
    Control* label = window_->FindControl(name);
    QVERIFY(label);
    QCOMPARE(label->GetClass(), QStringLiteral("LabelUI"));
    QCOMPARE(MainUiString(name.toLatin1().constData()), text);
}

void MainWindowTest::textLabelsAreCompleteAndHidden() {
    // Every uistr_ label of the window, found by walking the whole tree.
    QStringList found;
    // Depth-first walk with an explicit stack, from the paint manager's root through AllChildren,
    // so controls inside hidden containers are reached too.
    std::vector<Control*> todo{window_->GetPaintManager().GetRoot()};
    while (!todo.empty()) {
        Control* c = todo.back();
        todo.pop_back();
        if (c->GetName().startsWith(QLatin1String("uistr_"))) {
            found << c->GetName();
            // Inside the hidden container: never on screen.
            QVERIFY2(!c->isVisibleTo(window_), qPrintable(c->GetName()));
        }
        for (Control* child : c->AllChildren())
            todo.push_back(child);
    }
    found.sort();
    // Thirty labels, one for each row of texts_data. removeDuplicates returns the number it
    // removed, so 0 means every name occurs once.
    QCOMPARE(found.size(), 30);
    QCOMPARE(found.removeDuplicates(), 0);
    // No text may hold a placeholder other than its one %s or %d.
    for (const QString& name : found) {
        const QString text = MainUiString(name.toLatin1().constData());
        // At most one '%' per text; for example, "错误:%d ,等待重试.." has exactly one.
        QVERIFY2(text.count(QLatin1Char('%')) <= 1, qPrintable(name));
    }
}

void MainWindowTest::skinFontsResolve_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("installed");
    // Each row pairs a skin face with the installed family that InstallSkinFontSubstitutes in main
    // should resolve it to. QFontInfo reports the family actually used.
    QTest::newRow("song") << QStringLiteral("宋体") << QStringLiteral("WenQuanYi Micro Hei");
    QTest::newRow("arial") << QStringLiteral("Arial") << QStringLiteral("Liberation Sans");
}

// The skin's Windows faces land on installed fonts that carry their glyphs.
void MainWindowTest::skinFontsResolve() {
    QFETCH(QString, face);
    QFETCH(QString, installed);
    QFont font(face);
    font.setPixelSize(13);
    QCOMPARE(QFontInfo(font).family(), installed);
    if (face == QStringLiteral("宋体"))
        QVERIFY(QFontMetrics(font).inFont(QChar(0x547C))); // 呼
}

// Changes made only in memory must not reach the database when the quit question is answered No.
// The stored level stays at the template's 30, and the account table stays empty.
void MainWindowTest::quitAnsweredNoChangesNothing() {
    const std::string dbPath = home_->file("qmx3.dat");
    g_settings.snd_rx_level = 77;
    g_accounts[0].reg_srv = "127.0.0.1:5060";
    g_accounts[0].reg_user = "801";

    answer_ = MsgResult::No;
    // Called directly: the hook answers at once, so the checks below run after Quit returns.
    window_->Quit();

    // Exactly one box: the quit question, with no caption, Yes and No buttons and a question icon.
    QCOMPARE(boxes_.size(), size_t(1));
    QCOMPARE(boxes_[0].text, QStringLiteral("确认退出？"));
    QCOMPARE(boxes_[0].caption, QString());
    QCOMPARE(boxes_[0].buttons, MsgButtons::YesNo);
    QCOMPARE(boxes_[0].icon, MsgIcon::Question);
    QCOMPARE(ReadValue(dbPath, "select snd_rx_level from system"), QStringLiteral("30"));
    QCOMPARE(ReadValue(dbPath, "select count(*) from account"), QStringLiteral("0"));
    // Answered No, the stack keeps running and the window stays shown.
    QVERIFY(TelephonyRunning());
    QVERIFY(window_->isVisible());
}

void MainWindowTest::quitAnsweredYesSavesAndEndsTheLoop() {
    const std::string dbPath = home_->file("qmx3.dat");
    g_settings.snd_rx_level = 77;
    g_accounts[1].reg_srv = "127.0.0.1:5060";
    g_accounts[1].reg_user = "801";
    g_accounts[1].display_user = "801";
    // The quote and the percent sign must come back from the database unchanged.
    g_accounts[1].reg_pwd = "it's 100%";
    g_accounts[1].reg_timeout = "300";
    g_accounts[1].is_enable = true;

    answer_ = MsgResult::Yes;
    bool quitRan = false;
    // A 0 ms timer queues Quit to run inside the loop that exec starts below. exec can only return
    // 0 if Quit ends that loop.
    QTimer::singleShot(0, window_, [&] {
        window_->Quit();
        quitRan = true;
    });
    // A safety net so that a quit that fails to end the loop fails the test
    // instead of hanging it.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(99); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(quitRan);

    QCOMPARE(boxes_.size(), size_t(1));
    // Read through a fresh connection: the new level 77 is saved, along with exactly one account
    // row, the one filled in at g_accounts[1].
    QCOMPARE(ReadValue(dbPath, "select snd_rx_level from system"), QStringLiteral("77"));
    QCOMPARE(ReadValue(dbPath, "select count(*) from account"), QStringLiteral("1"));
    QCOMPARE(ReadValue(dbPath, "select reg_pwd from account"), QStringLiteral("it's 100%"));
    // A confirmed quit also shuts the stack down.
    QVERIFY(!TelephonyRunning());
}

// 0 clicks the close button, 1 sends the system close command and 2 calls QWidget::close.
void MainWindowTest::everyCloseRequestAsksToQuit_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("close button") << 0;
    QTest::newRow("system close command") << 1;
    QTest::newRow("window close request") << 2;
}

// Whatever asks the main window to close, the quit question comes; answered
// No, the window stays as it was.
void MainWindowTest::everyCloseRequestAsksToQuit() {
    QFETCH(int, way);
    answer_ = MsgResult::No;
    switch (way) {
    case 0: {
        Control* close = Find("closebtn");
        // Left click at the centre of the close button, as a person would.
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        break;
    }
    case 1:
        window_->SendSysCommand(SysCommand::Close);
        break;
    default:
        window_->close();
        break;
    }
    // QTRY_COMPARE polls, for up to five seconds by default, in case the question is asked from a
    // queued event.
    QTRY_COMPARE(boxes_.size(), size_t(1));
    QCOMPARE(boxes_[0].text, QStringLiteral("确认退出？"));
    // The short wait lets any queued follow-up of the No answer run before the window is checked.
    QTest::qWait(50);
    QVERIFY(window_->isVisible());
    QVERIFY(TelephonyRunning());
}

// A picture of the idle window for a person to look at.
void MainWindowTest::screenshot() {
    const QString dir = QStringLiteral(QZV_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(dir));
    // grab renders the window widget into a pixmap of its size, 280x430.
    const QPixmap shot = window_->grab();
    QCOMPARE(shot.size(), QSize(280, 430));
    QVERIFY(shot.save(dir + QStringLiteral("/main_idle.png")));
}

int main(int argc, char** argv) {
    RestoreDefaultCrashHandling();
    QApplication app(argc, argv);
    // Keeps exec running when windows close or hide, so only the quit path in
    // quitAnsweredYesSavesAndEndsTheLoop ends the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    // Installed before any test builds fonts, since skinFontsResolve and the skin's layout both
    // depend on the substitutes.
    InstallSkinFontSubstitutes();
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
