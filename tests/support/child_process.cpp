/*
 * Stops a child in two stages: terminate, then kill if three seconds pass unanswered.
 */
#include "child_process.h"

#include <QProcess>

void StopChildProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}
