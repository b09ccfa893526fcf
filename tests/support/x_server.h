#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// An Xvfb X server on a display number it chooses itself, stopped with the
// object.
class XServer {
public:
    ~XServer();
    // Starts the server and waits until it says its display number.
    bool start();
    // ":N" once started.
    QString display() const { return display_; }
    // The test's environment for a program on this display (not offscreen).
    QProcessEnvironment environment() const;
    // Runs xdotool on this display with the given arguments; its output.
    QString xdotool(const QStringList& args) const;

private:
    QProcess process_;
    QString display_;
};
