/*
 * Carries a frame of input through the online hub overlay in three stages. readHubOverlayInput
 * turns the window's state into plain values, stepHubOverlay applies them to the hub state and
 * returns the effects it wants, and updateOnlineOverlay carries these out. The middle stage
 * changes only the tab, scroll, chat focus and chat line, and starts no job or sound itself.
 * Closing ends the step at once, so nothing else from that frame is acted on.
 */
#include "app/hub_overlay_input.h"

#include <cmath>

#include "core/text.h"
#include "ui/hub_overlay.h"

namespace kestrove {

namespace {

// Keys whose press also types into or edits the chat line.
bool keyEditsChatLine(int key) {
    // For printing keys raylib's key codes lie in the printable ASCII range: Q is 81 and counts,
    // Escape is 256 and does not.
    return (key >= 32 && key <= 126) || (key >= KEY_KP_0 && key <= KEY_KP_EQUAL) || key == KEY_BACKSPACE ||
           key == KEY_ENTER;
}

bool chatSendPending(const OnlineJobList& jobs) {
    for (const OnlineJob& job : jobs.jobs) {
        // A send on its way is known only by its job's name, so the jobs that send chat must keep
        // this prefix.
        if (startsWith(job.name, "chat-send-")) return true;
    }
    return false;
}

void changeTab(OnlineHubState& hub, int32_t tab, HubOverlayEffects& effects) {
    hub.tab = tab;
    hub.scroll = 0;
    hub.chatFocused = false;
    effects.refresh = true;
    effects.refreshWithChat = tab == static_cast<int32_t>(HubTab::Chat);
    effects.menuSound = true;
}

}  // namespace

HubOverlayInput readHubOverlayInput(const Settings& settings, const OnlineHubState& hub) {
    HubOverlayInput in;
    const int backKey = settings.keyFor(InputAction::MenuBack);
    if (hub.chatFocused && keyEditsChatLine(backKey)) {
        // A press of the bound key goes to the line, but the action still closes the overlay when
        // it was triggered some other way.
        in.back = IsKeyPressed(KEY_ESCAPE) || (settings.actionPressed(InputAction::MenuBack) && !IsKeyPressed(backKey));
    } else {
        in.back = settings.actionPressed(InputAction::MenuBack) || (hub.chatFocused && IsKeyPressed(KEY_ESCAPE));
    }
    in.clicked = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    in.pointer = GetMousePosition();
    in.right = IsKeyPressed(KEY_RIGHT);
    in.left = IsKeyPressed(KEY_LEFT);
    in.wheel = GetMouseWheelMove();
    in.enter = IsKeyPressed(KEY_ENTER);
    in.backspace = IsKeyPressed(KEY_BACKSPACE);
    // Drained even without focus, so that letters typed earlier do not turn up in the line once it
    // gets the focus.
    for (int c = GetCharPressed(); c != 0; c = GetCharPressed()) in.characters.push_back(c);
    return in;
}

HubOverlayEffects stepHubOverlay(OnlineHubState& hub, const HubOverlayInput& input, int width, int height,
                                 bool loggedIn, bool sendPending) {
    HubOverlayEffects effects;
    if (!hub.open) return effects;
    if (input.back) {
        effects.close = true;
        return effects;
    }
    const HubOverlayLayout layout = hubOverlayLayout(width, height);
    const bool onChat = hub.tab == static_cast<int32_t>(HubTab::Chat);
    if (input.clicked) {
        if (CheckCollisionPointRec(input.pointer, layout.closeBox)) {
            effects.close = true;
            return effects;
        }
        if (const UiRow* tab = layout.showTabs ? hitRow(layout.tabs, input.pointer) : nullptr) {
            changeTab(hub, tab->index, effects);
        } else if (onChat && loggedIn) {
            // A click on the line gives it the focus, and a click elsewhere takes it away.
            hub.chatFocused = layout.showBottomLine && CheckCollisionPointRec(input.pointer, layout.bottomLine);
            if (hub.chatFocused) effects.menuSound = true;
        } else {
            hub.chatFocused = false;
        }
    }
    if (input.right) {
        changeTab(hub, (hub.tab + 1) % kHubTabCount, effects);
    } else if (input.left) {
        // Adding the count first keeps the value from going negative: from tab 0 it wraps to the
        // last one.
        changeTab(hub, (hub.tab + kHubTabCount - 1) % kHubTabCount, effects);
    }
    if (std::fabs(input.wheel) >= 0.01f && CheckCollisionPointRec(input.pointer, layout.panel)) {
        // One line per frame however far the wheel turned, and never below 0.
        hub.scroll = std::max(hub.scroll + (input.wheel > 0 ? 1 : -1), 0);
    }
    // The tab is read again instead of using onChat, because a click or arrow key above may have
    // changed it.
    if (hub.tab == static_cast<int32_t>(HubTab::Chat) && loggedIn) {
        if (input.enter) {
            if (!hub.chatFocused) {
                hub.chatFocused = true;
            } else if (!hub.chatInput.empty() && !sendPending) {
                // The line stays until the send succeeds; a second Enter meanwhile would send it twice.
                effects.sendChat = true;
            }
            effects.menuSound = true;
        }
        if (input.backspace && hub.chatFocused && !hub.chatInput.empty()) hub.chatInput.pop_back();
    }
    for (const int c : input.characters) {
        // Runs after Enter and Backspace, so a character typed in the same frame as the focusing
        // Enter is kept. Others than printable ASCII, and those past the length limit, are
        // dropped.
        if (hub.chatFocused && c >= 32 && c <= 126 && hub.chatInput.size() < kMaxChatInputLength) {
            hub.chatInput.push_back(static_cast<char>(c));
        }
    }
    return effects;
}

void updateOnlineOverlay(AppState& app) {
    if (!app.hub.open) return;
    app.overlayBusy = true;
    const HubOverlayInput input = readHubOverlayInput(app.settings, app.hub);
    const HubOverlayEffects effects = stepHubOverlay(app.hub, input, GetScreenWidth(), GetScreenHeight(),
                                                     app.account.loggedIn, chatSendPending(app.jobs));
    if (effects.close) {
        closeOnlineOverlay(app.hub, app.overlayBusy, app.statusLine);
        app.audio.playMenu();
        return;
    }
    if (effects.refresh) refreshOnlineHub(app.jobs, app.services, app.account, app.hub, effects.refreshWithChat);
    if (effects.sendChat) sendHubChat(app.jobs, app.services, app.account, app.hub, app.jobCounter);
    if (effects.menuSound) app.audio.playMenu();
}

}  // namespace kestrove
