/*
 * Splits text into key=value entries in one pass, with the grammar deciding what is trimmed,
 * skipped or kept; entries point into the caller's text, which must outlive them.
 */
#include "core/key_value_lines.h"

#include "core/text.h"
#include "core/tsv_fields.h"

namespace kestrove {

std::vector<KeyValueLine> splitKeyValueLines(std::string_view text, const KeyValueGrammar& grammar) {
    if (grammar.skipByteOrderMark && startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto trimmed = [&](std::string_view part) { return grammar.trimBlanks ? trimView(part) : part; };
    std::vector<KeyValueLine> lines;
    for (std::string_view line : splitFileLines(text)) {
        line = trimmed(line);
        // The empty test comes first because front() needs at least one byte.
        if (line.empty() || grammar.commentStarts.find(line.front()) != std::string_view::npos) continue;
        KeyValueLine entry;
        entry.line = line;
        const size_t equals = line.find('=');
        // Only the first '=' splits: "a = b=c" gives, when trimmed, key "a" and value "b=c".
        if (equals != std::string_view::npos) {
            entry.hasEquals = true;
            entry.key = trimmed(line.substr(0, equals));
            entry.value = trimmed(line.substr(equals + 1));
        }
        if (!entry.hasEquals && !grammar.keepLinesWithoutEquals) continue;
        if (grammar.skipEmptyKeyOrValue && (entry.key.empty() || entry.value.empty())) continue;
        lines.push_back(entry);
    }
    return lines;
}

}  // namespace kestrove
