/*
 * Loads and saves the settings through one table of rows, each tying a key to a Settings member,
 * its kind and its range. Loading splits the file into key and value lines, finds the row for each
 * key and lets applyValue parse, clamp and store the value. Saving walks the same table in order
 * and formats each member, then adds the key bindings, which have their own "key." lines outside
 * the table. A new setting therefore needs a member and a row here to persist.
 */
#include "core/settings.h"

#include <cfloat>
#include <cmath>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/atomic_file.h"
#include "core/key_value_lines.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/tsv_fields.h"

namespace kestrove {

namespace {

// The member pointer names the field without a Settings object, so one shared row serves every
// instance. The row's kind tells readers which of the four pointers is set; the others stay null.
SettingsRow floatRow(const char* key, float Settings::*field, double low, double high, double step) {
    SettingsRow row;
    row.key = key;
    row.kind = SettingsKind::Float;
    row.floatField = field;
    row.low = low;
    row.high = high;
    row.step = step;
    return row;
}

// The step stays 0 here; optionRow sets it to 1 for enumerated options.
SettingsRow intRow(const char* key, int32_t Settings::*field, double low, double high) {
    SettingsRow row;
    row.key = key;
    row.kind = SettingsKind::Int;
    row.intField = field;
    row.low = low;
    row.high = high;
    return row;
}

// An enumerated option: its range is its names' count, its step one value.
SettingsRow optionRow(const char* key, int32_t Settings::*field, const OptionNames& options) {
    // The highest valid value is one less than the count: four names give the range 0..3.
    SettingsRow row = intRow(key, field, 0, options.count() - 1);
    row.step = 1;
    // The row keeps the address, so the OptionNames passed in must outlive the table. The
    // namespace-level constants in core/options.h do; a temporary would leave a dangling pointer.
    row.options = &options;
    return row;
}

// The range stays 0..0, which is harmless because applyValue does not clamp flags.
SettingsRow boolRow(const char* key, bool Settings::*field) {
    SettingsRow row;
    row.key = key;
    row.kind = SettingsKind::Bool;
    row.boolField = field;
    return row;
}

// The flag decides what "key=" with nothing after it does on load: false lets it clear the field,
// true makes it leave the field alone.
SettingsRow textRow(const char* key, std::string Settings::*field, bool emptyKeepsValue) {
    SettingsRow row;
    row.key = key;
    row.kind = emptyKeepsValue ? SettingsKind::NonEmptyText : SettingsKind::Text;
    row.textField = field;
    return row;
}

// Applied as -2400..2400 to every HUD offset, in pixels.
constexpr double kOffsetLimit = 2400;

}  // namespace

// Built once, on the first call, and constant afterwards, so row pointers handed out by
// findSettingsRow stay valid until the program ends. The order of the push_back calls is the order
// of lines in the saved file.
const std::vector<SettingsRow>& settingsRows() {
    static const std::vector<SettingsRow> rows = [] {
        using S = Settings;
        std::vector<SettingsRow> r;
        r.push_back(floatRow("noteSpeed", &S::noteSpeed, 0.5, 5, 0));
        r.push_back(optionRow("speedMode", &S::speedMode, kSpeedModeOptions));
        // This range is wider than the speed that can be played: a stored 0.25 is kept as it is,
        // while effectiveScrollSpeed raises it to 0.5.
        r.push_back(floatRow("xMod", &S::xMod, 0.25, 10, 0.25));
        r.push_back(floatRow("cMod", &S::cMod, 100, 1400, 25));
        r.push_back(floatRow("mMod", &S::mMod, 100, 1400, 25));
        r.push_back(optionRow("scrollDirection", &S::scrollDirection, kScrollDirectionOptions));
        r.push_back(floatRow("mini", &S::mini, 0, 1, 0.05));
        r.push_back(floatRow("hidden", &S::hidden, 0, 1, 0.05));
        r.push_back(floatRow("sudden", &S::sudden, 0, 1, 0.05));
        r.push_back(floatRow("dark", &S::dark, 0, 1, 0.05));
        r.push_back(floatRow("playbackRate", &S::playbackRate, 0.5, 2, 0.05));
        r.push_back(floatRow("chartOffsetMs", &S::chartOffsetMs, -250, 250, 5));
        r.push_back(optionRow("laneMod", &S::laneMod, kLaneModOptions));
        r.push_back(optionRow("chartFilter", &S::chartFilter, kChartFilterOptions));
        r.push_back(floatRow("patternDensity", &S::patternDensity, 0.35, 1.75, 0.05));
        r.push_back(boolRow("autoplay", &S::autoplay));
        r.push_back(boolRow("noFail", &S::noFail));
        r.push_back(boolRow("battleJunkEnabled", &S::battleJunkEnabled));
        r.push_back(floatRow("botSkill", &S::botSkill, 0.1, 1, 0.05));
        r.push_back(optionRow("botPersonality", &S::botPersonality, kBotPersonalityOptions));
        r.push_back(optionRow("controllerLayout", &S::controllerLayout, kControllerLayoutOptions));

        r.push_back(boolRow("visualFeedback", &S::visualFeedback));
        r.push_back(optionRow("theme", &S::theme, kThemeOptions));
        r.push_back(optionRow("noteShape", &S::noteShape, kNoteShapeOptions));
        r.push_back(optionRow("lanePalette", &S::lanePalette, kLanePaletteOptions));
        r.push_back(boolRow("laneGlow", &S::laneGlow));
        r.push_back(boolRow("backgroundGrid", &S::backgroundGrid));
        r.push_back(boolRow("beatPulse", &S::beatPulse));
        r.push_back(boolRow("showProgressBar", &S::showProgressBar));
        r.push_back(boolRow("showSongTimer", &S::showSongTimer));
        r.push_back(boolRow("showModBadges", &S::showModBadges));
        r.push_back(boolRow("showLaneLabels", &S::showLaneLabels));
        r.push_back(boolRow("showTargetLine", &S::showTargetLine));
        r.push_back(boolRow("comboColors", &S::comboColors));
        r.push_back(boolRow("showKpsMeter", &S::showKpsMeter));
        r.push_back(boolRow("showInputEcho", &S::showInputEcho));
        r.push_back(boolRow("showPerformanceOverlay", &S::showPerformanceOverlay));
        r.push_back(boolRow("songSelectMiniMap", &S::songSelectMiniMap));
        r.push_back(boolRow("songSelectDifficultyChips", &S::songSelectDifficultyChips));
        r.push_back(boolRow("songSelectLeaderboard", &S::songSelectLeaderboard));
        r.push_back(boolRow("songSelectReplayPanel", &S::songSelectReplayPanel));
        r.push_back(floatRow("boardOpacity", &S::boardOpacity, 0.35, 1, 0.05));
        r.push_back(floatRow("judgementScale", &S::judgementScale, 0.65, 1.6, 0.05));
        r.push_back(floatRow("gameplayHudScale", &S::gameplayHudScale, 0.65, 1.6, 0.05));

        // The offsets share one range, so they are listed as key and member pairs and turned into
        // rows by the loop below. Their order here is also their order in the file.
        const std::pair<const char*, float S::*> offsets[] = {
            {"gameplayHeaderOffsetX", &S::gameplayHeaderOffsetX},
            {"gameplayHeaderOffsetY", &S::gameplayHeaderOffsetY},
            {"notefieldOffsetX", &S::notefieldOffsetX},
            {"notefieldOffsetY", &S::notefieldOffsetY},
            {"healthHudOffsetX", &S::healthHudOffsetX},
            {"healthHudOffsetY", &S::healthHudOffsetY},
            {"scoreHudOffsetX", &S::scoreHudOffsetX},
            {"scoreHudOffsetY", &S::scoreHudOffsetY},
            {"sideHudOffsetX", &S::sideHudOffsetX},
            {"sideHudOffsetY", &S::sideHudOffsetY},
            {"burstHudOffsetX", &S::burstHudOffsetX},
            {"burstHudOffsetY", &S::burstHudOffsetY},
            {"judgementHudOffsetX", &S::judgementHudOffsetX},
            {"judgementHudOffsetY", &S::judgementHudOffsetY},
            {"judgementRatingOffsetX", &S::judgementRatingOffsetX},
            {"judgementRatingOffsetY", &S::judgementRatingOffsetY},
            {"judgementComboOffsetX", &S::judgementComboOffsetX},
            {"judgementComboOffsetY", &S::judgementComboOffsetY},
            {"judgementAccuracyOffsetX", &S::judgementAccuracyOffsetX},
            {"judgementAccuracyOffsetY", &S::judgementAccuracyOffsetY},
            {"judgementTimingTextOffsetX", &S::judgementTimingTextOffsetX},
            {"judgementTimingTextOffsetY", &S::judgementTimingTextOffsetY},
            {"judgementTimingBarOffsetX", &S::judgementTimingBarOffsetX},
            {"judgementTimingBarOffsetY", &S::judgementTimingBarOffsetY},
            {"judgementCountsOffsetX", &S::judgementCountsOffsetX},
            {"judgementCountsOffsetY", &S::judgementCountsOffsetY},
            {"playerMessageOffsetX", &S::playerMessageOffsetX},
            {"playerMessageOffsetY", &S::playerMessageOffsetY},
            {"botMessageOffsetX", &S::botMessageOffsetX},
            {"botMessageOffsetY", &S::botMessageOffsetY},
            {"junkLabelOffsetX", &S::junkLabelOffsetX},
            {"junkLabelOffsetY", &S::junkLabelOffsetY},
        };
        for (const auto& [key, field] : offsets) {
            // The settings menu nudges the judgement block only; the layout
            // editor drags every element.
            const bool menuStepped = field == &S::judgementHudOffsetX || field == &S::judgementHudOffsetY;
            // A step of 8 moves the judgement block 8 pixels at a time; 0 marks the other offsets
            // as not stepped by a menu.
            r.push_back(floatRow(key, field, -kOffsetLimit, kOffsetLimit, menuStepped ? 8 : 0));
        }

        r.push_back(boolRow("showHealthHud", &S::showHealthHud));
        r.push_back(boolRow("showScoreHud", &S::showScoreHud));
        r.push_back(boolRow("showSideHud", &S::showSideHud));
        r.push_back(boolRow("showBurstHud", &S::showBurstHud));
        r.push_back(boolRow("showJudgementHud", &S::showJudgementHud));
        r.push_back(boolRow("showJudgementRating", &S::showJudgementRating));
        r.push_back(boolRow("showJudgementCombo", &S::showJudgementCombo));
        r.push_back(boolRow("showJudgementAccuracy", &S::showJudgementAccuracy));
        r.push_back(boolRow("showJudgementTimingText", &S::showJudgementTimingText));
        r.push_back(boolRow("showTimingBar", &S::showTimingBar));
        r.push_back(boolRow("showJudgementCounts", &S::showJudgementCounts));
        r.push_back(boolRow("showLaneFlash", &S::showLaneFlash));
        r.push_back(boolRow("showGameplayHeader", &S::showGameplayHeader));
        r.push_back(boolRow("showBoardFrame", &S::showBoardFrame));
        r.push_back(boolRow("showLaneDividers", &S::showLaneDividers));
        r.push_back(boolRow("showReceptors", &S::showReceptors));
        r.push_back(boolRow("showPlayerMessages", &S::showPlayerMessages));
        r.push_back(boolRow("showJunkLabels", &S::showJunkLabels));
        r.push_back(boolRow("setupComplete", &S::setupComplete));
        r.push_back(boolRow("autoScanLibraries", &S::autoScanLibraries));

        // These four may be empty, so an empty value in the file clears them.
        r.push_back(textRow("songLibraryPaths", &S::songLibraryPaths, false));
        r.push_back(textRow("activeNoteskinPack", &S::activeNoteskinPack, false));
        r.push_back(textRow("activeBoardSkinPack", &S::activeBoardSkinPack, false));
        r.push_back(textRow("activeSfxPack", &S::activeSfxPack, false));
        r.push_back(textRow("username", &S::username, true));
        r.push_back(textRow("networkHost", &S::networkHost, true));
        // The lower bound keeps a loaded port out of the system range 0..1023: "80" becomes 1024.
        r.push_back(intRow("networkPort", &S::networkPort, 1024, 65535));
        r.push_back(intRow("onlineInputDelayMs", &S::onlineInputDelayMs, 0, 250));

        r.push_back(boolRow("metronomeEnabled", &S::metronomeEnabled));
        r.push_back(boolRow("muteMusic", &S::muteMusic));
        r.push_back(boolRow("muteSfx", &S::muteSfx));
        r.push_back(boolRow("muteJudgement", &S::muteJudgement));
        r.push_back(floatRow("musicVolume", &S::musicVolume, 0, 1, 0.05));
        r.push_back(floatRow("sfxVolume", &S::sfxVolume, 0, 1, 0.05));
        r.push_back(floatRow("judgementVolume", &S::judgementVolume, 0, 1, 0.05));
        return r;
    }();
    return rows;
}

// A linear scan with an exact, case-sensitive match. The pointer refers into the shared table, so
// the caller does not own it.
const SettingsRow* findSettingsRow(std::string_view key) {
    for (const SettingsRow& row : settingsRows()) {
        if (key == row.key) return &row;
    }
    return nullptr;
}

namespace {

// A single-precision number from the start of the text, trailing bytes
// ignored. Nothing readable, NaN, infinity or a value beyond float range keeps
// the fallback: a broken line must not poison the field.
float parseIniFloat(std::string_view text, float fallback) {
    const auto value = parseFiniteDoublePrefix(text);
    // The range test comes before the cast because converting a double that float cannot hold is
    // undefined. For example, 1e39 is finite as a double but above FLT_MAX, so it keeps the
    // fallback.
    if (!value || std::fabs(*value) > static_cast<double>(FLT_MAX)) return fallback;
    return static_cast<float>(*value);
}

// Comparisons run in double, which holds every int32 and float exactly. A bound such as 0.35 is
// rounded when cast to float and lands slightly below itself; clamping that float again returns
// the same float, so repeated loads do not drift.
template <typename T>
T clampToRange(T value, double low, double high) {
    if (value > high) return static_cast<T>(high);
    if (value < low) return static_cast<T>(low);
    return value;
}

// Stores one file value in the member its row names. The numeric and flag cases bind a reference
// to the field, which serves both as the fallback for unreadable text and as the destination.
void applyValue(Settings& settings, const SettingsRow& row, std::string_view value) {
    switch (row.kind) {
        case SettingsKind::Float: {
            float& field = settings.*row.floatField;
            // The fallback is clamped too, so the field ends up in range either way. For cMod,
            // "9999" becomes 1400, while "fast" keeps the current value if that lies within
            // 100..1400.
            field = clampToRange(parseIniFloat(value, field), row.low, row.high);
            break;
        }
        case SettingsKind::Int: {
            int32_t& field = settings.*row.intField;
            field = clampToRange(parseIntOr(value, field), row.low, row.high);
            break;
        }
        case SettingsKind::Bool: {
            bool& field = settings.*row.boolField;
            // A word the grammar does not recognise leaves the flag as it was.
            field = parseBoolWord(value, kIniBoolGrammar).value_or(field);
            break;
        }
        case SettingsKind::Text:
            settings.*row.textField = std::string(value);
            break;
        case SettingsKind::NonEmptyText:
            if (!value.empty()) settings.*row.textField = std::string(value);
            break;
    }
}

// Text values go out as one line: a CR or LF would end the line early and let
// the rest of the value read back as a key of its own.
std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Line breaks are removed, not replaced by a blank, so "ab", a line feed and "cd" are
        // saved as "abcd".
        if (c != '\r' && c != '\n') out.push_back(c);
    }
    return out;
}

// The counterpart of applyValue: what it writes must be readable there, so a new kind needs a case
// in both.
std::string formatValue(const Settings& settings, const SettingsRow& row) {
    switch (row.kind) {
        // Six significant digits keep 0.62 as "0.62" instead of exposing its binary rounding, but
        // a longer value such as 1234.567 is saved as "1234.57".
        case SettingsKind::Float: return formatDoubleG6(static_cast<double>(settings.*row.floatField));
        case SettingsKind::Int: return formatInt(settings.*row.intField);
        case SettingsKind::Bool: return settings.*row.boolField ? "1" : "0";
        case SettingsKind::Text:
        case SettingsKind::NonEmptyText: return oneLine(settings.*row.textField);
    }
    // Reached only if the kind holds a value outside the enumeration.
    return {};
}

}  // namespace

// Fields whose keys are absent keep what this object already held, so loading into a used Settings
// merges the file over it. Start from a fresh object to get defaults for missing keys.
bool Settings::load(const std::filesystem::path& path) {
    // This comes before the read, so the bindings return to their defaults even when the file
    // cannot be read and the call returns false. It also means an action without a line in the
    // file gets its default key, not an earlier binding.
    resetKeyBindings();
    const auto bytes = readWholeFile(path);
    if (!bytes) return false;

    // Old files predate the separate judgement texts; without any of these keys
    // the two texts that are new stay off.
    bool sawJudgementTextKey = false;
    // Lines apply in file order, so when a key appears twice the later readable value wins.
    for (const KeyValueLine& line : splitKeyValueLines(*bytes, kSettingsLineGrammar)) {
        const std::string_view key = line.key;
        const std::string_view value = line.value;

        if (key == "showJudgementRating" || key == "showJudgementCombo" || key == "showJudgementAccuracy" ||
            key == "showJudgementTimingText") {
            // Only the key's presence counts, even if its value is unreadable. The line still goes
            // on to the row lookup below, which stores the value.
            sawJudgementTextKey = true;
        }
        if (const SettingsRow* row = findSettingsRow(key)) {
            applyValue(*this, *row, value);
            continue;
        }
        // Bindings have no row in the table, so they are matched by the id after the four
        // characters of "key.". An id missing from the action table changes nothing.
        if (startsWith(key, "key.")) {
            const std::string_view id = key.substr(4);
            for (const InputActionInfo& info : inputActionTable()) {
                if (id == info.id) {
                    int32_t& binding = keyBindings[static_cast<size_t>(info.action)];
                    // The code is stored without clamping; unreadable text keeps the default set
                    // by the reset above.
                    binding = parseIntOr(value, binding);
                    break;
                }
            }
        }
    }
    // This runs after all lines are applied, so it overrides even a showJudgementCounts=1 read
    // from such a file. Files written by save() contain all four keys and do not enter this
    // branch.
    if (!sawJudgementTextKey) {
        showJudgementTimingText = false;
        showJudgementCounts = false;
    }
    return true;
}

// The full text is assembled in memory and handed over in one write, with values still at their
// defaults included. Nothing in the Settings object changes.
bool Settings::save(const std::filesystem::path& path, std::string& error) const {
    std::string text;
    text.reserve(4096);
    for (const SettingsRow& row : settingsRows()) {
        text += row.key;
        text += '=';
        text += formatValue(*this, row);
        text += '\n';
    }
    // Uses the same table and ids as load(), so each binding written here is found again there.
    for (const InputActionInfo& info : inputActionTable()) {
        text += "key.";
        text += info.id;
        text += '=';
        text += formatInt(keyBindings[static_cast<size_t>(info.action)]);
        text += '\n';
    }

    std::error_code ec;
    // A bare file name has no parent and skips this step. The error_code overload reports failure
    // without throwing, and the code is not examined: only the write below decides the result.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::string writeError;
    if (!writeFileAtomically(path, text, writeError)) {
        // The caller's error is assigned only here, so after a success it still holds its earlier
        // content.
        error = "Could not save settings: " + writeError;
        return false;
    }
    return true;
}

// For callers that need only success or failure; the message is dropped.
bool Settings::save(const std::filesystem::path& path) const {
    std::string ignored;
    return save(path, ignored);
}

}  // namespace kestrove
