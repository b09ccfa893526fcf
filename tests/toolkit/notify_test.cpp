// Notifications: raised for what the user does, in the toolkit's own terms,
// and not for the quirks of the Qt widgets underneath.
#include "layout_xml.h"
#include "list.h"
#include "skin_fixture.h"
#include "test_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QtTest>

class NotifyTest : public QObject {
    Q_OBJECT
    SkinFixture skin_;
    QPointer<TestWindow> w_;

    template <class T> T* Find(const char* name) {
        auto* c = qobject_cast<T*>(w_->FindControl(QString::fromUtf8(name)));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    void Click(Control* c) { QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center()); }

private slots:
    void initTestCase() {
        skin_.Add("main.xml", TestLayout());
        skin_.AddPicture("state_normal.png", Qt::red);
        skin_.AddPicture("state_hot.png", Qt::green);
        skin_.AddPicture("state_pushed.png", Qt::blue);
        skin_.Install();
    }
    void init() {
        w_ = new TestWindow("main.xml");
        QVERIFY(w_->Create("T", 280, 430));
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_));
        w_->notes.clear();
    }
    void cleanup() { delete w_; }

    void buttonClickIsReportedOnRelease() {
        auto* close = Find<Button>("closebtn");
        QTest::mousePress(close, Qt::LeftButton, {}, close->rect().center());
        QVERIFY(w_->Of("click").isEmpty());
        QTest::mouseRelease(close, Qt::LeftButton, {}, close->rect().center());
        QCOMPARE(w_->Of("click"), QStringList{"closebtn"});
        // Released outside: no click.
        QTest::mousePress(close, Qt::LeftButton, {}, close->rect().center());
        QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(-5, -5));
        QCOMPARE(w_->Of("click").size(), 1);
        // A disabled button gives nothing.
        Click(Find<Button>("disabled"));
        QCOMPARE(w_->Of("click").size(), 1);
    }

    void buttonMnemonicPressesTheButton() {
        auto* open = Find<Button>("minbtn");
        open->SetText(QStringLiteral("打开（&O)"));
        Find<Button>("maxbtn")->SetText("A&&B");
        Find<Button>("closebtn")->SetPlainText("R&D"); // a user's text: no mnemonic
        Find<Button>("restorebtn")->SetText("&R");     // hidden
        Find<Button>("disabled")->SetText("&X");
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_));
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* clicked;
        } cases[] = {
            {Qt::Key_O, Qt::AltModifier, "minbtn"}, {Qt::Key_O, Qt::NoModifier, ""},
            {Qt::Key_O, Qt::ControlModifier, ""},   {Qt::Key_B, Qt::AltModifier, ""},
            {Qt::Key_D, Qt::AltModifier, ""},       {Qt::Key_R, Qt::AltModifier, ""},
            {Qt::Key_X, Qt::AltModifier, ""},
        };
        for (const auto& c : cases) {
            w_->notes.clear();
            QTest::keyClick(w_, c.key, c.modifiers);
            QCOMPARE(w_->Of("click").join(u','), QString::fromLatin1(c.clicked));
        }
        // A new text brings its own letter.
        open->SetText("&Save");
        w_->notes.clear();
        QTest::keyClick(w_, Qt::Key_O, Qt::AltModifier);
        QTest::keyClick(w_, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(w_->Of("click"), QStringList{"minbtn"});
    }

    // The marked letter is underlined in place of an "&" drawn before it.
    void buttonMnemonicIsUnderlinedNotShown() {
        struct Ink {
            int left = 1 << 20, right = -1, pixels = 0;
        };
        auto inkOf = [](const QString& text, bool plain) {
            Button button;
            button.resize(120, 30);
            if (plain)
                button.SetPlainText(text);
            else
                button.SetText(text);
            const QImage image = button.grab().toImage();
            Ink ink;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    if (qAlpha(p) > 128 && qGray(p) < 128) {
                        ink.left = qMin(ink.left, x);
                        ink.right = qMax(ink.right, x);
                        ++ink.pixels;
                    }
                }
            return ink;
        };
        const Ink marked = inkOf("&Save", false);
        const Ink bare = inkOf("Save", true);
        const Ink shown = inkOf("&Save", true);
        QVERIFY(bare.pixels > 0);
        QVERIFY2(qAbs(marked.left - bare.left) <= 1 && qAbs(marked.right - bare.right) <= 1, "no & drawn");
        QVERIFY2(marked.pixels > bare.pixels, "the S is underlined");
        QVERIFY2(shown.right - shown.left > bare.right - bare.left + 3, "a plain text shows its &");
        const Ink escaped = inkOf("&&Save", false);
        QVERIFY2(qAbs(escaped.left - shown.left) <= 1 && qAbs(escaped.right - shown.right) <= 1,
                 "&& is one &");
    }

    void optionGroupIsExclusive() {
        auto* l1 = Find<Option>("line_1");
        auto* l3 = Find<Option>("line_3");
        Click(l1);
        QCOMPARE(w_->Types(), (QStringList{"setfocus:line_1", "click:line_1", "selectchanged:line_1"}));
        QVERIFY(l1->IsSelected());
        QVERIFY(!l3->IsSelected());
        // Clicking the selected option of a group changes nothing.
        w_->notes.clear();
        Click(l1);
        QCOMPARE(w_->Types(), QStringList{"click:line_1"});
        QVERIFY(l1->IsSelected());
        // Selecting in code moves the selection and reports it (the windows rely
        // on it), but only when the state changes.
        w_->notes.clear();
        Find<Option>("line_2")->Selected(true);
        Find<Option>("line_2")->Selected(true);
        QCOMPARE(w_->Of("selectchanged"), QStringList{"line_2"});
        QVERIFY(!l1->IsSelected());
        // Other groups are left alone.
        Find<Option>("other_a")->Selected(true);
        QVERIFY(Find<Option>("line_2")->IsSelected());
    }

    void checkBoxToggles() {
        auto* check = Find<Option>("check");
        Click(check);
        QVERIFY(check->IsSelected());
        Click(check);
        QVERIFY(!check->IsSelected());
        QCOMPARE(w_->Of("selectchanged"), (QStringList{"check", "check"}));
    }

    void sliderReportsTheUserOnly() {
        auto* slider = Find<Slider>("slider");
        slider->SetValue(50);
        slider->SetValue(500); // clamped
        QCOMPARE(slider->GetValue(), 100);
        QVERIFY(w_->Of("valuechanged").isEmpty());
        // Dragging reports once, at release.
        QSlider* qs = slider->QtSlider();
        qs->setSliderDown(true);
        qs->setSliderPosition(70);
        qs->setSliderPosition(60);
        QVERIFY(w_->Of("valuechanged").isEmpty());
        qs->setSliderDown(false);
        QCOMPARE(w_->Of("valuechanged"), QStringList{"slider"});
        QCOMPARE(w_->notes.back().wParam, 60);
        // A key step is reported with the new value.
        qs->setFocus();
        QTest::keyClick(qs, Qt::Key_Left);
        QCOMPARE(w_->Of("valuechanged").size(), 2);
        QCOMPARE(w_->notes.back().wParam, 59);
        QCOMPARE(slider->GetValue(), 59);
    }

    void comboSelectsOnlyWhenAsked() {
        auto* combo = Find<Combo>("combo");
        combo->RemoveAll();
        combo->AddItem("100");
        combo->AddItem("{f 2}200{/f}");
        combo->AddItem("{b}300", {}, true);
        // Filling selects nothing, in the toolkit or in the Qt box.
        QCOMPARE(combo->GetCurSel(), -1);
        QCOMPARE(combo->ComboBox()->currentIndex(), -1);
        QCOMPARE(combo->GetText(), QString());
        QVERIFY(w_->notes.empty());
        // Markup items show their text; plain ones show as typed.
        QCOMPARE(combo->ComboBox()->itemText(1), QString("200"));
        QCOMPARE(combo->ComboBox()->itemText(2), QString("{b}300"));
        // The user picks an entry.
        combo->ComboBox()->setFocus();
        QTest::keyClick(combo->ComboBox(), Qt::Key_Down);
        QCOMPARE(w_->Of("itemselect"), QStringList{"combo"});
        QCOMPARE(w_->notes.back().wParam, 0);
        QCOMPARE(w_->notes.back().lParam, -1);
        QCOMPARE(combo->GetText(), QString("100"));
        // The same entry again: no change, no notification.
        combo->SelectItem(0);
        QCOMPARE(w_->Of("itemselect").size(), 1);
        combo->SelectItem(2);
        QCOMPARE(w_->Of("itemselect").size(), 2);
        QCOMPARE(w_->notes.back().lParam, 0);
        // Clearing the selection or the list raises nothing.
        combo->SelectItem(-1);
        combo->SelectItem(1, false);
        combo->RemoveAll();
        QCOMPARE(w_->Of("itemselect").size(), 2);
        QCOMPARE(combo->GetCurSel(), -1);
        QCOMPARE(combo->GetCount(), 0);
    }

    void listRowsClickSelectAndActivate() {
        auto* list = Find<List>("list");
        auto* rowB = Find<ListLabelElement>("row_b");
        Click(rowB);
        QCOMPARE(w_->Types(), (QStringList{"itemclick:row_b", "itemselect:list"}));
        QCOMPARE(list->GetCurSel(), 1);
        QVERIFY(rowB->IsSelected());
        w_->notes.clear();
        Click(rowB);
        QCOMPARE(w_->Types(), QStringList{"itemclick:row_b"});
        QTest::mouseDClick(rowB, Qt::LeftButton, {}, rowB->rect().center());
        QVERIFY(w_->Of("itemactivate").contains("row_b"));
        Click(Find<ListHeaderItem>("h_name"));
        QCOMPARE(w_->Of("headerclick"), QStringList{"h_name"});
    }

    void listRowsAnswerOnlyTheLeftButtonAndReturn() {
        auto* rowB = Find<ListLabelElement>("row_b");
        w_->notes.clear();
        QTest::mouseClick(rowB, Qt::RightButton, {}, rowB->rect().center());
        QTest::mouseDClick(rowB, Qt::RightButton, {}, rowB->rect().center());
        QCOMPARE(w_->Types(), QStringList{});
        rowB->setFocus();
        QTest::keyClick(rowB, Qt::Key_A);
        QCOMPARE(w_->Types(), QStringList{});
        QTest::keyClick(rowB, Qt::Key_Return);
        QTest::keyClick(rowB, Qt::Key_Enter);
        QCOMPARE(w_->Of("itemactivate"), (QStringList{"row_b", "row_b"}));
    }

    void rowsBuiltInCode() {
        auto* list = Find<List>("list");
        list->RemoveAll();
        QCOMPARE(list->GetCount(), 0);
        auto* row = new ListContainerElement;
        auto* body = new HorizontalLayout;
        auto* name = new Label;
        auto* button = new Button;
        name->SetName("la_name");
        button->SetName("redial");
        button->SetFixedWidth(30);
        QVERIFY(list->Add(row));
        row->ApplyAttributeList(R"(height="25")");
        QVERIFY(row->Add(body));
        body->Add(name);
        body->Add(button);
        QTRY_VERIFY(row->isVisible());
        QCOMPARE(row->GetPos().height(), 25);
        // A press on a label of the row selects the row.
        Click(name);
        QCOMPARE(w_->Of("itemclick"), QStringList{QString()});
        QCOMPARE(list->GetCurSel(), 0);
        // A button of the row keeps its click to itself.
        w_->notes.clear();
        Click(button);
        QCOMPARE(w_->Types(), (QStringList{"setfocus:redial", "click:redial"}));
        // Growing a row lays the list out again.
        row->SetFixedHeight(45);
        QCOMPARE(row->GetPos().height(), 45);
        // Removed rows are gone from lookups at once and destroyed later.
        QPointer<Control> gone = row;
        QVERIFY(list->RemoveAt(0));
        QVERIFY(!w_->FindControl("redial"));
        QCOMPARE(list->GetCurSel(), -1);
        QTRY_VERIFY(gone.isNull());
    }

    void setFocusComesOncePerChange() {
        auto* ext = Find<Label>("stat_ext");
        Click(ext);
        Click(ext);
        QCOMPARE(w_->Of("setfocus"), QStringList{"stat_ext"});
        // Focus moved elsewhere by code: the next click reports again.
        Find<Button>("closebtn")->SetFocus();
        Click(ext);
        QCOMPARE(w_->Of("setfocus"), (QStringList{"stat_ext", "stat_ext"}));
    }

    // A button looks hot only while the pointer is over it, and pressed only
    // while the button pressed on it is held there; hiding the window ends
    // both, whether or not Qt reports the pointer leaving.
    void pointerStatesEndWhenThePointerLeaves_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QColor>("drawn");
        QTest::addColumn<int>("clicks");
        const QColor normal(Qt::red), hot(Qt::green), pushed(Qt::blue);
        QTest::newRow("hover") << "over" << hot << 0;
        QTest::newRow("hover, leave") << "over out" << normal << 0;
        QTest::newRow("press") << "over press" << pushed << 0;
        QTest::newRow("press, drag out") << "over press out" << normal << 0;
        QTest::newRow("press, drag out and back") << "over press out over" << pushed << 0;
        QTest::newRow("press, drag out, release") << "over press out release" << normal << 0;
        QTest::newRow("press, drag out and back, release") << "over press out over release" << hot << 1;
        QTest::newRow("hover, window hidden and shown") << "over hide" << normal << 0;
        QTest::newRow("press, window hidden and shown") << "over press hide" << normal << 0;
        QTest::newRow("press, window hidden and shown, release") << "over press hide release" << normal << 0;
    }
    void pointerStatesEndWhenThePointerLeaves() {
        QFETCH(QString, steps);
        QFETCH(QColor, drawn);
        QFETCH(int, clicks);
        auto* button = Find<Button>("minbtn");
        button->SetNormalImage("state_normal.png");
        button->SetHotImage("state_hot.png");
        button->SetPushedImage("state_pushed.png");
        // Through the window, as the window system reports the pointer: Qt
        // finds the widget under it, enters and leaves widgets, and keeps a
        // held button's moves with the button.
        QWindow* window = w_->windowHandle();
        const QPoint over = button->mapTo(w_, button->rect().center());
        const QPoint out(100, 200); // an empty spot of the window
        QPoint at;
        for (const QString& step : steps.split(' ')) {
            if (step == "over" || step == "out") {
                at = step == "over" ? over : out;
                QTest::mouseMove(window, at);
            } else if (step == "press")
                QTest::mousePress(window, Qt::LeftButton, {}, at);
            else if (step == "release")
                QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            else if (step == "hide") {
                w_->hide();
                w_->show();
                QVERIFY(QTest::qWaitForWindowExposed(w_));
            }
        }
        QCOMPARE(button->grab().toImage().pixelColor(button->rect().center()), drawn);
        QCOMPARE(w_->Of("click").size(), clicks);
    }

    void editReportsTypingNotCode() {
        auto* edit = Find<Edit>("edit");
        edit->SetPlainText("{b}");
        QCOMPARE(edit->LineEdit()->text(), QString("{b}"));
        edit->SetText("12");
        QVERIFY(w_->Of("textchanged").isEmpty());
        // Focus given in code lands in the text field, silently.
        edit->SetFocus();
        QCOMPARE(w_->focusWidget(), edit->LineEdit());
        QVERIFY(edit->IsFocused());
        QVERIFY(w_->Of("setfocus").isEmpty());
        edit->LineEdit()->setFocus();
        QTest::keyClicks(edit->LineEdit(), "345");
        // maxchar 5 holds the text at five characters.
        QCOMPARE(edit->GetText(), QString("12345"));
        QCOMPARE(w_->Of("textchanged").size(), 3);
    }
};

QTEST_MAIN(NotifyTest)
#include "notify_test.moc"
