#pragma once

#include <QByteArray>

// Bytes of a file the program carries ("qmx1.dat", "qmx2.dat", "qmx3.dat").
// Empty for an unknown name.
QByteArray CarriedData(const char* name);
