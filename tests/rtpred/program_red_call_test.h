#pragma once

#include "telephony_start.h"

#include "lines.h"
#include "program_red_call.h"

// A test of calls from the program's telephony core, started in this process
// at the given log level, to the redundancy peer.
class ProgramRedCallTest : public TelephonyStart {
protected:
    explicit ProgramRedCallTest(int logLevel) : logLevel_(logLevel) {}

    void SetUp() override {
        TelephonyStart::SetUp();
        for (auto& id : g_callIds)
            id = -1;
        ASSERT_TRUE(calls_.Prepare());
    }

    const int logLevel_;
    ProgramRedCall calls_{[this] { Start(PickFreeUdpPort(), logLevel_); }};
};
