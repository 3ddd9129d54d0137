// The HUD layout editor's drawing: a sample gameplay screen from the HUD
// layout model with every visible element outlined and named, and the side
// panel listing the sixteen elements.
#pragma once

#include <string_view>

#include "core/settings.h"

namespace kestrove {

// draggedElement is -1 when nothing is dragged; draggingRow says the drag
// began on a side-panel row (its label follows the pointer).
void drawHudLayoutEditorScreen(const Settings& settings, int selectedElement, int draggedElement, bool draggingRow,
                               std::string_view statusLine);

}  // namespace kestrove
