#pragma once

#include <string>

// The files the program carries inside itself, by their resource numbers.
enum class CarriedResource {
    RingTone = 129,         // "qmx1.dat"
    SkinArchive = 133,      // "qmx2.dat"
    TemplateDatabase = 134, // "qmx3.dat"
};

// Writes a carried file to path. Without overwrite, a ring tone that can
// already be opened for reading and a database that exists at all are left
// alone; something at the ring tone's or the skin archive's name that is not
// a file (a link too) goes aside first (odd_files.h), or, in a run that
// writes nothing, is left and false returned. A file that cannot be written,
// in full, shows "Please run as Administrator.." and gives false; whatever
// was at path then stays as it was.
bool ExtractResourceFile(const std::string& path, CarriedResource resource, bool overwrite);

// Writes a carried file to path, replacing what is there, and says nothing
// to the user. False when it could not be written in full.
bool WriteCarriedFile(const std::string& path, CarriedResource resource);

// Start-up before any window: finds the two folders, then writes the ring tone
// and the template database when they are missing and the skin archive always.
// What a run that cannot write has to say waits for the database to be opened
// (storage.h) when the window can be built; without a skin archive it is told
// here, without promising a run.
void PrepareUserFiles();
