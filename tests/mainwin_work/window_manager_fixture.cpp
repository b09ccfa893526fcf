#include "window_manager_fixture.h"

#include <QDir>
#include <QProcess>
#include <QScreen>

QString XDoTool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(15000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QImage OnScreen(const QWidget* widget, const QRect& area, const QString& screenshot, int zoom) {
    const QRect global(widget->mapToGlobal(area.topLeft()), area.size());
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QStringLiteral(QZV_SCREENSHOT_DIR));
    shown.scaled(shown.size() * zoom).save(QStringLiteral(QZV_SCREENSHOT_DIR "/") + screenshot);
    return shown;
}
