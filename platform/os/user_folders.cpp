/*
 * Maps three Windows folder names to their Linux counterparts and passes other names straight to
 * the environment.
 */
#include "platform/os/user_folders.h"

#include <cstdlib>

namespace kestrove {

namespace {

// Copies the text, because a later change to the environment may invalidate getenv's pointer. A
// variable set to nothing gives an empty string, not an empty optional.
std::optional<std::string> environmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

// The XDG rule: a relative or empty value is ignored and the default under
// the home folder applies.
std::optional<std::string> xdgFolder(const char* variable, const char* homeRelative) {
    const auto value = environmentValue(variable);
    if (value && !value->empty() && value->front() == '/') return value;
    const auto home = environmentValue("HOME");
    if (!home || home->empty()) return std::nullopt;
    std::string folder = *home;
    // Both "/home/a" and "/home/a/" give "/home/a/.config".
    if (folder.back() != '/') folder.push_back('/');
    return folder + homeRelative;
}

}  // namespace

std::optional<std::string> userFolderVariable(std::string_view name) {
    if (name == "APPDATA") return xdgFolder("XDG_CONFIG_HOME", ".config");
    if (name == "LOCALAPPDATA") return xdgFolder("XDG_DATA_HOME", ".local/share");
    if (name == "USERPROFILE") return environmentValue("HOME");
    return environmentValue(std::string(name));
}

}  // namespace kestrove
