#pragma once

#include <QProcess>
#include <QString>

// An Xvfb X server on a display number it chooses itself, stopped with the
// object.
class XServer {
public:
    ~XServer();
    // Starts the server and waits until it says its display number.
    bool start();
    // ":N" once started.
    QString display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};
