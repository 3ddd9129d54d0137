/*
 * Turns a reply body and its HTTP status into an OnlineResult, or builds a failed one when there
 * is no reply to read. The parser makes one pass over the lines, keeps each in the result, and
 * copies the values of known keys into their typed fields through small key-to-field lookups. Keys
 * it does not know stay in the kept lines, where findReplyValue can look them up later.
 */
#include "online/online_reply.h"

#include <utility>

#include "core/key_value_lines.h"
#include "core/text.h"

namespace kestrove {

namespace {

// Hands back the field's address so that the parser can use the present value as the fallback and
// then overwrite it; null means the key is no profile number.
int32_t* profileNumberField(OnlineResult& result, std::string_view key) {
    if (key == "rating") return &result.rating;
    if (key == "elo") return &result.elo;
    if (key == "xp") return &result.xp;
    if (key == "weightedPlayXp") return &result.weightedPlayXp;
    if (key == "level") return &result.level;
    if (key == "levelProgress") return &result.levelProgress;
    if (key == "nextLevelXp") return &result.nextLevelXp;
    if (key == "achievementCount") return &result.achievementCount;
    if (key == "achievementPoints") return &result.achievementPoints;
    return nullptr;
}

// The display texts of a reply.
std::string* textField(OnlineResult& result, std::string_view key) {
    if (key == "message") return &result.message;
    if (key == "username") return &result.username;
    return nullptr;
}

// A key of the backend's protocol: what JSON, HTML or binary bodies do not
// have before an '='.
bool isReplyKey(std::string_view key) {
    if (key.empty()) return false;
    for (const char c : key) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || c == '.';
        if (!word) return false;
    }
    return true;
}

}  // namespace

OnlineResult failedOnlineResult(std::string message) {
    OnlineResult result;
    result.message = std::move(message);
    return result;
}

OnlineResult parseOnlineReply(std::string_view body, int32_t status) {
    OnlineResult result;
    result.status = status;
    result.ok = status >= 200 && status <= 299;
    bool understood = false;
    for (const KeyValueLine& line : splitKeyValueLines(body, kReplyLineGrammar)) {
        result.lines.emplace_back(line.line);
        if (!line.hasEquals) continue;
        const std::string_view key = line.key;
        const std::string_view value = line.value;
        // Unknown keys count too, so a reply holding only list rows is still accepted.
        understood = understood || isReplyKey(key);
        if (key == "ok") {
            result.ok = (value == "1");
        } else if (key == "token") {
            result.token = std::string(value);
        } else if (key == "avatarUrl") {
            if (value.size() <= kAvatarAddressMaxBytes) result.avatarUrl = std::string(value);
        } else if (std::string* text = textField(result, key)) {
            *text = clipText(value, kOnlineTextMaxBytes);
        } else if (int32_t* number = profileNumberField(result, key)) {
            *number = parseIntOr(value, *number);
        }
    }
    // Only status, ok and lines can be set by now, because every key matched in the loop would
    // itself have passed isReplyKey.
    if (!understood) {
        result.ok = false;
        result.message = std::string(kReplyNotUnderstoodText);
        return result;
    }
    // Chosen after the loop, since an ok line may follow at any point; a message line with an
    // empty value gets the fixed text too.
    if (result.message.empty()) result.message = result.ok ? "Online request succeeded." : "Online request failed.";
    return result;
}

std::string findReplyValue(const OnlineResult& result, std::string_view key) {
    for (const std::string& line : result.lines) {
        // The size test comes first and keeps the index in range. For key "elo", "elo=5" has '='
        // at index 3 and yields "5", while "elos=5" has 's' there and is passed over. "elo="
        // yields an empty text, just like a missing key.
        if (line.size() > key.size() && line[key.size()] == '=' && startsWith(line, key)) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

}  // namespace kestrove
