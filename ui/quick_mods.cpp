/*
 * Shows, changes and summarises the quick mods held in Settings. Cells are addressed by row
 * number, and the two switches must agree on what a row means, so a new mod needs a case in both
 * as well as a higher kQuickModCount. changeQuickMod writes the setting first and then, for rows 5
 * to 9, passes the result on to the match. modifierSummary works from the settings alone and names
 * what differs from the neutral values.
 */
#include "ui/quick_mods.h"

#include <cmath>
#include <vector>

#include "core/number_text.h"
#include "core/option_names.h"
#include "core/settings_step.h"
#include "ui/ui_kit.h"

namespace kestrove {

namespace {

float stepped(float value, int step, float increment, float low, float high) {
    return stepSettingNumber(value, step, increment, low, high);
}

// "{:+.0f}": the sign is always written.
std::string signedWhole(double value) {
    // signbit is also true for -0.0, so a negative zero gets no plus; 5 becomes "+5".
    const std::string digits = formatDoubleFixed(value, 0);
    return std::signbit(value) ? digits : "+" + digits;
}

std::string rateText(float rate) { return formatDoubleFixed(rate, 2) + "x"; }
std::string offsetText(float offsetMs) { return signedWhole(offsetMs) + "ms"; }
// The settings hold fractions: 0.35 is shown as 35%.
std::string percentText(float fraction) { return formatDoubleFixed(fraction * 100.0, 0) + "%"; }

}  // namespace

std::string quickModCellText(const Settings& settings, int row) {
    switch (row) {
        case 0: return "Playback Rate: " + rateText(settings.playbackRate);
        case 1: return "Chart Offset: " + offsetText(settings.chartOffsetMs);
        case 2: return "Lane Mod: " + laneModName(settings.laneMod);
        case 3: return "Chart Filter: " + chartFilterName(settings.chartFilter);
        case 4: return "Pattern Density: " + percentText(settings.patternDensity);
        // The std::string makes + a string join even where the right-hand side is a plain
        // character pointer.
        case 5: return std::string("Autoplay: ") + onOffText(settings.autoplay);
        case 6: return std::string("No Fail: ") + onOffText(settings.noFail);
        case 7: return std::string("Battle Junk: ") + onOffText(settings.battleJunkEnabled);
        case 8: return "Bot Skill: " + percentText(settings.botSkill);
        case 9: return std::string("Bot Style: ") + botPersonalityName(settings.botPersonality);
        case 10: return "Controller Layout: " + controllerLayoutName(settings.controllerLayout);
        default: return {};
    }
}

bool changeQuickMod(Settings& settings, Match& match, int row, int delta) {
    // The size of delta is dropped: -5 is one step down, and 0 counts as a step up.
    const int step = delta < 0 ? -1 : 1;
    switch (row) {
        // Rows 0 to 4 and row 10 change the settings alone; the match gets no call for them here.
        case 0: settings.playbackRate = stepped(settings.playbackRate, step, 0.05f, 0.5f, 2.0f); break;
        case 1: settings.chartOffsetMs = stepped(settings.chartOffsetMs, step, 5.0f, -250.0f, 250.0f); break;
        case 2: settings.cycleLaneMod(step); break;
        case 3: settings.cycleChartFilter(step); break;
        case 4: settings.patternDensity = stepped(settings.patternDensity, step, 0.05f, 0.35f, 1.75f); break;
        case 5:
            // A flag flips whichever way the step points. The setting flips in local multiplayer
            // too, although the match is then told false.
            settings.autoplay = !settings.autoplay;
            // Two players on one keyboard never hand a side to the bot.
            match.setAutoplay(settings.autoplay && match.mode != MatchMode::LocalMultiplayer);
            break;
        case 6:
            settings.noFail = !settings.noFail;
            match.setNoFail(settings.noFail);
            break;
        case 7:
            settings.battleJunkEnabled = !settings.battleJunkEnabled;
            match.setBattleJunkEnabled(settings.battleJunkEnabled);
            break;
        case 8:
            // The match receives the stepped value, already held within 0.1 to 1.0, so the setter
            // must come second.
            settings.botSkill = stepped(settings.botSkill, step, 0.05f, 0.1f, 1.0f);
            match.setBotSkill(settings.botSkill);
            break;
        case 9:
            settings.cycleBotPersonality(step);
            // The setting is a plain number; the cast relies on the cycling to leave it on an
            // existing BotPersonality.
            match.setBotPersonality(static_cast<BotPersonality>(settings.botPersonality));
            break;
        case 10: settings.cycleControllerLayout(step); break;
        default: return false;
    }
    return true;
}

std::string modifierSummary(const Settings& settings, bool includeBotStyle) {
    std::vector<std::string> parts;
    // Repeated float steps of 0.05 may not land exactly on 1, so a rate this close counts as
    // unchanged. The tolerance is far smaller than one step and hides no real change.
    if (std::fabs(settings.playbackRate - 1.0f) > 0.001f) parts.push_back("Rate " + rateText(settings.playbackRate));
    if (std::fabs(settings.chartOffsetMs) > 0.1f) parts.push_back("Offset " + offsetText(settings.chartOffsetMs));
    // Index 0 is the neutral choice for lane mod, chart filter and bot style, and goes unnamed.
    if (settings.laneMod != 0) parts.push_back(laneModName(settings.laneMod));
    if (settings.chartFilter != 0) parts.push_back(chartFilterName(settings.chartFilter));
    if (std::fabs(settings.patternDensity - 1.0f) > 0.001f) {
        parts.push_back("Density " + percentText(settings.patternDensity));
    }
    if (settings.autoplay) parts.push_back("Autoplay");
    if (settings.noFail) parts.push_back("No Fail");
    // Battle junk is the normal state, so this part reports that it is off, unlike the two flags
    // above.
    if (!settings.battleJunkEnabled) parts.push_back("No Junk");
    // Bot skill and controller layout do not appear in the summary at all.
    if (includeBotStyle && settings.botPersonality != 0) {
        parts.push_back(std::string("Bot ") + botPersonalityName(settings.botPersonality));
    }
    if (parts.empty()) return "No mods";
    // front() is valid because the empty case has returned. A rate of 1.25 with No Fail set gives
    // "Rate 1.25x / No Fail".
    std::string summary = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) summary += " / " + parts[i];
    return summary;
}

}  // namespace kestrove
