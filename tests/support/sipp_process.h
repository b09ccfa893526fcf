#pragma once

#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <string>

// One SIPp instance running a scenario on 127.0.0.1, as a child process.
// The scenario's [service] is set with -s, its variables with -set.
class SippProcess {
public:
    struct Options {
        std::string scenario;     // path of the scenario XML
        std::string service;      // -s (user part of the request URI), optional
        QStringList extraArgs;    // e.g. {"-set", "code", "404"}, "-m", "1"
        int calls = 1;            // -m: exit after this many calls
        int timeoutSeconds = 30;  // SIPp ends itself (failing) after this
        QString workingDirectory; // where SIPp writes its trace files; the test's own when empty
    };

    SippProcess() = default;
    ~SippProcess();
    SippProcess(const SippProcess&) = delete;
    SippProcess& operator=(const SippProcess&) = delete;

    // Starts SIPp on a free port of 127.0.0.1 and waits until it listens.
    bool start(const Options& options);
    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Waits for SIPp to end by itself (pumping the Qt loop); false on time-out.
    bool waitForExit(int timeoutMs = 30000);
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // SIPp's exit code: 0 when every call of the scenario passed.
    int exitCode() const { return process_.exitCode(); }
    // What SIPp printed, and its error log (unexpected messages).
    QString output();
    QString errors() const;
    void stop();

private:
    QProcess process_;
    uint16_t port_ = 0;
    QString errorFile_;
    QByteArray output_;
};

// Folder of the shared SIPp scenarios (tests/sipp).
std::string SippScenario(const std::string& name);
