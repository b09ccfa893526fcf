// Building windows from a layout in the skin archive: named controls, their
// kinds, initial state, attributes and pictures.
#include "layout_xml.h"
#include "list.h"
#include "skin_fixture.h"
#include "test_window.h"

#include <QPointer>
#include <QtTest>

namespace {

// A label in a row, and two floating controls drawn before it, hidden: one
// beside it in the row and one in the row's parent, above the row.
QByteArray FloatingLayout() {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="280,100">
  <Font name="Arial" size="13" default="true"/>
  <VerticalLayout name="root" bkcolor="#FF0000FF" inset="0,30,0,0">
    <Control name="outer" float="true" visible="false" bkcolor="#FFFF0000"/>
    <HorizontalLayout name="row" height="40">
      <Control name="inner" float="true" visible="false" bkcolor="#FF00FF00"/>
      <Control width="50"/>
      <Label name="text" width="100"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>
)";
}

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT
    SkinFixture skin_;
    QPointer<TestWindow> window_;

    template <class T> T* Find(const char* name) {
        return qobject_cast<T*>(window_->FindControl(QString::fromUtf8(name)));
    }

private slots:
    void initTestCase() {
        skin_.Add("main.xml", TestLayout());
        skin_.Add("floating.xml", FloatingLayout());
        skin_.AddPicture("pic.png", Qt::red, 8, 8);
        skin_.AddPicture("btn.png", Qt::blue);
        skin_.AddPicture("close.png", Qt::darkGreen);
        skin_.AddPicture("reg_ok.png", Qt::green, 16, 16);
        skin_.Install();
    }

    void init() {
        window_ = new TestWindow("main.xml");
        QVERIFY(window_->Create("T", 280, 430));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanup() { delete window_; }

    void controlsHaveTheirKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cls");
        QTest::newRow("layout") << "root"
                                << "VerticalLayoutUI";
        QTest::newRow("row") << "title"
                             << "HorizontalLayoutUI";
        QTest::newRow("label") << "title_text"
                               << "LabelUI";
        QTest::newRow("button") << "closebtn"
                                << "ButtonUI";
        QTest::newRow("option") << "line_1"
                                << "OptionUI";
        QTest::newRow("check box") << "check"
                                   << "CheckBoxUI";
        QTest::newRow("edit") << "edit"
                              << "EditUI";
        QTest::newRow("combo") << "combo"
                               << "ComboUI";
        QTest::newRow("slider") << "slider"
                                << "SliderUI";
        QTest::newRow("meter") << "meter"
                               << "ProgressUI";
        QTest::newRow("tab") << "tabs"
                             << "TabLayoutUI";
        QTest::newRow("list") << "list"
                              << "ListUI";
        QTest::newRow("header item") << "h_name"
                                     << "ListHeaderItemUI";
        QTest::newRow("list item") << "row_a"
                                   << "ListLabelElementUI";
        QTest::newRow("container") << "strings"
                                   << "ContainerUI";
        QTest::newRow("plain control") << "floater"
                                       << "ControlUI";
    }
    void controlsHaveTheirKinds() {
        QFETCH(QString, name);
        QFETCH(QString, cls);
        Control* c = window_->FindControl(name);
        QVERIFY2(c, qPrintable(name));
        QCOMPARE(c->GetClass(), cls);
    }

    void commentedAndUnknownElementsAreNotBuilt() {
        QVERIFY(!window_->FindControl("line_4"));
        QVERIFY(!window_->FindControl("strange"));
        QVERIFY(!window_->FindControl("inside_unknown"));
        QCOMPARE(Find<Container>("lines")->GetCount(), 5);
    }

    void initialStateComesFromTheLayout() {
        QVERIFY(!window_->FindControl("restorebtn")->IsOwnVisible());
        QVERIFY(window_->FindControl("maxbtn")->IsOwnVisible());
        QVERIFY(!window_->FindControl("strings")->IsOwnVisible());
        QVERIFY(Find<Option>("line_3")->IsSelected());
        QVERIFY(!Find<Option>("line_1")->IsSelected());
        QCOMPARE(Find<Slider>("slider")->GetValue(), 30);
        QCOMPARE(Find<Slider>("slider")->GetMinValue(), 1);
        // A meter holds out-of-range values at its bound.
        QCOMPARE(Find<Progress>("meter")->GetValue(), 100);
        QVERIFY(!window_->FindControl("disabled")->IsEnabled());
        QCOMPARE(window_->FindControl("edit")->GetText(), QString("abc"));
        QCOMPARE(Find<Edit>("edit")->GetMaxChar(), 5);
        QCOMPARE(window_->FindControl("closebtn")->GetToolTip(), QString("close it"));
        QCOMPARE(window_->FindControl("uistr_hello")->GetText(), QString("hello %s"));
        QCOMPARE(Find<TabLayout>("tabs")->GetCurSel(), 1);
        QVERIFY(!window_->FindControl("page0")->isVisibleTo(window_));
        QVERIFY(window_->FindControl("page1")->isVisibleTo(window_));
        // The combo keeps its sample item but selects nothing.
        auto* combo = Find<Combo>("combo");
        QCOMPARE(combo->GetCount(), 1);
        QCOMPARE(combo->GetCurSel(), -1);
        QCOMPARE(combo->GetItemAt(0)->GetUserData(), QString("7"));
        QCOMPARE(Find<List>("list")->GetCount(), 2);
        QCOMPARE(Find<List>("list")->GetCurSel(), -1);
        QCOMPARE(window_->initCalls, 1);
        // Building and showing raise nothing but "windowinit".
        QCOMPARE(window_->Types(), QStringList{"windowinit:root"});
    }

    void defaultsApplyUnlessTheControlSaysOtherwise() {
        QCOMPARE(Find<Button>("minbtn")->GetNormalImage(), QString("btn.png"));
        QCOMPARE(Find<Button>("closebtn")->GetNormalImage(), QString("close.png"));
        QCOMPARE(Find<Button>("closebtn")->GetHotImage(), QString("btn.png"));
    }

    void sizesPaddingAndFloatingPositions() {
        QCOMPARE(window_->FindControl("title")->GetPos(), QRect(0, 0, 280, 30));
        // The next row starts after the 1-pixel child padding.
        QCOMPARE(window_->FindControl("lines")->GetPos(), QRect(0, 31, 280, 40));
        QCOMPARE(window_->FindControl("closebtn")->GetPos(), QRect(280 - 42, 0, 42, 18));
        // The hidden restore button takes no room: the max button sits beside close.
        QCOMPARE(window_->FindControl("maxbtn")->GetPos().right() + 1, 280 - 42);
        QCOMPARE(window_->FindControl("title_text")->GetPos(), QRect(0, 0, 280 - 42 - 26 - 26, 30));
        // Inset of the line row.
        QCOMPARE(window_->FindControl("line_1")->GetPos(), QRect(2, 2, 30, 36));
        QCOMPARE(window_->FindControl("floater")->GetPos(), QRect(10, 100, 20, 20));
        QCOMPARE(window_->minimumSize(), QSize(280, 430));
    }

    void showingAControlGivesItRoomAgain() {
        window_->FindControl("restorebtn")->SetOwnVisible(true);
        QCOMPARE(window_->FindControl("restorebtn")->GetPos(), QRect(280 - 42 - 26, 0, 26, 18));
        QCOMPARE(window_->FindControl("title_text")->GetPos().width(), 280 - 42 - 26 * 3);
    }

    void tabPagesKeepTheirOwnVisibility() {
        // Paging decides which page is on screen and leaves each page's own
        // visibility alone: a page hidden by its own setting stays off screen
        // when it becomes current, and comes back when shown again.
        auto* tabs = Find<TabLayout>("tabs");
        Control* page0 = window_->FindControl("page0");
        Control* page1 = window_->FindControl("page1");
        QVERIFY(tabs->SelectItem(0));
        QVERIFY(page0->isVisibleTo(window_));
        QVERIFY(!page1->isVisibleTo(window_));
        QVERIFY(page1->IsOwnVisible());
        page0->SetOwnVisible(false);
        QVERIFY(tabs->SelectItem(1));
        QVERIFY(page1->isVisibleTo(window_));
        QVERIFY(tabs->SelectItem(0));
        QVERIFY(!page0->IsOwnVisible());
        QVERIFY(!page0->isVisibleTo(window_));
        page0->SetOwnVisible(true);
        QVERIFY(page0->isVisibleTo(window_));
        QVERIFY(!page1->isVisibleTo(window_));
    }

    void listRowsTakeTheListsWidthOnceShown() {
        // Rows are laid out while the window is still hidden, before the list's
        // scroll area has sized its viewport.
        auto* list = Find<List>("list");
        for (int i = 0; i < list->GetCount(); ++i)
            QCOMPARE(list->GetItemAt(i)->width(), list->width());
    }

    // A label draws the picture it keeps of the layouts beneath it only
    // while nothing else lies beneath it: a floating control drawn before it
    // that appears, moves or grows beneath it is seen through it, and one that
    // disappears leaves the layout seen again.
    void labelShowsWhatFloatsBeneathIt_data() {
        QTest::addColumn<QString>("floater");
        QTest::addColumn<QString>("before"); // its pos, or "hidden"
        QTest::addColumn<QString>("after");
        QTest::addColumn<QColor>("seen");
        const QColor layout(Qt::blue);
        // Places in the floater's parent, which the row fills from y 30 to
        // 70 and the label from x 50 to 150 of it: beneath the label, clear
        // of the row (the backdrop is kept only where nothing is drawn
        // beneath the label or its row), beside or above it, and grown from
        // there over the label.
        struct Floater {
            const char* name;
            const char* who;
            QColor colour;
            const char *beneath, *away, *beside, *grown;
        };
        const Floater floaters[] = {
            {"inner", "sibling", Qt::green, "60,5,90,35", "200,5,230,35", "10,5,40,35", "10,5,90,35"},
            {"outer", "parent's sibling", Qt::red, "60,35,90,65", "200,75,230,95", "10,0,40,20",
             "10,0,90,60"},
        };
        for (const Floater& f : floaters) {
            QTest::addRow("%s appears", f.who) << f.name << "hidden" << f.beneath << f.colour;
            QTest::addRow("%s moves beneath", f.who) << f.name << f.away << f.beneath << f.colour;
            QTest::addRow("%s grows beneath", f.who) << f.name << f.beside << f.grown << f.colour;
            QTest::addRow("%s disappears", f.who) << f.name << f.beneath << "hidden" << layout;
            QTest::addRow("%s moves away", f.who) << f.name << f.beneath << f.away << layout;
        }
    }
    void labelShowsWhatFloatsBeneathIt() {
        QFETCH(QString, floater);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QColor, seen);
        QPointer<TestWindow> w = new TestWindow("floating.xml");
        QVERIFY(w->Create("T", 280, 100));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        Control* moving = w->FindControl(floater);
        auto place = [moving](const QString& pos) {
            if (pos == QLatin1String("hidden")) {
                moving->SetOwnVisible(false);
                return;
            }
            moving->SetAttribute("pos", pos);
            moving->SetOwnVisible(true);
        };
        place(before);
        Control* text = w->FindControl("text");
        text->SetText("x");
        text->SetText(QString()); // the label keeps its backdrop as it repaints
        QCoreApplication::processEvents();
        const QPoint spot = text->mapTo(w, QPoint(20, 20)); // beneath a floater placed beneath
        w->grab();
        place(after);
        QCoreApplication::processEvents();
        QCOMPARE(w->grab().toImage().pixelColor(spot), seen);
        delete w;
    }

    void fontsByIndex() {
        const QFont f = window_->GetPaintManager().GetFont(2);
        QCOMPARE(f.pixelSize(), 15);
        QVERIFY(f.bold());
        QCOMPARE(window_->GetPaintManager().GetFont(-1).pixelSize(), 13);
        QVERIFY(!window_->GetPaintManager().GetFont(99).bold());
    }

    void picturesComeFromTheArchiveByExactName() {
        const QImage shot = window_->grab().toImage();
        const QRect pic = window_->FindControl("pic")->geometry();
        const QRect casePic = window_->FindControl("casepic")->geometry();
        const auto at = [&](const QRect& r) {
            return QColor(
                shot.pixel(window_->FindControl("pic")->parentWidget()->mapTo(window_, r.center())));
        };
        QCOMPARE(at(pic), QColor(Qt::red));
        // "Pic.png" is not "pic.png": nothing drawn, the white background shows.
        QCOMPARE(at(casePic), QColor(Qt::white));
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
