#pragma once

#include <string>

// The files the program carries inside itself, by their resource numbers.
enum class CarriedResource {
    RingTone = 129,         // "qmx1.dat"
    SkinArchive = 133,      // "qmx2.dat"
    TemplateDatabase = 134, // "qmx3.dat"
};

// Writes a carried file to path. Without overwrite, a file that can already be
// opened for reading is left alone. A file that cannot be written shows
// "Please run as Administrator.." and gives false.
bool ExtractResourceFile(const std::string& path, CarriedResource resource, bool overwrite);

// Start-up before any window: finds the two folders, then writes the ring tone
// and the template database when they are missing and the skin archive always.
void PrepareUserFiles();
