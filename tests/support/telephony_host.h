#pragma once

#include <QHash>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Plays the main window's part for the telephony core in tests: its window
// timers are QTimers that run the same handlers (100: LoadAccounts,
// 101: ReregisterAccounts), its texts are the main layout's "uistr_" labels,
// and what the core asks of it is recorded.
class TelephonyHost {
public:
    TelephonyHost();
    ~TelephonyHost();
    TelephonyHost(const TelephonyHost&) = delete;
    TelephonyHost& operator=(const TelephonyHost&) = delete;

    // Timers currently armed, id -> period in ms.
    std::map<int, int> armedTimers() const;
    // Every message box the core showed (text, caption), in order, and the
    // answer given to Yes/No questions.
    struct Box {
        QString text;
        QString caption;
        bool yesNo = false;
        bool questionIcon = false;
    };
    const std::vector<Box>& boxes() const { return boxes_; }
    void answerQuestionsWith(bool yes) { answerYes_ = yes; }

    int trayIconsAdded = 0;
    int recentListLoads = 0;
    int selectedLine = 0;
    int dialFocusCount = 0;
    int micLevelShown = -1;
    int spkLevelShown = -1;

private:
    std::map<int, std::unique_ptr<QTimer>> timers_;
    std::vector<Box> boxes_;
    bool answerYes_ = true;
};

// Prepares a per-user folder for a start of the program: folders found from
// XDG_DATA_HOME, the carried files written, the database opened. The caller
// then stores its rows and loads the settings.
void PrepareProgramStart();

// Stores one account row.
void StoreAccountRow(const std::string& srv, const std::string& user, const std::string& pwd,
                     const std::string& timeout, bool enabled, bool isDefault);

// Stores one value of the settings row (column names are the tests' own).
void StoreSetting(const std::string& column, const std::string& value);
