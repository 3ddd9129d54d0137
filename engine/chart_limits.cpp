#include "engine/chart_limits.h"

namespace kestrove {

bool chartTextsFit(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) {
        if (text.size() > kChartMaxTextBytes) return false;
    }
    return true;
}

const char* chartRefusal(const Chart& chart, std::initializer_list<std::string_view> fileNames) {
    if (!chartTextsFit({chart.title, chart.artist, chart.stepType, chart.difficulty, chart.format}) ||
        !chartTextsFit(fileNames)) {
        return kChartTextTooLongMessage;
    }
    // Also refuses a NaN end, though every reader keeps times finite.
    if (!(chart.lastNoteTime <= kChartMaxSeconds)) return kChartTooLongMessage;
    return nullptr;
}

}  // namespace kestrove
