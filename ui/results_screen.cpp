/*
 * Turns a finished Match into the results page. One group of functions derives texts such as
 * grade, banner and status from the match, another places box, panels, status line and buttons for
 * a window size, and drawResultsScreen joins them: one wide panel for single play, two side by
 * side otherwise. Accuracy passes through accuracyMillionths before it is graded or printed, so
 * both rest on the same integer. The compact flag chosen in resultsGeometry has to travel on to
 * the panels, whose row offsets depend on it.
 */
#include "ui/results_screen.h"

#include <algorithm>
#include <cmath>

#include "content/chart_display_name.h"
#include "core/number_text.h"
#include "core/text.h"

namespace kestrove {

namespace {

// Local multiplayer counts as a battle too: whatever is not single play has two sides to show.
bool isBattle(const Match& match) { return match.mode != MatchMode::Singleplayer; }

struct GradeBound {
    // Lowest accuracy that earns the grade, inclusive: 999935 stands for 99.9935%.
    long long millionths;
    const char* grade;
};
// Must stay in descending order, because gradeText takes the first bound that is reached.
constexpr GradeBound kGrades[] = {
    {999935, "AAAAA"}, {999800, "AAAA++"}, {999700, "AAAA+"}, {999550, "AAAA"}, {999000, "AAA++"},
    {998000, "AAA+"},  {997000, "AAA"},    {990000, "AA++"},  {965000, "AA+"},  {930000, "AA"},
    {900000, "A++"},   {850000, "A+"},     {800000, "A"},     {700000, "B"},    {600000, "C"},
};

// The judgement counts end 294 px below the panel top; the summary line
// under them keeps clear of their numbers on short panels.
constexpr float kCountsBottom = 294;
// Windows lower than this use the compact geometry and the tighter panel rows.
constexpr float kCompactBelow = 640;

// The rows of a side panel, from its top.
struct PanelRows {
    // The Y values are offsets from the panel's top, so a panel can be placed anywhere.
    float percentY;
    float percentSize;
    float wifeY;
    float cellsY;
    float ruleY;
    float countsY;
    float countsBottom;
};
// The count numbers start 36 px under countsY at size 22. They end at 218 + 58 = 276 here, and at
// 150 + 58 = 208 in the compact set, which is its countsBottom.
constexpr PanelRows kPanelRows{44, 34, 84, 124, 200, 218, kCountsBottom};
constexpr PanelRows kCompactPanelRows{30, 28, 60, 84, 140, 150, 208};

struct JudgementCell {
    Judgement judgement;
    const char* shortName;
};
// The order is the column order on screen, and drawJudgementCountsRow relies on there being six
// entries.
constexpr JudgementCell kCells[] = {{Judgement::Marvelous, "Marv"}, {Judgement::Perfect, "Perf"},
                                    {Judgement::Great, "Great"},    {Judgement::Good, "Good"},
                                    {Judgement::Bad, "Bad"},        {Judgement::Miss, "Miss"}};

Color resultJudgementColor(Judgement judgement, const UiPalette& p) {
    switch (judgement) {
        case Judgement::Marvelous: return p.accentAlt;
        case Judgement::Perfect: return lerpColor(p.accentAlt, p.text, 0.32f);
        case Judgement::Great: return {153, 135, 255, 255};
        case Judgement::Good: return {245, 190, 68, 255};
        case Judgement::Bad: return {255, 130, 73, 255};
        default: return p.danger;
    }
}

}  // namespace

// Rounding to an integer removes the binary error of the double, so an accuracy meant to be
// exactly 0.8 reaches the 800000 bound. NaN gives 0, as llround has no usable result for it.
long long accuracyMillionths(double accuracy) {
    if (std::isnan(accuracy)) return 0;
    // Far beyond any reachable accuracy; keeps the conversion defined.
    return std::llround(std::clamp(accuracy, -1.0e9, 1.0e9) * 1.0e6);
}

// Cuts instead of rounding up, so 0.99999 reads 99.99% and not 100.00%.
std::string resultPercentText(double accuracy) {
    const long long hundredths = accuracyMillionths(accuracy) / 100;  // truncates toward zero
    // The sign is written separately because integer division would lose it: -0.005 becomes -50
    // hundredths, whose whole part is 0, yet the text must be "-0.50%".
    const long long whole = std::llabs(hundredths);
    const std::string digits = std::to_string(whole % 100);
    // One-digit hundredths get a leading zero: 9805 becomes "98.05%".
    return std::string(hundredths < 0 ? "-" : "") + std::to_string(whole / 100) + "." +
           (digits.size() < 2 ? "0" : "") + digits + "%";
}

// Takes millionths: 985000 becomes 98.50%.
std::string accuracyPercentText(long long value) {
    return formatDoubleFixed(static_cast<double>(value) / 10000.0, 2) + "%";
}

std::string gradeText(const PlayerState& player) {
    // Without judgements there is nothing to grade, so the player gets dashes and not a D.
    if (player.totalJudgements() <= 0) return "--";
    const long long m = accuracyMillionths(player.accuracy());
    // An accuracy of 0.9312 gives 931200, which misses 965000 but reaches 930000, so the grade is
    // AA. Below 600000 the loop runs out and D is left.
    for (const GradeBound& bound : kGrades)
        if (m >= bound.millionths) return bound.grade;
    return "D";
}

std::string resultBannerText(const Match& match) {
    // A roundWinner other than 1 counts as a failed stage here and as the other side's win below.
    if (match.mode == MatchMode::Singleplayer) return match.roundWinner == 1 ? "Stage Clear" : "Stage Failed";
    const std::string winner = match.roundWinner == 1                 ? "Player 1"
                               : match.mode == MatchMode::BotBattle ? "Bot"
                                                                      : "Player 2";
    return winner + (match.setComplete ? " Wins Set" : " Wins Round");
}

std::string resultsChartLine(const std::optional<SongRecord>& song, const Match& match) {
    // Without a song record the title kept by the match has to do, without artist or difficulty.
    if (!song) return match.title();
    std::string line = shownChartTitle(*song);
    // An artist made up of blanks is left out, so the line has no dangling dash.
    if (!trimView(song->artist).empty()) line += " - " + song->artist;
    return line + " [" + song->difficulty + " " + std::to_string(song->meter) + "]";
}

std::string battleStatusLine(const Match& match) {
    const MatchSummaryStats& r = match.roundStats;
    const std::string opponent = match.mode == MatchMode::BotBattle ? "Bot" : "P2";
    // A negative duration is shown as zero time.
    const std::string clock = formatClock(std::max(r.duration, 0.0));
    const std::string set = "Set P1 " + std::to_string(r.playerRoundsWon) + " - " +
                            std::to_string(r.opponentRoundsWon) + " " + opponent;
    const char* reason = "Round ended";
    // The reason is stored as a number; a value without a case here keeps the neutral "Round
    // ended".
    switch (static_cast<RoundEndReason>(r.reason)) {
        case RoundEndReason::ChartComplete: reason = "Chart complete"; break;
        case RoundEndReason::TimeLimit: reason = "Time limit"; break;
        case RoundEndReason::PlayerHealthDepleted: reason = "P1 health depleted"; break;
        case RoundEndReason::OpponentHealthDepleted: reason = "Opponent health depleted"; break;
        default: break;
    }
    return "R" + std::to_string(r.roundNumber) + " " + reason + "  /  " + set + "  /  " + clock +
           " elapsed  /  value P1 " + std::to_string(r.playerValue) + " " + opponent + " " +
           std::to_string(r.opponentValue) + "  /  pressure P1 " + std::to_string(r.playerPressure) + " " + opponent +
           " " + std::to_string(r.opponentPressure);
}

const char* gameModeName(MatchMode mode) {
    switch (mode) {
        case MatchMode::Singleplayer: return "Singleplayer Dance";
        case MatchMode::BotBattle: return "Bot Battle";
        case MatchMode::LocalMultiplayer: return "Local Multiplayer";
    }
    // Reached by a value outside the enumerators. The switch has no default, which lets a compiler
    // warn when a new mode lacks its name.
    return "Unknown";
}

std::vector<UiRow> resultsLayoutFor(int width, int height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    // The 24 px are the two gaps of 12. At 1280 px wide the buttons reach their 210 px limit and
    // start at 313, 535 and 757. The 260 floor keeps them about 79 px wide on very narrow windows.
    const float bw = std::min((std::max(W - 88, 260.0f) - 24) / 3, 210.0f);
    const float x0 = W / 2 - (3 * bw + 24) / 2;
    std::vector<UiRow> rows;
    for (int i = 0; i < 3; ++i) rows.push_back({x0 + static_cast<float>(i) * (bw + 12), H - 62, bw, 38, i});
    return rows;
}

std::vector<UiRow> resultsLayout() { return resultsLayoutFor(GetScreenWidth(), GetScreenHeight()); }

std::string resultsButtonLabel(const Match& match, int row) {
    if (row == 0) return "Back to Songs";
    if (row == 2) return "Main Menu";
    // Reached for the middle button, whose label depends on how play goes on.
    if (match.mode == MatchMode::Singleplayer) return "Retry";
    return match.setComplete ? "New Set" : "Next Round";
}

// Picks between two arrangements by window height. The full one sets just the box and the panel
// height here; the compact one moves the texts and the panel top as well.
ResultsGeometry resultsGeometry(int width, int height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float w = std::min(W - 88, 1120.0f);
    ResultsGeometry g;
    g.compact = H < kCompactBelow;
    if (!g.compact) {
        // At 720 px high the box is 470 high and the panels 306, enough for counts that end at
        // 294. At 640 the lower limit of 420 applies and the panels shrink to 256, a case
        // resultSummaryPosition handles.
        g.box = {W / 2 - w / 2, 126, w, std::clamp(H - 250, 420.0f, 640.0f)};
        g.panelHeight = g.box.height - 164;
        return g;
    }
    g.box = {W / 2 - w / 2, 126, w, std::clamp(H - 238, 320.0f, 420.0f)};
    g.bannerY = 136;
    g.bannerSize = 30;
    g.chartY = 174;
    g.battleY = 196;
    g.gradeLabelY = 136;
    g.gradeCentreY = 172;
    g.gradePercentY = 194;
    g.panelTop = 222;
    // The panel runs from its top to 12 px above the box's bottom. Even the smallest box of 320
    // leaves 446 - 12 - 222 = 212 px, just above the 208 the compact counts need.
    g.panelHeight = g.box.y + g.box.height - 12 - g.panelTop;
    return g;
}

Rectangle resultsMainBox(int width, int height) { return resultsGeometry(width, height).box; }

int resultsGradeFontSize(std::string_view grade) {
    // 164 px is the width of the grade column; longer grades drop to the smaller size. The copy
    // gives MeasureText the terminated string it needs, which a view doesn't promise.
    return MeasureText(std::string(grade).c_str(), 48) > 164 ? 35 : 48;
}

void drawJudgementCountsRow(const PlayerState& player, Rectangle rect, const UiPalette& palette) {
    const float cell = rect.width / 6;
    for (int i = 0; i < 6; ++i) {
        const float cx = rect.x + static_cast<float>(i) * cell;
        const Color c = resultJudgementColor(kCells[i].judgement, palette);
        // The 8 px taken off the coloured rule form the gap between columns.
        DrawRectangleRec({cx, rect.y, cell - 8, 2}, withAlphaByte(c, 163));
        drawTextAt(kCells[i].shortName, cx, rect.y + 12, 14, c);
        drawTextAt(std::to_string(player.judgementCount(kCells[i].judgement)), cx, rect.y + 36, 22, palette.text);
    }
}

// Draws one side from top to bottom with offsets from the chosen row set. highlighted marks the
// winner through the caption and the accent colours. The panel's height affects nothing but the
// place of the summary line.
void drawPlayerResultPanel(const PlayerState& player, std::string_view title, Rectangle rect, bool highlighted,
                           const UiPalette& p, bool compact) {
    const float px = rect.x, py = rect.y, pw = rect.width;
    const PanelRows& r = compact ? kCompactPanelRows : kPanelRows;
    drawTextAt(title, px, py, 22, p.text);
    drawTextAt(highlighted ? "Winner" : "Result", px + pw - 92, py + 4, 15, highlighted ? p.accentAlt : p.textDim);
    const std::string percent = resultPercentText(player.accuracy());
    drawTextAt(percent, px, py + r.percentY, r.percentSize, highlighted ? p.accentAlt : p.text);
    drawTextAt("Wife Score", px, py + r.wifeY, 15, p.textDim);
    // Misses are left out, so hits can be lower than the total number of judgements in the last
    // line.
    const int hits = player.marvelousCount + player.perfectCount + player.greatCount + player.goodCount +
                     player.badCount;
    struct Cell {
        const char* label;
        std::string value;
        Color color;
    };
    // Percent repeats the string made above, so both places agree. Health turns to the danger
    // colour below 36.
    const Cell cells[5] = {
        {"Grade", gradeText(player), highlighted ? p.accent : p.text},
        {"Percent", percent, p.accentAlt},
        {"Max Combo", std::to_string(player.maxCombo) + "x", p.text},
        {"Hits", std::to_string(hits), p.text},
        {"Health", std::to_string(player.health), player.health < 36 ? p.danger : p.accentAlt},
    };
    const float d = pw / 5;
    for (int i = 0; i < 5; ++i)
        drawLabelValue({px + static_cast<float>(i) * d, py + r.cellsY, d - 14, 58}, cells[i].label, cells[i].value,
                       cells[i].color, p);
    DrawLineEx({px, py + r.ruleY}, {px + pw, py + r.ruleY}, 1, withAlphaByte(p.text, 51));
    drawJudgementCountsRow(player, {px, py + r.countsY, pw, r.countsBottom - r.countsY}, p);
    const std::string summary = std::to_string(player.totalJudgements()) + " judgements / " +
                                std::to_string(player.landedJunk()) + " junk left";
    // The width is measured first because the line is right-aligned when it has to move up.
    const Vector2 at = resultSummaryPosition(rect, static_cast<float>(MeasureText(summary.c_str(), 15)), compact);
    drawTextAt(summary, at.x, at.y, 15, p.textDim);
}

Vector2 resultSummaryPosition(Rectangle panel, float textWidth, bool compact) {
    const PanelRows& r = compact ? kCompactPanelRows : kPanelRows;
    // A panel shorter than the counts has no room under them (the status line
    // follows below the box): the line moves up, right of "Wife Score".
    if (panel.height < r.countsBottom) return {panel.x + panel.width - textWidth, panel.y + r.wifeY};
    // Normally 28 px above the panel's bottom, but at least 8 px under the counts. A full panel
    // 400 px high puts the line at 372; at 306 px the counts win and it goes to 302.
    return {panel.x, std::max(panel.y + panel.height - 28, panel.y + r.countsBottom + 8)};
}

// Places the status line between box and buttons. At 720 px high the first choice, 612, fits. At
// 640 it would be 532, inside the box that ends at 546, so it moves to 550.
Rectangle resultsStatusRect(int width, int height) {
    const Rectangle box = resultsMainBox(width, height);
    const float W = static_cast<float>(width);
    const float buttonsY = resultsLayoutFor(width, height).front().y;
    // Above the buttons, and below the main box on a window too short for both.
    const float y = std::min(std::max(static_cast<float>(height) - 108, box.y + box.height + 4), buttonsY - 28);
    return {60, y, W - 120, 24};
}

// Paints from back to front: backdrop, main box, headline texts, the grade of player one, panels,
// status line and buttons. It takes the match as it is and changes nothing in it.
void drawResultsScreen(const Settings& settings, const Match& match, const std::optional<SongRecord>& song,
                       int selectedRow, bool canContinue, std::string_view statusLine,
                       std::vector<UiRow>* outRows) {
    const UiPalette p = uiPalette(settings);
    const int W = GetScreenWidth();
    const int H = GetScreenHeight();
    // The status line is shown once, above the buttons: the backdrop's own
    // footer line would run under the button row.
    drawBackdrop(settings, std::string("Results - ") + gameModeName(match.mode), "");
    const ResultsGeometry g = resultsGeometry(W, H);
    const Rectangle box = g.box;
    const float x = box.x, w = box.width;
    drawPanel(box, withAlphaByte(p.panel, 244), withAlphaByte(p.text, 63));
    const bool p1Won = match.roundWinner == 1;
    drawTextAt(resultBannerText(match), x + 28, g.bannerY, static_cast<float>(g.bannerSize),
               p1Won ? p.accentAlt : p.danger);
    // The text ends 24 px before the grade column, which starts 206 px from the box's right edge.
    drawTextAt(fitText(resultsChartLine(song, match), 18, w - 260), x + 30, g.chartY, 18, p.textDim);
    if (isBattle(match)) drawTextAt(fitText(battleStatusLine(match), 16, w - 280), x + 30, g.battleY, 16, p.accent);

    const float gx = x + w - 206;
    const PlayerState& one = match.players[0];
    drawTextAt("Final Grade", gx, g.gradeLabelY, 14, p.textDim);
    const std::string grade = gradeText(one);
    const int gradeSize = resultsGradeFontSize(grade);
    const float gradeWidth = static_cast<float>(MeasureText(grade.c_str(), gradeSize));
    // gx + 82 is the middle of the 164 px column. Centring vertically as well keeps the small and
    // the large grade on the same middle line.
    DrawText(grade.c_str(), static_cast<int>(gx + 82 - gradeWidth / 2),
             static_cast<int>(g.gradeCentreY - static_cast<float>(gradeSize) / 2), gradeSize,
             p1Won ? p.accent : p.text);
    drawTextCentered(resultPercentText(one.accuracy()), {gx, g.gradePercentY, 164, 20}, 15, p.accentAlt);

    const float top = g.panelTop;
    const float panelHeight = g.panelHeight;
    if (isBattle(match)) {
        // Margins of 30 px on both sides and a gap of 34 between the panels. With w = 1120 a panel
        // is 513 wide, the second starts at 577 and ends at 1090, and the divider stands in the
        // middle of the gap.
        const float pw = (w - 60 - 34) / 2;
        drawPlayerResultPanel(one, "Player 1", {x + 30, top, pw, panelHeight}, p1Won, p, g.compact);
        const float divider = x + 30 + pw + 17;
        DrawLineEx({divider, top}, {divider, top + panelHeight - 10}, 1, withAlphaByte(p.text, 45));
        // Highlighted exactly when player one is not, so one of the two panels is marked as the
        // winner.
        drawPlayerResultPanel(match.players[1], match.mode == MatchMode::BotBattle ? "Bot" : "Player 2",
                              {x + 30 + pw + 34, top, pw, panelHeight}, !p1Won, p, g.compact);
    } else {
        drawPlayerResultPanel(one, "Player", {x + 30, top, w - 60, panelHeight}, p1Won, p, g.compact);
    }

    if (!statusLine.empty())
        drawTextCentered(fitText(statusLine, 17, static_cast<float>(W) - 120), resultsStatusRect(W, H), 17,
                         p.textDim);

    const std::vector<UiRow> rows = resultsLayoutFor(W, H);
    for (const UiRow& row : rows) {
        // canContinue affects just the middle button. A dimmed button is still part of outRows, so
        // the input side needs the same condition.
        const bool enabled = row.index != 1 || canContinue;
        const bool selected = row.index == selectedRow;
        // These faint colours remain for a disabled button even while it is selected.
        Color fill = withAlphaByte(p.panelRaised, 81), border = withAlphaByte(p.text, 30);
        if (enabled && selected) fill = p.panelRaised, border = p.accent;
        else if (enabled) fill = withAlphaByte(p.panelRaised, 158), border = withAlphaByte(p.text, 56);
        drawPanel(rowRect(row), fill, border);
        const std::string label = resultsButtonLabel(match, row.index);
        const float m = static_cast<float>(MeasureText(label.c_str(), 17));
        // 8.5 is half the font size of 17, which centres the label in the button's height.
        DrawText(label.c_str(), static_cast<int>(row.x + row.width / 2 - m / 2),
                 static_cast<int>(row.y + row.height / 2 - 8.5f), 17,
                 enabled ? p.text : withAlphaByte(p.textDim, 158));
    }
    if (outRows) *outRows = rows;
}

}  // namespace kestrove
