/*
 * Lays out and draws a menu of three pack rows and Back, beside a panel about the selected row.
 * The window width fixes the split between list and panel in assetsGeometry; the row rectangles
 * and assetsPanelLayout both build on that result, so they stay in step. drawAssetsScreen works
 * the layout out again on each call from the current window size, then fills it from the settings
 * and the catalogue. No state is kept between calls.
 */
#include "ui/assets_screen.h"

#include <algorithm>
#include <optional>

#include "ui/key_layout_panel.h"
#include "ui/color_alpha.h"

namespace kestrove {

namespace {

constexpr float kTop = 154;

std::string packText(const std::string& id) { return id.empty() ? "Default" : id; }

// The setting a row shows and the type of pack it chooses.
struct RowKind {
    const std::string* setting = nullptr;
    AssetType type = AssetType::Unknown;
};

// The result points into the settings, so it must not outlive them. Back and unknown rows get a
// null setting, which drawAssetsScreen takes as "no pack to look up".
RowKind rowKind(int row, const Settings& s) {
    switch (row) {
        case 0: return {&s.activeNoteskinPack, AssetType::Noteskin};
        case 1: return {&s.activeBoardSkinPack, AssetType::BoardSkin};
        case 2: return {&s.activeSfxPack, AssetType::Sfx};
        default: return {};
    }
}

}  // namespace

std::string assetRowLabel(int row, const Settings& settings) {
    switch (row) {
        case 0: return "Noteskin: " + packText(settings.activeNoteskinPack);
        case 1: return "Board Skin: " + packText(settings.activeBoardSkinPack);
        case 2: return "Hit Sounds: " + packText(settings.activeSfxPack);
        case 3: return "Back";
        default: return {};
    }
}

AssetsGeometry assetsGeometry(int width) {
    const float W = static_cast<float>(width);
    // Half of what is left beside the margins, but never wider than 760 or narrower than 240.
    const float listWidth = std::max(0.0f, std::min({W - 128, 760.0f, std::max(240.0f, (W - 166) / 2)}));
    // 102 is the 64 px left margin plus a 38 px gap, and 166 adds the 64 px right margin. A 1280
    // px window gives a list of 557 and a panel from 659 to 1216.
    const float px = listWidth + 102;
    return {listWidth, px, std::max(0.0f, W - listWidth - 166)};
}

std::vector<UiRow> assetsLayoutFor(int width) {
    const float listWidth = assetsGeometry(width).listWidth;
    std::vector<UiRow> rows;
    // Rows are 54 px high on a 66 px pitch, which leaves 12 px between them that belongs to no
    // row.
    for (int i = 0; i < kAssetsRowCount; ++i) rows.push_back({64, kTop + 66.0f * i, listWidth, 54, i});
    return rows;
}

std::vector<UiRow> assetsLayout() { return assetsLayoutFor(GetScreenWidth()); }

AssetsPanelLayout assetsPanelLayout(int width, int height) {
    const AssetsGeometry g = assetsGeometry(width);
    AssetsPanelLayout L;
    // The cards stack below the wrapped hint and the panel grows to hold them,
    // so a narrow window wraps text instead of running it past the panel.
    const float px = g.panelX;
    const float cw = g.panelWidth - 48;
    // The returned layout still has its zero-width panel, which drawAssetsScreen tests for. With
    // the list at its 240 px minimum, the panel first appears in a window 574 px wide.
    if (cw < 120) return L;
    const float ix = px + 24;
    const char* noteText = "Asset packs support manifest.ini with type=noteskin, type=board-skin, or type=sfx.";
    L.hint = wrapText("Drop asset folders into data/assets, then restart or import again.", 15, cw);
    L.note = wrapText(noteText, 13, cw - 24);
    const float hintEnd = 214 + 19.0f * static_cast<float>(L.hint.size());
    // A tall window gives the key layout panel room for its lane glyphs.
    L.keyPanelHeight = height >= 900 ? 170.0f : 120.0f;
    // Each card is placed from the bottom of the one above, so the order of the assignments
    // matters. L.hint, L.note and L.keyPanelHeight must be set before the call. A one-line hint
    // ends at 233 and leaves the first card at 250; a two-line hint ends at 252 and pushes it to
    // 260.
    const auto stack = [&](float gap, float activeHeight) {
        L.activeCard = {ix, std::max(250.0f, hintEnd + 8), cw, activeHeight};
        L.previewCard = {ix, L.activeCard.y + L.activeCard.height + gap, cw, L.keyPanelHeight + 58};
        L.noteBox = {ix, L.previewCard.y + L.previewCard.height + gap, cw,
                     14 + 17.0f * static_cast<float>(L.note.size())};
    };
    stack(12, 108);
    const float footerTop = static_cast<float>(height) - 72;
    // With one line each of hint and note and a 120 px key panel, the note box ends at 591. Adding
    // 16 gives 607, which fits a 720 px window (limit 640) but not one of 680 px (limit 600).
    if (L.noteBox.y + L.noteBox.height + 16 > footerTop - 8) {
        // A short window: tighter cards, and the note goes under the row list,
        // which has room to spare there.
        stack(8, 100);
        const float listEnd = kTop + 66.0f * (kAssetsRowCount - 1) + 54;
        // The note is wrapped again because the list is not as wide as the cards, and the box
        // height follows from the new line count.
        L.note = wrapText(noteText, 13, g.listWidth - 24);
        L.noteBox = {64, listEnd + 18, g.listWidth, 14 + 17.0f * static_cast<float>(L.note.size())};
        L.panel = {px, kTop, g.panelWidth, L.previewCard.y + L.previewCard.height + 16 - kTop};
        return L;
    }
    L.panel = {px, kTop, g.panelWidth, L.noteBox.y + L.noteBox.height + 16 - kTop};
    return L;
}

void drawAssetsScreen(const Settings& settings, const AssetCatalog& catalog, int selectedRow,
                      std::string_view statusLine) {
    const UiPalette p = uiPalette(settings);
    const AssetsGeometry g = assetsGeometry(GetScreenWidth());
    drawBackdrop(settings, "Assets", statusLine);
    std::vector<std::string> labels;
    for (int i = 0; i < kAssetsRowCount; ++i) labels.push_back(fitText(assetRowLabel(i, settings), 20, g.listWidth - 40));
    // An out-of-range selection falls back to the nearest row, so the highlighted row and the
    // panel describe the same one.
    const int row = std::clamp(selectedRow, 0, kAssetsRowCount - 1);
    drawMenuList(settings, labels, row, 64, kTop, g.listWidth, 54);

    const AssetsPanelLayout L = assetsPanelLayout(GetScreenWidth(), GetScreenHeight());
    // The backdrop and the row list are already drawn here, so a narrow window loses only the
    // panel.
    if (L.panel.width <= 0) return;
    const Rectangle& panel = L.panel;
    const Rectangle& activeCard = L.activeCard;
    const Rectangle& previewCard = L.previewCard;
    const Rectangle& noteBox = L.noteBox;
    const std::vector<std::string>& hint = L.hint;
    const std::vector<std::string>& note = L.note;
    const float keyPanelHeight = L.keyPanelHeight;
    const float ix = panel.x + 24;
    const float cw = activeCard.width;
    drawPanel(panel, withAlpha255(p.panel, 244), withAlpha255(p.accentAlt, 76));
    drawTextAt("Skin Library", ix, 176, 24, p.text);
    for (size_t i = 0; i < hint.size(); ++i) drawTextAt(hint[i], ix, 214 + 19.0f * i, 15, p.textDim);

    const RowKind kind = rowKind(row, settings);
    const std::string setting = kind.setting ? *kind.setting : std::string();
    const size_t installed = kind.setting ? catalog.packsOfType(kind.type).size() : 0;
    // An id the catalogue cannot find leaves this empty, just as no id does, and the card then
    // shows "Default".
    const std::optional<AssetPack> active = setting.empty() ? std::nullopt : catalog.findById(setting);

    drawPanel(activeCard, withAlpha255(p.panelRaised, 183), withAlpha255(p.text, 51));
    const float ax = ix + 18;
    const float aw = cw - 36;
    const std::string count = std::to_string(installed) + " installed";
    const float countWidth = static_cast<float>(MeasureText(count.c_str(), 16));
    drawTextAt("Active", ax, activeCard.y + 12, 15, p.textDim);
    // Right-aligned 18 px inside the card; the width was measured at size 16, so the text has to
    // be drawn at 16 too.
    drawTextAt(count, ix + cw - 18 - countWidth, activeCard.y + 12, 16, p.accent);
    drawTextAt(fitText(active ? active->name : "Default", 24, aw), ax, activeCard.y + 36, 24, p.text);
    const std::string author = active && !active->author.empty() ? "by " + active->author : "Built-in fallback";
    drawTextAt(fitText(author, 16, aw), ax, activeCard.y + 72, 16, p.accentAlt);

    // Tall enough for the key layout panel to show its key buttons.
    drawPanel(previewCard, withAlpha255(p.panelRaised, 140), withAlpha255(p.text, 45));
    drawTextAt("Preview", ax, previewCard.y + 10, 15, p.textDim);
    drawKeyLayoutPanel(settings, {ax, previewCard.y + 32, aw, keyPanelHeight}, p);
    drawTextAt(fitText("Left/right or click a row side to cycle. Enter cycles forward.", 14, aw), ax,
               previewCard.y + keyPanelHeight + 37, 14, p.textDim);

    drawPanel(noteBox, withAlpha255(p.panelRaised, 91), withAlpha255(p.accent, 51));
    for (size_t i = 0; i < note.size(); ++i) drawTextAt(note[i], noteBox.x + 12, noteBox.y + 8 + 17.0f * i, 13, p.textDim);
}

}  // namespace kestrove
