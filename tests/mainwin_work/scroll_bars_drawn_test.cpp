// The lists' scroll bars on screen under a real window manager. Beside the
// history and address-book lists, with rows enough to scroll, the screen shows
// the cells of the carried "scrollbar.bmp" that each window's layout names in
// its VScrollBar and HScrollBar defaults: buttons, thumb, the grip (rail) on
// the thumb's middle and the track (bk) behind the bar, each at rest, under
// the pointer, pressed and disabled, the key colour see-through. The bars
// still scroll by their buttons, the thumb, the track and the wheel, and a
// right-click on one opens no menu. Screenshots go to the build folder.
#include "window_manager_fixture.h"

#include "attributes.h"
#include "database.h"
#include "dlg_addr.h"
#include "dlg_cfg.h"
#include "dlg_his.h"
#include "list.h"
#include "skin_archive.h"
#include "skin_image.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QXmlStreamReader>
#include <functional>

using namespace std::chrono_literals;

namespace {

constexpr int kRows = 60;

// Mirrors a picture across its diagonal: a horizontal bar then runs down
// the picture like a vertical one.
QImage Transposed(const QImage& image) {
    QImage out(image.height(), image.width(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.setPixel(y, x, image.pixel(x, y));
    return out;
}

enum Part { kButton1, kButton2, kThumb, kRail, kTrack, kParts };
enum State { kNormal, kHot, kPushed, kDisabled, kStates };
const char* const kPartNames[kParts] = {"button1", "button2", "thumb", "rail", "bk"};
const char* const kStateNames[kStates] = {"normal", "hot", "pushed", "disabled"};

// A bar's cells cut from the carried picture where its window's layout says,
// turned so that the bar runs down them, with the corners the layout gives.
struct BarCells {
    QImage cell[kParts][kStates];
    int corner[kParts] = {};
};

// The value of the layout's Default entry for element ("VScrollBar").
QString LayoutDefault(const QString& layout, const QString& element) {
    QByteArray xml;
    if (!ReadSkinFile(layout, xml))
        return {};
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.name() == QLatin1String("Default") &&
            reader.attributes().value(QLatin1String("name")) == element)
            return reader.attributes().value(QLatin1String("value")).toString();
    return {};
}

// Every part and state must be named; fails the test otherwise.
void ReadBarCells(const QString& layout, Qt::Orientation orientation, BarCells& cells) {
    const QString element = orientation == Qt::Vertical ? "VScrollBar" : "HScrollBar";
    const auto attributes = ParseAttributeList(LayoutDefault(layout, element));
    for (int part = 0; part < kParts; ++part)
        for (int state = 0; state < kStates; ++state) {
            const QString name =
                QLatin1String(kPartNames[part]) + QLatin1String(kStateNames[state]) + QLatin1String("image");
            const auto it = std::find_if(attributes.begin(), attributes.end(),
                                         [&](const auto& a) { return a.first == name; });
            ASSERT_NE(it, attributes.end()) << layout.toStdString() << " names no " << name.toStdString();
            const ImageSpec spec = ParseImageSpec(it->second);
            EXPECT_EQ(spec.file, QStringLiteral("scrollbar.bmp"));
            EXPECT_EQ(spec.mask, QColor::fromRgb(0xFFFF00FF));
            const QImage picture = LoadSkinImage(spec.file).convertToFormat(QImage::Format_ARGB32);
            ASSERT_TRUE(picture.rect().contains(spec.source))
                << name.toStdString() << ": the carried picture has no cell at the layout's source";
            const QImage cell = picture.copy(spec.source);
            cells.cell[part][state] = orientation == Qt::Vertical ? cell : Transposed(cell);
            const QMargins c = spec.corner;
            cells.corner[part] = orientation == Qt::Vertical ? c.top() : c.left();
        }
}

// The rows of a cell between its corners are alike, so the part stretched
// along the bar shows its middle row throughout.
bool MiddleRowsAlike(const QImage& cell, int corner) {
    for (int y = corner + 1; y < cell.height() - corner; ++y)
        for (int x = 0; x < cell.width(); ++x)
            if (cell.pixel(x, y) != cell.pixel(x, corner))
                return false;
    return true;
}

// Paints a cell over out at top, length rows long: its corner rows at the
// ends, its middle row between them; the key colour leaves out as it was.
void PaintCell(QImage& out, const QImage& cell, int corner, int top, int length) {
    for (int y = 0; y < length; ++y) {
        int from = corner;
        if (length == cell.height() || y < corner)
            from = y;
        else if (y >= length - corner)
            from = cell.height() - (length - y);
        for (int x = 0; x < cell.width() && x < out.width(); ++x) {
            const QRgb pixel = cell.pixel(x, from);
            if (!IsKey(pixel) && top + y >= 0 && top + y < out.height())
                out.setPixel(x, top + y, pixel | 0xFF000000u);
        }
    }
}

struct Look {
    State button1 = kNormal, button2 = kNormal, thumb = kNormal, track = kNormal;
};

// The bar as its cells draw it: the track behind it all, a button at each
// end, the thumb at thumbAt, thumbLength long, and the grip on its middle.
QImage ExpectedBar(const BarCells& cells, QSize size, const Look& look, int thumbAt, int thumbLength) {
    QImage out(size, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    PaintCell(out, cells.cell[kTrack][look.track], cells.corner[kTrack], 0, size.height());
    const int button = cells.cell[kButton1][kNormal].height();
    PaintCell(out, cells.cell[kButton1][look.button1], 0, 0, button);
    PaintCell(out, cells.cell[kButton2][look.button2], 0, size.height() - button, button);
    PaintCell(out, cells.cell[kThumb][look.thumb], cells.corner[kThumb], thumbAt, thumbLength);
    const int grip = qMin(cells.cell[kRail][kNormal].height(), thumbLength);
    PaintCell(out, cells.cell[kRail][look.thumb], cells.corner[kRail], thumbAt + (thumbLength - grip) / 2,
              grip);
    return out;
}

int Mismatches(const QImage& shown, const QImage& expected) {
    if (shown.size() != expected.size())
        return -1;
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qAlpha(expected.pixel(x, y)) == 255 && !Near(shown.pixel(x, y), expected.pixel(x, y)))
                ++wrong;
    return wrong;
}

// Where the thumb of a bar should lie by its range, page and value: its
// share of the track between the buttons, at least the style's shortest.
struct ThumbPlace {
    int at = 0;
    int length = 0;
};

ThumbPlace ProportionalThumb(const QScrollBar* bar, int length, int button) {
    const int track = length - 2 * button;
    const qint64 range = qint64(bar->maximum()) - bar->minimum();
    if (range <= 0)
        return {button, track};
    const int shortest = bar->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, bar);
    const int thumb =
        qBound(qMin(shortest, track), int(bar->pageStep() * track / (range + bar->pageStep())), track);
    return {button + int((track - thumb) * (bar->value() - bar->minimum()) / range), thumb};
}

// What a bar shows, compared with its cells in the given look. The thumb is
// looked for within two pixels of where the bar's range puts it.
struct BarSeen {
    int mismatches = -1;
    int keyPixels = -1;
    ThumbPlace expected;
    ThumbPlace found;
};

BarSeen SeeBar(QScrollBar* bar, const BarCells& cells, const Look& look, const QString& screenshot) {
    const QImage grabbed = OnScreen(bar, bar->rect(), screenshot);
    const QImage shown = bar->orientation() == Qt::Vertical ? grabbed : Transposed(grabbed);
    BarSeen seen;
    seen.keyPixels = KeyPixels(shown);
    seen.expected = ProportionalThumb(bar, shown.height(), cells.cell[kButton1][kNormal].height());
    for (int at = seen.expected.at - 2; at <= seen.expected.at + 2; ++at)
        for (int length = seen.expected.length - 2; length <= seen.expected.length + 2; ++length) {
            const int wrong = Mismatches(shown, ExpectedBar(cells, shown.size(), look, at, length));
            if (wrong >= 0 && (seen.mismatches < 0 || wrong < seen.mismatches)) {
                seen.mismatches = wrong;
                seen.found = {at, length};
            }
        }
    return seen;
}

QPoint Global(QScrollBar* bar, const QRect& part) {
    return bar->mapToGlobal(part.center());
}

// A stretch of the bar, along it, across its whole breadth.
QRect AlongBar(QScrollBar* bar, int at, int length) {
    if (bar->orientation() == Qt::Vertical)
        return {0, at, bar->width(), length};
    return {at, 0, length, bar->height()};
}

// The buttons are squares at the ends of the bar.
QRect ButtonRect(QScrollBar* bar, bool first) {
    const bool vertical = bar->orientation() == Qt::Vertical;
    const int breadth = vertical ? bar->width() : bar->height();
    const int length = vertical ? bar->height() : bar->width();
    return AlongBar(bar, first ? 0 : length - breadth, breadth);
}

// Counts the popup menus that open while it lives, and closes each.
class PopupWatch {
public:
    PopupWatch() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                ++opened;
                popup->close();
            }
        });
        timer_.start();
    }
    int opened = 0;

private:
    QTimer timer_;
};

struct BarCase {
    const char* window;
    Qt::Orientation orientation;
};

void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.window << (c.orientation == Qt::Vertical ? " vertical" : " horizontal");
}

class ScrollBarsTest : public WindowManagerTest {
protected:
    void FillDatabase() {
        for (int i = 0; i < kRows; ++i) {
            const std::string number = std::to_string(80010000 + i);
            DbInsert("insert into history (type, answered, length, number, time) values (?, ?, ?, ?, ?)",
                     {1ll, 1ll, std::string("42"), number, std::string("2024-05-06 07:08:09")});
            DbInsert("insert into addr (name, phone, type) values (?, ?, ?)",
                     {"contact " + std::to_string(i), number, 2ll});
        }
    }

    // The window of the case with its list; the address book at its
    // smallest width with its edit panel open, which leaves the list too
    // narrow for its columns.
    SkinWindow* OpenCase(const BarCase& c, List*& list, QString& layout) {
        const bool history = QLatin1String(c.window) == QLatin1String("history");
        SkinWindow* window = OpenDialog(history ? static_cast<SkinWindow*>(new CDlgHisWnd) : new CDlgAddrWnd);
        if (!window)
            return nullptr;
        layout = history ? "dlg_his.xml" : "dlg_addr.xml";
        list = qobject_cast<List*>(window->FindControl(history ? "his_list" : "addr_list"));
        if (!history) {
            window->resize(window->minimumWidth(), window->height());
            window->FindControl(QStringLiteral("addr_edp"))->SetOwnVisible(true);
            PumpEventsFor(300ms);
        }
        return window;
    }

    static QScrollBar* Bar(List* list, Qt::Orientation orientation) {
        auto* area = list->findChild<QScrollArea*>();
        return orientation == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    }
};

class ScrollBarDrawnTest : public ScrollBarsTest, public ::testing::WithParamInterface<BarCase> {};

// At rest, under the pointer and pressed, each part of the bar is its cell;
// the buttons, the thumb and the track still scroll the list.
TEST_P(ScrollBarDrawnTest, BarShowsTheLayoutsCellsInEveryStateAndScrolls) {
    const BarCase& c = GetParam();
    FillDatabase();
    ASSERT_NO_FATAL_FAILURE(Start());
    List* list = nullptr;
    QString layout;
    SkinWindow* window = OpenCase(c, list, layout);
    ASSERT_TRUE(window && list);
    BarCells cells;
    ASSERT_NO_FATAL_FAILURE(ReadBarCells(layout, c.orientation, cells));
    for (Part part : {kThumb, kTrack})
        for (int state = 0; state < kStates; ++state)
            ASSERT_TRUE(MiddleRowsAlike(cells.cell[part][state], cells.corner[part]))
                << kPartNames[part] << " " << kStateNames[state];

    QScrollBar* bar = Bar(list, c.orientation);
    ASSERT_TRUE(bar->isVisible()) << "the list has rows enough to scroll";
    const int breadth = cells.cell[kButton1][kNormal].width();
    EXPECT_EQ(c.orientation == Qt::Vertical ? bar->width() : bar->height(), breadth);
    const QString prefix =
        QStringLiteral("scrollbars_%1_%2_")
            .arg(QLatin1String(c.window), c.orientation == Qt::Vertical ? "vertical" : "horizontal");
    auto check = [&](const char* state, const Look& look) {
        SCOPED_TRACE(state);
        const BarSeen seen = SeeBar(bar, cells, look, prefix + state + ".png");
        EXPECT_EQ(seen.mismatches, 0);
        EXPECT_EQ(seen.keyPixels, 0);
        EXPECT_LE(qAbs(seen.found.at - seen.expected.at), 1) << "thumb at " << seen.found.at;
        EXPECT_LE(qAbs(seen.found.length - seen.expected.length), 1) << "thumb length " << seen.found.length;
        // The bar and the list beside it, enlarged for a person to look at.
        const QRect around = QRect(bar->mapTo(window, QPoint(0, 0)), bar->size()).adjusted(-90, -20, 20, 20);
        OnScreen(window, around.intersected(window->rect()), prefix + state + "_x4.png", 4);
        return seen;
    };
    auto thumbRect = [&](const BarSeen& seen) { return AlongBar(bar, seen.found.at, seen.found.length); };
    auto press = [] {
        XDoTool({"mousedown", "1"});
        PumpEventsFor(300ms);
    };
    auto release = [] {
        XDoTool({"mouseup", "1"});
        PumpEventsFor(200ms);
    };

    MovePointer(kOffEveryWindow);
    const BarSeen rest = check("at_rest", {});
    OnScreen(window, window->rect(), prefix + "window.png");

    // The second button: hot under the pointer, pushed while held, which
    // scrolls the list on.
    const QRect button2 = ButtonRect(bar, false);
    MovePointer(Global(bar, button2));
    check("button_hot", {kNormal, kHot, kNormal, kHot});
    int before = bar->value();
    press();
    check("button_pressed", {kNormal, kPushed, kNormal, kHot});
    release();
    EXPECT_GT(bar->value(), before) << "the button scrolls";
    check("button_released", {kNormal, kHot, kNormal, kHot});

    // The first button takes the list back.
    MovePointer(Global(bar, ButtonRect(bar, true)));
    before = bar->value();
    press();
    check("first_button_pressed", {kPushed, kNormal, kNormal, kHot});
    release();
    EXPECT_LT(bar->value(), before) << "the first button scrolls back";

    // The thumb: hot under the pointer, pushed while dragged, and the list
    // follows it.
    bar->setValue(bar->minimum());
    PumpEventsFor(200ms);
    const QPoint grip = Global(bar, thumbRect(rest));
    MovePointer(grip);
    check("thumb_hot", {kNormal, kNormal, kHot, kHot});
    press();
    check("thumb_pressed", {kNormal, kNormal, kPushed, kHot});
    const QPoint step = c.orientation == Qt::Vertical ? QPoint(0, 30) : QPoint(30, 0);
    MovePointer(grip + step);
    EXPECT_GT(bar->value(), bar->minimum()) << "dragging the thumb scrolls";
    const BarSeen dragged = check("thumb_dragged", {kNormal, kNormal, kPushed, kHot});
    EXPECT_LE(qAbs(dragged.found.at - rest.found.at - 30), 1) << "the thumb follows the pointer";
    release();

    // The track beyond the thumb: pushed while held, a page on at a time.
    bar->setValue(bar->minimum());
    PumpEventsFor(200ms);
    const int length = c.orientation == Qt::Vertical ? bar->height() : bar->width();
    MovePointer(Global(bar, AlongBar(bar, length - breadth - 8, 4)));
    before = bar->value();
    press();
    check("track_pressed", {kNormal, kNormal, kNormal, kPushed});
    release();
    EXPECT_GE(bar->value(), before + bar->pageStep()) << "the track pages";

    // The wheel over the list scrolls it.
    if (c.orientation == Qt::Vertical) {
        bar->setValue(bar->minimum());
        MovePointer(list->mapToGlobal(list->rect().center()));
        XDoTool({"click", "5"});
        PumpEventsFor(300ms);
        EXPECT_GT(bar->value(), bar->minimum()) << "the wheel scrolls";
    }

    // A disabled list's bar cannot scroll: every part shows its disabled cell.
    MovePointer(kOffEveryWindow);
    list->SetEnabled(false);
    PumpEventsFor(200ms);
    check("disabled", {kDisabled, kDisabled, kDisabled, kDisabled});
    list->SetEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(, ScrollBarDrawnTest,
                         ::testing::Values(BarCase{"history", Qt::Vertical},
                                           BarCase{"addressbook", Qt::Vertical},
                                           BarCase{"addressbook", Qt::Horizontal}),
                         [](const ::testing::TestParamInfo<BarCase>& p) {
                             return std::string(p.param.window) +
                                    (p.param.orientation == Qt::Vertical ? "_vertical" : "_horizontal");
                         });

// A right-click on a scroll bar, on its thumb, track or buttons, opens no
// menu, as on the dialogs' other controls; the list does not move.
TEST_F(ScrollBarsTest, RightClickOnAScrollBarOpensNoMenu) {
    FillDatabase();
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const BarCase& c : {BarCase{"history", Qt::Vertical}, BarCase{"addressbook", Qt::Horizontal}}) {
        List* list = nullptr;
        QString layout;
        SkinWindow* window = OpenCase(c, list, layout);
        ASSERT_TRUE(window && list);
        QScrollBar* bar = Bar(list, c.orientation);
        ASSERT_TRUE(bar->isVisible());
        PopupWatch watch;
        const size_t menus = menus_.size();
        const int value = bar->value();
        for (const QRect& part : {ButtonRect(bar, true), ButtonRect(bar, false), bar->rect()}) {
            MovePointer(Global(bar, part));
            XDoTool({"click", "3"});
            PumpEventsFor(500ms);
        }
        EXPECT_EQ(watch.opened, 0) << c.window;
        EXPECT_EQ(menus_.size(), menus) << c.window;
        EXPECT_EQ(bar->value(), value) << c.window;
        delete window;
    }
}

// The configuration window's lists take their bars from its own layout:
// the second page group's list, made too short for its two items (they
// never need to scroll at the window's smallest size), shows the same cells.
TEST_F(ScrollBarsTest, ConfigurationListsDrawTheirLayoutsCells) {
    ASSERT_NO_FATAL_FAILURE(Start());
    CDlgCfgWnd* window = OpenConfigurationWindow();
    ASSERT_NE(window, nullptr);
    WaitFor([window] { return window->isActiveWindow(); }, 3s);
    Control* group = window->FindControl(QStringLiteral("cfg_adv"));
    ASSERT_NE(group, nullptr);
    MovePointer(group->mapToGlobal(group->rect().center()));
    XDoTool({"click", "1"});
    auto* list = qobject_cast<List*>(window->FindControl(QStringLiteral("cfg_adv_list")));
    ASSERT_TRUE(WaitFor([list] { return list && list->isVisible(); }, 3s));
    list->SetFixedHeight(56);
    PumpEventsFor(400ms);
    QScrollBar* bar = Bar(list, Qt::Vertical);
    ASSERT_TRUE(bar->isVisible());
    BarCells cells;
    ASSERT_NO_FATAL_FAILURE(ReadBarCells(QStringLiteral("dlg_cfg.xml"), Qt::Vertical, cells));
    const QRect around = QRect(list->mapTo(window, QPoint(0, 0)), list->size())
                             .adjusted(-10, -40, 10, 40)
                             .intersected(window->rect());
    MovePointer(kOffEveryWindow);
    const BarSeen seen = SeeBar(bar, cells, {}, "scrollbars_configuration_at_rest.png");
    EXPECT_EQ(seen.mismatches, 0);
    EXPECT_EQ(seen.keyPixels, 0);
    OnScreen(window, around, "scrollbars_configuration_at_rest_x4.png", 4);
    OnScreen(window, window->rect(), "scrollbars_configuration_window.png");
    MovePointer(Global(bar, ButtonRect(bar, true)));
    EXPECT_EQ(SeeBar(bar, cells, {kHot, kNormal, kNormal, kHot}, "scrollbars_configuration_button_hot.png")
                  .mismatches,
              0);
    OnScreen(window, around, "scrollbars_configuration_button_hot_x4.png", 4);
}

} // namespace
