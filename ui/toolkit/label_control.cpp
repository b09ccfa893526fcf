/*
 * Adds startellipsis to the base attributes; every other name goes to Control.
 */
#include "controls.h"

#include "attributes.h"

void Label::SetAttribute(const QString& name, const QString& value) {
    if (name == QLatin1String("startellipsis")) {
        textCut_ = ParseBool(value) ? TextCut::Start : TextCut::End;
        update();
        return;
    }
    Control::SetAttribute(name, value);
}
