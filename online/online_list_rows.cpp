/*
 * Turns the text lines of a reply into rows for display and into player records. A line has the
 * form key=field|field; forEachRow picks the lines of one key, splits them and hands those with
 * enough fields to a visitor, which returns false to stop. The public list functions differ in the
 * key, the fewest fields they accept and what they build. For a failed result the row lists hold
 * its message, while the player records are simply empty. Nothing is kept between calls except
 * lastChatId, which the caller owns.
 */
#include "online/online_list_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/number_text.h"
#include "core/text.h"

namespace kestrove {

namespace {

using Fields = std::vector<std::string>;

// The value after "key=" when the line belongs to that list (the key given
// without its '=').
std::optional<std::string_view> rowValue(std::string_view line, std::string_view key) {
    // The size test comes first so that the index is in range. With key "user", "user=Ann|5" gives
    // "Ann|5", while "users=3" fails because the character after the key is not '='.
    if (line.size() <= key.size() || line[key.size()] != '=' || !startsWith(line, key)) return std::nullopt;
    return line.substr(key.size() + 1);
}

// The row lines of one list, split into fields; rows shorter than minFields
// are passed over.
template <typename Visit>
void forEachRow(const OnlineResult& result, std::string_view key, size_t minFields, Visit visit) {
    for (const std::string& line : result.lines) {
        const auto value = rowValue(line, key);
        if (!value) continue;
        const Fields fields = splitPipeFields(*value);
        if (fields.size() < minFields) continue;
        if (!visit(fields)) return;
    }
}

size_t skipLeadingBlanks(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    return at;
}

int32_t readInt32(std::string_view text, int32_t fallback) {
    return parseIntOr(text, fallback, kStreamIntegerGrammar);
}

// Read as strtof reads (leading white space allowed), counting only when the
// number fills the rest of the field and is finite as a float.
std::optional<float> readCoordinate(std::string_view text) {
    text.remove_prefix(skipLeadingBlanks(text));
    if (text.empty()) return std::nullopt;
    size_t used = 0;
    const auto value = parseFiniteDoublePrefix(text, &used);
    // The number must reach the end of the field: "12.5" passes, "12.5x" does not, since only 4 of
    // its 5 characters were read.
    if (!value || used != text.size()) return std::nullopt;
    const float narrow = static_cast<float>(*value);
    // A value such as 1e39 is finite as a double but not as a float.
    if (!std::isfinite(narrow)) return std::nullopt;
    return narrow;
}

// Counts from 1. There is no range check, so callers rely on minFields or test size() first.
const std::string& field(const Fields& fields, size_t number) { return fields[number - 1]; }

std::vector<std::string> failedRows(const OnlineResult& result) { return {result.message}; }

std::string displayText(std::string_view text) { return clipText(text, kOnlineTextMaxBytes); }

std::vector<std::string> orEmptyText(std::vector<std::string> rows, std::string_view emptyText) {
    if (rows.empty()) rows.emplace_back(emptyText);
    return rows;
}

std::string userRow(const Fields& f) {
    std::string row = field(f, 1) + "  Skill " + decimalText(readInt32(field(f, 2), 0)) + "  Elo " + field(f, 3);
    if (f.size() >= 11) row += "  Lv " + field(f, 11);
    if (f.size() >= 6 && !field(f, 6).empty()) row += "  " + field(f, 6);
    return row;
}

std::string friendRow(const Fields& f) { return field(f, 1) + "  " + field(f, 2); }

std::string rankingRow(const Fields& f) {
    return "#" + field(f, 1) + " " + field(f, 2) + "  Skill " + decimalText(readInt32(field(f, 3), 0)) + "  Elo " +
           field(f, 4) + "  W" + field(f, 5) + " L" + field(f, 6);
}

// The rows a list's lines make (a line may make none), at most maxRows;
// a failed result gives its message, no row gives emptyText.
template <typename Build>
std::vector<std::string> limitedRows(const OnlineResult& result, std::string_view key, size_t minFields,
                                     std::string_view emptyText, size_t maxRows, Build build) {
    if (!result.ok) return failedRows(result);
    std::vector<std::string> rows;
    // The visitor adds a row before it tests the limit, so a maxRows of 0 has to be caught here.
    // Lines for which build returns nothing do not count toward the limit.
    if (maxRows > 0) {
        forEachRow(result, key, minFields, [&](const Fields& f) {
            if (auto row = build(f)) rows.push_back(displayText(*row));
            return rows.size() < maxRows;
        });
    }
    return orEmptyText(std::move(rows), emptyText);
}

}  // namespace

std::string decimalText(int32_t hundredths) {
    // 1234 gives "12.34"; a negative value gives "0.00".
    return formatDoubleFixed(static_cast<double>(std::max(hundredths, 0)) / 100.0, 2);
}

std::vector<OnlinePlayer> parseOnlinePlayers(const OnlineResult& result) {
    std::vector<OnlinePlayer> players;
    if (!result.ok) return players;
    forEachRow(result, "user", 3, [&players](const Fields& f) {
        OnlinePlayer player;
        player.name = displayText(field(f, 1));
        player.rating = readInt32(field(f, 2), 0);
        // An unreadable Elo counts as 1000, an unreadable rating as 0.
        player.elo = readInt32(field(f, 3), 1000);
        if (f.size() >= 4) player.extraA = displayText(field(f, 4));
        if (f.size() >= 6) player.country = displayText(field(f, 6));
        if (f.size() >= 7) player.extraB = displayText(field(f, 7));
        if (f.size() >= 9) {
            const auto latitude = readCoordinate(field(f, 8));
            const auto longitude = readCoordinate(field(f, 9));
            // Both coordinates must be readable and in range, bounds included, or location stays
            // unset. The reply gives latitude first; GeoPoint takes longitude first.
            if (latitude && longitude && *latitude >= -90.0f && *latitude <= 90.0f && *longitude >= -180.0f &&
                *longitude <= 180.0f) {
                player.location = GeoPoint{*longitude, *latitude};
            }
        }
        if (f.size() >= 11) player.level = std::max(readInt32(field(f, 11), 1), 1);
        if (f.size() >= 12) player.extraCount = std::max(readInt32(field(f, 12), 0), 0);
        players.push_back(std::move(player));
        return players.size() < kMaxOnlinePlayers;
    });
    return players;
}

std::vector<std::string> formatPlayerRows(const OnlineResult& result, std::string_view key,
                                          std::string_view emptyText) {
    if (!result.ok) return failedRows(result);
    // A key that matches none of the three leaves build null and ends in emptyText.
    std::string (*build)(const Fields&) = nullptr;
    size_t minFields = 0;
    if (key == "user=") {
        build = userRow;
        minFields = 3;
    } else if (key == "friend=") {
        build = friendRow;
        minFields = 2;
    } else if (key == "entry=") {
        build = rankingRow;
        minFields = 6;
    }
    std::vector<std::string> rows;
    if (build) {
        key.remove_suffix(1);
        forEachRow(result, key, minFields, [&](const Fields& f) {
            rows.push_back(displayText(build(f)));
            return rows.size() < kMaxPlayerRows;
        });
    }
    return orEmptyText(std::move(rows), emptyText);
}

std::vector<std::string> formatLeaderboardRows(const OnlineResult& result, std::string_view emptyText,
                                               size_t maxRows) {
    // Five fields are required though four are shown: "entry=1|Ann|98000|97.5|x" gives "#1  Ann
    // 98000  97.5%".
    return limitedRows(result, "entry", 5, emptyText, maxRows, [](const Fields& f) -> std::optional<std::string> {
        return "#" + field(f, 1) + "  " + field(f, 2) + "  " + field(f, 3) + "  " + field(f, 4) + "%";
    });
}

std::vector<std::string> parseAchievementRows(const OnlineResult& result, std::string_view emptyText,
                                              size_t maxRows) {
    return limitedRows(result, "achievement", 7, emptyText, maxRows,
                       [](const Fields& f) -> std::optional<std::string> {
                           // Only a field of exactly "1" makes a row:
                           // "achievement=a|First|b|50|c|1|Done" gives "First  +50xp  Done".
                           if (field(f, 6) != "1") return std::nullopt;
                           return field(f, 2) + "  +" + field(f, 4) + "xp  " + field(f, 7);
                       });
}

std::vector<std::string> appendChatRows(const OnlineResult& result, int64_t& lastChatId,
                                        const std::vector<std::string>& currentRows) {
    if (!result.ok) return failedRows(result);
    std::vector<std::string> rows = currentRows;
    forEachRow(result, "chat", 4, [&](const Fields& f) {
        const int64_t id = parseInt64Or(field(f, 1), 0, kStreamIntegerGrammar);
        // The id only moves forward: with 40 held, ids 42 and 41 leave 42. An unreadable or
        // negative id counts as 0, and its row is still shown.
        lastChatId = std::max(lastChatId, std::max<int64_t>(id, 0));
        rows.push_back(displayText(field(f, 2) + ": " + field(f, 3)));
        return true;
    });
    // Held and new rows are trimmed together, the oldest going first. By now lastChatId has taken
    // in the ids of the dropped messages too.
    if (rows.size() > kMaxChatRows) rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(kMaxChatRows));
    return orEmptyText(std::move(rows), kNoChatMessagesText);
}

}  // namespace kestrove
