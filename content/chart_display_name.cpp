#include "content/chart_display_name.h"

#include "core/number_text.h"

namespace kestrove {

std::string chartDisplayName(const SongRecord& entry) {
    std::string text;
    if (!entry.artist.empty()) text += entry.artist + " - ";
    text += entry.title;
    if (!entry.difficulty.empty()) text += " [" + entry.difficulty + "]";
    if (entry.meter > 0) text += " " + formatInt(entry.meter);
    return text;
}

}  // namespace kestrove
