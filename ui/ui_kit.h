// The small immediate-mode kit every screen draws with: theme palette, the
// common menu backdrop, panels, buttons, lists, text fitting, colour helpers,
// note glyphs for menus, a texture slot that follows a file path, and the
// index steppers the screens' input steps use. Nothing here keeps state.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/options.h"
#include "core/settings.h"
#include "engine/chart.h"
#include "platform/rl/image_decode.h"
#include "platform/rl/raylib.h"

namespace kestrove {

// The eight colours of a theme, in this order.
struct UiPalette {
    Color background{};
    Color panel{};
    Color panelRaised{};
    Color text{};
    Color textDim{};
    Color accent{};
    Color accentAlt{};
    Color danger{};
};

// One clickable rectangle of a screen; `index` is the item it stands for.
struct UiRow {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    int index = 0;
};

// An image shown in a box, kept in step with the file it should show. The
// file is decoded on the image worker; meanwhile the slot shows nothing.
// `failedPath`/`failedWriteTime` remember the last file that would not load,
// so a broken or oversized file is not re-read every frame.
struct TextureSlot {
    Texture2D texture{};
    std::filesystem::path path;  // what `texture` was loaded from; empty = nothing loaded
    std::filesystem::path failedPath;
    std::optional<std::filesystem::file_time_type> failedWriteTime;
    std::filesystem::path pendingPath;  // the file being decoded
    std::optional<std::filesystem::file_time_type> pendingWriteTime;
    ImageDecode decode;
    ImageLimits limits = kScreenImageLimits;
};

// Palettes. A theme value outside the table gives Neon.
UiPalette uiPaletteForTheme(int32_t theme);
UiPalette uiPalette(const Settings& settings);

// Colours.
Color colorWithAlpha(Color color, float alpha);  // alpha clamped to 0..1, byte truncated
Color withAlphaByte(Color color, int alpha);     // alpha byte 0..255 (clamped)
Color lerpColor(Color a, Color b, float t);       // per channel a + (b - a) t, t clamped, truncated
Color meterColor(int meter, const UiPalette& palette);

// The first row whose rectangle holds the point, or nullptr.
const UiRow* hitRow(const std::vector<UiRow>& rows, Vector2 point);
Rectangle rowRect(const UiRow& row);

// Text. `fitText` cuts whole UTF-8 characters from the end and appends "..."
// until the text fits `maxWidth` at `fontSize`; "" when maxWidth <= 0. It
// gives the cut that measuring every shorter copy would give, but measures
// only a few pieces no longer than the box can hold, however long the text.
std::string fitText(std::string_view text, int fontSize, float maxWidth);
// The same with `measureLine` in place of MeasureText at `fontSize`, so tests
// can count measurements. It is given single lines only and must keep
// MeasureText's rules: a character never narrows a line, and each one after
// the first widens it by at least the spacing, max(fontSize, 10) / 10.
std::string fitText(std::string_view text, int fontSize, float maxWidth,
                    const std::function<int(const std::string&)>& measureLine);
// The size a text shrinks to, one point at a time from `startSize`, while it is
// wider than `maxWidth`; never below 8 unless it started below 8.
int fitFontSize(std::string_view text, int startSize, int maxWidth);
// The text broken at spaces into lines no wider than maxWidth; a word wider
// than that is shortened by fitText.
std::vector<std::string> wrapText(std::string_view text, int fontSize, float maxWidth);
void drawTextCentered(std::string_view text, Rectangle rect, int fontSize, Color color);
void drawTextAt(std::string_view text, float x, float y, float fontSize, Color color);
// Text shrunk to the rectangle's width - 4 and centred in it.
void drawTextFitCentered(std::string_view text, Rectangle rect, int fontSize, Color color);

// "m:ss" of seconds rounded to the nearest whole second (halves up); a
// negative or non-finite time shows 0:00.
std::string formatClock(double seconds);

// Shapes in the one panel style (roundness 0.08, 8 segments, 2-px outline).
void drawPanel(Rectangle rect, Color fill, Color border);
void drawButton(Rectangle rect, std::string_view title, std::string_view subLabel, Color fill, Color border,
                Color textColor);
void drawSmallButton(Rectangle rect, std::string_view text, Color fill, Color border, Color textColor);
// Label at size 14 over a value at 23 (shrunk to 16, then cut, when too wide).
void drawLabelValue(Rectangle rect, std::string_view label, std::string_view value, Color valueColor,
                    const UiPalette& palette);
void drawAvatarBox(const UiPalette& palette, Rectangle rect, const Texture2D* texture, std::string_view name,
                   Color border);
// The source part of a texture that covers `dest` without stretching; the
// sides or the top and bottom are cropped evenly.
Rectangle textureCoverSource(int textureWidth, int textureHeight, Rectangle dest);
void drawTextureCover(Texture2D texture, Rectangle rect, Color tint);

// Twice the triangle's area, positive when its corners run counter-clockwise
// as seen on screen (y down), the winding the layer fills.
float screenWinding(Vector2 a, Vector2 b, Vector2 c);
// Swaps b and c when needed so the triangle runs counter-clockwise on screen.
void windCounterClockwise(Vector2 a, Vector2& b, Vector2& c);
// A filled convex or star-shaped polygon as a fan from its first point; each
// triangle is wound so the layer never culls it, whatever the point order.
void fillTriangleFan(const Vector2* points, int count, Color color);
void drawArrowGlyph(Vector2 centre, Direction direction, float size, Color fill, Color outline, float alpha);
void drawNoteGlyph(Vector2 centre, Direction direction, float size, Color fill, Color outline, float alpha,
                   NoteShape shape);

// The common frame of a menu screen: clear, header, footer, grid, titles, status line.
void drawBackdrop(const Settings& settings, std::string_view title, std::string_view status);
// One row per item, index = item position; a selected index outside the list highlights none.
std::vector<UiRow> menuListRows(int itemCount, float x, float y, float width, float rowHeight);
std::vector<UiRow> drawMenuList(const Settings& settings, const std::vector<std::string>& items, int selected,
                                float x, float y, float width, float rowHeight);

// Texture slot: a wanted path other than the loaded (or pending) one empties
// the slot and hands the file to the image worker; the same path again only
// takes a finished decode (see pollTextureSlot). A file that failed is tried
// again only when the wanted path or the file's modification time changes. An
// empty wanted path empties the slot. Never waits for a decode.
void syncTexturePath(TextureSlot& slot, const std::filesystem::path& wanted);
// Every frame while the slot is shown: a finished decode becomes the texture.
// Returns the failure of a decode that ended this call (None otherwise), so
// the owner can report a refused picture once.
ImageFailure pollTextureSlot(TextureSlot& slot);
void unloadTextureSlot(TextureSlot& slot);

// Navigation.
const char* onOffText(bool flag);
void nextIndex(int& index, int count);      // wraps; 0 when count < 1
void previousIndex(int& index, int count);  // wraps; 0 when count < 1
bool stepIndexByWheel(int& index, int count, int step);
int wheelStepFrom(float wheelMove);  // -1 rolled away (up the list), +1 towards, 0 under 0.01
int wheelStep();                     // from this frame's mouse wheel
// One frame's input for a modal list of rows (pause menu, results buttons),
// read by the shell from the input actions and the pointer.
struct ModalRowInput {
    bool clicked = false;  // left button pressed this frame
    Vector2 pointer{};
    bool back = false;      // menu_back
    bool previous = false;  // menu_up or menu_left
    bool next = false;      // menu_down or menu_right
    bool select = false;    // menu_select
    int wheel = 0;          // wheelStep()
};
struct ModalRowStep {
    bool moved = false;     // the selection changed by a key or the wheel (the menu sound)
    bool activate = false;  // the selected row is to be carried out
};
// The row is first clamped into the list. A click on a row selects and
// activates it; back selects row 0 and activates it; else the keys and the
// wheel move with wrap-around, and select activates.
ModalRowStep stepModalRows(int& row, const std::vector<UiRow>& rows, const ModalRowInput& input);

// An index clamped into 0..count-1; 0 for an empty list (callers check the count before using it).
int clampIndex(int index, int count);

}  // namespace kestrove
