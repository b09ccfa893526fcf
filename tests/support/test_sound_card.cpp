/*
 * Builds a private ALSA configuration in a temporary folder, whose default device is the clock PCM
 * plugin writing playback into played.raw. install() points this process's ALSA_CONFIG_PATH at it,
 * saving the earlier value once for the destructor to restore. addTo() passes the same path to a
 * child. played() reads what was played, and playbackOpen() looks for the file among this
 * process's open descriptors.
 */
#include "test_sound_card.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestSoundCard::TestSoundCard() {
    // Without a folder, config_ stays empty and ok_ stays false.
    if (!dir_.isValid())
        return;
    config_ = dir_.filePath(QStringLiteral("asound.conf"));
    QFile file(config_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The pcm_type block loads the plugin library named at build time, and pcm.!default replaces
    // the default device with it.
    const QByteArray text = "pcm_type.qzvclock {\n"
                            "    lib \"" QZV_ALSA_CLOCK_PCM "\"\n"
                            "}\n"
                            "pcm.!default {\n"
                            "    type qzvclock\n"
                            "    file \"" +
                            playedFile().toUtf8() +
                            "\"\n"
                            "}\n";
    // ok_ only when every byte was written and flushed.
    ok_ = file.write(text) == text.size() && file.flush();
}

TestSoundCard::~TestSoundCard() {
    if (!installed_)
        return;
    if (hadPrevious_)
        qputenv("ALSA_CONFIG_PATH", previous_);
    else
        qunsetenv("ALSA_CONFIG_PATH");
}

void TestSoundCard::install() {
    // The earlier value is saved only on the first install, so a second call cannot record the
    // card's own path as the one to restore.
    if (!installed_) {
        hadPrevious_ = qEnvironmentVariableIsSet("ALSA_CONFIG_PATH");
        previous_ = qgetenv("ALSA_CONFIG_PATH");
        installed_ = true;
    }
    qputenv("ALSA_CONFIG_PATH", config_.toLocal8Bit());
}

QString TestSoundCard::playedFile() const {
    return dir_.filePath(QStringLiteral("played.raw"));
}

QByteArray TestSoundCard::played() const {
    QFile file(playedFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestSoundCard::playbackOpen() const {
    // Entries in /proc/self/fd are links to the open files. A child process holding the file open
    // is not seen here.
    const QString target = QFileInfo(playedFile()).absoluteFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target)
            return true;
    }
    return false;
}

void TestSoundCard::addTo(QProcessEnvironment& env) const {
    env.insert(QStringLiteral("ALSA_CONFIG_PATH"), config_);
}
