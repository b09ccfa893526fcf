// What the screen shows of the layouts under a real window manager: sliders
// and the recent-numbers box drawn from the skin's pictures at rest, under
// the pointer and pressed, the borders the layouts give, the main menu for a
// right-click anywhere in the main window, and the about box. Screenshots go
// to the build folder.
#include "window_manager_fixture.h"

#include "controls.h"
#include "database.h"
#include "dlg_addr.h"
#include "dlg_cfg.h"
#include "dlg_his.h"
#include "main_menus.h"
#include "settings.h"
#include "skin_archive.h"
#include "skin_image.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

namespace {

// A left click through the X server on the middle of a control.
bool ClickOn(const Control* control) {
    if (!control || !control->isVisible())
        return false;
    MovePointer(control->mapToGlobal(control->rect().center()));
    XDoTool({"click", "1"});
    PumpEventsFor(300ms);
    return true;
}

// Pixels on screen that differ from the skin's picture, among those the
// picture fully covers (neither see-through key nor translucent).
int PictureMismatches(const QImage& shown, const QString& picture) {
    const QImage image = LoadSkinImage(picture).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.size() != shown.size())
        return -1;
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb want = image.pixel(x, y);
            if (qAlpha(want) == 255 && !IsKey(want) && !Near(shown.pixel(x, y), want))
                ++wrong;
        }
    return wrong;
}

// Pixels that a picture fully covers, those PictureMismatches compares.
int OpaquePixels(const QString& picture) {
    const QImage image = LoadSkinImage(picture).convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 255 && !IsKey(image.pixel(x, y));
    return count;
}

QRect InWindow(const Control* control, const QRect& area) {
    return QRect(control->mapTo(control->window(), area.topLeft()), area.size());
}

// Every control of a window's tree that is on screen.
void ShownControls(Control* control, std::vector<Control*>& out) {
    if (!control || !control->isVisible())
        return;
    out.push_back(control);
    for (Control* child : control->AllChildren())
        ShownControls(child, out);
}

QString Describe(const Control* control) {
    const QRect at = InWindow(control, control->rect());
    return QStringLiteral("%1 %2 at %3,%4 %5x%6")
        .arg(control->GetClass(), control->GetName())
        .arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height());
}

// Border pixels on screen that are not the border's colour, outside the
// controls shown over it (a layout may place its children on its border) and
// outside the corners, which rounded borders (up to 5 pixels round in the
// layouts) leave out.
int BorderMismatches(const Control* control, const QString& screenshot) {
    const QImage shown = OnScreen(control->window(), InWindow(control, control->rect()), screenshot);
    const int size = control->GetBorderSize();
    const int corner = 3;
    std::vector<QRect> over;
    for (const Control* child : control->AllChildren())
        if (child->isVisible())
            over.push_back(QRect(child->mapTo(control, QPoint(0, 0)), child->size()));
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const bool edge = x < size || x >= shown.width() - size || y < size || y >= shown.height() - size;
            const bool inCorner =
                (x < corner || x >= shown.width() - corner) && (y < corner || y >= shown.height() - corner);
            const bool covered =
                std::any_of(over.begin(), over.end(), [x, y](const QRect& r) { return r.contains(x, y); });
            if (edge && !inCorner && !covered && !Near(shown.pixel(x, y), control->GetBorderColor().rgb()))
                ++wrong;
        }
    return wrong;
}

class LayoutsDrawnTest : public WindowManagerTest {
protected:
    SkinWindow* OpenHardwarePage() {
        CDlgCfgWnd* dialog = OpenConfigurationWindow();
        if (!dialog || !WaitFor([dialog] { return dialog->isActiveWindow(); }, 3s))
            return nullptr;
        if (!ClickOn(dialog->FindControl(QStringLiteral("cfg_adv"))))
            return nullptr;
        Control* slider = dialog->FindControl(QStringLiteral("slider_mic"));
        if (!WaitFor([slider] { return slider && slider->isVisible(); }, 3s))
            return nullptr;
        PumpEventsFor(300ms);
        return dialog;
    }
};

struct ThumbCase {
    const char* window;
    const char* atRest;
    const char* underThePointer;
    const char* pressed;
};

void PrintTo(const ThumbCase& c, std::ostream* os) {
    *os << c.window;
}

class SliderThumbTest : public LayoutsDrawnTest, public ::testing::WithParamInterface<ThumbCase> {};

// The thumb is the skin's picture at rest, under the real pointer and held
// down by the mouse button; dragged, it follows the pointer and the level
// takes the new value when the button is let go.
TEST_P(SliderThumbTest, ThumbIsTheSkinsPictureAtRestUnderThePointerAndPressed) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const ThumbCase& c = GetParam();
    const bool main = QLatin1String(c.window) == QLatin1String("main");
    SkinWindow* window = main ? window_ : OpenHardwarePage();
    ASSERT_NE(window, nullptr);
    auto* slider = dynamic_cast<Slider*>(window->FindControl(QStringLiteral("slider_mic")));
    ASSERT_TRUE(slider && slider->isVisible());
    const QString prefix = QStringLiteral("wm_%1_slider_").arg(QLatin1String(c.window));
    auto thumbShown = [&](const char* state) {
        OnScreen(window, InWindow(slider, slider->rect().adjusted(-4, -4, 4, 4)),
                 prefix + QLatin1String(state) + "_x4.png", 4);
        return OnScreen(window, InWindow(slider, slider->GetThumbRect()),
                        prefix + QLatin1String(state) + ".png");
    };

    MovePointer(kOffEveryWindow);
    QImage shown = thumbShown("at_rest");
    EXPECT_EQ(slider->GetThumbRect().size(), LoadSkinImage(QString::fromLatin1(c.atRest)).size());
    EXPECT_EQ(PictureMismatches(shown, QString::fromLatin1(c.atRest)), 0) << "at rest";
    EXPECT_EQ(KeyPixels(shown), 0) << "at rest";

    const QPoint grip = slider->mapToGlobal(slider->GetThumbRect().center());
    MovePointer(grip);
    shown = thumbShown("under_the_pointer");
    EXPECT_EQ(PictureMismatches(shown, QString::fromLatin1(c.underThePointer)), 0) << "under the pointer";
    EXPECT_EQ(KeyPixels(shown), 0) << "under the pointer";

    XDoTool({"mousedown", "1"});
    PumpEventsFor(300ms);
    EXPECT_TRUE(slider->QtSlider()->isSliderDown());
    shown = thumbShown("pressed");
    EXPECT_EQ(PictureMismatches(shown, QString::fromLatin1(c.pressed)), 0) << "pressed";
    EXPECT_EQ(KeyPixels(shown), 0) << "pressed";

    const int before = slider->GetValue();
    MovePointer(grip + QPoint(40, 0));
    EXPECT_LE(qAbs(slider->mapToGlobal(slider->GetThumbRect().center()).x() - (grip.x() + 40)), 1);
    EXPECT_EQ(PictureMismatches(thumbShown("dragged"), QString::fromLatin1(c.pressed)), 0) << "dragged";
    XDoTool({"mouseup", "1"});
    PumpEventsFor(300ms);
    EXPECT_GT(slider->GetValue(), before);
    EXPECT_EQ(g_settings.snd_rx_level, slider->GetValue()) << "the level follows at release";
    EXPECT_EQ(PictureMismatches(thumbShown("released"), QString::fromLatin1(c.underThePointer)), 0)
        << "released, still under the pointer";
    MovePointer(kOffEveryWindow);
}

INSTANTIATE_TEST_SUITE_P(
    , SliderThumbTest,
    ::testing::Values(ThumbCase{"main", "slider_thumb.png", "slider_thumb_hot.png", "slider_thumb_hot.png"},
                      ThumbCase{"configuration", "Slider_nor.bmp", "Slider_over.bmp", "Slider_down.bmp"}),
    [](const ::testing::TestParamInfo<ThumbCase>& p) { return std::string(p.param.window); });

// The picture files that the carried main layout names for the recent-numbers
// box, by state.
struct BoxPictures {
    QString normal, hot, pushed;
};

BoxPictures RecentBoxPictures() {
    BoxPictures pictures;
    QByteArray layout;
    if (!ReadSkinFile(QStringLiteral("duilib.xml"), layout))
        return pictures;
    QXmlStreamReader xml(layout);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.attributes().value(QLatin1String("name")) == QLatin1String("last_callhis_list")) {
            const auto file = [&xml](const char* state) {
                return ParseImageSpec(xml.attributes().value(QLatin1String(state)).toString()).file;
            };
            pictures = {file("normalimage"), file("hotimage"), file("pushedimage")};
        }
    return pictures;
}

class RecentBoxTest : public LayoutsDrawnTest {
protected:
    void SetUp() override {
        LayoutsDrawnTest::SetUp();
        pictures_ = RecentBoxPictures();
        ASSERT_FALSE(pictures_.normal.isEmpty() || pictures_.hot.isEmpty() || pictures_.pushed.isEmpty());
        for (const QString& picture : {pictures_.normal, pictures_.hot, pictures_.pushed})
            ASSERT_GT(OpaquePixels(picture), 500) << picture.toStdString();
    }

    void StartWithNumbers(const QStringList& numbers) {
        for (const QString& number : numbers)
            DbExec("insert into history (answered, length, number, time, type) values (1, '3', ?, "
                   "'2026-01-01 10:00:00', 1)",
                   {number.toStdString()});
        ASSERT_NO_FATAL_FAILURE(Start());
        box_ = dynamic_cast<Combo*>(Find("last_callhis_list"));
        ASSERT_TRUE(box_ && box_->isVisible());
        ASSERT_EQ(box_->GetCount(), numbers.size());
        // At the window's first size each picture lies on the box pixel for pixel.
        ASSERT_EQ(LoadSkinImage(pictures_.normal).size(), box_->size());
    }

    // Pixels of the box on screen that differ from the picture; the box is
    // also saved four times enlarged.
    int Mismatches(const QString& picture, const QString& state) {
        const QRect area = InWindow(box_, box_->rect());
        OnScreen(window_, area.adjusted(-6, -6, 6, 6), "wm_recent_box_" + state + "_x4.png", 4);
        return PictureMismatches(OnScreen(window_, area, "wm_recent_box_" + state + ".png"), picture);
    }

    QPoint BoxCentre() const { return box_->mapToGlobal(box_->rect().center()); }
    QWidget* DropDown() const { return box_->ComboBox()->view()->window(); }

    BoxPictures pictures_;
    Combo* box_ = nullptr;
};

// With numbers in it, the box shows its normal picture at rest, its hot one
// under the pointer and its pushed one from the press that opens the
// drop-down until the drop-down closes, also with the pointer over the
// entries; choosing one fills the number display and leaves the box at rest.
TEST_F(RecentBoxTest, ShowsItsPicturesAtRestUnderThePointerAndWhileOpen) {
    ASSERT_NO_FATAL_FAILURE(StartWithNumbers({"8001", "8002", "8003"}));
    MovePointer(kOffEveryWindow);
    EXPECT_EQ(Mismatches(pictures_.normal, "at_rest"), 0) << "at rest";
    OnScreen(window_, window_->rect(), "wm_main_recent_box_at_rest.png");
    OnScreen(window_, QRect(0, 30, window_->width(), 50), "wm_main_banner_x4.png", 4);

    MovePointer(BoxCentre());
    EXPECT_EQ(Mismatches(pictures_.hot, "under_the_pointer"), 0) << "under the pointer";

    XDoTool({"mousedown", "1"});
    ASSERT_TRUE(WaitFor([this] { return DropDown()->isVisible(); }, 3s));
    PumpEventsFor(300ms);
    EXPECT_EQ(Mismatches(pictures_.pushed, "pressed"), 0) << "pressed";
    XDoTool({"mouseup", "1"});
    PumpEventsFor(300ms);
    ASSERT_TRUE(DropDown()->isVisible()) << "a click opens the drop-down";
    EXPECT_EQ(Mismatches(pictures_.pushed, "open"), 0) << "open, the pointer on the box";
    OnScreen(window_,
             QRect(QPoint(0, 0),
                   QSize(window_->width(), DropDown()->geometry().bottom() + 8 - window_->geometry().top())),
             "wm_main_recent_box_open.png");

    XDoTool({"click", "1"});
    ASSERT_TRUE(WaitFor([this] { return !DropDown()->isVisible(); }, 3s)) << "a click on the box closes it";
    PumpEventsFor(300ms);
    EXPECT_EQ(Mismatches(pictures_.hot, "closed_under_the_pointer"), 0) << "closed, under the pointer";
    MovePointer(kOffEveryWindow);
    EXPECT_EQ(Mismatches(pictures_.normal, "closed_at_rest"), 0) << "closed, at rest";

    MovePointer(BoxCentre());
    XDoTool({"click", "1"});
    ASSERT_TRUE(WaitFor([this] { return DropDown()->isVisible(); }, 3s));
    PumpEventsFor(300ms);
    QAbstractItemView* entries = box_->ComboBox()->view();
    const QRect second = entries->visualRect(entries->model()->index(1, 0));
    MovePointer(entries->viewport()->mapToGlobal(second.center()));
    EXPECT_EQ(Mismatches(pictures_.pushed, "open_pointer_on_an_entry"), 0) << "open, the pointer on an entry";

    XDoTool({"click", "1"});
    ASSERT_TRUE(WaitFor([this] { return !DropDown()->isVisible(); }, 3s));
    PumpEventsFor(300ms);
    EXPECT_EQ(Text("edit_dialnum"), QStringLiteral("8002"));
    EXPECT_EQ(box_->GetText(), QStringLiteral("8002"));
    EXPECT_TRUE(Visible("last_callhis_list"));
    EXPECT_EQ(Mismatches(pictures_.normal, "chosen"), 0) << "chosen, the pointer off the box";

    MovePointer(BoxCentre());
    EXPECT_EQ(Mismatches(pictures_.hot, "chosen_under_the_pointer"), 0) << "chosen, under the pointer";
    MovePointer(kOffEveryWindow);
    EXPECT_EQ(Mismatches(pictures_.normal, "chosen_at_rest"), 0) << "chosen, at rest";
}

// Without numbers no drop-down opens: the box is pushed while the button
// pressed on it is held over it (the layout's pushed picture is its hot one),
// at rest while it is held off the box, and hot again when it is let go.
TEST_F(RecentBoxTest, EmptyBoxIsPushedWhileTheButtonIsHeldOverIt) {
    ASSERT_NO_FATAL_FAILURE(StartWithNumbers({}));
    MovePointer(BoxCentre());
    XDoTool({"mousedown", "1"});
    PumpEventsFor(300ms);
    EXPECT_FALSE(DropDown()->isVisible());
    EXPECT_EQ(Mismatches(pictures_.pushed, "empty_pressed"), 0) << "pressed";
    MovePointer(kOffEveryWindow);
    EXPECT_EQ(Mismatches(pictures_.normal, "empty_held_off_the_box"), 0) << "held off the box";
    MovePointer(BoxCentre());
    EXPECT_EQ(Mismatches(pictures_.pushed, "empty_held_back_on_the_box"), 0) << "held back on the box";
    XDoTool({"mouseup", "1"});
    PumpEventsFor(300ms);
    EXPECT_EQ(Mismatches(pictures_.hot, "empty_released"), 0) << "released over the box";
    MovePointer(kOffEveryWindow);
    EXPECT_EQ(Mismatches(pictures_.normal, "empty_at_rest"), 0) << "at rest";
}

// Along the rail of the main window's level sliders lies the fore picture
// before the thumb and the rail picture after it, wherever the thumb is.
TEST_F(LayoutsDrawnTest, MainWindowRailShowsTheForePictureBeforeTheThumbAndTheRailAfterIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    MovePointer(kOffEveryWindow);
    const QImage fore =
        LoadSkinImage(QStringLiteral("slider_fore.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage rail = LoadSkinImage(QStringLiteral("slider_bg.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(fore.isNull() || rail.isNull());
    for (const char* name : {"slider_mic", "slider_spk"})
        for (int value : {30, 75}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(value));
            auto* slider = dynamic_cast<Slider*>(Find(name));
            ASSERT_NE(slider, nullptr);
            slider->SetValue(value);
            PumpEventsFor(200ms);
            const QImage shown = OnScreen(window_, InWindow(slider, slider->rect()),
                                          QStringLiteral("wm_main_%1_at_%2.png").arg(name).arg(value));
            OnScreen(window_, InWindow(slider, slider->rect()),
                     QStringLiteral("wm_main_%1_at_%2_x4.png").arg(name).arg(value), 4);
            ASSERT_EQ(shown.height(), fore.height());
            const QRect thumb = slider->GetThumbRect();
            int beforeChecked = 0, afterChecked = 0, wrong = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    if (x >= thumb.left() - 1 && x <= thumb.right() + 1)
                        continue;
                    const bool before = x < thumb.left();
                    const QImage& picture = before ? fore : rail;
                    const QRgb want = picture.pixel(x * picture.width() / shown.width(), y);
                    if (qAlpha(want) != 255)
                        continue;
                    (before ? beforeChecked : afterChecked)++;
                    wrong += !Near(shown.pixel(x, y), want);
                }
            EXPECT_GT(beforeChecked, 0);
            EXPECT_GT(afterChecked, 0);
            EXPECT_EQ(wrong, 0);
        }
}

// A right-click anywhere in the main window opens the main menu at the
// pointer: on the recent numbers as on the panel, the keys or the caption.
TEST_F(LayoutsDrawnTest, RightClickOnEveryControlOfTheMainWindowOpensTheMainMenu) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<Control*> shown;
    ShownControls(window_->GetPaintManager().GetRoot(), shown);
    ASSERT_GT(shown.size(), 20u);
    QStringList missing;
    std::vector<QPoint> tried;
    for (Control* control : shown) {
        const QPoint at = control->mapToGlobal(control->rect().center());
        if (std::find(tried.begin(), tried.end(), at) != tried.end())
            continue;
        tried.push_back(at);
        const size_t menus = menus_.size();
        MovePointer(at);
        XDoTool({"click", "3"});
        if (!WaitFor([&] { return menus_.size() > menus; }, 2s))
            missing << Describe(control);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral("; ")).toStdString();

    // The menu itself, shown for real over the recent numbers.
    Control* recent = Find("last_callhis_list");
    ASSERT_TRUE(recent && recent->isVisible());
    QRect menuAt;
    QPoint cursorAt;
    QStringList entries;
    SetPopupMenuRunner([&](QMenu& menu, const QPoint& pos) -> QAction* {
        cursorAt = pos;
        menu.popup(pos);
        WaitFor([&menu] { return menu.isVisible(); }, 3s);
        PumpEventsFor(400ms);
        menuAt = menu.geometry();
        for (QAction* action : menu.actions())
            entries << action->text();
        const QRect around =
            QRect(window_->geometry().topLeft(), QSize(1, 1)).united(menuAt).adjusted(-10, -10, 10, 10);
        OnScreen(window_, around.translated(-window_->geometry().topLeft()),
                 "wm_recent_numbers_right_click.png");
        menu.close();
        return nullptr;
    });
    const QPoint at = recent->mapToGlobal(recent->rect().center());
    MovePointer(at);
    XDoTool({"click", "3"});
    ASSERT_TRUE(WaitFor([&] { return !entries.isEmpty(); }, 3s));
    EXPECT_EQ(cursorAt, at);
    EXPECT_EQ(menuAt.topLeft(), at);
    EXPECT_EQ(entries, (QStringList{QString::fromUtf8("配置(&C)"), QString::fromUtf8("关于(&A)"), QString(),
                                    QString::fromUtf8("退出(&Q)")}));
}

// The address book's search field shows its border in its own colour, before
// and while it is typed into.
TEST_F(LayoutsDrawnTest, SearchFieldShowsItsBorderOnScreen) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SkinWindow* book = OpenDialog(new CDlgAddrWnd);
    ASSERT_NE(book, nullptr);
    Control* search = book->FindControl(QStringLiteral("addr_key"));
    ASSERT_TRUE(search && search->isVisible());
    ASSERT_TRUE(search->HasBorder());
    EXPECT_EQ(search->GetBorderColor(), QColor::fromRgba(0xFF51CAEF));
    EXPECT_EQ(BorderMismatches(search, "wm_addr_key.png"), 0);
    MovePointer(search->mapToGlobal(search->rect().center()));
    XDoTool({"click", "1"});
    XDoTool({"type", "--delay", "20", "801"});
    PumpEventsFor(300ms);
    EXPECT_EQ(search->GetText(), QStringLiteral("801"));
    EXPECT_EQ(BorderMismatches(search, "wm_addr_key_typed_into.png"), 0);
    const QRect area = InWindow(search, search->rect()).adjusted(-40, -6, 40, 6);
    OnScreen(book, area, "wm_addr_key_typed_into_x4.png", 4);
    OnScreen(book, book->rect(), "wm_addressbook.png");
}

// Every control that a layout gives a border shows it whole on screen, in
// the main window and on every page of the three dialogs.
TEST_F(LayoutsDrawnTest, EveryBorderOfTheLayoutsIsDrawn) {
    ASSERT_NO_FATAL_FAILURE(Start());
    struct View {
        const char* name;
        std::function<SkinWindow*()> open;
    };
    CDlgCfgWnd* configuration = nullptr;
    const View views[] = {
        {"main", [this] { return static_cast<SkinWindow*>(window_); }},
        {"history", [this] { return OpenDialog(new CDlgHisWnd); }},
        {"addressbook",
         [this] {
             SkinWindow* book = OpenDialog(new CDlgAddrWnd);
             if (book)
                 book->FindControl(QStringLiteral("addr_edp"))->SetOwnVisible(true);
             PumpEventsFor(300ms);
             return book;
         }},
        {"configuration_0",
         [&] {
             configuration = OpenConfigurationWindow();
             WaitFor([&] { return configuration->isActiveWindow(); }, 3s);
             PumpEventsFor(300ms);
             return static_cast<SkinWindow*>(configuration);
         }},
        {"configuration_1",
         [&] {
             ClickOn(configuration->FindControl(QStringLiteral("cfg_adv")));
             return static_cast<SkinWindow*>(configuration);
         }},
        {"configuration_2",
         [&] {
             ClickOn(configuration->FindControl(QStringLiteral("cfg_basic_adv")));
             return static_cast<SkinWindow*>(configuration);
         }},
    };
    int bordered = 0;
    QStringList broken;
    for (const View& v : views) {
        SkinWindow* window = v.open();
        ASSERT_NE(window, nullptr) << v.name;
        std::vector<Control*> shown;
        ShownControls(window->GetPaintManager().GetRoot(), shown);
        for (Control* control : shown) {
            if (!control->HasBorder())
                continue;
            ++bordered;
            const QString file =
                QStringLiteral("wm_border_%1_%2.png").arg(QLatin1String(v.name)).arg(bordered);
            if (const int wrong = BorderMismatches(control, file))
                broken << QStringLiteral("%1: %2, %3 pixels")
                              .arg(QLatin1String(v.name), Describe(control))
                              .arg(wrong);
        }
        OnScreen(window, window->rect(), QStringLiteral("wm_borders_%1.png").arg(QLatin1String(v.name)));
    }
    EXPECT_GE(bordered, 10);
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QStringLiteral("; ")).toStdString();
}

// The about box speaks the language of the rest of the program: its lines
// after the version line and its button.
TEST_F(LayoutsDrawnTest, AboutBoxSpeaksTheProgramsLanguage) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetMessageBoxHook({});
    QString text, title;
    QStringList buttons;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isActiveWindow())
            return;
        watch.stop();
        PumpEventsFor(300ms);
        text = box->text();
        title = XDoTool({"getactivewindow", "getwindowname"});
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        OnScreen(box, box->rect(), "wm_about_box.png");
        box->accept();
    });
    watch.start();
    menuChoice_ = kCmdAbout;
    MovePointer(window_->mapToGlobal(QPoint(140, 200)));
    XDoTool({"click", "3"});
    ASSERT_TRUE(WaitFor([&] { return !text.isEmpty(); }, 5s));
    const QStringList lines = text.split(u'\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.first().startsWith(QLatin1String("KORVEL QZV T47")));
    auto chinese = [](const QString& s) {
        return std::any_of(s.begin(), s.end(),
                           [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
    };
    for (qsizetype i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(chinese(lines[i])) << lines[i].toStdString();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_TRUE(chinese(buttons.first())) << buttons.first().toStdString();
    // An empty caption shows as the program's name on X11.
    RecordProperty("about_box_title", title.toStdString());
}

} // namespace
