// Finding controls: the depth-first FindChildControl rule, the main window's
// uistr_ texts and the one-placeholder patterns.
#include "list.h"

#include <QtTest>
#include <memory>

namespace {

// Makes a new heap control of type T with the given name; the tests free only the top of each tree
// they build.
template <class T> T* Named(const char* name) {
    auto* c = new T;
    c->SetName(QString::fromUtf8(name));
    return c;
}

} // namespace

class LookupTest : public QObject {
    Q_OBJECT

private slots:
    // A start with no children is compared with the name itself, so a label finds only itself; a
    // null start yields null.
    void plainStartIsOnlyComparedWithItself() {
        std::unique_ptr<Label> label(Named<Label>("stat_ext"));
        QCOMPARE(FindChildControl(label.get(), "stat_ext"), label.get());
        QCOMPARE(FindChildControl(label.get(), "other"), nullptr);
        QCOMPARE(FindChildControl(nullptr, "x"), nullptr);
    }

    // The search is depth-first in insertion order: child a and everything under it are searched
    // before the later sibling, so the deeper label wins although the other sits directly under
    // root.
    void depthFirstFirstMatchWins() {
        // root { a { a1 { target(deep) } }, target(shallow) }
        auto root = std::make_unique<VerticalLayout>();
        auto* a = Named<HorizontalLayout>("a");
        auto* a1 = Named<VerticalLayout>("a1");
        auto* deep = Named<Label>("target");
        auto* shallow = Named<Label>("target");
        root->Add(a);
        a->Add(a1);
        a1->Add(deep);
        root->Add(shallow);
        QCOMPARE(FindChildControl(root.get(), "target"), deep);
        QCOMPARE(FindChildControl(a1, "target"), deep);
    }

    // A container start is never compared with the name, unlike the label above; a container among
    // its descendants is compared before its own children, so inner wins over the label inside it.
    void startNameIsNeverComparedButChildContainersAre() {
        auto root = std::unique_ptr<VerticalLayout>(Named<VerticalLayout>("box"));
        QCOMPARE(FindChildControl(root.get(), "box"), nullptr);
        auto* inner = Named<Container>("box");
        inner->Add(Named<Label>("box"));
        root->Add(inner);
        QCOMPARE(FindChildControl(root.get(), "box"), inner);
    }

    // A search from above stops at a list: neither root nor the list itself reaches the row's
    // label, yet a search started at the row or deeper finds it.
    void listsAndCombosAreNotLookedIntoButRowsAre() {
        auto root = std::make_unique<VerticalLayout>();
        auto* list = Named<List>("his_list");
        root->Add(list);
        auto* row = new ListContainerElement;
        auto* body = new HorizontalLayout;
        auto* num = Named<Label>("call_num");
        list->Add(row);
        row->Add(body);
        body->Add(num);
        QCOMPARE(FindChildControl(root.get(), "call_num"), nullptr);
        QCOMPARE(FindChildControl(list, "call_num"), nullptr);
        QCOMPARE(FindChildControl(row, "call_num"), num);
        QCOMPARE(FindChildControl(body, "call_num"), num);
        // The parent chain the windows climb from a row's button.
        QCOMPARE(num->GetParent(), body);
        QCOMPARE(body->GetParent(), row);
        QCOMPARE(row->GetParent(), list);

        // An item added through a combo is likewise out of reach from root.
        auto* combo = Named<Combo>("acnt_list");
        root->Add(combo);
        combo->AddItem("x")->SetName("item");
        QCOMPARE(FindChildControl(root.get(), "item"), nullptr);
    }

    // The paint manager's lookup, unlike FindChildControl, reaches header items and row controls
    // inside a list once the root is attached, and a control found this way reports that manager
    // as its own.
    void windowLookupSeesRowsAndHeaders() {
        PaintManager pm;
        auto* root = new VerticalLayout;
        auto* list = Named<List>("addr_list");
        root->Add(list);
        auto* header = new ListHeader;
        header->Add(Named<ListHeaderItem>("ao_name"));
        list->Add(header);
        auto* row = new ListContainerElement;
        row->Add(Named<Label>("la_id"));
        list->Add(row);
        pm.AttachRoot(root);
        QVERIFY(pm.FindControl("ao_name"));
        QCOMPARE(pm.FindControl("la_id")->GetManager(), &pm);
        QCOMPARE(pm.FindControl("missing"), nullptr);
        delete root;
    }

    // Swaps out the global main manager and restores it at the end so later tests see it
    // unchanged. With no main manager the text is empty and a warning is logged, and ignoreMessage
    // must be armed before that call.
    void mainUiStrings() {
        PaintManager* saved = g_mainPaintManager;
        g_mainPaintManager = nullptr;
        QTest::ignoreMessage(QtWarningMsg, "ui text uistr_quit_alert is missing from the layout");
        QCOMPARE(MainUiString("uistr_quit_alert"), QString());

        PaintManager pm;
        auto* root = new VerticalLayout;
        auto* store = new Container;
        store->SetOwnVisible(false);
        auto* quit = Named<Label>("uistr_quit_alert");
        quit->SetText(QString::fromUtf8("确认退出？"));
        store->Add(quit);
        root->Add(store);
        pm.AttachRoot(root);
        // Pointed at pm, the lookup finds the label even inside a hidden container; a name absent
        // from the tree again gives an empty string and a warning.
        g_mainPaintManager = &pm;
        QCOMPARE(MainUiString("uistr_quit_alert"), QString::fromUtf8("确认退出？"));
        QTest::ignoreMessage(QtWarningMsg, "ui text uistr_btn_history is missing from the layout");
        QCOMPARE(MainUiString("uistr_btn_history"), QString());
        QCOMPARE(UiString(&pm, "uistr_quit_alert"), QString::fromUtf8("确认退出？"));
        g_mainPaintManager = saved;
        delete root;
    }

    // Only the first %s or %d is filled, the value goes in as is without being scanned again, and
    // any other percent sign stays; "100% %d%x" with 7 gives "100% 7%x".
    void patternsTakeOneValue_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string") << QString::fromUtf8("呼叫建立：%s") << "01:02:05"
                                << QString::fromUtf8("呼叫建立：01:02:05");
        QTest::newRow("number") << QString::fromUtf8("错误:%d ,等待重试..") << "404"
                                << QString::fromUtf8("错误:404 ,等待重试..");
        QTest::newRow("no placeholder") << QString::fromUtf8("在线") << "x" << QString::fromUtf8("在线");
        QTest::newRow("value is not read again") << "%s 来电"
                                                 << "%s%d%n"
                                                 << "%s%d%n 来电";
        QTest::newRow("only the first placeholder") << "%s and %s"
                                                    << "a"
                                                    << "a and %s";
        QTest::newRow("other percent signs stay") << "100% %d%x"
                                                  << "7"
                                                  << "100% 7%x";
        QTest::newRow("empty pattern") << ""
                                       << "v"
                                       << "";
    }
    void patternsTakeOneValue() {
        QFETCH(QString, pattern);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatUiPattern(pattern, value), expected);
    }

    // The integer overload writes the number in decimal, zero and the minus sign included.
    void numberPatterns() {
        QCOMPARE(FormatUiPattern(QString::fromUtf8("总计：%d"), 0), QString::fromUtf8("总计：0"));
        QCOMPARE(FormatUiPattern("%d", -12), QString("-12"));
    }
};

QTEST_MAIN(LookupTest)
#include "lookup_test.moc"
