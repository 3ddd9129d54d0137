// The asset catalog: the packs that change how the game looks and sounds.
// A pack is a folder under "assets/<type folder>" holding a "manifest.ini",
// or one of the built-in packs that need no files. Packs come from outside,
// so every file a manifest names must stay inside its own pack folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrove {

enum class AssetType : int32_t { Theme = 0, Noteskin = 1, BoardSkin = 2, Sfx = 3, Music = 4, Unknown = 5 };

// One named file of a pack.
struct AssetFile {
    std::string key;                // manifest key, lower-case
    std::filesystem::path path;     // inside the pack folder, lexically normal
};

struct AssetPack {
    AssetType type = AssetType::Unknown;
    std::string id;                        // the pack's slug; never empty in the catalog
    std::string name;                      // display name; never empty in the catalog
    std::string author;
    std::filesystem::path folder;          // empty for built-in packs
    std::filesystem::path manifestPath;    // empty for built-in packs
    std::filesystem::path previewPath;     // empty unless the named preview exists
    std::map<std::string, std::string> style;  // lower-case style keys -> values as written
    std::vector<AssetFile> files;          // ascending key order
};

// The outcome of one dropped folder.
struct AssetImportResult {
    bool ok = false;
    std::string message;
    std::optional<AssetPack> pack;
};

struct AssetCatalog {
    std::filesystem::path dataRoot;
    std::filesystem::path assetsRoot;  // empty until the first rescan: "not loaded"
    std::vector<AssetPack> packs;      // sorted by type, then name (stable)

    // Rebuilds the catalog from "<data folder>/assets" plus the built-ins,
    // creating the asset folders first (failures ignored: a folder that is
    // missing or unreadable adds no packs).
    void rescan(const std::filesystem::path& dataFolder);

    // Appends a built-in pack unless one of the same type and id is listed.
    void addBuiltIn(const AssetPack& pack);

    // The first pack, in catalog order and of any type, whose id equals the
    // slug of `id`; none for an empty slug or an unknown id.
    std::optional<AssetPack> findById(std::string_view id) const;

    // Copies of every pack of the type, in catalog order.
    std::vector<AssetPack> packsOfType(AssetType type) const;

    // Installs a dropped pack folder into "<type folder>/<id>" and rescans.
    // Not ok (with a status-line message) when the catalog is not loaded, the
    // path is no folder, it holds no valid manifest or the copy failed; a
    // failed copy leaves the installed pack as it was.
    AssetImportResult importFolder(const std::filesystem::path& dropped);
};

// key=value lines, '#' or ';' comments, keys trimmed and lower-cased, values
// trimmed (may hold '='), later keys win, a leading UTF-8 byte-order mark is
// ignored. A file that cannot be read gives an empty map.
std::map<std::string, std::string> readIniFile(const std::filesystem::path& path);

// The pack described by "<folder>/manifest.ini"; none when the manifest is
// missing, lacks type, id or name, or names an unknown type or an empty slug.
// Named files and the preview that would resolve outside the folder are
// dropped.
std::optional<AssetPack> readAssetManifest(const std::filesystem::path& folder);

// Trimmed, lower-cased, every byte outside a-z 0-9 '-' '_' replaced by '-',
// runs of '-' collapsed, leading and trailing '-' removed. May be empty.
std::string assetIdSlug(std::string_view text);

// The type of a manifest type word (trimmed, any case); Unknown otherwise.
AssetType parseAssetType(std::string_view text);

// "themes", "noteskins", "boards", "sfx", "music"; "unknown" for the rest.
std::string assetTypeFolder(AssetType type);

// "Theme", "Noteskin", "Board Skin", "SFX", "Music"; "Unknown" for the rest.
std::string assetTypeLabel(AssetType type);

// True for the 25 lower-case manifest keys that belong to the style map.
bool isStyleKey(std::string_view key);

// Replaces `destination` by a copy of the regular files and folders of
// `source` (links are neither followed nor copied). The copy is made in a
// hidden sibling first and swapped in only when it is complete, so on failure
// (false, `error` filled) the old destination is untouched.
bool replaceFolderCopy(const std::filesystem::path& source, const std::filesystem::path& destination,
                       std::string& error);

}  // namespace kestrove
