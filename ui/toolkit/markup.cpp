/*
 * Splits brace markup into runs of text, pictures, gaps and line breaks, and marks each run with
 * the bold, link and font state in force where it occurs. The parser walks the text once and
 * gathers plain characters in a pending buffer. Each recognised tag first flushes that buffer into
 * a text run, so a style change applies only to what follows it. Neighbouring text runs of the
 * same style are merged into one. The plain-text and escaping helpers build on ParseMarkup and on
 * the rule that "{{" stands for one brace.
 */
#include "markup.h"

namespace {

bool ParseNumber(const QString& s, int& value) {
    bool ok = false;
    value = s.trimmed().toInt(&ok);
    // Negative numbers and non-numbers fail, so "{f -1}" or "{x a}" are shown as text; the number
    // is trimmed, so "{x  5 }" gives a 5-pixel gap.
    return ok && value >= 0;
}

class Parser {
public:
    std::vector<MarkupRun> runs;

    void Parse(const QString& text) {
        qsizetype i = 0;
        while (i < text.size()) {
            const QChar c = text[i];
            if (c == '{') {
                if (i + 1 < text.size() && text[i + 1] == '{') {
                    pending_ += '{';
                    i += 2;
                    continue;
                }
                // With no closing brace, indexOf gives -1 and the test below fails, so the '{' is
                // kept as an ordinary character and scanning goes on at the next character.
                const qsizetype close = text.indexOf('}', i + 1);
                if (close > i && Tag(text.mid(i + 1, close - i - 1))) {
                    i = close + 1;
                    continue;
                }
            }
            pending_ += c;
            ++i;
        }
        Flush();
    }

private:
    QString pending_;
    // These are counters rather than flags: "{b}{b}x{/b}y" keeps y bold until the second close,
    // and extra closes stop at zero.
    int bold_ = 0;
    int link_ = 0;
    // A stack of fonts, so "{/f}" returns to the font that was in force before the matching "{f
    // n}".
    std::vector<int> fonts_;

    MarkupRun Styled(MarkupRun::Kind kind) const {
        MarkupRun run;
        run.kind = kind;
        run.bold = bold_ > 0;
        run.link = link_ > 0;
        run.font = fonts_.empty() ? -1 : fonts_.back();
        return run;
    }

    void Flush() {
        if (pending_.isEmpty())
            return;
        MarkupRun run = Styled(MarkupRun::Text);
        run.text = pending_;
        pending_.clear();
        // Example: "a{b}{/b}c" flushes "a", the two tags add nothing, and "c" has the same style
        // as "a", so the result is a single run "ac".
        if (!runs.empty() && runs.back().kind == MarkupRun::Text) {
            MarkupRun& last = runs.back();
            if (last.bold == run.bold && last.link == run.link && last.font == run.font) {
                last.text += run.text;
                return;
            }
        }
        runs.push_back(run);
    }

    // Applies one tag; false when it is not one of ours (then shown as text).
    bool Tag(const QString& body) {
        int n = 0;
        if (body == "b" || body == "/b" || body == "a" || body == "/a" || body == "/f" || body == "n") {
            Flush();
            if (body == "b")
                ++bold_;
            else if (body == "/b")
                bold_ = qMax(0, bold_ - 1);
            else if (body == "a")
                ++link_;
            else if (body == "/a")
                link_ = qMax(0, link_ - 1);
            else if (body == "/f") {
                if (!fonts_.empty())
                    fonts_.pop_back();
            } else {
                // A break run carries the current style like any other run.
                runs.push_back(Styled(MarkupRun::Break));
            }
            return true;
        }
        if (body.startsWith("f ") && ParseNumber(body.mid(2), n)) {
            Flush();
            fonts_.push_back(n);
            return true;
        }
        if (body.startsWith("x ") && ParseNumber(body.mid(2), n)) {
            Flush();
            MarkupRun run = Styled(MarkupRun::Gap);
            run.pixels = n;
            runs.push_back(run);
            return true;
        }
        // The picture name is trimmed; a name that is empty after trimming rejects the tag, which
        // is then shown as text.
        if (body.startsWith("i ") && !body.mid(2).trimmed().isEmpty()) {
            Flush();
            MarkupRun run = Styled(MarkupRun::Image);
            run.text = body.mid(2).trimmed();
            runs.push_back(run);
            return true;
        }
        return false;
    }
};

} // namespace

std::vector<MarkupRun> ParseMarkup(const QString& text) {
    Parser parser;
    parser.Parse(text);
    return parser.runs;
}

QString MarkupToPlain(const QString& text) {
    QString plain;
    for (const MarkupRun& run : ParseMarkup(text)) {
        if (run.kind == MarkupRun::Text)
            plain += run.text;
        else if (run.kind == MarkupRun::Break)
            plain += '\n';
    }
    return plain;
}

QString EscapeMarkup(const QString& plain) {
    QString out = plain;
    // Only '{' needs doubling, because a lone '}' is never read as part of a tag: "a{b}" becomes
    // "a{{b}" and is shown as "a{b}".
    out.replace("{", "{{");
    return out;
}
