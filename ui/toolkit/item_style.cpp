/*
 * Parses a list's item attributes into one struct and picks a row background from them.
 */
#include "item_style.h"

#include "attributes.h"

bool ItemStyle::SetAttribute(const QString& name, const QString& value) {
    if (name == "itembkcolor")
        bkColor = ParseColor(value);
    else if (name == "itemselectedbkcolor")
        selectedBkColor = ParseColor(value);
    else if (name == "itemhotbkcolor")
        hotBkColor = ParseColor(value);
    else if (name == "itemtextcolor")
        textColor = ParseColor(value);
    else if (name == "itemshowhtml")
        showHtml = ParseBool(value);
    else if (name == "itemfont")
        font = ParseInt(value, -1);
    else
        return false;
    return true;
}

QColor ItemStyle::BkColor(bool selected, bool hot) const {
    // Selected wins over hot only when it has its own colour, so a selected, hot row with only a
    // hot colour set gets the hot colour.
    if (selected && selectedBkColor.isValid())
        return selectedBkColor;
    if (hot && hotBkColor.isValid())
        return hotBkColor;
    return bkColor;
}
