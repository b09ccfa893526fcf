#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A sound card without hardware: ALSA, and so the SIP stack's audio devices,
// see one device, "default", with capture and playback, that runs in real
// time on the test clock PCM (alsa_clock_pcm.c). What it plays is written to
// a file. ALSA reads only this configuration: the machine's own cards and
// settings stay out of it.
//
// For this process, install() it before the stack starts; for a child
// process, add it to the child's environment.
class TestSoundCard {
public:
    TestSoundCard();
    ~TestSoundCard(); // undoes install()
    TestSoundCard(const TestSoundCard&) = delete;
    TestSoundCard& operator=(const TestSoundCard&) = delete;

    bool ok() const { return ok_; }
    // Points this process's ALSA at the card (ALSA_CONFIG_PATH).
    void install();
    // What the card has played so far: 16-bit samples as the program sent them.
    QString playedFile() const;
    QByteArray played() const;
    // True while this process holds the card's playback side open.
    bool playbackOpen() const;
    // ALSA_CONFIG_PATH for a child process.
    void addTo(QProcessEnvironment& env) const;

private:
    QTemporaryDir dir_;
    QString config_;
    QByteArray previous_;
    bool hadPrevious_ = false;
    bool installed_ = false;
    bool ok_ = false;
};
