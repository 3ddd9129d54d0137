// Overlays drawn over the gameplay frame by the gameplay screen: the versus
// header of an online match, the intro-skip hint with its clickable box, and
// the intro-skip prompt that settles a skip between two online players.
#pragma once

#include <string>
#include <string_view>

#include "core/settings.h"
#include "engine/match.h"
#include "ui/ui_kit.h"

namespace kestrove {

// Both avatars and names; an avatar may be null (the box then shows an initial).
void drawVersusHeader(const Settings& settings, std::string_view p1Name, std::string_view p2Name,
                      const Texture2D* p1Avatar, const Texture2D* p2Avatar);

// The hint's box {W - 214, 116, 170, 42}; a click inside it skips the intro.
Rectangle skipIntroButtonRectFor(int width);
Rectangle skipIntroButtonRect();
// "Skip Intro  " and the key bound to skip_intro.
std::string skipIntroHintText(const Settings& settings);
// Drawn only while the match lets the intro be skipped.
void drawSkipIntroHint(const Settings& settings, const Match& match);

// The prompt's two lines: the opponent's request wins over one's own.
struct SkipPromptText {
    std::string title;
    std::string detail;
};
SkipPromptText skipIntroPromptText(const Settings& settings, bool otherRequested);
// Drawn only while the intro can be skipped and a request is pending on either side.
void drawSkipIntroPrompt(const Settings& settings, const Match& match, bool otherRequested, bool requestSent);

}  // namespace kestrove
