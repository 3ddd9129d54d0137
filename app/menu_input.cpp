/*
 * Turns this frame's mouse and bound menu actions into a clicked row, a menu step or a refusal
 * sound. The caller supplies the rows, so they should match the layout on screen.
 */
#include "app/menu_input.h"

#include "platform/rl/raylib.h"

namespace kestrove {

std::optional<int> clickedRow(const std::vector<UiRow>& rows) {
    if (!IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) return std::nullopt;
    const UiRow* hit = hitRow(rows, GetMousePosition());
    if (!hit) return std::nullopt;
    // This is the row's own index field, not its position in the vector.
    return hit->index;
}

void playRefusal(AppState& app) {
    HitResult miss;
    miss.judgement = Judgement::Miss;
    app.audio.playJudgement(miss);
}

std::optional<int> stepRowMenu(AppState& app, int& row, const std::vector<UiRow>& rows) {
    const Settings& s = app.settings;
    ModalRowInput input;
    input.clicked = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    input.pointer = GetMousePosition();
    input.back = s.actionPressed(InputAction::MenuBack);
    input.previous = s.actionPressed(InputAction::MenuLeft) || s.actionPressed(InputAction::MenuUp);
    input.next = s.actionPressed(InputAction::MenuRight) || s.actionPressed(InputAction::MenuDown);
    input.select = s.actionPressed(InputAction::MenuSelect);
    input.wheel = wheelStep();
    // stepModalRows can change row, so the value returned below is the row after this frame's
    // move.
    const ModalRowStep step = stepModalRows(row, rows, input);
    if (step.moved) app.audio.playMenu();
    if (step.activate) return row;
    return std::nullopt;
}

}  // namespace kestrove
