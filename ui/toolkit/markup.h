#pragma once

#include <QString>
#include <vector>

// The skin's brace markup for controls with showhtml:
//   {b}..{/b} bold, {f n}..{/f} font n of the layout, {i name} inline picture,
//   {a}..{/a} link, {x n} gap of n pixels, {n} line break.
// A tag left open runs to the end of the text. Anything else in braces is
// shown as it stands; "{{" shows a single "{".
struct MarkupRun {
    enum Kind { Text, Image, Gap, Break };
    Kind kind = Text;
    QString text;   // Text: the characters; Image: the picture name
    int pixels = 0; // Gap
    bool bold = false;
    bool link = false;
    int font = -1; // font index, -1 for the control's own font

    bool operator==(const MarkupRun&) const = default;
};

std::vector<MarkupRun> ParseMarkup(const QString& text);

// The text a reader sees: tags removed, pictures and gaps dropped, breaks as "\n".
QString MarkupToPlain(const QString& text);

// Makes a user text (a name, a number) safe to put into markup: it is then shown
// exactly as typed.
QString EscapeMarkup(const QString& plain);
