/*
 * Writes a skin archive for the tests. Add and AddPicture gather named files in files_. Install
 * zips them all into skin.zip in the temporary folder and makes that the toolkit's resource
 * archive, so Install must come after every Add.
 */
#include "skin_fixture.h"

#include "skin_archive.h"

#include <QBuffer>
#include <QImage>
#include <minizip/zip.h>
#include <stdexcept>

SkinFixture::SkinFixture() {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
}

void SkinFixture::AddPicture(const QString& name, const QColor& color, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A name ending in .bmp is saved as BMP and any other name as PNG. Adding a name twice keeps
    // the later bytes.
    image.save(&buffer, name.endsWith(".bmp") ? "BMP" : "PNG");
    files_[name] = bytes;
}

void SkinFixture::Install() {
    const QByteArray path = (dir_.path() + "/skin.zip").toLocal8Bit();
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create the archive");
    for (const auto& [name, bytes] : files_) {
        zip_fileinfo info{};
        const QByteArray entry = name.toUtf8();
        zipOpenNewFileInZip64(zip, entry.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    SetResourcePath(dir_.path());
    SetResourceZip("skin.zip");
}
