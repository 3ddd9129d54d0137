// Active-pack selection and the style values of noteskin and board-skin
// packs. A style value the parser refuses is skipped on its own; the other
// values of the same pack still apply.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "content/asset_catalog.h"
#include "core/options.h"
#include "core/settings.h"

namespace kestrove {

// What a noteskin pack supplies; each field is empty when the pack has no
// usable value for it.
struct NoteskinStyle {
    std::optional<NoteShape> noteShape;
    std::optional<LanePalette> lanePalette;
    std::optional<bool> laneGlow;
    std::optional<bool> showReceptors;
};

// What a board-skin pack supplies.
struct BoardSkinStyle {
    std::optional<float> boardOpacity;  // 0.35..1 when present
    std::optional<bool> showBoardFrame;
    std::optional<bool> showLaneDividers;
    std::optional<bool> showTargetLine;
};

// The value of the first listed key present in the pack's style map.
std::optional<std::string> firstStyleValue(const AssetPack& pack, std::initializer_list<std::string_view> keys);

// "arrow(s)", "bar(s)", "wide", "diamond(s)", "circle(s)", any case, not trimmed.
std::optional<NoteShape> parseNoteShape(std::string_view text);

// "action", "classic", "highcontrast"/"high-contrast"/"high_contrast", "soft".
std::optional<LanePalette> parseLanePalette(std::string_view text);

// A whole finite single-precision number; above 1 it is a percentage; the
// result is clamped to 0.35..1. Anything else gives nothing.
std::optional<float> parseBoardOpacity(std::string_view text);

// The noteskin values of a pack ("noteshape", "lanepalette", "laneglow",
// "receptors" and their spellings with '-', '_' or the short forms).
NoteskinStyle readNoteskinStyle(const AssetPack& pack);

// The board values of a pack ("boardopacity", "boardframe", "lanedividers",
// "targetline" and their spellings).
BoardSkinStyle readBoardSkinStyle(const AssetPack& pack);

// Steps `setting` by `step` (+1 or -1, wrapping) through Default (empty text)
// and the ids of the type's packs in catalog order. An id that names no pack
// counts as Default; with no pack of the type the setting becomes empty.
void cycleAssetPack(std::string& setting, const AssetCatalog& catalog, AssetType type, int step);

// cycleAssetPack on activeNoteskinPack, activeBoardSkinPack or activeSfxPack.
void cycleNoteskinPack(Settings& settings, const AssetCatalog& catalog, int step);
void cycleBoardSkinPack(Settings& settings, const AssetCatalog& catalog, int step);
void cycleSfxPack(Settings& settings, const AssetCatalog& catalog, int step);

// Writes noteShape, lanePalette, laneGlow and showReceptors from the pack's
// usable values; without a pack nothing changes.
void applyNoteskinStyle(Settings& settings, const std::optional<AssetPack>& pack);

// Writes boardOpacity, showBoardFrame, showLaneDividers and showTargetLine
// from the pack's usable values; without a pack nothing changes.
void applyBoardSkinStyle(Settings& settings, const std::optional<AssetPack>& pack);

}  // namespace kestrove
