/*
 * Fills UI text patterns and pulls caller numbers out of contact URIs.
 */
#include "call_texts.h"

#include "text_helpers.h"

QString FillPattern(const QString& pattern, const QString& arg) {
    // Stops one short of the end, as a trailing '%' has no kind; "%%" is stepped over, so "50%%
    // %s" fills only the %s.
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != u'%')
            continue;
        const QChar kind = pattern[i + 1];
        if (kind == u's' || kind == u'd')
            return pattern.left(i) + arg + pattern.mid(i + 2);
        if (kind == u'%')
            ++i;
    }
    return pattern;
}

namespace {

constexpr std::size_t kMaxNumberBytes = 30;

} // namespace

std::string NumberFromContact(std::string_view contact) {
    std::string_view rest = contact;
    // "<sip:1001@host:5060>" loses "<sip:" and then everything from '@', leaving "1001".
    if (const auto colon = rest.find(':'); colon != std::string_view::npos)
        rest.remove_prefix(colon + 1);
    auto end = rest.find('@');
    if (end == std::string_view::npos)
        end = rest.find_first_of(">;");
    if (end != std::string_view::npos)
        rest = rest.substr(0, end);
    return CutUtf8(rest, kMaxNumberBytes);
}
