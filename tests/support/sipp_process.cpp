/*
 * Runs SIPp as a child process on a loopback UDP port and reports how the run went. start() picks
 * a port, builds the command line from the Options and waits until the port can no longer be
 * bound. If SIPp exits first, it tries again with a new port, up to five times. Output from failed
 * attempts is kept in output_, so output() still shows it. After the scenario, waitForExit,
 * exitCode, output and errors read the result, and the destructor stops the child and deletes the
 * current error log.
 */
#include "sipp_process.h"

#include "child_process.h"

#include "udp_ports.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

// Joins the scenario folder fixed at build time with name; nothing checks that the file exists.
std::string SippScenario(const std::string& name) {
    return std::string(QZV_SIPP_SCENARIO_DIR) + "/" + name;
}

SippProcess::~SippProcess() {
    stop();
    if (!errorFile_.isEmpty())
        QFile::remove(errorFile_);
}

bool SippProcess::start(const Options& options) {
    // A port picked as free can be taken by another process before SIPp binds it, hence several
    // attempts.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = PickFreeUdpPort();
        // PickFreeUdpPort gives 0 when it could not bind at all; that attempt starts nothing.
        if (port_ == 0)
            continue;
        // The name holds this process's pid and the port, so parallel tests and retries write
        // separate files; e.g. pid 4321 and port 40000 give qzvtest-sipp-4321-40000.log.
        errorFile_ =
            QDir::tempPath() +
            QStringLiteral("/qzvtest-sipp-%1-%2.log").arg(QCoreApplication::applicationPid()).arg(port_);
        QStringList args{QStringLiteral("-sf"),
                         QString::fromStdString(options.scenario),
                         QStringLiteral("-i"),
                         QStringLiteral("127.0.0.1"),
                         QStringLiteral("-p"),
                         QString::number(port_),
                         QStringLiteral("-m"),
                         QString::number(options.calls),
                         QStringLiteral("-timeout"),
                         QString::number(options.timeoutSeconds),
                         QStringLiteral("-timeout_error"),
                         QStringLiteral("-nostdin"),
                         QStringLiteral("-trace_err"),
                         QStringLiteral("-error_file"),
                         errorFile_};
        if (!options.service.empty())
            args << QStringLiteral("-s") << QString::fromStdString(options.service);
        args << options.extraArgs;
        // Merged channels put SIPp's stderr into the same stream that output() reads.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setWorkingDirectory(options.workingDirectory);
        process_.start(QStringLiteral("sipp"), args);
        // A SIPp that cannot be started at all ends start() at once, without trying another port.
        if (!process_.waitForStarted(5000))
            return false;
        // Listening once the port can no longer be bound; a port that some
        // other process took in between makes SIPp exit, so try another.
        const bool listening =
            WaitFor([this] { return !UdpPortFree(port_) || !running(); }, std::chrono::seconds(10));
        // The wait also ends when SIPp exits, so running() is checked again: an exited SIPp counts
        // as a failed attempt.
        if (listening && running())
            return true;
        // Keeps what the failed run printed before the next attempt starts a new process.
        output_ += process_.readAll();
        stop();
    }
    // After every attempt failed, port() reads 0 and address() names port 0.
    port_ = 0;
    return false;
}

bool SippProcess::waitForExit(int timeoutMs) {
    return WaitFor([this] { return !running(); }, std::chrono::milliseconds(timeoutMs));
}

QString SippProcess::output() {
    // Appends unread output to what earlier attempts left, so each call returns everything printed
    // so far.
    output_ += process_.readAll();
    return QString::fromLocal8Bit(output_);
}

QString SippProcess::errors() const {
    QFile file(errorFile_);
    // Empty when SIPp wrote no error log, or start() never named one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}

void SippProcess::stop() {
    StopChildProcess(process_);
}
