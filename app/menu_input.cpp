#include "app/menu_input.h"

#include "platform/rl/raylib.h"

namespace kestrove {

std::optional<int> clickedRow(const std::vector<UiRow>& rows) {
    if (!IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) return std::nullopt;
    const UiRow* hit = hitRow(rows, GetMousePosition());
    if (!hit) return std::nullopt;
    return hit->index;
}

std::optional<int> stepRowMenu(AppState& app, int& row, int count, const std::vector<UiRow>& rows) {
    if (const std::optional<int> clicked = clickedRow(rows)) {
        row = clampIndex(*clicked, count);
        return row;
    }
    const Settings& s = app.settings;
    if (s.actionPressed(InputAction::MenuBack)) {
        row = 0;
        return row;
    }
    if (s.actionPressed(InputAction::MenuLeft) || s.actionPressed(InputAction::MenuUp)) {
        previousIndex(row, count);
        app.audio.playMenu();
    } else if (s.actionPressed(InputAction::MenuRight) || s.actionPressed(InputAction::MenuDown)) {
        nextIndex(row, count);
        app.audio.playMenu();
    } else if (const int step = wheelStep(); step != 0) {
        stepIndexByWheel(row, count, step);
        app.audio.playMenu();
    }
    if (s.actionPressed(InputAction::MenuSelect)) return row;
    return std::nullopt;
}

}  // namespace kestrove
