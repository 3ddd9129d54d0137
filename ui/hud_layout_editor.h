// The HUD layout editor's drawing: a sample gameplay screen from the HUD
// layout model with every visible element outlined and named, and the side
// panel listing the sixteen elements.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "ui/ui_kit.h"

namespace kestrove {

// The help lines above the side panel, wrapped to its width: the bottom of a
// short window is taken by the sample Score and message elements.
struct HudEditorHelp {
    Rectangle rect{};
    std::vector<std::string> lines;
};
HudEditorHelp hudEditorHelpFor(int width);

// Where the status line goes: bottom left, as wide as the band is free of
// the visible elements (on a short window the board's messages reach it).
Rectangle hudEditorStatusRectFor(const Settings& settings, int width, int height);

// The name tag of an element: on an opaque chip just above its box (below it
// at the window's top), so it never mixes with the sample content.
Rectangle hudEditorTagRect(Rectangle element, const char* name);

// draggedElement is -1 when nothing is dragged; draggingRow says the drag
// began on a side-panel row (its label follows the pointer).
void drawHudLayoutEditorScreen(const Settings& settings, int selectedElement, int draggedElement, bool draggingRow,
                               std::string_view statusLine);

}  // namespace kestrove
