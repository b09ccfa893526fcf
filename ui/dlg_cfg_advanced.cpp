// The configuration window's advanced page: local SIP port, RTP start port,
// RTP redundancy and the recording folder.

#include "controls.h"
#include "database.h"
#include "dlg_cfg.h"
#include "settings.h"
#include "stack.h"
#include "text_helpers.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr uint16_t kDefaultSipPort = 8060;
constexpr uint16_t kDefaultRtpPort = 20000;
constexpr size_t kFolderBytes = 259;

FolderPicker g_folderPicker;
FolderOpener g_folderOpener;

// Where the picker opens: the recording folder, else the nearest folder
// above it that exists, else the home folder.
QString StartFolder(const QString& folder) {
    QString path = QDir::cleanPath(folder);
    while (!folder.isEmpty() && !path.isEmpty()) {
        if (QFileInfo(path).isDir())
            return path;
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return QDir::homePath();
}

// Qt's own dialog, not the desktop's: its buttons speak the program's
// language through Qt's translation, its dates are written the Chinese way.
QString PickFolder(QWidget* owner, const QString& start) {
    QFileDialog dialog(owner, QString(), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void SetFolderPicker(FolderPicker picker) {
    g_folderPicker = std::move(picker);
}

void SetFolderOpener(FolderOpener opener) {
    g_folderOpener = std::move(opener);
}

uint16_t PortFromText(const QString& text, uint16_t fallback) {
    // Out-of-range numbers keep their low 16 bits: 70000 is 4464, -1 is 65535.
    const auto port = static_cast<uint16_t>(static_cast<unsigned>(AtoiReading(WideToAnsi(text).c_str())));
    return port == 0 ? fallback : port;
}

void CDlgCfgWnd::LoadAdvancedPage() {
    SetText("sip_port", QString::number(g_settings.local_sip_port));
    SetText("rtp_port", QString::number(g_settings.local_rtp_port_start));
    SetText("rcd_path", AnsiToWide(g_settings.rcd_path));
    if (auto* red = dynamic_cast<Option*>(Find("rtp_red")))
        red->Selected(g_settings.rtp_red);
}

void CDlgCfgWnd::ApplyAdvanced() {
    const auto* red = dynamic_cast<Option*>(Find("rtp_red"));
    g_settings.rtp_red = red && red->IsSelected();
    if (TelephonyRunning()) {
        pj_str_t id = pj_str(const_cast<char*>("red"));
        pjsua_codec_set_priority(&id, static_cast<pj_uint8_t>(g_settings.rtp_red ? 255 : 0));
    }
    // The ports take effect at the next start; the fields keep what was typed.
    g_settings.local_sip_port = PortFromText(Text("sip_port"), kDefaultSipPort);
    g_settings.local_rtp_port_start = PortFromText(Text("rtp_port"), kDefaultRtpPort);
    g_settings.rcd_path = CutUtf8(WideToAnsi(Text("rcd_path")), kFolderBytes);
}

void CDlgCfgWnd::ChooseRecordFolder() {
    // Owned by this window, so that closing the picker brings this window
    // back to the front rather than the main window.
    const QString start = StartFolder(AnsiToWide(g_settings.rcd_path));
    const QString folder = g_folderPicker ? g_folderPicker(this, start) : PickFolder(this, start);
    raise();
    activateWindow();
    if (folder.isEmpty())
        return;
    // In effect at once, without the page's apply.
    g_settings.rcd_path = CutUtf8(WideToAnsi(folder), kFolderBytes);
    SetText("rcd_path", folder);
}

void CDlgCfgWnd::OpenRecordFolder() {
    const QString folder = AnsiToWide(g_settings.rcd_path);
    if (g_folderOpener)
        g_folderOpener(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
