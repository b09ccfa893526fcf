#pragma once

#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <string>

// The test relay between the program and SIPp, as a child process: the
// program's side speaks the SIP cipher, SIPp's side plain SIP.
class CipherRelayProcess {
public:
    struct Options {
        std::string sippAddress;    // "127.0.0.1:<port>"
        bool plainReplies = false;  // SIPp's answers go back to the program unciphered
        std::string programAddress; // where SIPp's first datagrams go, when SIPp speaks first
        uint16_t sippSidePort = 0;  // the port SIPp sends to; 0 picks a free one
    };

    CipherRelayProcess() = default;
    ~CipherRelayProcess();
    CipherRelayProcess(const CipherRelayProcess&) = delete;
    CipherRelayProcess& operator=(const CipherRelayProcess&) = delete;

    // Starts the relay on a free port of 127.0.0.1 and waits for that port.
    bool start(const Options& options);
    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The relay's port for SIPp's side: requests SIPp starts are sent here.
    uint16_t sippSidePort() const { return sippSidePort_; }
    std::string sippSideAddress() const { return "127.0.0.1:" + std::to_string(sippSidePort_); }

    // The relay's log so far: one line per datagram from the program,
    // "marked index=<n> len=<bytes> sip=<yes|no>" or "plain len=<bytes> sip=<yes|no>".
    QStringList logLines() const;
    void stop();

private:
    uint16_t readPort();

    QProcess process_;
    uint16_t port_ = 0;
    uint16_t sippSidePort_ = 0;
    QString logFile_;
};
