// The brace markup of controls with showhtml, and plain texts that are never
// read as markup.
#include "controls.h"
#include "markup.h"
#include "skin_fixture.h"
#include "text_render.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QtTest>

namespace {

// One line per run: kind, flags and content, e.g. "T b f2 [1]".
QString Describe(const std::vector<MarkupRun>& runs) {
    // Runs are joined with " | ", so an empty parse gives an empty string, as the "empty" row
    // expects. A run with no flags and no text is just its letter, e.g. a break is "N".
    QStringList out;
    for (const MarkupRun& r : runs) {
        QString s;
        switch (r.kind) {
        case MarkupRun::Text:
            s = "T";
            break;
        case MarkupRun::Image:
            s = "I";
            break;
        case MarkupRun::Gap:
            // A gap carries its width in pixels, so {x 5} reads "G5".
            s = "G" + QString::number(r.pixels);
            break;
        case MarkupRun::Break:
            s = "N";
            break;
        }
        if (r.bold)
            s += " b";
        if (r.link)
            s += " a";
        // Only a font index of zero or more is written, so a run in the default font shows no f.
        if (r.font >= 0)
            s += " f" + QString::number(r.font);
        if (!r.text.isEmpty())
            s += " [" + r.text + "]";
        out << s;
    }
    return out.join(" | ");
}

} // namespace

// The archive holds one 16 by 16 green picture, reg_ok.png. The document and drawing tests look it
// up by name and count its colour.
class MarkupTest : public QObject {
    Q_OBJECT
    SkinFixture skin_;

private slots:
    void initTestCase() {
        skin_.AddPicture("reg_ok.png", Qt::green, 16, 16);
        // initTestCase runs once before any test, so every test sees reg_ok.png in the archive.
        skin_.Install();
    }

    void parsesTheFormsTheSkinUses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("runs");
        // Each row pairs a markup text with the Describe form of the runs it parses into.
        QTest::newRow("bold") << "{b}?{/b}"
                              << "T b [?]";
        QTest::newRow("font") << "{f 2}1{/f}"
                              << "T f2 [1]";
        // A tag left open keeps applying to the rest of the text, so x is both bold and in font 2.
        QTest::newRow("open tag runs to the end") << "{f 2}2{b}x"
                                                  << "T f2 [2] | T b f2 [x]";
        // The b opened after "2" has no text left to cover, so it yields no run at all.
        QTest::newRow("open tag at the end") << "{f 2}2{b}"
                                             << "T f2 [2]";
        QTest::newRow("picture") << "{i reg_ok.png} 100"
                                 << "I [reg_ok.png] | T [ 100]";
        QTest::newRow("gap then bold") << "{x 5}{b}cfg{/b}"
                                       << "G5 | T b [cfg]";
        QTest::newRow("link and break") << "{a}note{/a}{n}"
                                        << "T a [note] | N";
        QTest::newRow("nested font in link") << "{a}{f 3}reg{/f}{/a}"
                                             << "T a f3 [reg]";
        // Anything that is not a known, complete tag stays as literal characters, braces included.
        QTest::newRow("unknown tag stays text") << "{zz}a{b"
                                                << "T [{zz}a{b]";
        QTest::newRow("tag without number stays text") << "{f x}a"
                                                       << "T [{f x}a]";
        QTest::newRow("stray close tags") << "{/b}{/f}a"
                                          << "T [a]";
        // A doubled opening brace is one literal brace, so "{{b}" reads as the text {b} and opens
        // no bold.
        QTest::newRow("escaped brace") << "{{b}"
                                       << "T [{b}]";
        QTest::newRow("empty") << ""
                               << "";
    }
    void parsesTheFormsTheSkinUses() {
        QFETCH(QString, text);
        QFETCH(QString, runs);
        QCOMPARE(Describe(ParseMarkup(text)), runs);
    }

    void escapedUserTextReadsBackExactly_data() {
        QTest::addColumn<QString>("user");
        QTest::newRow("tags") << "{b}Bob{/b}";
        QTest::newRow("picture") << "{i x.png}";
        QTest::newRow("lone brace") << "a{b";
        QTest::newRow("double brace") << "{{";
    }
    void escapedUserTextReadsBackExactly() {
        QFETCH(QString, user);
        // The picture prefix turns into nothing in plain text, which leaves only its trailing
        // space. The escaped user text must then come back unchanged, e.g. "a{b" escaped and
        // stripped is again "a{b".
        QCOMPARE(MarkupToPlain("{i reg_ok.png} " + EscapeMarkup(user)), " " + user);
    }

    void documentCarriesFontsPicturesAndBreaks() {
        PaintManager pm;
        QFont big("Arial");
        big.setPixelSize(24);
        pm.AddFont(0, QFont("Arial"), true);
        // Font 4 is 24 pixels high, so the fragment drawn with {f 4} must report that pixel size.
        pm.AddFont(4, big, false);
        QTextDocument doc;
        // With markup on, {n} splits the document into two blocks: the picture and "12" in the
        // first, the bold x in the second.
        BuildTextDocument(doc, "{i reg_ok.png}{f 4}12{/f}{n}{b}x{/b}", true, pm.GetFont(-1), &pm);
        QCOMPARE(doc.blockCount(), 2);
        QTextBlock first = doc.firstBlock();
        bool sawPicture = false, sawBig = false;
        for (auto it = first.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().isImageFormat())
                sawPicture = f.charFormat().toImageFormat().name() == "skin:reg_ok.png";
            else if (f.text() == "12")
                sawBig = f.charFormat().font().pixelSize() == 24;
        }
        QVERIFY(sawPicture);
        QVERIFY(sawBig);
        QCOMPARE(first.next().text(), QString("x"));
        QVERIFY(first.next().begin().fragment().charFormat().font().bold());
        // The picture came from the archive.
        QVERIFY(!doc.resource(QTextDocument::ImageResource, QUrl("skin:reg_ok.png")).isNull());
    }

    void plainTextsKeepTheirBraces() {
        QTextDocument doc;
        // With markup off, the tags are kept as ordinary characters.
        BuildTextDocument(doc, "{b}x{/b}", false, QFont(), nullptr);
        QCOMPARE(doc.toPlainText(), QString("{b}x{/b}"));

        Label label;
        label.SetAttribute("showhtml", "true");
        label.SetText("{b}?{/b}");
        QVERIFY(label.IsMarkupText());
        // SetPlainText turns markup reading off even though showhtml is set, so a user's text
        // keeps its braces.
        label.SetPlainText("{b}Bob{/b}");
        QVERIFY(!label.IsMarkupText());
        QCOMPARE(label.GetText(), QString("{b}Bob{/b}"));
        // A label without showhtml never reads markup.
        Label bare;
        bare.SetText("{b}1{/b}");
        QVERIFY(!bare.IsMarkupText());
    }

    void dropDownEntriesDrawTheirMarkup() {
        Combo combo;
        // itemshowhtml makes entries draw their markup. The extra arguments on the second AddItem
        // make it a plain entry, as the itemText checks below show.
        combo.SetAttribute("itemshowhtml", "true");
        combo.AddItem("{i reg_ok.png}x");
        combo.AddItem("{i reg_ok.png}y", {}, true);
        // Paints one row through the combo's own delegate into a white 120 by 24 image and counts
        // the pixels that are exactly green. The picture is 16 by 16, so 256 or more means it was
        // drawn.
        auto greenPixels = [&](int row) {
            QImage image(120, 24, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            QStyleOptionViewItem option;
            option.rect = image.rect();
            option.palette = combo.palette();
            combo.ComboBox()->itemDelegate()->paint(&p, option, combo.ComboBox()->model()->index(row, 0));
            p.end();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixel(x, y) == QColor(Qt::green).rgb();
            return n;
        };
        QVERIFY(greenPixels(0) >= 16 * 16);
        // The plain entry draws its tag as text, so no green appears.
        QCOMPARE(greenPixels(1), 0);
        // The box's item text is the markup's plain text for the markup entry and the raw string
        // for the plain one.
        QCOMPARE(combo.ComboBox()->itemText(0), QString("x"));
        QCOMPARE(combo.ComboBox()->itemText(1), QString("{i reg_ok.png}y"));
    }

    void markupIsDrawn() {
        // Bold text covers more pixels than the same text drawn plainly with its tags stripped.
        auto inkOf = [](const QString& text, bool markup) {
            QImage image(200, 30, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            QFont f("Arial");
            f.setPixelSize(16);
            DrawControlText(p, image.rect(), text, markup, f, Qt::black, Qt::AlignLeft | Qt::AlignVCenter,
                            nullptr);
            p.end();
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += qGray(image.pixel(x, y)) < 128;
            return ink;
        };
        // Both calls read markup and only the first has tags, so any extra ink comes from the bold
        // weight.
        QVERIFY(inkOf("{b}WWW{/b}", true) > inkOf("WWW", true));
        // Shown plainly, the tags themselves are drawn.
        QVERIFY(inkOf("{b}WWW{/b}", false) > inkOf("{b}WWW{/b}", true));
    }
};

// QTEST_MAIN runs each private slot as a test, and each _data slot supplies the rows for the test
// of the same name.
QTEST_MAIN(MarkupTest)
#include "markup_test.moc"
