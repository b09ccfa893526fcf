#pragma once

#include <string>
#include <vector>

// What a query gives on a database file read through a connection of its
// own, read-only, as a later start would see the file. A row's columns are
// joined with "|"; a NULL reads "NULL". No rows when the file cannot be read.
std::vector<std::string> FileRows(const std::string& path, const char* sql);

// The first row of a one-column query; "-1" when there is none.
std::string FileValue(const std::string& path, const char* sql);
