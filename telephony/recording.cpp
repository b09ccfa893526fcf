/*
 * Makes one recording of the current call through a pjsua recorder and keeps calls linked to it as
 * lines change. g_recording and g_recorderId are the shared state: ToggleRecording creates the
 * file and the recorder and links the current call and the sound device into it, while the line
 * code links or unlinks each call as it is resumed or held.
 */
#include "recording.h"

#include "lines.h"
#include "main_window_controls.h"
#include "main_window_hooks.h"
#include "message_box.h"
#include "paths.h"
#include "settings.h"
#include "stack.h"

#include <pjsua-lib/pjsua.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// True only between a successful start and StopRecording.
bool g_recording = false;
// -1 while there is no recorder.
int g_recorderId = -1;

namespace {

// The longest path RecordingFilePath gives; a longer one comes back empty, and StartRecording then
// shows its file error.
constexpr std::size_t kMaxRecordingPath = 255;

void SetRecordButtonPictures(bool on) {
    const QString normal = QString::fromLatin1(on ? "rcd_start.png" : "rcd_stop.png");
    const QString hot = QString::fromLatin1(on ? "rcd_stop.png" : "rcd_start.png");
    SetControlAttribute("call_rcd", "normalimage", normal);
    SetControlAttribute("call_rcd", "hotimage", hot);
    SetControlAttribute("call_rcd", "pushedimage", normal);
}

pjsua_conf_port_id RecorderSlot() {
    return pjsua_recorder_get_conf_port(g_recorderId);
}

// The conference slot of a line's call while its media is active, else -1.
pjsua_conf_port_id ActiveSlotOfLine(int line) {
    const int callId = g_callIds[line];
    pjsua_call_info info;
    if (callId == -1 || pjsua_call_get_info(callId, &info) != PJ_SUCCESS ||
        info.media_status != PJSUA_CALL_MEDIA_ACTIVE)
        return -1;
    return info.conf_slot;
}

// A recording holds both sides of a call: the file is made owner-only before
// the stack's writer opens it (which keeps the mode of an existing file).
// Only a regular file is taken: the writer would follow a link at the name
// and wait on a named pipe, so such a thing fails the start of the
// recording and stays as it is. Sets created when the file did not exist
// before.
bool CreatePrivateFile(const std::string& path, bool& created) {
    // O_EXCL makes a new file at 0600 in one step; only when the name exists is it opened again,
    // without O_CREAT. O_NONBLOCK keeps that open from waiting on a named pipe, which fstat then
    // turns away as not regular.
    created = false;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        created = true;
    else if (errno == EEXIST)
        fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // fchmod narrows an existing regular file to 0600 as well; the descriptor is closed either
    // way, as the writer opens the file by name.
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fchmod(fd, 0600) == 0;
    close(fd);
    return ok;
}

// The state is cleared even while the stack is down, when the recorder is not destroyed through
// pjsua.
void StopRecording() {
    SetRecordButtonPictures(false);
    g_recording = false;
    SetControlVisible("rcd_stat", false);
    if (g_recorderId != -1 && TelephonyRunning())
        pjsua_recorder_destroy(g_recorderId);
    g_recorderId = -1;
}

void StartRecording() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string path = RecordingFilePath(g_settings.rcd_path, local);

    pjsua_recorder_id id = PJSUA_INVALID_ID;
    // Starting at PJ_ENAMETOOLONG sends an empty path, a stopped stack or a refused file to the
    // error box. A file this call created is removed if the recorder cannot be made; one that
    // existed before is left.
    pj_status_t status = PJ_ENAMETOOLONG;
    bool created = false;
    if (!path.empty() && TelephonyRunning() && CreatePrivateFile(path, created)) {
        const pj_str_t file = pj_str(const_cast<char*>(path.c_str()));
        status = pjsua_recorder_create(&file, 0, nullptr, 0, 0, &id);
        if (status != PJ_SUCCESS && created)
            unlink(path.c_str());
    }
    if (status != PJ_SUCCESS) {
        g_recording = false;
        ShowMessageBox(nullptr, MainWindowText("uistr_rcd_file_err"), QString(), MsgButtons::Ok,
                       MsgIcon::Error);
        return;
    }
    g_recorderId = id;
    SetRecordButtonPictures(true);
    g_recording = true;
    SetControlVisible("rcd_stat", true);
    // The current call is linked only while its media is active; the sound device (slot 0) is
    // always linked, so the local side is recorded too.
    const pjsua_conf_port_id recorder = RecorderSlot();
    if (const pjsua_conf_port_id call = ActiveSlotOfLine(g_currentLine); call != -1)
        pjsua_conf_connect(call, recorder);
    pjsua_conf_connect(0, recorder);
}

} // namespace

// An empty folder means the program's directory. Trailing slashes are cut but a lone one stays, so
// folder / gives /rcd_<stamp>.wav; the stamp runs from year down to second, so names sort by time.
std::string RecordingFilePath(const std::string& folder, const std::tm& localTime) {
    std::string dir = folder.empty() ? g_programDir : folder;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    char stamp[64];
    // strftime gives 0 when the stamp does not fit, and the path is then empty.
    if (std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H%M%S", &localTime) == 0)
        return {};
    std::string path = dir + "/rcd_" + stamp + ".wav";
    return path.size() > kMaxRecordingPath ? std::string() : path;
}

// Does nothing when the window has no call_rcd button.
void ToggleRecording() {
    if (!ControlExists("call_rcd"))
        return;
    if (g_recording)
        StopRecording();
    else
        StartRecording();
}

// A negative slot, as ActiveSlotOfLine gives for a call without active media, is skipped.
void ConnectSlotToRecorder(int slot) {
    if (g_recording && slot >= 0 && TelephonyRunning())
        pjsua_conf_connect(slot, RecorderSlot());
}

void ConnectLineToRecorder(int line) {
    if (!g_recording || line < 0 || line >= kLineCount || g_callIds[line] == -1 || !TelephonyRunning())
        return;
    ConnectSlotToRecorder(ActiveSlotOfLine(line));
}

// Unlike linking, this does not need active media: any slot the call still has is unlinked from
// the recorder.
void DisconnectLineFromRecorder(int line) {
    if (!g_recording || line < 0 || line >= kLineCount || g_callIds[line] == -1 || !TelephonyRunning())
        return;
    pjsua_call_info info;
    if (pjsua_call_get_info(g_callIds[line], &info) == PJ_SUCCESS && info.conf_slot >= 0)
        pjsua_conf_disconnect(info.conf_slot, RecorderSlot());
}
