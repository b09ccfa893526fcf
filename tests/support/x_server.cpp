#include "x_server.h"

#include "child_process.h"
#include "wait_for.h"

using namespace std::chrono_literals;

XServer::~XServer() {
    StopChildProcess(process_);
}

bool XServer::start() {
    // Without -noreset the server starts afresh each time its last client
    // leaves, and refuses connections meanwhile: a test's xdotool, done just
    // as the program connects, would leave the program without a display.
    process_.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!process_.waitForStarted(5000))
        return false;
    WaitFor([this] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, 10s);
    bool ok = false;
    const int number = process_.readLine().trimmed().toInt(&ok);
    if (!ok)
        return false;
    display_ = QStringLiteral(":%1").arg(number);
    return true;
}

QProcessEnvironment XServer::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

QString XServer::xdotool(const QStringList& args) const {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(15000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}
