// The versus screens: the multiplayer menu, the LAN join form, the online
// lobby and the account form. Each has a pure layout that both its input
// step and its draw function use, and a draw function that keeps nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "online/online_account.h"
#include "ui/song_select_screen.h"
#include "ui/ui_kit.h"

namespace kestrove {

inline constexpr int kMultiplayerRows = 6;
inline constexpr int kMultiplayerPortRow = 4;
inline constexpr int kAccountRows = 7;
inline constexpr int kMinNetworkPort = 1024;
inline constexpr int kMaxNetworkPort = 65535;
inline constexpr int kPortStep = 5;
inline constexpr size_t kAvatarPathMaxBytes = 1024;

// Rows {64, 156 + 70 i, min(W - 88, 600), 70}, i = 0..5; on a window too low
// for that the step shrinks (to 48 at least) so the rows end above the footer.
std::vector<UiRow> multiplayerMenuLayout(int width, int height);
// Connect {W/2 - 352, 438, 188, 44} and Back {W/2 - 150, 438, 142, 44}.
std::vector<UiRow> lanJoinLayout(int width);
// Pick/View, Ready, Start, Leave: {92 + i (b + 10), 456, b, 54}, b = min(220, (min(W - 128, 1040) - 86) / 4).
std::vector<UiRow> onlineLobbyLayout(int width, int height);
// The lobby's framed panel: from under the header to above the footer.
Rectangle onlineLobbyPanel(int width, int height);
// Rows {x, 150 + 50 i, w, 50} with w = min(W - 88, 760), x = W/2 - w/2; below
// 700 px high they are 44 apart.
std::vector<UiRow> accountLayout(int width, int height);
// Top of the two notes under the account rows (the second is 34 px lower).
float accountNotesTop(int height);

// The port after one step, kept in 1024..65535.
int steppedNetworkPort(int port, int step);
// The port row's click: -5 left of the row's middle, +5 otherwise.
int portClickStep(const UiRow& row, float pointerX);

// What each field accepts from typing.
bool isUserNameChar(int codepoint);    // letters, digits, '-' and '_'
bool isPasswordChar(int codepoint);    // 33..126
bool isAvatarPathChar(int codepoint);  // 32..126
bool isLanHostChar(int codepoint);     // letters, digits, '-', '.' and '/'

bool isAccountButtonRow(int row);  // Login, Upload Avatar, Ping, Back
std::string accountFormRowText(int row, const Settings& settings, std::string_view password,
                               std::string_view avatarPath, const OnlineAccount& account,
                               std::string_view backendHost);

void drawMultiplayerMenu(const Settings& settings, const SongSelectLanLine& lan, const OnlineAccount& account,
                         std::string_view backendHost, int selectedRow, std::string_view statusLine,
                         std::vector<UiRow>* outRows);
void drawLanJoinForm(const Settings& settings, const SongSelectLanLine& lan, std::string_view hostText,
                     std::string_view statusLine);

// What one frame of the lobby shows.
struct OnlineLobbyView {
    std::string matchId;
    int32_t slot = 0;
    std::string host;
    std::string playerOne;
    std::string playerTwo;
    const Texture2D* playerOneAvatar = nullptr;
    const Texture2D* playerTwoAvatar = nullptr;
    bool ownReady = false;
    bool otherReady = false;
    bool isHost = false;
    std::string chartTitle;
};
void drawOnlineLobbyScreen(const Settings& settings, const OnlineAccount& account, const OnlineLobbyView& lobby,
                           std::string_view statusLine, std::vector<UiRow>* outRows);

void drawAccountScreen(const Settings& settings, const OnlineAccount& account, std::string_view password,
                       std::string_view avatarPath, std::string_view backendHost, int selectedRow,
                       std::string_view statusLine, std::vector<UiRow>* outRows);

}  // namespace kestrove
