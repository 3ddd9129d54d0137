#include "engine/stepmania_text.h"

#include <algorithm>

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

namespace {

// The next `wanted` byte at or after `pos` that no backslash escapes. The scan
// must start where no escape is pending (a tag boundary).
size_t findUnescaped(std::string_view text, size_t pos, char wanted) {
    for (size_t i = pos; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == wanted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The raw bytes with every backslash dropped and the byte after it kept, then
// trimmed; an escaped blank is kept even at either end.
std::string unescapeTrimmed(std::string_view raw, std::vector<size_t>* literalColons) {
    if (raw.find('\\') == std::string_view::npos) return trim(raw);
    std::string out;
    out.reserve(raw.size());
    size_t firstLiteral = std::string::npos;
    size_t lastLiteral = 0;
    std::vector<size_t> colons;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out.push_back(raw[i]);
            continue;
        }
        if (++i >= raw.size()) break;  // a final lone backslash escapes nothing
        if (firstLiteral == std::string::npos) firstLiteral = out.size();
        lastLiteral = out.size();
        if (raw[i] == ':') colons.push_back(out.size());
        out.push_back(raw[i]);
    }
    const std::string_view trimmed = trimView(out);
    size_t begin = trimmed.empty() ? out.size() : static_cast<size_t>(trimmed.data() - out.data());
    size_t end = trimmed.empty() ? 0 : begin + trimmed.size();
    if (firstLiteral != std::string::npos) {
        begin = std::min(begin, firstLiteral);
        end = std::max(end, lastLiteral + 1);
    }
    if (begin >= end) return {};
    if (literalColons) {
        for (const size_t at : colons) literalColons->push_back(at - begin);
    }
    return out.substr(begin, end - begin);
}

}  // namespace

std::vector<StepManiaTag> tokenizeStepManiaTags(std::string_view text) {
    std::vector<StepManiaTag> tags;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t hash = findUnescaped(text, pos, '#');
        if (hash == std::string_view::npos || hash + 1 >= text.size()) break;
        const size_t colon = findUnescaped(text, hash + 1, ':');
        if (colon == std::string_view::npos || colon + 1 >= text.size()) break;
        const size_t semicolon = findUnescaped(text, colon + 1, ';');
        if (semicolon == std::string_view::npos) break;
        StepManiaTag tag;
        tag.name = unescapeTrimmed(text.substr(hash + 1, colon - hash - 1), nullptr);
        for (char& c : tag.name) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        tag.value = unescapeTrimmed(text.substr(colon + 1, semicolon - colon - 1), &tag.literalColons);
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
