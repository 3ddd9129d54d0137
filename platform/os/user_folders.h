// The per-user folder variables the game asks for by their Windows names,
// answered from where this system keeps those folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrove {

// "APPDATA" is $XDG_CONFIG_HOME (default ~/.config), "LOCALAPPDATA" is
// $XDG_DATA_HOME (default ~/.local/share), "USERPROFILE" is $HOME; every
// other name is read from the environment as it is. Empty when the variable
// (or the home it defaults from) is not set.
std::optional<std::string> userFolderVariable(std::string_view name);

}  // namespace kestrove
