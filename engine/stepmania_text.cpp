#include "engine/stepmania_text.h"

#include "core/number_text.h"
#include "core/text.h"

namespace kestrove {

std::string_view StepManiaSection::tag(const StepManiaSongTags& songTags, std::string_view name) const {
    if (const auto own = tags.find(name); own != tags.end()) return own->second;
    if (const auto song = songTags.find(name); song != songTags.end()) return song->second;
    return {};
}

std::string readChartText(std::string_view text) {
    // Copies whole stretches between comments: the result is the text with
    // each "//" cut to its line's end and a final line feed when missing.
    std::string out;
    out.reserve(text.size() + 1);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t comment = text.find("//", pos);
        if (comment == std::string_view::npos) {
            out.append(text.substr(pos));
            if (out.back() != '\n') out.push_back('\n');
            break;
        }
        out.append(text.substr(pos, comment - pos));
        const size_t lineEnd = text.find('\n', comment);
        if (lineEnd == std::string_view::npos) {
            out.push_back('\n');
            break;
        }
        pos = lineEnd;  // the line feed starts the next stretch
    }
    return out;
}

std::vector<StepManiaTag> tokenizeStepManiaTags(std::string_view text) {
    std::vector<StepManiaTag> tags;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t hash = text.find('#', pos);
        if (hash == std::string_view::npos || hash + 1 >= text.size()) break;
        const size_t colon = text.find(':', hash + 1);
        if (colon == std::string_view::npos || colon + 1 >= text.size()) break;
        const size_t semicolon = text.find(';', colon + 1);
        if (semicolon == std::string_view::npos) break;
        StepManiaTag tag;
        tag.name = trim(text.substr(hash + 1, colon - hash - 1));
        for (char& c : tag.name) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        tag.value = trim(text.substr(colon + 1, semicolon - colon - 1));
        tags.push_back(std::move(tag));
        pos = semicolon + 1;
    }
    return tags;
}

StepManiaSongTags buildSongTags(const std::vector<StepManiaTag>& tags) {
    StepManiaSongTags song;
    for (const StepManiaTag& tag : tags) {
        if (tag.name == "NOTES" || tag.name == "NOTEDATA") continue;
        song.emplace(tag.name, tag.value);  // keeps the first occurrence
    }
    return song;
}

std::optional<double> parseDoubleOpt(std::string_view text) {
    return parseFiniteDoublePrefix(trimView(text));
}

int32_t parseIntOrZero(std::string_view text) {
    return parseIntOr(trimView(text), 0);
}

double tagAsDouble(const StepManiaSongTags& tags, std::string_view name, double fallback) {
    const auto found = tags.find(name);
    if (found == tags.end()) return fallback;
    return parseDoubleOpt(found->second).value_or(fallback);
}

}  // namespace kestrove
