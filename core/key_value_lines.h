// The key=value line files and replies the game reads: settings.ini, asset
// pack manifests and the online service's replies. One splitter, each reader's
// leniencies named in its grammar.
#pragma once

#include <string_view>
#include <vector>

namespace kestrove {

struct KeyValueGrammar {
    bool trimBlanks = false;        // blanks around the line, the key and the value are dropped
    std::string_view commentStarts;  // a line whose first byte is one of these is skipped
    bool skipByteOrderMark = false;  // a UTF-8 byte-order mark before the first line is dropped
    bool keepLinesWithoutEquals = false;  // else a line without '=' is skipped
    bool skipEmptyKeyOrValue = false;
};

// settings.ini: trimmed, '#' comments, the mark left in place (its line has no known key).
inline constexpr KeyValueGrammar kSettingsLineGrammar{true, "#", false, false, false};
// manifest.ini: trimmed, '#' and ';' comments, the mark dropped, empty keys and values skipped.
inline constexpr KeyValueGrammar kManifestLineGrammar{true, "#;", true, false, true};
// Service replies: taken as sent, every non-empty line kept.
inline constexpr KeyValueGrammar kReplyLineGrammar{false, "", false, true, false};

// One line the grammar keeps, as views into the text.
struct KeyValueLine {
    std::string_view line;  // without its line end (trimmed when the grammar trims)
    std::string_view key;   // the text before the first '='
    std::string_view value; // the text after it (it may hold '=')
    bool hasEquals = false; // false: key and value are empty
};

// Lines end at LF; one CR before it is dropped. Empty lines are never kept.
std::vector<KeyValueLine> splitKeyValueLines(std::string_view text, const KeyValueGrammar& grammar);

}  // namespace kestrove
