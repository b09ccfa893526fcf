// What the main window repaints when its timers and the call code update it:
// only the control whose value changed, and nothing when a value stays the
// same. Paint events are counted per control, not timed.
#include "main_window_fixture.h"

#include "controls.h"
#include "main_status.h"
#include "main_window_hooks.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <chrono>
#include <functional>
#include <map>
#include <set>

using namespace std::chrono_literals;

namespace {

// Counts the paint events that the widgets of one window receive, by control
// name (class name for widgets without a name).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    void Reset() { paints_.clear(); }
    std::set<QString> Painted() const {
        std::set<QString> names;
        for (const auto& [name, count] : paints_)
            names.insert(name);
        return names;
    }
    std::string Describe() const {
        std::string out;
        for (const auto& [name, count] : paints_)
            out += name.toStdString() + " x" + std::to_string(count) + " ";
        return out.empty() ? "nothing" : out;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window_)
            return false;
        auto* control = qobject_cast<Control*>(widget);
        QString name = control ? control->GetName() : QString();
        if (name.isEmpty())
            name = QString::fromLatin1(widget->metaObject()->className());
        ++paints_[name];
        return false;
    }

private:
    QWidget* window_;
    std::map<QString, int> paints_;
};

// Lets the window paint what is pending.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void SetAttribute(const char* name, const char* attribute, const char* value) {
    g_mainWindowHooks.setAttribute(name, attribute, QString::fromUtf8(value));
}

void SetText(const char* name, const char* text) {
    g_mainWindowHooks.setText(name, QString::fromUtf8(text));
}

TEST_F(MainWindowTest, UpdatesRepaintOnlyTheControlWhoseValueChanged) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    Settle();
    PaintCounter counter(window_);
    struct Step {
        const char* what;
        std::function<void()> update;
        std::set<QString> painted;
    };
    const Step steps[] = {
        {"meters at 0 stay unpainted", [] { ShowSignalLevels(0, 0); }, {}},
        {"a rising microphone level", [] { ShowSignalLevels(40, 0); }, {"mic_detect"}},
        {"the same levels again", [] { ShowSignalLevels(40, 0); }, {}},
        {"both levels change", [] { ShowSignalLevels(0, 100); }, {"mic_detect", "spk_detect"}},
        {"a level above the range is still a full bar", [] { ShowSignalLevels(0, 255); }, {}},
        {"a confirmed call zeroes the meters",
         [] {
             SetAttribute("mic_detect", "value", "0");
             SetAttribute("spk_detect", "value", "0");
         },
         {"spk_detect"}},
        {"the call's status line changes",
         [] { SetText("stat_callout", "呼叫建立：00:00:01"); },
         {"stat_callout"}},
        {"the same status line again", [] { SetText("stat_callout", "呼叫建立：00:00:01"); }, {}},
        {"the account status line changes", [] { SetText("stat_ext", "{i reg_ok.png} 801"); }, {"stat_ext"}},
    };
    for (const Step& step : steps) {
        counter.Reset();
        step.update();
        Settle();
        EXPECT_EQ(counter.Painted(), step.painted) << step.what << ": " << counter.Describe();
    }
}

TEST_F(MainWindowTest, StatusTimerRepaintsNothingWhileTheStatusStaysTheSame) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    Find("stat_ext")->SetText(QStringLiteral("stale"));
    ASSERT_TRUE(WaitFor([this] { return Text("stat_ext") != QStringLiteral("stale"); }, 3s));
    Settle();
    PaintCounter counter(window_);
    // Two more ticks of the one-second status timer.
    PumpEventsFor(2200ms);
    EXPECT_EQ(counter.Painted(), std::set<QString>()) << counter.Describe();
}

// A text drawn by itself shows the same layout picture beneath it as the
// window shows where the text is hidden, also after the window was resized.
TEST_F(MainWindowTest, TextRepaintedAloneShowsTheLayoutBeneathIt) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    Settle();
    Control* line = Find("stat_callout");
    ASSERT_NE(line, nullptr);
    for (const QSize size : {QSize(280, 430), QSize(340, 500)}) {
        window_->resize(size);
        Settle();
        line->SetText(QStringLiteral("呼叫建立：00:00:05"));
        Settle();
        line->SetText(QString());
        Settle();
        const QRect area(line->mapTo(window_, QPoint(0, 0)), line->size());
        const QImage drawn = window_->grab(area).toImage();
        line->SetOwnVisible(false);
        Settle();
        const QImage beneath = window_->grab(area).toImage();
        line->SetOwnVisible(true);
        Settle();
        EXPECT_TRUE(drawn == beneath) << size.width() << "x" << size.height();
    }
}

} // namespace
