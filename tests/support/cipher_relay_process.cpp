/*
 * Runs the cipher relay as a child process and learns its ports from its standard output. start
 * builds the command line from the options, launches the child and reads two port lines. stop and
 * the destructor end the child, and the destructor also deletes the log file that start named, so
 * logLines only works while the object lives.
 */
#include "cipher_relay_process.h"

#include "child_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

CipherRelayProcess::~CipherRelayProcess() {
    stop();
    if (!logFile_.isEmpty())
        QFile::remove(logFile_);
}

bool CipherRelayProcess::start(const Options& options) {
    // Pid plus serial keeps log names apart across starts and test processes; pid 4242 gives
    // qzvtest-relay-4242-1.log, then -2.
    static int serial = 0;
    logFile_ =
        QDir::tempPath() +
        QStringLiteral("/qzvtest-relay-%1-%2.log").arg(QCoreApplication::applicationPid()).arg(++serial);
    // Removes a file of the same name so logLines never shows lines left by an earlier run.
    QFile::remove(logFile_);
    QStringList args{QStringLiteral("--listen"), QStringLiteral("0"),
                     QStringLiteral("--sipp"),   QString::fromStdString(options.sippAddress),
                     QStringLiteral("--log"),    logFile_};
    if (options.plainReplies)
        args << QStringLiteral("--plain-replies");
    if (!options.programAddress.empty())
        args << QStringLiteral("--program") << QString::fromStdString(options.programAddress);
    if (options.sippSidePort != 0)
        args << QStringLiteral("--relay-port") << QString::number(options.sippSidePort);
    process_.start(QStringLiteral(QZV_CIPHER_RELAY), args);
    if (!process_.waitForStarted(5000))
        return false;
    // Once bound, the relay prints its two ports, the program's side first.
    port_ = readPort();
    sippSidePort_ = readPort();
    // A zero from either read means a five-second silence or a line that was not a port in
    // 1..65535.
    return port_ != 0 && sippSidePort_ != 0;
}

uint16_t CipherRelayProcess::readPort() {
    // A partial line keeps the loop waiting; only a whole line is parsed.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(5000))
            return 0;
    }
    bool ok = false;
    const int port = QString::fromLatin1(process_.readLine()).trimmed().toInt(&ok);
    return ok && port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

QStringList CipherRelayProcess::logLines() const {
    QFile file(logFile_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Rereads the whole file on each call; an unreadable or missing file gives an empty list.
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void CipherRelayProcess::stop() {
    StopChildProcess(process_);
}
