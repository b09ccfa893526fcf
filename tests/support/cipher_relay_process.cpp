#include "cipher_relay_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

CipherRelayProcess::~CipherRelayProcess() {
    stop();
    if (!logFile_.isEmpty())
        QFile::remove(logFile_);
}

bool CipherRelayProcess::start(const Options& options) {
    static int serial = 0;
    logFile_ =
        QDir::tempPath() +
        QStringLiteral("/qzvtest-relay-%1-%2.log").arg(QCoreApplication::applicationPid()).arg(++serial);
    QFile::remove(logFile_);
    QStringList args{QStringLiteral("--listen"), QStringLiteral("0"),
                     QStringLiteral("--sipp"),   QString::fromStdString(options.sippAddress),
                     QStringLiteral("--log"),    logFile_};
    if (options.plainReplies)
        args << QStringLiteral("--plain-replies");
    process_.start(QStringLiteral(QZV_CIPHER_RELAY), args);
    if (!process_.waitForStarted(5000))
        return false;
    // The relay prints its port as its first line once it is bound.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(5000))
            return false;
    }
    bool ok = false;
    const int port = QString::fromLatin1(process_.readLine()).trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        return false;
    port_ = static_cast<uint16_t>(port);
    return true;
}

QStringList CipherRelayProcess::logLines() const {
    QFile file(logFile_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void CipherRelayProcess::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}
