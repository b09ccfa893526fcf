#pragma once

#include <string>

// Rows of the call history table written by the call code. Values are bound,
// so a number holding a quote is stored as received.
constexpr int kHistoryOutgoing = 1;
constexpr int kHistoryIncoming = 2;

// answered codes: 0 on insertion, 1 connected, 2 a 180 was seen, 3 a 183.
constexpr int kAnsweredConnected = 1;
constexpr int kAnsweredRinging = 2;
constexpr int kAnsweredEarlyMedia = 3;

// Inserts a new row (length '0', answered 0, local time now); returns its id,
// 0 when nothing was written.
int InsertHistoryRow(const std::string& number, int type);
void SetHistoryAnswered(int rowId, int answered);
void SetHistoryLength(int rowId, int seconds);

// The row id travels with the call as its user data, stored in the pointer
// itself: nothing to allocate, so a call that ends inside the very stack call
// that placed it cannot leave a cell freed twice or never.
void* HistoryUserData(int rowId);
int HistoryRowOfCall(int callId);
void ForgetHistoryRow(int callId);
