/*
 * Draws the versus header and the two intro-skip overlays at fixed heights, with the window width
 * as the one thing that moves them sideways. The button box and the wording come from functions
 * that draw nothing, so a hit test can use the same rectangle as the drawing. Both skip overlays
 * ask canSkipIntro before anything else, and both take the key name through skipKeyName, so a
 * rebound key shows in each.
 */
#include "ui/intro_prompts.h"

#include "core/input_actions.h"

namespace kestrove {

namespace {

std::string skipKeyName(const Settings& settings) { return keyName(settings.keyFor(InputAction::SkipIntro)); }

}  // namespace

void drawVersusHeader(const Settings& settings, std::string_view p1Name, std::string_view p2Name,
                      const Texture2D* p1Avatar, const Texture2D* p2Avatar) {
    const UiPalette p = uiPalette(settings);
    const float W = static_cast<float>(GetScreenWidth());
    drawAvatarBox(p, {70, 114, 72, 72}, p1Avatar, p1Name, p.accent);
    drawAvatarBox(p, {W - 142, 114, 72, 72}, p2Avatar, p2Name, p.accentAlt);
    // The P1 and P2 fallbacks apply to the text alone; the avatar boxes get the names as passed,
    // even when empty.
    const std::string left = fitText(p1Name.empty() ? "P1" : p1Name, 17, 180);
    drawTextAt(left, 70, 194, 17, p.text);
    const std::string right = fitText(p2Name.empty() ? "P2" : p2Name, 17, 180);
    // Measured after fitting, so the shortened name still ends at W - 70, the right edge of its
    // avatar box (W - 142 + 72).
    const float rightWidth = MeasureTextEx(GetFontDefault(), right.c_str(), 17, 1).x;
    drawTextAt(right, W - 70 - rightWidth, 194, 17, p.text);
}

Rectangle skipIntroButtonRectFor(int width) { return {static_cast<float>(width) - 214, 116, 170, 42}; }

Rectangle skipIntroButtonRect() { return skipIntroButtonRectFor(GetScreenWidth()); }

std::string skipIntroHintText(const Settings& settings) { return "Skip Intro  " + skipKeyName(settings); }

void drawSkipIntroHint(const Settings& settings, const Match& match) {
    if (!canSkipIntro(match)) return;
    const UiPalette p = uiPalette(settings);
    const Rectangle r = skipIntroButtonRect();
    drawPanel(r, withAlphaByte(p.panel, 224), withAlphaByte(p.accentAlt, 163));
    // Long key names ("Numpad Enter") would run past the box: the text shrinks to fit.
    drawTextFitCentered(skipIntroHintText(settings), r, 16, p.text);
}

SkipPromptText skipIntroPromptText(const Settings& settings, bool otherRequested) {
    if (otherRequested)
        return {"Other player wants to skip the intro", "Press " + skipKeyName(settings) + " to accept."};
    return {"Skip request sent", "Waiting for the other player to accept."};
}

void drawSkipIntroPrompt(const Settings& settings, const Match& match, bool otherRequested, bool requestSent) {
    if (!canSkipIntro(match) || (!otherRequested && !requestSent)) return;
    const UiPalette p = uiPalette(settings);
    // 260 is half the panel's 520 px: a 1280 px window puts it from 380 to 900.
    const float x = static_cast<float>(GetScreenWidth()) / 2 - 260;
    drawPanel({x, 116, 520, 92}, withAlphaByte(p.panel, 239), withAlphaByte(otherRequested ? p.accent : p.accentAlt, 178));
    const SkipPromptText text = skipIntroPromptText(settings, otherRequested);
    drawTextAt(text.title, x + 22, 134, 22, p.text);
    drawTextAt(text.detail, x + 22, 170, 17, otherRequested ? p.accentAlt : p.textDim);
}

}  // namespace kestrove
