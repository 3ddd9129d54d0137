/*
 * Chooses the texts to show for a chart and replaces blank fields with fallbacks. Trimming serves
 * only the blank tests, so a text that is shown keeps its own spaces.
 */
#include "content/chart_display_name.h"

#include "core/number_text.h"
#include "core/text.h"

namespace kestrove {

std::string shownChartTitle(std::string_view title, const std::filesystem::path& source) {
    if (!trimView(title).empty()) return std::string(title);
    // "#TITLE:;" reads as an empty title; a blank row tells the player nothing.
    std::string stem = source.stem().string();
    if (!trimView(stem).empty()) return stem;
    return std::string(title);
}

std::string shownChartTitle(const SongRecord& entry) { return shownChartTitle(entry.title, entry.source); }

std::string shownChartArtist(const SongRecord& entry) {
    return trimView(entry.artist).empty() ? std::string("Unknown artist") : entry.artist;
}

// With a blank artist and title, the source "night.sm", difficulty "Hard" and meter 12, the result
// is "night [Hard] 12".
std::string chartDisplayName(const SongRecord& entry) {
    std::string text;
    if (!trimView(entry.artist).empty()) text += entry.artist + " - ";
    text += shownChartTitle(entry);
    if (!entry.difficulty.empty()) text += " [" + entry.difficulty + "]";
    if (entry.meter > 0) text += " " + formatInt(entry.meter);
    return text;
}

}  // namespace kestrove
