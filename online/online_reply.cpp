#include "online/online_reply.h"

#include <utility>

#include "core/key_value_lines.h"
#include "core/text.h"

namespace kestrove {

namespace {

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

std::string* textField(OnlineResult& result, std::string_view key) {
    if (key == "message") return &result.message;
    if (key == "token") return &result.token;
    if (key == "username") return &result.username;
    if (key == "avatarUrl") return &result.avatarUrl;
    return nullptr;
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
    for (const KeyValueLine& line : splitKeyValueLines(body, kReplyLineGrammar)) {
        result.lines.emplace_back(line.line);
        if (!line.hasEquals) continue;
        const std::string_view key = line.key;
        const std::string_view value = line.value;
        if (key == "ok") {
            result.ok = (value == "1");
        } else if (std::string* text = textField(result, key)) {
            *text = std::string(value);
        } else if (int32_t* number = profileNumberField(result, key)) {
            *number = parseIntOr(value, *number);
        }
    }
    if (result.message.empty()) result.message = result.ok ? "Online request succeeded." : "Online request failed.";
    return result;
}

std::string findReplyValue(const OnlineResult& result, std::string_view key) {
    for (const std::string& line : result.lines) {
        if (line.size() > key.size() && line[key.size()] == '=' && startsWith(line, key)) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

}  // namespace kestrove
