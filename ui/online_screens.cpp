/*
 * Lays out and draws the multiplayer menu, the LAN join form, the online lobby and the account
 * form, and decides which characters and port steps their fields accept. The layout functions
 * depend only on the window size and return rows whose index names the item; the draw functions
 * read the current window size and paint from the settings and state passed in. Three of them also
 * append their rows to outRows when it is given, while the join form leaves its buttons to
 * lanJoinLayout. Nothing here carries out a choice or keeps state, so positions shared by a layout
 * and its drawing must change together.
 */
#include "ui/online_screens.h"

#include <algorithm>

#include "core/number_text.h"
#include "lan/lan_connection.h"
#include "online/online_list_rows.h"
#include "ui/gameplay_palette.h"

namespace kestrove {

namespace {

bool isAsciiLetterOrDigit(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Leaves 64 px on each side until the cap: a 1000 px window gives 872, and from 1168 px on it
// stays at 1040.
float lobbyPanelWidth(int width) { return static_cast<float>(std::min(width - 128, 1040)); }

// The lobby's rows from top to bottom. Below 700 px the panel starts right
// under the header and its gaps close, so it ends above the footer.
struct LobbyRows {
    float dy = 0;  // shift of the heading and the two boxes
    float buttonsY = 456;
    float bottomLineY = 562;
    float panelHeight = 454;
};

LobbyRows lobbyRows(int height) {
    // The empty braces take the member defaults, a panel from y 150 to 604; the short set below
    // runs from 124 to 520.
    if (height >= 700) return {};
    return {-26, 406, 490, 396};
}

// Appends without clearing, so rows already collected by the caller stay in front; a null out is
// accepted.
void appendRows(std::vector<UiRow>* out, const std::vector<UiRow>& rows) {
    if (out) out->insert(out->end(), rows.begin(), rows.end());
}

void drawLabelledValue(float x, float y, std::string_view label, std::string_view value, Color valueColor,
                       float valueWidth, const UiPalette& p) {
    drawTextAt(label, x, y, 16, p.textDim);
    // The value starts 166 px right of its label and 2 px higher, which evens out its larger font.
    drawTextAt(fitText(value, 18, valueWidth), x + 166, y - 2, 18, valueColor);
}

// Long hint lines shrink before they are cut, so narrow windows keep the whole sentence when they can.
void drawShrunkText(std::string_view text, float x, float y, int size, float maxWidth, Color color) {
    // The size never drops under 12; text still too wide at 12 is then cut by fitText.
    const int fitted = std::max(fitFontSize(text, size, static_cast<int>(maxWidth)), 12);
    drawTextAt(fitText(text, fitted, maxWidth), x, y, static_cast<float>(fitted), color);
}

void drawLabelCentred(std::string_view text, const UiRow& row, float y, Color color) {
    // Cut first and measured after, so a shortened label is centred by what is really shown.
    const std::string fitted = fitText(text, 18, row.width - 8);
    const float w = static_cast<float>(MeasureText(fitted.c_str(), 18));
    drawTextAt(fitted, row.x + (row.width - w) / 2, y, 18, color);
}

}  // namespace

// The six rows end 12 px above the footer: a low window packs them closer.
float multiplayerRowStep(int height) {
    // The added 12 is the gap under the last row, which needs no room. With six rows, height 600
    // gives 372 / 6 = 62; from 648 up the step is 70, and below 516 it stays at 48 and the list no
    // longer shrinks.
    return std::clamp((static_cast<float>(height) - 72 - 12 - 156 + 12) / kMultiplayerRows, 48.0f, 70.0f);
}

// Repeats the origin, width and step that drawMultiplayerMenu hands to drawMenuList; changing one
// side alone would move the hit rows off the drawn ones.
std::vector<UiRow> multiplayerMenuLayout(int width, int height) {
    const float w = static_cast<float>(std::min(width - 88, 600));
    const float step = multiplayerRowStep(height);
    std::vector<UiRow> rows;
    for (int i = 0; i < kMultiplayerRows; ++i) rows.push_back({64, 156.0f + step * static_cast<float>(i), w, step, i});
    return rows;
}

std::vector<UiRow> lanJoinLayout(int width) {
    const float half = static_cast<float>(width) / 2;
    // half - 352 is the form's left edge plus its 28 px padding, so Connect lines up with the text
    // above it. Index 0 is Connect and 1 is Back.
    return {{half - 352, 438, 188, 44, 0}, {half - 150, 438, 142, 44, 1}};
}

Rectangle onlineLobbyPanel(int width, int height) {
    const LobbyRows rows = lobbyRows(height);
    return {64, 150 + rows.dy, lobbyPanelWidth(width), rows.panelHeight};
}

std::vector<UiRow> onlineLobbyLayout(int width, int height) {
    // 86 is 28 px of padding on both sides plus three 10 px gaps. A panel of 772 gives buttons of
    // 171.5; the full 1040 would give 238.5 and is capped at 220.
    const float b = std::min(220.0f, (lobbyPanelWidth(width) - 86) / 4);
    const float y = lobbyRows(height).buttonsY;
    std::vector<UiRow> rows;
    for (int i = 0; i < 4; ++i) rows.push_back({92 + static_cast<float>(i) * (b + 10), y, b, 54, i});
    return rows;
}

// Below 700 px the rows sit 44 apart, so the two notes under them end above the footer.
float accountRowStep(int height) { return height >= 700 ? 50.0f : 44.0f; }

// The rows are a full step tall here, gaps included; drawAccountScreen lowers them to 40 before
// drawing.
std::vector<UiRow> accountLayout(int width, int height) {
    const float w = static_cast<float>(std::min(width - 88, 760));
    const float x = static_cast<float>(width) / 2 - w / 2;
    const float step = accountRowStep(height);
    std::vector<UiRow> rows;
    for (int i = 0; i < kAccountRows; ++i) rows.push_back({x, 150.0f + step * static_cast<float>(i), w, step, i});
    return rows;
}

float accountNotesTop(int height) {
    // Top of the last row, plus its drawn height of 40, plus a gap. With seven rows that is 150 +
    // 300 + 40 + 32 = 522 in a tall window and 150 + 264 + 40 + 18 = 472 in a low one.
    return 150.0f + accountRowStep(height) * (kAccountRows - 1) + 40 + (height >= 700 ? 32.0f : 18.0f);
}

int steppedNetworkPort(int port, int step) {
    // The sum is made in 64 bits, so no step can overflow before the clamp holds the port at its
    // limits.
    return static_cast<int>(std::clamp<int64_t>(int64_t{port} + step, kMinNetworkPort, kMaxNetworkPort));
}

// The left half of the row lowers the port and the right half raises it; the exact middle counts
// as right.
int portClickStep(const UiRow& row, float pointerX) { return pointerX < row.x + row.width / 2 ? -kPortStep : kPortStep; }

bool isUserNameChar(int c) { return isAsciiLetterOrDigit(c) || c == '-' || c == '_'; }
// Printable ASCII without the space, which is 32; the avatar path below does take spaces.
bool isPasswordChar(int c) { return c >= 33 && c <= 126; }
bool isAvatarPathChar(int c) { return c >= 32 && c <= 126; }
// A colon is refused, so the port cannot be typed as part of the host; it comes from
// settings.networkPort.
bool isLanHostChar(int c) { return isAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '/'; }

// These numbers are the Login, Upload Avatar, Ping and Back cases of accountFormRowText, so
// reordering the form means changing both.
bool isAccountButtonRow(int row) { return row >= 3 && row <= 6; }

std::string accountFormRowText(int row, const Settings& settings, std::string_view password,
                               std::string_view avatarPath, const OnlineAccount& account,
                               std::string_view backendHost) {
    switch (row) {
        case 0: return "Username: " + settings.username;
        // One asterisk per byte: the text stays hidden but its length shows.
        case 1: return "Password: " + std::string(password.size(), '*');
        case 2:
            if (avatarPath.empty()) return "Avatar image: drop or type png/jpg/webp/gif/bmp";
            // Keeps the end of the path, where the file name is. A path of 100 bytes is shown from
            // byte 39 on: three dots and 61 bytes, 64 in total.
            if (avatarPath.size() > 64) return "Avatar image: ..." + std::string(avatarPath.substr(avatarPath.size() - 61));
            return "Avatar image: " + std::string(avatarPath);
        case 3: return "Login";
        case 4: return account.loggedIn ? "Upload Avatar" : "Upload Avatar (login first)";
        case 5: return "Ping " + std::string(backendHost);
        case 6: return account.loggedIn ? "Back (" + account.username + ")" : "Back";
        default: return {};
    }
}

void drawMultiplayerMenu(const Settings& settings, const SongSelectLanLine& lan, const OnlineAccount& account,
                         std::string_view backendHost, int selectedRow, std::string_view statusLine,
                         std::vector<UiRow>* outRows) {
    const UiPalette p = uiPalette(settings);
    const float W = static_cast<float>(GetScreenWidth());
    const float H = static_cast<float>(GetScreenHeight());
    drawBackdrop(settings, "Multiplayer", statusLine);
    // The same width as in multiplayerMenuLayout; the setup panel's position and width are derived
    // from it.
    const float E = std::min(W - 88, 600.0f);
    const std::vector<std::string> items = {"Online Match (Server)", "Local Multiplayer", "Host LAN Practice",
                                            "Join LAN Practice", "LAN Port: " + formatInt(settings.networkPort),
                                            "Back"};
    // The step includes the 12 px gap, so the drawn height is the step less 12.
    appendRows(outRows, drawMenuList(settings, items, selectedRow, 64, 156, E,
                                     multiplayerRowStep(GetScreenHeight()) - 12));

    const float panelWidth = W - E - 166;
    // With the list at its full 600 the panel is W - 766 wide, so it first appears in a window of
    // 886 px. The list rows have already been appended by then.
    if (panelWidth < 120) return;  // a narrow window has room for the list only
    // Ends 12 px above the footer; the notice under the values goes where it fits.
    const float panelHeight = std::min(408.0f, H - 72 - 12 - 156);
    drawPanel({E + 102, 156, panelWidth, panelHeight}, withAlphaByte(p.panel, 0xf2), withAlphaByte(p.text, 0x3f));
    drawTextAt("Online Setup", E + 126, 178, 24, p.text);
    // Values begin 190 px into the panel and 24 px stay free on the right; the floor of 40 keeps
    // the width positive in the narrowest panels.
    const float valueWidth = std::max(panelWidth - 214, 40.0f);
    const float x = E + 126;
    if (account.loggedIn) {
        drawLabelledValue(x, 234, "Account", account.username, p.accentAlt, valueWidth, p);
        drawLabelledValue(x, 270, "Skill / Elo", decimalText(account.rating) + " / " + formatInt(account.elo), p.accent,
                          valueWidth, p);
        drawLabelledValue(x, 306, "Profile Level",
                          "Lv " + formatInt(account.level) + " / " + formatInt(account.xp) + " XP", p.accentAlt,
                          valueWidth, p);
    } else {
        // While logged out this is the username from the settings, not the account's, and the rows
        // below read offline.
        drawLabelledValue(x, 234, "Account", settings.username, p.text, valueWidth, p);
        drawLabelledValue(x, 270, "Skill / Elo", "offline", p.textDim, valueWidth, p);
        drawLabelledValue(x, 306, "Profile Level", "offline", p.textDim, valueWidth, p);
    }
    drawLabelledValue(x, 342, "LAN", std::string(lanStatusName(lan.status)) + " / " + formatInt(settings.networkPort),
                      lan.connected ? p.accentAlt : p.text, valueWidth, p);
    drawLabelledValue(x, 378, "Backend", backendHost, p.text, valueWidth, p);
    drawLabelledValue(x, 414, "Input Delay", formatInt(settings.onlineInputDelayMs) + "ms server target", p.accentAlt,
                      valueWidth, p);
    // Equals the panel width less 24 px on each side.
    const float noticeWidth = W - E - 214;
    // The notice ends at y 538 and needs 12 px below it inside the panel, so it is drawn from a
    // window height of 634 on. It has to stay the last thing drawn, because this return skips
    // everything after it.
    if (452 + 86 > 156 + panelHeight - 12) return;
    drawPanel({E + 126, 452, noticeWidth, 86}, withAlphaByte(p.panelRaised, 0xbc), withAlphaByte(p.accentAlt, 0x6b));
    const float textWidth = noticeWidth - 36;
    drawShrunkText("Online Match queues through the backend server and assigns match slots there.", E + 144, 474, 17,
                   textWidth, p.text);
    drawShrunkText("LAN host/join is now labeled practice because it is direct peer play.", E + 144, 510, 17, textWidth,
                   p.textDim);
}

void drawLanJoinForm(const Settings& settings, const SongSelectLanLine& lan, std::string_view hostText,
                     std::string_view statusLine) {
    const UiPalette p = uiPalette(settings);
    const int W = GetScreenWidth();
    const float x0 = static_cast<float>(W) / 2 - 380;
    drawBackdrop(settings, "Join LAN Practice", statusLine);
    drawPanel({x0, 170, 760, 340}, withAlphaByte(p.panel, 0xf4), withAlphaByte(p.text, 0x3f));
    drawTextAt("Host Address", x0 + 28, 202, 24, p.text);
    drawPanel({x0 + 28, 256, 704, 52}, p.panelRaised, p.accentAlt);
    drawTextAt(fitText(hostText.empty() ? "127.0.0.1" : hostText, 22, 668), x0 + 46, 271, 22, p.text);
    drawTextAt("Port: " + formatInt(settings.networkPort), x0 + 28, 334, 20, p.accentAlt);
    drawTextAt("Type an IP or hostname, then connect.", x0 + 28, 374, 18, p.textDim);
    drawTextAt(fitText("Status: " + std::string(lanStatusName(lan.status)) + " - " + lan.statusText, 18, 704), x0 + 28,
               406, 18, lan.connected ? p.accentAlt : p.accent);
    const std::vector<UiRow> buttons = lanJoinLayout(W);
    drawPanel(rowRect(buttons[0]), p.panelRaised, p.accentAlt);
    drawPanel(rowRect(buttons[1]), withAlphaByte(p.panelRaised, 0xad), withAlphaByte(p.text, 0x38));
    for (const UiRow& row : buttons) {
        // Subtracting 9, half the 18 px font size, centres the label vertically.
        drawLabelCentred(row.index == 0 ? "Connect" : "Back", row, row.y + row.height / 2 - 9, p.text);
    }
}

void drawOnlineLobbyScreen(const Settings& settings, const OnlineAccount& account, const OnlineLobbyView& lobby,
                           std::string_view statusLine, std::vector<UiRow>* outRows) {
    const UiPalette p = uiPalette(settings);
    const int W = GetScreenWidth();
    const float D = lobbyPanelWidth(W);
    const LobbyRows rows = lobbyRows(GetScreenHeight());
    // Moves the heading and both boxes only; the buttons and the bottom line have their own y in
    // LobbyRows.
    const float dy = rows.dy;
    drawBackdrop(settings, "Online Lobby", statusLine);
    drawPanel(onlineLobbyPanel(W, GetScreenHeight()), withAlphaByte(p.panel, 0xf2), withAlphaByte(p.text, 0x3d));
    drawTextAt("Lobby", 92, 174 + dy, 28, p.text);
    drawTextAt(fitText(lobby.matchId.empty() ? "creating" : lobby.matchId, 16, D - 230), 192, 182 + dy, 16, p.textDim);
    // Any slot other than 2 reads as Slot 1, and the ready flags below follow the same rule.
    drawTextAt(lobby.slot == 2 ? "Slot 2" : "Slot 1", D - 56, 182 + dy, 16, p.accentAlt);

    const float playersWidth = 0.48f * D;
    // Both boxes scale with the panel: at 1040 the players box ends near x 591 and the chart box
    // starts near 605.
    const float chartX = 0.52f * D + 64;
    drawPanel({92, 236 + dy, playersWidth, 172}, withAlphaByte(p.panelRaised, 0xb7), withAlphaByte(p.text, 0x28));
    drawPanel({chartX, 236 + dy, 0.42f * D, 172}, withAlphaByte(p.panelRaised, 0xb7), withAlphaByte(p.accentAlt, 0x47));

    drawTextAt("Players", 112, 254 + dy, 22, p.text);
    drawTextAt("Host", 112, 298 + dy, 15, p.textDim);
    // Falls back from the host's name to player one's, and then to a placeholder.
    const std::string hostName = !lobby.host.empty() ? lobby.host : (!lobby.playerOne.empty() ? lobby.playerOne : "waiting");
    drawTextAt(fitText(hostName, 18, playersWidth - 160), 208, 294 + dy, 18, p.accentAlt);
    // The lobby stores readiness as own and other, while the lines are P1 and P2. For a player in
    // slot 2, ownReady therefore belongs on the P2 line.
    const bool oneReady = lobby.slot == 2 ? lobby.otherReady : lobby.ownReady;
    const bool twoReady = lobby.slot == 2 ? lobby.ownReady : lobby.otherReady;
    struct SlotLine {
        const char* label;
        // A reference into the lobby, not a copy, so a SlotLine must not outlive the view it was
        // built from.
        const std::string& name;
        const Texture2D* avatar;
        bool ready;
        Color border;
    };
    const SlotLine slots[2] = {{"P1", lobby.playerOne, lobby.playerOneAvatar, oneReady, p.accent},
                               {"P2", lobby.playerTwo, lobby.playerTwoAvatar, twoReady, p.accentAlt}};
    for (int i = 0; i < 2; ++i) {
        const float y = 334.0f + dy + 34.0f * static_cast<float>(i);
        const SlotLine& s = slots[i];
        drawTextAt(s.label, 112, y, 15, p.textDim);
        drawAvatarBox(p, {148, y - 10, 34, 34}, s.avatar, s.name, s.border);
        // The name starts at 198 and may reach playersWidth - 52, which leaves 32 px before the
        // ready text.
        drawTextAt(fitText(s.name.empty() ? "Waiting" : s.name, 18, playersWidth - 250), 198, y - 4, 18,
                   s.name.empty() ? p.textDim : p.text);
        drawTextAt(s.ready ? "Ready" : "Not ready", playersWidth - 20, y - 4, 16, s.ready ? p.accentAlt : p.textDim);
    }

    drawTextAt("Chart", chartX + 20, 254 + dy, 22, p.text);
    if (lobby.chartTitle.empty()) drawTextAt("No chart selected", chartX + 20, 300 + dy, 20, p.textDim);
    else drawTextAt(fitText(lobby.chartTitle, 24, 0.42f * D - 44), chartX + 20, 300 + dy, 24, p.accent);
    drawTextAt(fitText(lobby.isHost ? "Host controls chart and start." : "Waiting on host controls.", 16, 0.42f * D - 44),
               chartX + 20, 352 + dy, 16, p.textDim);

    const std::vector<UiRow> buttons = onlineLobbyLayout(W, GetScreenHeight());
    // labels and dimmed are both indexed by the row index from onlineLobbyLayout, so the three
    // orders have to match.
    const std::string labels[4] = {lobby.isHost ? "Pick Chart" : "View Chart", lobby.ownReady ? "Unready" : "Ready",
                                   lobby.isHost ? "Start" : "Waiting", "Leave"};
    // Start is bright only for the host, with a chart chosen and both sides ready; Ready needs
    // just the chart. Dimming affects the drawing alone: a dimmed button is still appended to
    // outRows and can be hit.
    const bool dimmed[4] = {false, lobby.chartTitle.empty(),
                            !(lobby.isHost && !lobby.chartTitle.empty() && lobby.ownReady && lobby.otherReady), false};
    for (const UiRow& row : buttons) {
        const int i = row.index;
        // Leave has the danger colour at one strength; the others drop from alpha 91 to 30 when
        // dimmed.
        const Color fill = i == 3 ? withAlphaByte(p.danger, 140)
                                  : withAlphaByte(i == 2 ? p.accentAlt : p.text, dimmed[i] ? 30 : 91);
        const Color border = dimmed[i] ? withAlphaByte(p.panel, 112) : withAlphaByte(p.panelRaised, 224);
        drawPanel(rowRect(row), fill, border);
        // Leave's label keeps the text colour: danger on its danger fill could not be read.
        drawLabelCentred(labels[i], row, row.y + 18, dimmed[i] ? p.textDim : p.text);
    }
    appendRows(outRows, buttons);

    if (account.loggedIn) drawTextAt(fitText(account.username, 16, D - 230), 92, rows.bottomLineY, 16, p.accentAlt);
    else drawTextAt("offline", 92, rows.bottomLineY, 16, p.textDim);
    drawTextAt("Input delay " + formatInt(settings.onlineInputDelayMs) + "ms", D - 114, rows.bottomLineY, 16, p.textDim);
}

void drawAccountScreen(const Settings& settings, const OnlineAccount& account, std::string_view password,
                       std::string_view avatarPath, std::string_view backendHost, int selectedRow,
                       std::string_view statusLine, std::vector<UiRow>* outRows) {
    const UiPalette p = uiPalette(settings);
    drawBackdrop(settings, "Account Login", statusLine);
    std::vector<UiRow> rows = accountLayout(GetScreenWidth(), GetScreenHeight());
    const float notesY = accountNotesTop(GetScreenHeight());
    for (UiRow& row : rows) {
        // Changed in the copy that is also appended, so the rows given to the caller are 40 tall
        // and leave out the gaps, unlike those from accountLayout.
        row.height = 40;
        const Rectangle r = rowRect(row);
        const bool on = row.index == selectedRow;
        DrawRectangleRounded(r, 0.08f, 8, on ? p.panelRaised : withAlphaByte(p.panelRaised, 127));
        DrawRectangleRoundedLinesEx(r, 0.08f, 8, 2, on ? p.accent : withAlphaByte(p.text, 40));
        if (on) DrawRectangleRounded({r.x + 8, r.y + 7, 5, 26}, 0.8f, 4, p.accent);
        const std::string label = accountFormRowText(row.index, settings, password, avatarPath, account, backendHost);
        drawTextAt(fitText(label, 18, r.width - 36), r.x + 22, r.y + 9, 18, p.text);
    }
    appendRows(outRows, rows);
    // The notes take their left edge and width from the first row, so they stay aligned with the
    // form; this relies on there being at least one row.
    const float x = rows.front().x;
    const float width = rows.front().width;
    drawShrunkText("Type while Username, Password, or Avatar image is selected. Drop an image here to set the avatar path.",
                   x, notesY, 18, width, p.textDim);
    // The second note sits 34 px under the first in either case, so logging in changes its words
    // and colour but not the layout.
    if (account.loggedIn) {
        drawTextAt(fitText("Logged in. Avatars sync to lobbies and online matches.", 18, width), x, notesY + 34, 18, p.accentAlt);
    } else {
        drawTextAt(fitText("The game only logs into website-created accounts.", 18, width), x, notesY + 34, 18, p.textDim);
    }
}

}  // namespace kestrove
