/*
 * Moves settings and accounts between the database and the globals g_settings and g_accounts.
 * LoadSettings rebuilds g_settings from the first row of the system table and fills unset fields
 * with defaults. SaveSettingsAndAccounts does nothing when there is no database or the run is
 * read-only. Otherwise it rewrites both tables inside one DbTransaction, and on failure it logs
 * the database's error text and shows it in a message box.
 */
#include "settings_store.h"

#include "accounts.h"
#include "database.h"
#include "message_box.h"
#include "paths.h"
#include "settings.h"
#include "storage.h"

#include <QString>
#include <string>

namespace {

// Bound parameters are passed as text: numbers in decimal, and flags as "1" or "0", which
// LoadSettings reads back through its n != 0 tests.
std::string Number(unsigned value) {
    return std::to_string(value);
}
std::string Flag(bool value) {
    return value ? "1" : "0";
}

// A zero or empty field counts as unset, so a stored 0 never stands: a port of 0 read back becomes
// 8060, and a level of 0 becomes 30. log_level and the two flags get no default here and stay at
// their zero.
void ApplyDefaults(SystemSettings& s) {
    if (s.local_sip_port == 0)
        s.local_sip_port = 8060;
    if (s.local_rtp_port_start == 0)
        s.local_rtp_port_start = 20000;
    if (s.snd_tx_level == 0)
        s.snd_tx_level = 30;
    if (s.snd_rx_level == 0)
        s.snd_rx_level = 30;
    if (s.rcd_path.empty())
        s.rcd_path = g_programDir;
}

} // namespace

void LoadSettings() {
    // Starting from a fresh struct means that a column the row lacks keeps its zero value, which
    // ApplyDefaults then replaces.
    g_settings = SystemSettings{};
    SystemSettings& s = g_settings;
    DbQuery("select * from system limit 1", {}, [&s](const DbRow& row) {
        int n = 0;
        // The casts keep only the low bits: a stored 70000 becomes port 4464, and a level of 300
        // becomes 44.
        if (row.ReadInt("local_sip_port", n))
            s.local_sip_port = static_cast<uint16_t>(n);
        if (row.ReadInt("local_rtp_port_start", n))
            s.local_rtp_port_start = static_cast<uint16_t>(n);
        if (row.ReadInt("snd_tx_level", n))
            s.snd_tx_level = static_cast<uint8_t>(n);
        if (row.ReadInt("snd_rx_level", n))
            s.snd_rx_level = static_cast<uint8_t>(n);
        if (row.ReadInt("log_level", n))
            s.log_level = static_cast<uint8_t>(n);
        if (row.ReadInt("rtp_red", n))
            s.rtp_red = n != 0;
        if (row.ReadInt("first_run", n))
            s.first_run = n != 0;
        row.ReadText("rcd_path", s.rcd_path);
        row.ReadText("microphone_dev", s.microphone_dev);
        row.ReadText("speaker_dev", s.speaker_dev);
    });
    ApplyDefaults(s);
}

bool SaveSettingsAndAccounts() {
    // Without a database, or in a run that writes nothing, the user has been
    // told at start; there is nothing to do.
    if (!g_db || StorageReadOnly())
        return false;
    std::string error;
    // All steps or none: a failing write must not leave the deletes done.
    const bool saved = DbTransaction(
        [] {
            // Accounts are replaced as a whole: the table is emptied, and each g_accounts entry
            // with a non-empty reg_srv is inserted anew.
            if (!DbExec("delete from account"))
                return false;
            for (const AccountRecord& a : g_accounts) {
                if (a.reg_srv.empty())
                    continue;
                if (!DbExec("insert into account(reg_srv,reg_user,reg_pwd,reg_timeout,is_enable,is_default)"
                            "values(?, ?, ?, ?, ?, ?)",
                            {a.reg_srv, a.reg_user, a.reg_pwd, a.reg_timeout, Flag(a.is_enable),
                             Flag(a.is_default)}))
                    return false;
            }
            const SystemSettings& s = g_settings;
            // Binds the same ten values in the column order shared by the update and insert
            // statements below.
            auto write = [&s](const char* sql) {
                return DbExec(sql, {Number(s.local_sip_port), Number(s.local_rtp_port_start),
                                    Number(s.snd_tx_level), Number(s.snd_rx_level), Number(s.log_level),
                                    s.microphone_dev, s.speaker_dev, Flag(s.rtp_red), Flag(s.first_run),
                                    s.rcd_path});
            };
            // The one settings row is updated where it stands, so that the
            // columns a newer release or the user's own tool added keep their
            // values; any other number of rows becomes the one row.
            int rows = 0;
            // If this query yields no row, rows stays 0 and the table is emptied and given one
            // fresh row.
            DbQuery("select count(*) as n from system", {},
                    [&rows](const DbRow& row) { row.ReadInt("n", rows); });
            if (rows == 1)
                return write("update system set local_sip_port=?, local_rtp_port_start=?, snd_tx_level=?, "
                             "snd_rx_level=?, log_level=?, microphone_dev=?, speaker_dev=?, rtp_red=?, "
                             "first_run=?, rcd_path=?");
            if (!DbExec("delete from system"))
                return false;
            return write("insert into system(local_sip_port,local_rtp_port_start,snd_tx_level,snd_rx_level,"
                         "log_level,microphone_dev,speaker_dev,rtp_red,first_run,rcd_path) "
                         "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        },
        error);
    if (saved)
        return true;
    // The error text filled in by DbTransaction goes into both the log line and the box.
    const QString text = QStringLiteral("The settings and accounts cannot be saved: %1.\n\n"
                                        "The ones saved before are kept unchanged.")
                             .arg(QString::fromStdString(error));
    qWarning("%s", qPrintable(text));
    ShowMessageBox(nullptr, text, QStringLiteral("ERROR"), MsgButtons::Ok, MsgIcon::Error);
    return false;
}
