#pragma once

#include <cstdint>
#include <string>

// The settings row of the database, loaded at start and written back at quit.
struct SystemSettings {
    uint16_t local_sip_port = 0;
    uint16_t local_rtp_port_start = 0;
    uint8_t snd_tx_level = 0; // speaker slider, 1..100
    uint8_t snd_rx_level = 0; // microphone slider, 1..100
    uint8_t log_level = 0;
    std::string microphone_dev; // at most 63 bytes
    std::string speaker_dev;    // at most 63 bytes
    bool rtp_red = false;
    bool first_run = false;
    std::string rcd_path; // at most 259 bytes
};

extern SystemSettings g_settings;
