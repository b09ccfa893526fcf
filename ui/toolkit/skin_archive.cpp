/*
 * Reads files from the skin ZIP archive through minizip and caches decoded pictures. The folder
 * and archive name live in one function-local ArchiveState that all functions here share. Setting
 * either one clears the picture cache, so the cache holds only pictures of the current archive.
 * ReadSkinFile opens the archive afresh on each call, locates the entry case-sensitively, reads it
 * whole and closes it. LoadSkinImage builds on ReadSkinFile and decodes the bytes by their
 * content.
 */
#include "skin_archive.h"

#include "regular_file.h"

#include <QBuffer>
#include <QDebug>
#include <QHash>
#include <QImageReader>
#include <cstdio>
#include <minizip/unzip.h>
#include <unistd.h>

namespace {

// folder and zipName make up the path in ResourceZipPath. images maps entry names to decoded
// pictures, null ones included.
struct ArchiveState {
    QString folder;
    QString zipName;
    QHash<QString, QImage> images;
};

ArchiveState& State() {
    static ArchiveState state;
    return state;
}

// Files inside a skin archive are small; anything larger is not ours.
constexpr uLong kMaxEntrySize = 32u * 1024u * 1024u;

// The archive is read only from a regular file at its name: a link there is
// not followed, and a named pipe is refused at once instead of holding the
// open until someone writes to it.
voidpf ZCALLBACK OpenArchiveFile(voidpf, const void* name, int mode) {
    // Any mode other than plain read, such as write or create, is refused.
    if (!name || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    const int fd = OpenRegularFile(static_cast<const char*>(name));
    if (fd < 0)
        return nullptr;
    // On success the FILE owns the descriptor and is closed by the stdio close callback. On
    // failure the descriptor is closed here so that it does not stay open.
    FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

unzFile OpenArchive(const QByteArray& path) {
    // The default stdio callbacks are filled in first and only the open callback is replaced, so
    // reading, seeking and closing stay the standard ones.
    zlib_filefunc64_def functions{};
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = OpenArchiveFile;
    return unzOpen2_64(path.constData(), &functions);
}

} // namespace

void SetResourcePath(const QString& folder) {
    State().folder = folder;
    State().images.clear();
}

void SetResourceZip(const QString& archiveName) {
    State().zipName = archiveName;
    State().images.clear();
}

// An empty folder gives the archive name alone, a relative path. A trailing slash is not doubled:
// folder "skin/" and name "a.zip" give "skin/a.zip".
QString ResourceZipPath() {
    const auto& s = State();
    if (s.folder.isEmpty())
        return s.zipName;
    if (s.folder.endsWith('/'))
        return s.folder + s.zipName;
    return s.folder + '/' + s.zipName;
}

bool ReadSkinFile(const QString& name, QByteArray& data) {
    data.clear();
    if (name.isEmpty())
        return false;
    const QByteArray path = ResourceZipPath().toLocal8Bit();
    unzFile zip = OpenArchive(path);
    if (!zip)
        return false;
    bool ok = false;
    const QByteArray entry = name.toUtf8();
    if (unzLocateFile(zip, entry.constData(), 1 /* case-sensitive */) == UNZ_OK) {
        unz_file_info64 info{};
        // The size is checked before the buffer is sized from the entry's header, so a header
        // claiming a huge entry cannot force a large allocation.
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
            info.uncompressed_size <= kMaxEntrySize && unzOpenCurrentFile(zip) == UNZ_OK) {
            data.resize(static_cast<qsizetype>(info.uncompressed_size));
            qsizetype got = 0;
            // unzReadCurrentFile may return fewer bytes than asked, so the loop runs until the
            // buffer is full. It stops on 0 (end) or a negative result (error), which leaves got
            // short and ok false.
            while (got < data.size()) {
                const int n =
                    unzReadCurrentFile(zip, data.data() + got, static_cast<unsigned>(data.size() - got));
                if (n <= 0)
                    break;
                got += n;
            }
            // The CRC is checked when the entry is closed.
            ok = got == data.size() && unzCloseCurrentFile(zip) == UNZ_OK;
        }
    }
    unzClose(zip);
    // On any failure the caller gets empty data, never a partial read.
    if (!ok)
        data.clear();
    return ok;
}

QImage LoadSkinImage(const QString& name) {
    auto& cache = State().images;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QImage image;
    QByteArray bytes;
    if (ReadSkinFile(name, bytes)) {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // The format comes from the bytes, so an entry whose extension does not match its content
        // still decodes.
        reader.setDecideFormatFromContent(true);
        image = reader.read();
        if (image.isNull())
            qWarning("skin picture %s cannot be read", qPrintable(name));
    } else {
        qWarning("skin picture %s is missing", qPrintable(name));
    }
    // Failures are cached as null images too, so each missing or broken picture is read and warned
    // about only once until the archive setting changes.
    cache.insert(name, image);
    return image;
}
