#pragma once

#include "message_box.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A fresh temp folder per test with XDG_DATA_HOME pointing into it, the
// process-wide records reset, and every message box recorded instead of shown.
class AppTest : public ::testing::Test {
protected:
    struct Box {
        QString text;
        QString caption;
        MsgButtons buttons;
        MsgIcon icon;
    };

    void SetUp() override;
    void TearDown() override;

    std::string tempDir_;
    std::vector<Box> boxes_;
};

struct sqlite3;

// Every row of a query on db, one text per row with the
// columns joined by "|" (NULL for a null).
std::vector<std::string> QueryRows(sqlite3* db, const std::string& sql);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
