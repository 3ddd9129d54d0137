/*
 * Converts the text values in a pack's style map into typed optional fields and copies the present
 * ones into the settings. The read functions pick a value by its accepted key spellings and parse
 * it; the apply functions then overwrite only the settings that got a usable value. Choosing a
 * pack is separate: the cycle functions change just the stored pack id and apply no style.
 */
#include "content/asset_styles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/number_text.h"
#include "core/text.h"

namespace kestrove {

// The caller's key order decides, not the map's. Only presence counts: if "noteshape" holds an
// unknown word, a valid "shape" in the same pack is not tried.
std::optional<std::string> firstStyleValue(const AssetPack& pack, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        const auto found = pack.style.find(std::string(key));
        if (found != pack.style.end()) return found->second;
    }
    return std::nullopt;
}

std::optional<NoteShape> parseNoteShape(std::string_view text) {
    const std::string word = toLower(text);
    if (word == "arrow" || word == "arrows") return NoteShape::Arrows;
    if (word == "bar" || word == "bars" || word == "wide") return NoteShape::Bars;
    if (word == "diamond" || word == "diamonds") return NoteShape::Diamonds;
    if (word == "circle" || word == "circles") return NoteShape::Circles;
    return std::nullopt;
}

std::optional<LanePalette> parseLanePalette(std::string_view text) {
    const std::string word = toLower(text);
    if (word == "action") return LanePalette::Action;
    if (word == "classic") return LanePalette::Classic;
    if (word == "highcontrast" || word == "high-contrast" || word == "high_contrast") return LanePalette::HighContrast;
    if (word == "soft") return LanePalette::Soft;
    return std::nullopt;
}

std::optional<float> parseBoardOpacity(std::string_view text) {
    const std::optional<double> number = parseFiniteDouble(text);
    // A double can hold values such as 1e39 that no float can represent, and converting one would
    // be undefined, so the range is checked before the cast.
    if (!number || std::fabs(*number) > std::numeric_limits<float>::max()) return std::nullopt;
    float value = static_cast<float>(*number);
    // Examples: 84 becomes 0.84, 1 stays 1, 250 becomes 2.5 and is clamped to 1, and 1.5 counts as
    // 1.5 percent and is raised to 0.35.
    if (value > 1.0f) value /= 100.0f;
    return std::clamp(value, 0.35f, 1.0f);
}

// A field stays empty both when its key is absent and when its word is refused, so
// applyNoteskinStyle treats the two alike.
NoteskinStyle readNoteskinStyle(const AssetPack& pack) {
    NoteskinStyle style;
    if (auto v = firstStyleValue(pack, {"noteshape", "note-shape", "note_shape", "shape"})) {
        style.noteShape = parseNoteShape(*v);
    }
    if (auto v = firstStyleValue(pack, {"lanepalette", "lane-palette", "lane_palette", "palette"})) {
        style.lanePalette = parseLanePalette(*v);
    }
    if (auto v = firstStyleValue(pack, {"laneglow", "lane-glow", "lane_glow"})) style.laneGlow = parseBoolWord(*v);
    if (auto v = firstStyleValue(pack, {"receptors"})) style.showReceptors = parseBoolWord(*v);
    return style;
}

BoardSkinStyle readBoardSkinStyle(const AssetPack& pack) {
    BoardSkinStyle style;
    if (auto v = firstStyleValue(pack, {"boardopacity", "board-opacity", "board_opacity", "opacity"})) {
        style.boardOpacity = parseBoardOpacity(*v);
    }
    if (auto v = firstStyleValue(pack, {"boardframe", "board-frame", "board_frame"})) {
        style.showBoardFrame = parseBoolWord(*v);
    }
    if (auto v = firstStyleValue(pack, {"lanedividers", "lane-dividers", "lane_dividers"})) {
        style.showLaneDividers = parseBoolWord(*v);
    }
    if (auto v = firstStyleValue(pack, {"targetline", "target-line", "target_line"})) {
        style.showTargetLine = parseBoolWord(*v);
    }
    return style;
}

void cycleAssetPack(std::string& setting, const AssetCatalog& catalog, AssetType type, int step) {
    const std::vector<AssetPack> packs = catalog.packsOfType(type);
    if (packs.empty()) {
        setting.clear();
        return;
    }
    // Place 0 is Default and place i + 1 is packs[i], hence one place more than there are packs.
    // The wide type keeps current + step from overflowing for any int step.
    const long long places = static_cast<long long>(packs.size()) + 1;
    long long current = 0;
    for (size_t i = 0; i < packs.size(); ++i) {
        // Compares the stored text as it is, without making a slug of it; no match leaves current
        // at 0, the Default place.
        if (packs[i].id == setting) {
            current = static_cast<long long>(i) + 1;
            break;
        }
    }
    // Any step size wraps; the modulo of a negative number stays negative in C++.
    const long long next = ((current + step) % places + places) % places;
    setting = next == 0 ? std::string() : packs[static_cast<size_t>(next - 1)].id;
}

void cycleNoteskinPack(Settings& settings, const AssetCatalog& catalog, int step) {
    cycleAssetPack(settings.activeNoteskinPack, catalog, AssetType::Noteskin, step);
}

void cycleBoardSkinPack(Settings& settings, const AssetCatalog& catalog, int step) {
    cycleAssetPack(settings.activeBoardSkinPack, catalog, AssetType::BoardSkin, step);
}

void cycleSfxPack(Settings& settings, const AssetCatalog& catalog, int step) {
    cycleAssetPack(settings.activeSfxPack, catalog, AssetType::Sfx, step);
}

// Takes an optional so that a findById result can be passed directly. Settings the pack does not
// supply keep their current values, including those written by a previously applied pack.
void applyNoteskinStyle(Settings& settings, const std::optional<AssetPack>& pack) {
    if (!pack) return;
    const NoteskinStyle style = readNoteskinStyle(*pack);
    // The settings store enums as plain integers, hence the casts here and below.
    if (style.noteShape) settings.noteShape = static_cast<int32_t>(*style.noteShape);
    if (style.lanePalette) settings.lanePalette = static_cast<int32_t>(*style.lanePalette);
    if (style.laneGlow) settings.laneGlow = *style.laneGlow;
    if (style.showReceptors) settings.showReceptors = *style.showReceptors;
}

void applyBoardSkinStyle(Settings& settings, const std::optional<AssetPack>& pack) {
    if (!pack) return;
    const BoardSkinStyle style = readBoardSkinStyle(*pack);
    if (style.boardOpacity) settings.boardOpacity = *style.boardOpacity;
    if (style.showBoardFrame) settings.showBoardFrame = *style.showBoardFrame;
    if (style.showLaneDividers) settings.showLaneDividers = *style.showLaneDividers;
    if (style.showTargetLine) settings.showTargetLine = *style.showTargetLine;
}

}  // namespace kestrove
