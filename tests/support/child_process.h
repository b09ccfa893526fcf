#pragma once

class QProcess;

// Ends a child process of a test: asks it to terminate, and kills it when it
// has not ended within a few seconds.
void StopChildProcess(QProcess& process);
