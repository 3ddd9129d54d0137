#include "online/online_reply.h"

#include <utility>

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
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view line = body.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        result.lines.emplace_back(line);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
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
