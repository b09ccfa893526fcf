// The skin's pictures against the see-through key colour #FF00FF: a pixel
// that is near the key but not exactly it stays drawn where the key is taken
// out, and shows as a magenta fringe.
#include <QDir>
#include <QImage>
#include <QtTest>

namespace {

const QString kSkinDir = QStringLiteral(QZV_SOURCE_DIR "/resources/skin");

// Near the key: each of red, green and blue closer to the key's value than
// to its opposite (within 127 of it), so that the pixel reads as more magenta
// than not; a blend of the key with any colour at least half of the key is
// near. Pixels less than half opaque (picture edges in PNGs) are not counted.
const int kNearKey = 127;

bool NearKey(QRgb pixel) {
    if (qAlpha(pixel) < 128)
        return false;
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r == 255 && g == 0 && b == 255)
        return false;
    return 255 - r <= kNearKey && g <= kNearKey && 255 - b <= kNearKey;
}

} // namespace

class SkinPicturesTest : public QObject {
    Q_OBJECT
private slots:
    void thresholdTellsABlendWithTheKeyFromTheSkinsColours_data() {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<bool>("near");
        QTest::newRow("the key itself") << qRgb(0xFF, 0x00, 0xFF) << false;
        QTest::newRow("fringe of a fractional pen") << qRgb(0xF5, 0x03, 0xF9) << true;
        QTest::newRow("half key, half title blue") << qRgb(0x8D, 0x1E, 0xB5) << true;
        QTest::newRow("half key, half close red") << qRgb(0xEC, 0x1D, 0x99) << true;
        QTest::newRow("half key, half white") << qRgb(0xFF, 0x7F, 0xFF) << true;
        QTest::newRow("close red") << qRgb(0xD9, 0x3A, 0x33) << false;
        QTest::newRow("title blue") << qRgb(0x1B, 0x3C, 0x6B) << false;
        QTest::newRow("white") << qRgb(0xFF, 0xFF, 0xFF) << false;
        QTest::newRow("key, nearly transparent") << qRgba(0xF5, 0x03, 0xF9, 40) << false;
    }
    void thresholdTellsABlendWithTheKeyFromTheSkinsColours() {
        QFETCH(QRgb, pixel);
        QFETCH(bool, near);
        QCOMPARE(NearKey(pixel), near);
    }

    void noPictureHasAPixelNearTheKey() {
        const QStringList files = QDir(kSkinDir).entryList({"*.bmp", "*.png"}, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 40);
        QStringList offenders;
        for (const QString& file : files) {
            const QImage image =
                QImage(kSkinDir + QLatin1Char('/') + file).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!image.isNull(), qPrintable(file));
            int near = 0;
            for (int y = 0; y < image.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    near += NearKey(line[x]);
            }
            if (near > 0)
                offenders << QStringLiteral("%1: %2").arg(file).arg(near);
        }
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1String(", "))));
    }
};

QTEST_MAIN(SkinPicturesTest)
#include "skin_pictures_test.moc"
