#pragma once

// What the programs that draw the skin's pictures share: the palette, saving a
// picture into the output folder, and the program's entry.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>
#include <functional>

// The folder the pictures go into, from the command line.
inline QString g_outDir;

// Colours of the skin, shared by the layouts' bkcolor values.
inline const QColor kMask(0xFF, 0x00, 0xFF); // see-through in BMP pictures
inline const QColor kBody(0xF2, 0xF4, 0xF7);
inline const QColor kTitle(0x1B, 0x3C, 0x6B);
inline const QColor kAccent(0x2A, 0x6F, 0xDB);
inline const QColor kGrey(0x8A, 0x94, 0xA3);
inline const QColor kGreen(0x2E, 0xA0, 0x4F);
inline const QColor kRed(0xD9, 0x3A, 0x33);
inline const QColor kAmber(0xF0, 0x9A, 0x1E);

using Painter = std::function<void(QPainter&, const QRectF&)>;

// PNG pictures keep their alpha channel. BMP pictures carry none: they are
// drawn over the given background or, where none is given, onto nothing.
// Then what nothing covers takes the mask colour, which the layouts name as
// see-through, and a pixel only partly covered (an antialiased edge) is
// blended with the matte, the colour that the picture is shown on: a blend
// with the mask would no longer match it exactly and show as a magenta
// fringe.
inline void Save(const QString& name, int w, int h, const Painter& paint,
                 const QColor& background = Qt::transparent, const QColor& matte = kBody) {
    const bool bmp = name.endsWith(QLatin1String(".bmp"));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paint(p, QRectF(0, 0, w, h));
    }
    if (bmp) {
        QImage opaque(w, h, QImage::Format_ARGB32_Premultiplied);
        opaque.fill(matte);
        {
            QPainter p(&opaque);
            p.drawImage(0, 0, img);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (qAlpha(img.pixel(x, y)) == 0)
                    opaque.setPixel(x, y, kMask.rgb());
        img = opaque.convertToFormat(QImage::Format_RGB888);
    }
    const QString path = g_outDir + QLatin1Char('/') + name;
    if (!img.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

inline QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// The entry of a drawing program: "<program> <output folder>" runs draw.
inline int DrawPictures(int argc, char** argv, const std::function<void()>& draw) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_outDir);
    draw();
    return 0;
}
