#pragma once

#include "accounts.h"
#include "database.h"
#include "main_window_hooks.h"
#include "settings.h"
#include "settings_store.h"
#include "stack.h"
#include "telephony_host.h"
#include "temp_data_home.h"
#include "udp_ports.h"
#include "wait_for.h"

#include <gtest/gtest.h>
#include <string>

// A start of the program's telephony core in a fresh per-user folder, with a
// stored account table and settings, on the null sound device.
class TelephonyStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.ok());
        for (AccountRecord& slot : g_accounts)
            slot = AccountRecord();
        g_defaultAccount = -1;
        PrepareProgramStart();
        ASSERT_NE(g_db, nullptr);
        UseNullSoundDevice(true);
    }

    void TearDown() override { ShutdownTelephony(); }

    // Stores the ports and log level, loads the settings and brings the stack
    // up as the main window does.
    void Start(int sipPort, int logLevel = 4) {
        StoreSetting("local_sip_port", std::to_string(sipPort));
        StoreSetting("local_rtp_port_start", std::to_string(PickFreeUdpPort()));
        StoreSetting("log_level", std::to_string(logLevel));
        LoadSettings();
        ASSERT_TRUE(InitTelephony());
    }

    // The local port of the stack's one SIP transport, 0 when it has none.
    static int SipTransportPort() {
        pjsua_transport_id ids[8];
        unsigned count = 8;
        if (pjsua_enum_transports(ids, &count) != PJ_SUCCESS || count == 0)
            return 0;
        pjsua_transport_info info;
        if (pjsua_transport_get_info(ids[0], &info) != PJ_SUCCESS)
            return 0;
        return pj_sockaddr_get_port(&info.local_addr);
    }

    TempDataHome home_;
    TelephonyHost host_;
};
