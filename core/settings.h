// The one settings record of the game and its file, settings.ini. Each field is
// named after its key and lies in file order; enumerated options are int32
// values of the enumerations in core/options.h.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/input_actions.h"
#include "core/options.h"

namespace kestrove {

struct Settings {
    // Play and speed options.
    float noteSpeed = 1;  // kept in the file; the scroll speed comes from speedMode
    int32_t speedMode = 1;  // SpeedMode::CMod
    float xMod = 1;
    float cMod = 650;
    float mMod = 650;
    int32_t scrollDirection = 0;  // ScrollDirection::Downscroll
    float mini = 0;
    float hidden = 0;
    float sudden = 0;
    float dark = 0;
    float playbackRate = 1;
    float chartOffsetMs = 0;
    int32_t laneMod = 0;      // LaneMod::Off
    int32_t chartFilter = 0;  // ChartFilter::Off
    float patternDensity = 1;
    bool autoplay = false;
    bool noFail = false;
    bool battleJunkEnabled = true;
    float botSkill = 0.76f;
    int32_t botPersonality = 0;    // BotPersonality::Steady
    int32_t controllerLayout = 0;  // ControllerLayout::Split

    // Look and feel.
    bool visualFeedback = true;
    int32_t theme = 0;        // Theme::Neon
    int32_t noteShape = 0;    // NoteShape::Arrows
    int32_t lanePalette = 0;  // LanePalette::Action
    bool laneGlow = true;
    bool backgroundGrid = true;
    bool beatPulse = true;
    bool showProgressBar = true;
    bool showSongTimer = true;
    bool showModBadges = true;
    bool showLaneLabels = false;
    bool showTargetLine = true;
    bool comboColors = true;
    bool showKpsMeter = true;
    bool showInputEcho = true;
    bool showPerformanceOverlay = false;
    bool songSelectMiniMap = true;
    bool songSelectDifficultyChips = true;
    bool songSelectLeaderboard = true;
    bool songSelectReplayPanel = true;
    float boardOpacity = 0.92f;
    float judgementScale = 1;
    float gameplayHudScale = 1;

    // HUD element offsets in pixels.
    float gameplayHeaderOffsetX = 0;
    float gameplayHeaderOffsetY = 0;
    float notefieldOffsetX = 0;
    float notefieldOffsetY = 0;
    float healthHudOffsetX = 0;
    float healthHudOffsetY = 0;
    float scoreHudOffsetX = 0;
    float scoreHudOffsetY = 0;
    float sideHudOffsetX = 0;
    float sideHudOffsetY = 0;
    float burstHudOffsetX = 0;
    float burstHudOffsetY = 0;
    float judgementHudOffsetX = 0;
    float judgementHudOffsetY = 0;
    float judgementRatingOffsetX = 0;
    float judgementRatingOffsetY = 0;
    float judgementComboOffsetX = 0;
    float judgementComboOffsetY = 0;
    float judgementAccuracyOffsetX = 0;
    float judgementAccuracyOffsetY = 0;
    float judgementTimingTextOffsetX = 0;
    float judgementTimingTextOffsetY = 0;
    float judgementTimingBarOffsetX = 0;
    float judgementTimingBarOffsetY = 0;
    float judgementCountsOffsetX = 0;
    float judgementCountsOffsetY = 0;
    float playerMessageOffsetX = 0;
    float playerMessageOffsetY = 0;
    float botMessageOffsetX = 0;
    float botMessageOffsetY = 0;
    float junkLabelOffsetX = 0;
    float junkLabelOffsetY = 0;

    // HUD element visibility and start-up flags.
    bool showHealthHud = true;
    bool showScoreHud = true;
    bool showSideHud = true;
    bool showBurstHud = true;
    bool showJudgementHud = true;
    bool showJudgementRating = true;
    bool showJudgementCombo = true;
    bool showJudgementAccuracy = true;
    bool showJudgementTimingText = false;
    bool showTimingBar = true;
    bool showJudgementCounts = false;
    bool showLaneFlash = true;
    bool showGameplayHeader = true;
    bool showBoardFrame = true;
    bool showLaneDividers = true;
    bool showReceptors = true;
    bool showPlayerMessages = true;
    bool showJunkLabels = true;
    bool setupComplete = false;
    bool autoScanLibraries = true;

    // Library, packs and network.
    std::string songLibraryPaths;  // folders joined by ';'
    std::string activeNoteskinPack;
    std::string activeBoardSkinPack;
    std::string activeSfxPack;
    std::string username = "player";
    std::string networkHost = "127.0.0.1";
    int32_t networkPort = 27015;
    int32_t onlineInputDelayMs = 45;

    // Audio.
    bool metronomeEnabled = false;
    bool muteMusic = false;
    bool muteSfx = false;
    bool muteJudgement = false;
    float musicVolume = 0.62f;
    float sfxVolume = 1;
    float judgementVolume = 0.35f;

    // Key code per InputAction; 0 is unbound. No range is enforced.
    std::array<int32_t, kInputActionCount> keyBindings{};

    Settings() { resetKeyBindings(); }

    // Reads settings.ini over the current values (key bindings reset first).
    // False only when the file cannot be read; bad values keep the previous
    // value, out-of-range ones are clamped, unknown lines are skipped.
    bool load(const std::filesystem::path& path);

    // Writes the whole file in canonical order through an atomic replace, so a
    // failed save leaves the old file whole. False with `error` filled on failure.
    bool save(const std::filesystem::path& path, std::string& error) const;
    bool save(const std::filesystem::path& path) const;

    // Key bindings (core/input_actions.cpp). An action outside the table has no
    // key and cannot be bound.
    int32_t keyFor(InputAction action) const;
    void setKey(InputAction action, int32_t code);
    void resetKeyBindings();
    // The bound key is down / pressed in the frame, else the action's gamepad
    // button in the current controllerLayout. Without a frame: the frame the
    // platform layer lent (lentInputFrame).
    bool actionDown(InputAction action) const;
    bool actionPressed(InputAction action) const;
    bool actionDown(InputAction action, const InputFrame& frame) const;
    bool actionPressed(InputAction action, const InputFrame& frame) const;
    // The change is of the action's bound key, or of one of its gamepad
    // buttons while gamepad 0 is connected.
    bool actionAnswersTo(InputAction action, const InputEvent& event, const InputFrame& frame) const;

    // Option stepping with wrap-around, delta +1 or -1; they do not save
    // (core/option_names.cpp).
    void cycleSpeedMode(int delta);
    void cycleScrollDirection(int delta);
    void cycleLaneMod(int delta);
    void cycleChartFilter(int delta);
    void cycleControllerLayout(int delta);
    void cycleTheme(int delta);
    void cycleNoteShape(int delta);
    void cycleLanePalette(int delta);
    void cycleBotPersonality(int delta);

    // The scroll speed the match plays with, from speedMode and its mod value,
    // within 0.5..5; 1 for a speedMode outside the enumeration.
    float effectiveScrollSpeed() const;
};

// How a settings.ini value reads: numbers are clamped into the row's range;
// a NonEmptyText keeps the field when the value is empty.
enum class SettingsKind { Float, Int, Bool, Text, NonEmptyText };

// One key of settings.ini, for the file and for the menus that edit it: the
// field it names (the pointer of its kind is set), the range a loaded or
// stepped number is clamped into, and the step a menu moves it by.
struct SettingsRow {
    const char* key = "";
    SettingsKind kind = SettingsKind::Float;
    float Settings::*floatField = nullptr;
    int32_t Settings::*intField = nullptr;
    bool Settings::*boolField = nullptr;
    std::string Settings::*textField = nullptr;
    double low = 0;
    double high = 0;
    // 0 where no menu steps the value by a number (flags, texts, the file-only
    // noteSpeed and most HUD offsets); 1 for an enumerated option.
    double step = 0;
    // An enumerated option's names; its range is 0..count-1. Null otherwise.
    const OptionNames* options = nullptr;
};

// Every settings.ini key in file order (the key lines excepted).
const std::vector<SettingsRow>& settingsRows();

// The row of that exact key; null when there is none.
const SettingsRow* findSettingsRow(std::string_view key);

}  // namespace kestrove
