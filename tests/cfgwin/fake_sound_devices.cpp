/*
 * Acts as a pjmedia audio driver whose devices come from a fixed static list, so tests can pick
 * sound devices without hardware. The factory callbacks answer count, info and default parameters
 * by looking up FakeSoundDevices() at the driver-local index. Opening a stream records the
 * requested devices as stack indices in g_opened, then returns a heap FakeStream whose operations
 * only report its parameters or free it. A stack index is the stack's index of the first fake
 * device plus the driver-local id, so this relies on the stack listing the fake devices together
 * and in list order.
 */
#include "fake_sound_devices.h"

#include <cstring>
#include <pjmedia-audiodev/audiodev_imp.h>
#include <pjsua-lib/pjsua.h>

namespace {

std::vector<std::pair<int, int>> g_opened;

// base is the first member, so the pjmedia_aud_stream pointer given to the stack can be cast back
// to the whole FakeStream.
struct FakeStream {
    pjmedia_aud_stream base;
    pjmedia_aud_param param;
};

pj_status_t StreamGetParam(pjmedia_aud_stream* s, pjmedia_aud_param* param) {
    *param = reinterpret_cast<FakeStream*>(s)->param;
    return PJ_SUCCESS;
}
pj_status_t StreamGetCap(pjmedia_aud_stream*, pjmedia_aud_dev_cap, void*) {
    // The streams report every capability as invalid, for both get and set.
    return PJMEDIA_EAUD_INVCAP;
}
pj_status_t StreamSetCap(pjmedia_aud_stream*, pjmedia_aud_dev_cap, const void*) {
    return PJMEDIA_EAUD_INVCAP;
}
pj_status_t StreamNoOp(pjmedia_aud_stream*) {
    return PJ_SUCCESS;
}
pj_status_t StreamDestroy(pjmedia_aud_stream* s) {
    delete reinterpret_cast<FakeStream*>(s);
    return PJ_SUCCESS;
}
// The fields follow pjmedia's order: get_param, get_cap, set_cap, start, stop, destroy. Start and
// stop do nothing, so no audio callback ever runs.
pjmedia_aud_stream_op g_streamOp = {StreamGetParam, StreamGetCap, StreamSetCap,
                                    StreamNoOp,     StreamNoOp,   StreamDestroy};

// The stack's index of the driver's first device.
int FirstStackIndex() {
    return StackIndexOfFakeDevice(FakeSoundDevices().front().name);
}

pj_status_t FactoryInit(pjmedia_aud_dev_factory*) {
    return PJ_SUCCESS;
}
pj_status_t FactoryDestroy(pjmedia_aud_dev_factory*) {
    return PJ_SUCCESS;
}
unsigned FactoryCount(pjmedia_aud_dev_factory*) {
    return static_cast<unsigned>(FakeSoundDevices().size());
}
pj_status_t FactoryInfo(pjmedia_aud_dev_factory*, unsigned index, pjmedia_aud_dev_info* info) {
    if (index >= FakeSoundDevices().size())
        return PJMEDIA_EAUD_INVDEV;
    const FakeSoundDevice& device = FakeSoundDevices()[index];
    pj_bzero(info, sizeof *info);
    // pj_bzero ran first and size − 1 bytes are copied, so a name longer than the field is cut but
    // stays terminated.
    std::strncpy(info->name, device.name.c_str(), sizeof info->name - 1);
    std::strncpy(info->driver, "fake", sizeof info->driver - 1);
    info->input_count = device.inputs;
    info->output_count = device.outputs;
    info->default_samples_per_sec = 16000;
    return PJ_SUCCESS;
}
pj_status_t FactoryDefaultParam(pjmedia_aud_dev_factory*, unsigned index, pjmedia_aud_param* param) {
    if (index >= FakeSoundDevices().size())
        return PJMEDIA_EAUD_INVDEV;
    const FakeSoundDevice& device = FakeSoundDevices()[index];
    pj_bzero(param, sizeof *param);
    // Direction comes from the counts: the headset captures and plays, the microphone only
    // captures, and a device with neither, like "Fake Switched Off", ends up as playback with both
    // ids invalid.
    param->dir = device.inputs && device.outputs ? PJMEDIA_DIR_CAPTURE_PLAYBACK
                 : device.inputs                 ? PJMEDIA_DIR_CAPTURE
                                                 : PJMEDIA_DIR_PLAYBACK;
    param->rec_id = device.inputs ? static_cast<int>(index) : PJMEDIA_AUD_INVALID_DEV;
    param->play_id = device.outputs ? static_cast<int>(index) : PJMEDIA_AUD_INVALID_DEV;
    param->clock_rate = 16000;
    param->channel_count = 1;
    param->samples_per_frame = 320;
    param->bits_per_sample = 16;
    return PJ_SUCCESS;
}
pj_status_t FactoryCreateStream(pjmedia_aud_dev_factory*, const pjmedia_aud_param* param, pjmedia_aud_rec_cb,
                                pjmedia_aud_play_cb, void*, pjmedia_aud_stream** stream) {
    const int first = FirstStackIndex();
    const bool capture = param->dir & PJMEDIA_DIR_CAPTURE;
    const bool playback = param->dir & PJMEDIA_DIR_PLAYBACK;
    // If the first fake device is stack index 5 and the headset (local 2) opens both ways, the
    // pair (7, 7) is recorded; a direction not asked for records -1.
    g_opened.emplace_back(capture ? first + param->rec_id : -1, playback ? first + param->play_id : -1);
    auto* fake = new FakeStream{};
    fake->base.op = &g_streamOp;
    fake->param = *param;
    *stream = &fake->base;
    return PJ_SUCCESS;
}
pj_status_t FactoryRefresh(pjmedia_aud_dev_factory*) {
    return PJ_SUCCESS;
}

pjmedia_aud_dev_factory_op g_factoryOp = {FactoryInit,   FactoryDestroy,      FactoryCount,
                                          FactoryInfo,   FactoryDefaultParam, FactoryCreateStream,
                                          FactoryRefresh};
pjmedia_aud_dev_factory g_factory;

// One static factory object is handed out on every call, and the pool factory goes unused.
pjmedia_aud_dev_factory* CreateFactory(pj_pool_factory*) {
    g_factory.op = &g_factoryOp;
    return &g_factory;
}

} // namespace

const std::vector<FakeSoundDevice>& FakeSoundDevices() {
    static const std::vector<FakeSoundDevice> devices = {
        {"Fake Speaker A", 0, 2},
        {"Fake Microphone", 1, 0},
        {"Fake Headset", 1, 2},
        {"Fake Speaker B", 0, 2},
        {"Fake Device With A Forty Byte Long Names", 1, 0},
        {"Fake Switched Off", 0, 0},
    };
    return devices;
}

bool RegisterFakeSoundDevices() {
    return pjmedia_aud_register_factory(&CreateFactory) == PJ_SUCCESS;
}

// Only the first 64 stack devices are searched, matched by exact name; -1 means the enumeration
// failed or the name was not found.
int StackIndexOfFakeDevice(const std::string& name) {
    pjmedia_snd_dev_info devices[64];
    unsigned count = 64;
    if (pjsua_enum_snd_devs(devices, &count) != PJ_SUCCESS)
        return -1;
    for (unsigned i = 0; i < count; ++i)
        if (name == devices[i].name)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::pair<int, int>> FakeStreamsOpened() {
    // Returns a copy, so callers can keep it while more streams are opened.
    return g_opened;
}
