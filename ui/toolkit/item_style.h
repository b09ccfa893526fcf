#pragma once

#include <QColor>
#include <QString>

// How the rows of a list or the items of a combo box look, from their
// owner's "item…" layout attributes.
struct ItemStyle {
    QColor bkColor;
    QColor selectedBkColor;
    QColor hotBkColor;
    QColor textColor;
    bool showHtml = false;
    int font = -1; // the window's font index; -1 for the owner's own

    // Takes "itembkcolor", "itemselectedbkcolor", "itemhotbkcolor",
    // "itemtextcolor", "itemshowhtml" and "itemfont"; false for other names.
    bool SetAttribute(const QString& name, const QString& value);
    // A list row's background in that state; invalid when none is set.
    QColor BkColor(bool selected, bool hot) const;
};
