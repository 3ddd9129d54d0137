#include "app/tutorial_flow.h"

#include "app/menu_flows.h"
#include "app/menu_input.h"
#include "ui/tutorial_screen.h"

namespace kestrove {

void stepTutorial(AppState& app) {
    const std::optional<int> clicked = clickedRow(tutorialLayout(app.settings));
    if (app.settings.actionPressed(InputAction::MenuBack) || clicked == 1) {
        app.screen = Screen::MainMenu;
        app.audio.playMenu();
    } else if (app.settings.actionPressed(InputAction::MenuSelect) || clicked == 0) {
        // The main menu's own way in, clean-up included, so no earlier
        // connection lingers into the play.
        openSongSelect(app, MatchMode::Singleplayer);
    }
}

}  // namespace kestrove
