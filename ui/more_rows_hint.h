// The "3 more above" / "1 more below" hints of a scrolled row list.
#pragma once

#include <string>

#include "platform/rl/raylib.h"

namespace kestrove {

// "N more above" or "N more below".
std::string moreRowsText(int hidden, bool above);

// The hint right-aligned in its rectangle; nothing when no row is hidden.
void drawMoreRowsHint(Rectangle rect, int hidden, bool above, int fontSize, Color color);

}  // namespace kestrove
