/*
 * Turns pack folders on disk into a list of typed, validated entries and installs new ones. A
 * rescan reads each candidate folder's manifest into a pack, adds the built-in packs that no
 * installed pack replaces, and sorts the result. An import validates the dropped folder with the
 * same manifest reader, copies it beside its destination, swaps it in and rescans, so the list is
 * rebuilt from disk and not patched. Both derive locations from assetsRoot, which rescan sets, so
 * a rescan has to come before an import. Slugs tie it together: they are the folder names of
 * imported packs and the ids that lookups compare.
 */
#include "content/asset_catalog.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "core/atomic_file.h"
#include "core/key_value_lines.h"
#include "core/path_safety.h"
#include "core/text.h"

namespace kestrove {

namespace fs = std::filesystem;

namespace {

// The types that get a folder on disk and are scanned. Unknown is left out on purpose, so no
// "unknown" folder is created; a new asset type has to be added here or its packs are never read.
constexpr std::array<AssetType, 5> kCatalogTypes = {AssetType::Theme, AssetType::Noteskin, AssetType::BoardSkin,
                                                      AssetType::Sfx, AssetType::Music};

// Hidden siblings used while a drop replaces an installed pack; a rescan never
// lists them, even when a crash left one behind.
constexpr std::string_view kImportTempPrefix = ".kestrove-import-";
// Holds the previous install during the swap, so that it can be renamed back if the new copy
// cannot take its place.
constexpr std::string_view kImportOldPrefix = ".kestrove-old-";

// Gives an absolute path without "." or ".." parts, or an empty path with ec set when the lookup
// fails.
fs::path absoluteNormal(const fs::path& path, std::error_code& ec) {
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return {};
    absolute = absolute.lexically_normal();
    // Normalizing "/drop/pack/" keeps the trailing separator, which leaves the path with an empty
    // filename. Taking the parent gives "/drop/pack", so both spellings of a folder end up equal.
    // A bare root is kept as it is.
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path()) {
        absolute = absolute.parent_path();
    }
    return absolute;
}

// A file a manifest names, or none when it would lie outside the pack folder:
// lexically ('..', absolute, drive or UNC names) or through a link.
std::optional<fs::path> packFilePath(const fs::path& folder, std::string_view value) {
    std::optional<fs::path> joined = resolveInsideFolder(folder, value);
    if (!joined) return std::nullopt;
    fs::path normal = joined->lexically_normal();
    std::error_code ec;
    // The lexical check cannot see links: "art/a.png" looks fine even when "art" links to a folder
    // elsewhere. Both sides are therefore resolved before they are compared. The weak form accepts
    // a file that does not exist yet, so passing this check does not prove that the file is there.
    const fs::path realFolder = fs::weakly_canonical(folder, ec);
    if (ec) return std::nullopt;
    const fs::path realFile = fs::weakly_canonical(normal, ec);
    if (ec) return std::nullopt;
    if (!isPathInside(realFile, realFolder)) return std::nullopt;
    // The path below the folder as the caller spelled it is returned, not the resolved one, so it
    // still starts from the pack folder.
    return normal;
}

// Matches by prefix because replaceFolderCopy appends the pack's folder name to it, as in
// ".kestrove-old-wide-bars".
bool isImportScratchName(const fs::path& entry) {
    const std::string name = entry.filename().string();
    return startsWith(name, kImportTempPrefix) || startsWith(name, kImportOldPrefix);
}

// The style parameter uses the map's own element type, so the list can be assigned to the map
// directly. The folder and manifest paths stay empty, which is what marks a pack as built-in.
AssetPack builtIn(AssetType type, std::string id, std::string name,
                  std::initializer_list<std::pair<const std::string, std::string>> style) {
    AssetPack pack;
    pack.type = type;
    pack.id = std::move(id);
    pack.name = std::move(name);
    pack.author = "Kestrove";
    pack.style = style;
    return pack;
}

const std::vector<AssetPack>& builtInPacks() {
    // Built once, on the first call. The ids must be written in slug form and the style keys in
    // lower case, because addBuiltIn and the style readers compare them as they stand, without
    // normalizing.
    static const std::vector<AssetPack> packs = {
        builtIn(AssetType::Noteskin, "wide-bars", "Wide Bars",
                {{"noteshape", "bar"}, {"lanepalette", "soft"}, {"laneglow", "1"}, {"receptors", "1"}}),
        builtIn(AssetType::Noteskin, "sharp-diamonds", "Sharp Diamonds",
                {{"noteshape", "diamond"}, {"lanepalette", "high-contrast"}, {"laneglow", "1"}, {"receptors", "1"}}),
        builtIn(AssetType::Noteskin, "neon-arrows", "Neon Arrows",
                {{"noteshape", "arrow"}, {"lanepalette", "high-contrast"}, {"laneglow", "1"}, {"receptors", "1"}}),
        // Tabs are flat bars; a shape word the style reader knows keeps the
        // pack from being a silent no-op for the note shape.
        builtIn(AssetType::Noteskin, "training-tabs", "Training Tabs",
                {{"noteshape", "bars"}, {"lanepalette", "soft"}, {"laneglow", "0"}, {"receptors", "1"}}),
        builtIn(AssetType::BoardSkin, "solid-stage", "Solid Stage",
                {{"boardopacity", "1.0"}, {"boardframe", "1"}, {"lanedividers", "1"}, {"targetline", "1"}}),
        builtIn(AssetType::BoardSkin, "clean-practice", "Clean Practice",
                {{"boardopacity", "0.95"}, {"boardframe", "1"}, {"lanedividers", "0"}, {"targetline", "1"}}),
        builtIn(AssetType::BoardSkin, "midnight-grid", "Midnight Grid",
                {{"boardopacity", "0.84"}, {"boardframe", "1"}, {"lanedividers", "1"}, {"targetline", "1"}}),
        builtIn(AssetType::BoardSkin, "arcade-stage", "Arcade Stage",
                {{"boardopacity", "1.0"}, {"boardframe", "1"}, {"lanedividers", "1"}, {"targetline", "1"}}),
        builtIn(AssetType::Sfx, "arcade-pulse", "Arcade Pulse", {{"preset", "arcade"}}),
        builtIn(AssetType::Sfx, "soft-chime", "Soft Chime", {{"preset", "soft"}}),
        builtIn(AssetType::Sfx, "metallic-strike", "Metallic Strike", {{"preset", "metallic"}}),
    };
    return packs;
}

// Copies the folders and regular files below `source` into `target` (which
// must not exist yet). Links and special files are skipped, never followed.
bool copyRegularTree(const fs::path& source, const fs::path& target, std::error_code& ec) {
    // Creates only the last level, so the parent must already exist; replaceFolderCopy makes it
    // beforehand.
    fs::create_directory(target, ec);
    if (ec) return false;
    // Without the follow option the walk does not descend into linked folders, which keeps the
    // copy within the source tree.
    fs::recursive_directory_iterator walk(source, fs::directory_options::none, ec);
    if (ec) return false;
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(ec)) {
        if (ec) return false;
        const fs::path from = walk->path();
        // Rebuilds the position below the target: with source "/in/pack", the entry
        // "/in/pack/img/a.png" becomes "img/a.png" and lands in "<target>/img/a.png".
        const fs::path to = target / from.lexically_relative(source);
        // Reads the entry itself and not what it points to. A link is then neither a directory nor
        // a regular file and falls through both branches below.
        const fs::file_status status = walk->symlink_status(ec);
        if (ec) return false;
        if (fs::is_directory(status)) {
            fs::create_directories(to, ec);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        }
        if (ec) return false;
    }
    // A failed increment turns the iterator into the end iterator, so the loop can finish without
    // reaching its own check. Testing ec here keeps a partial copy from being reported as
    // complete.
    return !ec;
}

}  // namespace

std::map<std::string, std::string> readIniFile(const fs::path& path) {
    std::map<std::string, std::string> values;
    std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) return values;
    // Editors on some systems save UTF-8 with a byte-order mark, which the
    // grammar drops: else the first key ("type", as a rule) would never match.
    for (const KeyValueLine& line : splitKeyValueLines(*bytes, kManifestLineGrammar)) {
        // Lower-casing before the insert makes "Type" and "type" the same entry, and lets the
        // manifest reader search for lower-case names only.
        values[toLower(line.key)] = std::string(line.value);
    }
    return values;
}

std::optional<AssetPack> readAssetManifest(const fs::path& folder) {
    const fs::path manifest = folder / "manifest.ini";
    std::error_code ec;
    if (!fs::exists(manifest, ec) || ec) return std::nullopt;
    const std::map<std::string, std::string> values = readIniFile(manifest);
    if (values.empty()) return std::nullopt;
    const auto type = values.find("type");
    const auto id = values.find("id");
    const auto name = values.find("name");
    if (type == values.end() || id == values.end() || name == values.end()) return std::nullopt;

    AssetPack pack;
    pack.type = parseAssetType(type->second);
    // The id is reduced to a slug before the checks below, so an id such as "!!!" becomes empty
    // and the whole pack is refused.
    pack.id = assetIdSlug(id->second);
    pack.name = trim(name->second);
    if (const auto author = values.find("author"); author != values.end()) pack.author = trim(author->second);
    pack.folder = folder;
    pack.manifestPath = manifest;
    if (pack.type == AssetType::Unknown || pack.id.empty() || pack.name.empty()) return std::nullopt;

    if (const auto preview = values.find("preview"); preview != values.end()) {
        if (std::optional<fs::path> path = packFilePath(folder, preview->second)) {
            // Only the preview is tested for existence. The other named files are listed when
            // their path stays inside the folder, so code that opens them must be ready for a
            // missing one.
            if (fs::exists(*path, ec) && !ec) pack.previewPath = *path;
        }
    }
    // The map iterates in ascending key order, and that gives the files list its documented order.
    for (const auto& [key, value] : values) {
        if (key == "type" || key == "id" || key == "name" || key == "author" || key == "preview") continue;
        // A sound pack may pick one of the built-in tone presets by name.
        if (isStyleKey(key) || (key == "preset" && pack.type == AssetType::Sfx)) {
            pack.style[key] = value;
            continue;
        }
        if (std::optional<fs::path> path = packFilePath(folder, value)) pack.files.push_back({key, *path});
    }
    return pack;
}

// Traced example: " My  Pack!! " is trimmed and lowered to "my  pack!!", the loop yields
// "my-pack-", and the final cut gives "my-pack". A slug passed in again comes out unchanged, so
// callers may hand over either form.
std::string assetIdSlug(std::string_view text) {
    const std::string lowered = toLower(trim(text));
    std::string slug;
    for (const char c : lowered) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        const char out = keep ? c : '-';
        // Skips a '-' that would follow another, whether it was written or substituted. At most
        // one can then remain at each end for the cut below.
        if (out == '-' && !slug.empty() && slug.back() == '-') continue;
        slug.push_back(out);
    }
    const size_t first = slug.find_first_not_of('-');
    if (first == std::string::npos) return {};
    const size_t last = slug.find_last_not_of('-');
    return slug.substr(first, last - first + 1);
}

// Accepts every folder name that assetTypeFolder returns for a known type, besides the singular
// words and other spellings. Keep the two in step when adding a type.
AssetType parseAssetType(std::string_view text) {
    const std::string word = toLower(trim(text));
    if (word == "theme" || word == "themes") return AssetType::Theme;
    if (word == "noteskin" || word == "note-skin" || word == "noteskin pack" || word == "noteskins") {
        return AssetType::Noteskin;
    }
    if (word == "board" || word == "board-skin" || word == "boardskin" || word == "boards") return AssetType::BoardSkin;
    if (word == "sfx" || word == "sound" || word == "sounds") return AssetType::Sfx;
    if (word == "music" || word == "song" || word == "songs") return AssetType::Music;
    return AssetType::Unknown;
}

// Both rescan and importFolder build their paths from these names, so changing one would leave
// packs already installed under the old name unlisted.
std::string assetTypeFolder(AssetType type) {
    switch (type) {
        case AssetType::Theme: return "themes";
        case AssetType::Noteskin: return "noteskins";
        case AssetType::BoardSkin: return "boards";
        case AssetType::Sfx: return "sfx";
        case AssetType::Music: return "music";
        default: return "unknown";
    }
}

std::string assetTypeLabel(AssetType type) {
    switch (type) {
        case AssetType::Theme: return "Theme";
        case AssetType::Noteskin: return "Noteskin";
        case AssetType::BoardSkin: return "Board Skin";
        case AssetType::Sfx: return "SFX";
        case AssetType::Music: return "Music";
        default: return "Unknown";
    }
}

bool isStyleKey(std::string_view key) {
    // These must cover every spelling the style readers look up. A key missing here would go to
    // the pack's files, as if its value were a path, and the readers would never find it. The
    // comparison is exact, so the key has to be lower-case already.
    static constexpr std::array<std::string_view, 25> kKeys = {
        "noteshape",    "note-shape",    "note_shape",    "shape",         "lanepalette",
        "lane-palette", "lane_palette",  "palette",       "laneglow",      "lane-glow",
        "lane_glow",    "receptors",     "boardopacity",  "board-opacity", "board_opacity",
        "opacity",      "boardframe",    "board-frame",   "board_frame",   "lanedividers",
        "lane-dividers", "lane_dividers", "targetline",   "target-line",   "target_line"};
    return std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end();
}

void AssetCatalog::rescan(const fs::path& dataFolder) {
    // importFolder passes dataRoot itself, so this may be a self-assignment, which leaves the path
    // unchanged.
    dataRoot = dataFolder;
    assetsRoot = dataRoot / "assets";
    packs.clear();
    std::error_code ec;
    fs::create_directories(assetsRoot, ec);
    for (const AssetType type : kCatalogTypes) {
        const fs::path typeFolder = assetsRoot / assetTypeFolder(type);
        ec.clear();
        fs::create_directories(typeFolder, ec);
    }
    for (const AssetType type : kCatalogTypes) {
        const fs::path typeFolder = assetsRoot / assetTypeFolder(type);
        ec.clear();
        if (!fs::exists(typeFolder, ec) || ec) continue;
        fs::directory_iterator walk(typeFolder, ec);
        if (ec) continue;
        // A walk that fails part-way keeps the packs read before the failure.
        for (const fs::directory_iterator end; walk != end; walk.increment(ec)) {
            if (ec) break;
            const fs::path entry = walk->path();
            std::error_code statusError;
            // The directory test follows links, so a linked pack folder is listed as well. An
            // entry whose status cannot be read is skipped without ending the walk.
            if (!fs::is_directory(entry, statusError) || isImportScratchName(entry)) continue;
            std::optional<AssetPack> pack = readAssetManifest(entry);
            // A pack counts only in the folder of its own type: a manifest with type=sfx under
            // "noteskins" is passed over.
            if (pack && pack->type == type) packs.push_back(std::move(*pack));
        }
    }
    // Added after the installed packs, so that an installed noteskin with the id "wide-bars" takes
    // the place of the built-in one.
    for (const AssetPack& pack : builtInPacks()) addBuiltIn(pack);
    // Types follow their enum values. Names compare byte by byte, so upper-case letters come
    // before lower-case ones, and "Zebra" precedes "apple". Equal names keep the order in which
    // they were added.
    std::stable_sort(packs.begin(), packs.end(), [](const AssetPack& a, const AssetPack& b) {
        if (a.type != b.type) return static_cast<int32_t>(a.type) < static_cast<int32_t>(b.type);
        return a.name < b.name;
    });
}

void AssetCatalog::addBuiltIn(const AssetPack& pack) {
    for (const AssetPack& listed : packs) {
        if (listed.type == pack.type && listed.id == pack.id) return;
    }
    packs.push_back(pack);
}

std::optional<AssetPack> AssetCatalog::findById(std::string_view id) const {
    // Converting the argument lets a display-like text such as "Wide Bars" find the id
    // "wide-bars".
    const std::string slug = assetIdSlug(id);
    if (slug.empty()) return std::nullopt;
    for (const AssetPack& pack : packs) {
        if (pack.id == slug) return pack;
    }
    return std::nullopt;
}

std::vector<AssetPack> AssetCatalog::packsOfType(AssetType type) const {
    std::vector<AssetPack> result;
    for (const AssetPack& pack : packs) {
        if (pack.type == type) result.push_back(pack);
    }
    return result;
}

AssetImportResult AssetCatalog::importFolder(const fs::path& dropped) {
    AssetImportResult result;
    // With an empty root the destination would become a relative path, and the pack would land
    // below the current folder.
    if (assetsRoot.empty()) {
        result.message = "Asset catalog is not loaded.";
        return result;
    }
    std::error_code ec;
    const fs::path source = absoluteNormal(dropped, ec);
    if (ec || source.empty() || !fs::is_directory(source, ec) || ec) {
        result.message = "Dropped asset path is not a folder.";
        return result;
    }
    std::optional<AssetPack> pack = readAssetManifest(source);
    if (!pack) {
        result.message = "No asset manifest found.";
        return result;
    }
    // The slug holds only a-z, 0-9, '-' and '_', so it can add neither a separator nor ".." and
    // names exactly one folder below the type folder.
    const fs::path destination = assetsRoot / assetTypeFolder(pack->type) / pack->id;

    std::error_code sameError;
    // The installed pack itself was dropped, so there is nothing to copy. The rescan still picks
    // up edits made to it. When the destination does not exist, the test is not true and the
    // import goes on.
    if (fs::equivalent(source, destination, sameError) && !sameError) {
        rescan(dataRoot);
        result.ok = true;
        result.message = "Asset pack already installed: " + pack->name;
        result.pack = std::move(pack);
        return result;
    }
    // A dropped folder that holds the assets folder (or the pack's own place
    // in it) would be copied into itself.
    const fs::path realSource = fs::weakly_canonical(source, ec);
    const fs::path realDestination = ec ? fs::path() : fs::weakly_canonical(destination, ec);
    // Both paths are resolved first, so a link cannot hide the overlap. For example, dropping
    // "/data" with the destination "/data/assets/sfx/beep" is refused.
    if (ec || isPathInside(realDestination, realSource)) {
        result.message = "Could not import asset pack: the dropped folder holds the asset folder.";
        return result;
    }

    std::string error;
    if (!replaceFolderCopy(source, destination, error)) {
        result.message = "Could not import asset pack: " + error;
        return result;
    }
    rescan(dataRoot);
    result.ok = true;
    result.message = "Imported " + assetTypeLabel(pack->type) + ": " + pack->name;
    // The installed copy of this type; an id-only lookup could return a pack
    // of another type that happens to share the id.
    for (const AssetPack& listed : packs) {
        if (listed.type == pack->type && listed.folder == destination) {
            result.pack = listed;
            break;
        }
    }
    // If the rescan did not list the new copy, the result still carries the pack as read from the
    // dropped folder, with paths that point there.
    if (!result.pack) result.pack = std::move(pack);
    return result;
}

bool replaceFolderCopy(const fs::path& source, const fs::path& destination, std::string& error) {
    const fs::path parent = destination.parent_path();
    const std::string name = destination.filename().string();
    // Both scratch folders sit next to the destination, so the renames below stay within one
    // parent folder and need no second copy.
    const fs::path temp = parent / (std::string(kImportTempPrefix) + name);
    const fs::path old = parent / (std::string(kImportOldPrefix) + name);
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // Clears what an interrupted import may have left, since files from it would otherwise mix
    // with the new copy.
    fs::remove_all(temp, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (!copyRegularTree(source, temp, ec)) {
        error = ec.message();
        std::error_code ignored;
        fs::remove_all(temp, ignored);
        return false;
    }
    std::error_code existsError;
    // Looks at the entry itself, so even a link with a missing target counts as present and is
    // moved aside before the swap.
    const bool hadOld = fs::exists(fs::symlink_status(destination, existsError));
    if (hadOld) {
        // The backup name must be free, because a folder cannot be renamed onto one that has
        // contents.
        fs::remove_all(old, ec);
        if (!ec) fs::rename(destination, old, ec);
        if (ec) {
            error = ec.message();
            std::error_code ignored;
            fs::remove_all(temp, ignored);
            return false;
        }
    }
    fs::rename(temp, destination, ec);
    if (ec) {
        error = ec.message();
        std::error_code ignored;
        // Puts the previous install back under its name. The message was taken before this, so the
        // outcome of the cleanup does not alter what the caller sees.
        if (hadOld) fs::rename(old, destination, ignored);
        fs::remove_all(temp, ignored);
        return false;
    }
    // The new pack is already in place, so a failure to delete the backup does not fail the
    // import. A leftover stays hidden from rescans, and the next replacement of the same pack
    // tries to remove it again.
    if (hadOld) fs::remove_all(old, ec);
    return true;
}

}  // namespace kestrove
