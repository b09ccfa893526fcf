/* A sound card without hardware, for tests: an ALSA PCM ("type qzvclock")
 * that plays and captures at the pace of a real card's clock. What it is
 * given to play is dropped (or, with the argument `file`, appended to that
 * file as the raw samples it received); what it captures is silence. A slow
 * application never gets an xrun: the clock waits for it, as a card's buffer
 * would ride out the delay.
 *
 * ALSA's own `null` PCM takes and gives frames as fast as they come, which
 * would run the program's conference bridge flat out; this one wakes its
 * user once a period, as a card's interrupt does. */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    snd_pcm_ioplug_t io;
    int timer;     /* ticks once a period while running */
    int sink;      /* played frames go here, -1 when dropped */
    uint64_t last; /* when the clock last moved, in ns */
    uint64_t rest; /* frames' fractions carried over, in frames x 1e9 */
} clock_pcm;

static uint64_t now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

static int clock_start(snd_pcm_ioplug_t* io) {
    clock_pcm* pcm = io->private_data;
    const uint64_t period = (uint64_t)io->period_size * 1000000000u / io->rate;
    struct itimerspec spec;
    spec.it_interval.tv_sec = (time_t)(period / 1000000000u);
    spec.it_interval.tv_nsec = (long)(period % 1000000000u);
    spec.it_value = spec.it_interval;
    pcm->last = now_ns();
    pcm->rest = 0;
    return timerfd_settime(pcm->timer, 0, &spec, NULL) == 0 ? 0 : -errno;
}

static int clock_stop(snd_pcm_ioplug_t* io) {
    clock_pcm* pcm = io->private_data;
    struct itimerspec off;
    memset(&off, 0, sizeof off);
    return timerfd_settime(pcm->timer, 0, &off, NULL) == 0 ? 0 : -errno;
}

/* Moves the position by the time gone since the last call, never past what
 * the application has written (playback) or further than its buffer can
 * hold unread (capture). */
static snd_pcm_sframes_t clock_pointer(snd_pcm_ioplug_t* io) {
    clock_pcm* pcm = io->private_data;
    const uint64_t now = now_ns();
    const uint64_t scaled = (now - pcm->last) * io->rate + pcm->rest;
    uint64_t frames = scaled / 1000000000u;
    pcm->rest = scaled % 1000000000u;
    pcm->last = now;
    snd_pcm_uframes_t room;
    if (io->stream == SND_PCM_STREAM_PLAYBACK)
        room = snd_pcm_ioplug_hw_avail(io, io->hw_ptr, io->appl_ptr);
    else
        room = io->buffer_size - snd_pcm_ioplug_avail(io, io->hw_ptr, io->appl_ptr);
    /* A whole buffer's step would read as no step at all. */
    if (room >= io->buffer_size)
        room = io->buffer_size - 1;
    if (frames > room) {
        frames = room;
        pcm->rest = 0;
    }
    return (snd_pcm_sframes_t)((io->hw_ptr + frames) % io->buffer_size);
}

static snd_pcm_sframes_t clock_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                        snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    clock_pcm* pcm = io->private_data;
    if (io->stream == SND_PCM_STREAM_CAPTURE) {
        snd_pcm_areas_silence(areas, offset, io->channels, size, io->format);
        return (snd_pcm_sframes_t)size;
    }
    if (pcm->sink >= 0) {
        /* Interleaved: the first area holds every channel. */
        const char* data = (const char*)areas[0].addr + (areas[0].first + offset * areas[0].step) / 8;
        const size_t bytes = size * io->channels * 2;
        if (write(pcm->sink, data, bytes) != (ssize_t)bytes)
            return -EIO;
    }
    return (snd_pcm_sframes_t)size;
}

static int clock_poll_revents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds,
                              unsigned short* revents) {
    clock_pcm* pcm = io->private_data;
    *revents = 0;
    if (nfds != 1 || !(pfd[0].revents & POLLIN))
        return 0;
    uint64_t ticks;
    if (read(pcm->timer, &ticks, sizeof ticks) < 0 && errno != EAGAIN)
        return -errno;
    *revents = io->stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
    return 0;
}

static int clock_close(snd_pcm_ioplug_t* io) {
    clock_pcm* pcm = io->private_data;
    close(pcm->timer);
    if (pcm->sink >= 0)
        close(pcm->sink);
    free(pcm);
    return 0;
}

static const snd_pcm_ioplug_callback_t clock_callbacks = {
    .start = clock_start,
    .stop = clock_stop,
    .pointer = clock_pointer,
    .transfer = clock_transfer,
    .close = clock_close,
    .poll_revents = clock_poll_revents,
};

static int set_constraints(snd_pcm_ioplug_t* io) {
    static const unsigned int access[] = {SND_PCM_ACCESS_MMAP_INTERLEAVED, SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16};
    int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 2, access);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 48000);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 64 * 1024);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 128, 1024 * 1024);
    return err;
}

SND_PCM_PLUGIN_DEFINE_FUNC(qzvclock) {
    (void)root;
    const char* file = NULL;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(n, &id) < 0)
            continue;
        if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0)
            continue;
        if (strcmp(id, "file") == 0 && snd_config_get_string(n, &file) >= 0)
            continue;
        SNDERR("Unknown field %s", id);
        return -EINVAL;
    }

    clock_pcm* pcm = calloc(1, sizeof *pcm);
    if (!pcm)
        return -ENOMEM;
    pcm->sink = -1;
    pcm->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (pcm->timer < 0) {
        free(pcm);
        return -errno;
    }
    if (file && stream == SND_PCM_STREAM_PLAYBACK) {
        pcm->sink = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (pcm->sink < 0) {
            const int err = -errno;
            close(pcm->timer);
            free(pcm);
            return err;
        }
    }
    pcm->io.version = SND_PCM_IOPLUG_VERSION;
    pcm->io.name = "qzvphone test clock";
    pcm->io.callback = &clock_callbacks;
    pcm->io.private_data = pcm;
    pcm->io.poll_fd = pcm->timer;
    pcm->io.poll_events = POLLIN;
    pcm->io.mmap_rw = 0;

    int err = snd_pcm_ioplug_create(&pcm->io, name, stream, mode);
    if (err < 0) {
        clock_close(&pcm->io);
        return err;
    }
    err = set_constraints(&pcm->io);
    if (err < 0) {
        snd_pcm_ioplug_delete(&pcm->io);
        return err;
    }
    *pcmp = pcm->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(qzvclock)
