/*
 * Helpers for the window-manager tests: they run xdotool as a child process, move the real
 * pointer, compare on-screen colours with a tolerance, count key-colour pixels, and grab screen
 * areas while saving enlarged copies as screenshots.
 */
#include "window_manager_fixture.h"

#include <QCursor>
#include <QDir>
#include <QProcess>
#include <QScreen>

QString XDoTool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    // Waits at most 15 s, then returns whatever output the tool produced, trimmed.
    tool.waitForFinished(15000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

void MovePointer(const QPoint& global) {
    // xdotool waits for a motion that never comes when the pointer is there.
    if (QCursor::pos() != global)
        XDoTool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
    // Pumping afterwards lets the program handle the enter and leave events caused by the move.
    PumpEventsFor(std::chrono::milliseconds(300));
}

bool Near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3 && qAbs(qBlue(a) - qBlue(b)) <= 3;
}

bool IsKey(QRgb pixel) {
    // Alpha is masked off, so only red, green and blue must equal the key exactly.
    return (pixel & 0x00FFFFFFu) == 0x00FF00FFu;
}

int KeyPixels(const QImage& shown) {
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            count += IsKey(shown.pixel(x, y));
    return count;
}

QImage OnScreen(const QWidget* widget, const QRect& area, const QString& screenshot, int zoom) {
    const QRect global(widget->mapToGlobal(area.topLeft()), area.size());
    // Grabbing window 0 at global coordinates captures what the X server composes, including other
    // windows on top. It is converted to RGB32 so pixel comparisons ignore alpha.
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QStringLiteral(QZV_SCREENSHOT_DIR));
    // zoom scales only the saved file; the image returned keeps the area's real size.
    shown.scaled(shown.size() * zoom).save(QStringLiteral(QZV_SCREENSHOT_DIR "/") + screenshot);
    return shown;
}
