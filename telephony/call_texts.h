#pragma once

#include <QString>
#include <string>
#include <string_view>

// A "uistr_" pattern with its one "%s" or "%d" replaced by arg. The pattern
// is never used as a printf format: other '%' signs and a second placeholder
// stay as they are.
QString FillPattern(const QString& pattern, const QString& arg);

// The caller's number from a call's remote contact ("<sip:1001@host:port>"
// gives "1001"): the text after the first ':' up to the first '@'. A contact
// without '@' ends at '>' or ';'; one without ':' is taken from its start.
// At most 30 bytes, never cut inside a UTF-8 sequence.
std::string NumberFromContact(std::string_view contact);
