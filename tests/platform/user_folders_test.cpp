/*
 * Checks that Windows-style folder names resolve through HOME and the XDG variables. The steps
 * share the process environment and run in order, each building on what the one before left set.
 */
#include "platform/os/user_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace kestrove {
namespace {

struct Variable {
    const char* name;
    const char* value;  // nullptr: unset
};

// Variables that are not listed keep their value: the second step of the test relies on HOME still
// being /home/pat.
void setVariables(std::initializer_list<Variable> variables) {
    for (const Variable& v : variables) {
        if (v.value) {
            setenv(v.name, v.value, 1);
        } else {
            unsetenv(v.name);
        }
    }
}

TEST(UserFolders, WindowsNamesMapToTheXdgFolders) {
    setVariables({{"HOME", "/home/pat"}, {"XDG_CONFIG_HOME", nullptr}, {"XDG_DATA_HOME", nullptr}});
    EXPECT_EQ(userFolderVariable("APPDATA"), "/home/pat/.config");
    EXPECT_EQ(userFolderVariable("LOCALAPPDATA"), "/home/pat/.local/share");
    EXPECT_EQ(userFolderVariable("USERPROFILE"), "/home/pat");
    EXPECT_EQ(userFolderVariable("HOME"), "/home/pat");

    setVariables({{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "relative/ignored"}});
    EXPECT_EQ(userFolderVariable("APPDATA"), "/cfg");
    // A relative XDG_DATA_HOME is ignored, so the default under HOME applies.
    EXPECT_EQ(userFolderVariable("LOCALAPPDATA"), "/home/pat/.local/share");

    setVariables({{"HOME", nullptr}, {"XDG_CONFIG_HOME", nullptr}, {"XDG_DATA_HOME", nullptr}});
    EXPECT_FALSE(userFolderVariable("APPDATA"));
    EXPECT_FALSE(userFolderVariable("LOCALAPPDATA"));
    EXPECT_FALSE(userFolderVariable("USERPROFILE"));
}

}  // namespace
}  // namespace kestrove
