// The results screen: banner, chart line, player one's final grade, one panel
// per side with figures and judgement counts, the battle line of battle modes
// and three buttons. It draws the match as the round left it and changes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/song_record.h"
#include "core/settings.h"
#include "engine/match.h"
#include "ui/ui_kit.h"

namespace kestrove {

// Accuracy in millionths, rounded: the one basis of every shown percent and
// grade, so float noise (0.57 stored as 0.569999...) changes neither.
long long accuracyMillionths(double accuracy);
// "98.76%": the accuracy cut (not rounded) to hundredths of a percent.
std::string resultPercentText(double accuracy);
// "{:.2f}%" of value / 10000, value being a percentage times 10000.
std::string accuracyPercentText(long long value);

// "--" before any judgement, else "AAAAA" ... "D" by accuracy.
std::string gradeText(const PlayerState& player);
// "Stage Clear" / "Stage Failed", or "<winner> Wins Set" / "<winner> Wins Round".
std::string resultBannerText(const Match& match);
// Title - artist [difficulty meter] of the library entry, else the match's title.
std::string resultsChartLine(const std::optional<SongRecord>& song, const Match& match);
std::string battleStatusLine(const Match& match);
// "Singleplayer Dance", "Bot Battle", "Local Multiplayer", else "Unknown".
const char* gameModeName(MatchMode mode);

// The three buttons: Back to Songs (0), Retry / Next Round / New Set (1), Main Menu (2).
std::vector<UiRow> resultsLayoutFor(int width, int height);
std::vector<UiRow> resultsLayout();
std::string resultsButtonLabel(const Match& match, int row);
// The main box: min(W - 88, 1120) wide, clamp(H - 250, 420, 640) high, top 126.
// Below 640 px of window height the screen is compact: the header lines sit
// closer, the panels start at 222 and pack their rows, and the box is
// clamp(H - 238, 320, 420) high, so it ends above the status line.
Rectangle resultsMainBox(int width, int height);

// Where the header lines and the side panels go.
struct ResultsGeometry {
    bool compact = false;
    Rectangle box{};
    float bannerY = 150;
    int bannerSize = 34;
    float chartY = 198;
    float battleY = 224;
    float gradeLabelY = 150;
    float gradeCentreY = 195;
    float gradePercentY = 218;
    float panelTop = 258;
    float panelHeight = 0;
};
ResultsGeometry resultsGeometry(int width, int height);

// The status line's box: 108 px above the bottom, pushed below the main box
// on short windows (but kept above the buttons).
Rectangle resultsStatusRect(int width, int height);

// 48, or 35 when the grade is wider than 164 px at 48.
int resultsGradeFontSize(std::string_view grade);

// A compact panel packs its rows: the counts end 208 px below its top instead of 294.
void drawPlayerResultPanel(const PlayerState& player, std::string_view title, Rectangle rect, bool highlighted,
                           const UiPalette& palette, bool compact = false);
// Top-left of a panel's "N judgements / N junk left" line of that width: under
// the counts, or right of "Wife Score" on a panel shorter than the counts.
Vector2 resultSummaryPosition(Rectangle panel, float textWidth, bool compact = false);
void drawJudgementCountsRow(const PlayerState& player, Rectangle rect, const UiPalette& palette);
void drawResultsScreen(const Settings& settings, const Match& match, const std::optional<SongRecord>& song,
                       int selectedRow, bool canContinue, std::string_view statusLine,
                       std::vector<UiRow>* outRows = nullptr);

}  // namespace kestrove
