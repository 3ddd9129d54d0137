/*
 * Checks the string helpers by comparing their results with fixed expected values. The helpers are
 * called directly, with no state carried between tests. Non-ASCII bytes are written as hex
 * escapes, so the expectations don't depend on the source file's encoding. Much of the table data
 * sits on edges: empty input, trailing separators, numbers out of range and cuts inside a
 * multi-byte character.
 */
#include "core/text.h"
#include "core/hash.h"

#include <gtest/gtest.h>

namespace kestrove {
namespace {

TEST(Text, TrimDropsAsciiBlanksOnly) {
    EXPECT_EQ(trim("\r\n"), "");
    EXPECT_EQ(trim(" \t a b \v\f"), "a b");
    // C2 A0 is the no-break space in UTF-8. It is not an ASCII blank, so it stays.
    EXPECT_EQ(trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
}

TEST(Text, ToLowerTouchesAsciiLettersOnly) {
    EXPECT_EQ(toLower("AbC-\xC3\x84"), "abc-\xC3\x84");
}

TEST(Text, ParseDoubleOrTakesPrefixAndFallsBackOnRange) {
    EXPECT_EQ(parseDoubleOr("0.25s", -1), 0.25);
    EXPECT_EQ(parseDoubleOr("1e999", -1), -1);
    EXPECT_EQ(parseDoubleOr("  -3", 0), -3);
    EXPECT_EQ(parseDoubleOr("x", 7), 7);
    EXPECT_EQ(parseDoubleOr("", 7), 7);
}

TEST(Text, SplitTabFieldsTable) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitTabFields(""), V{});
    // A tab ends a field rather than starting one, so a lone tab gives one empty field and a
    // trailing tab adds none. The pipe splitter below does add one.
    EXPECT_EQ(splitTabFields("\t"), V{""});
    EXPECT_EQ(splitTabFields("a\tb"), (V{"a", "b"}));
    EXPECT_EQ(splitTabFields("a\t\tb"), (V{"a", "", "b"}));
    EXPECT_EQ(splitTabFields("a\t"), V{"a"});
    EXPECT_EQ(splitTabFields("\ta"), (V{"", "a"}));
    EXPECT_EQ(splitTabFields("a\nb"), V{"a\nb"});
}

TEST(Text, SplitPipeFieldsKeepsEmptyFields) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitPipeFields("a||b|"), (V{"a", "", "b", ""}));
    EXPECT_EQ(splitPipeFields(""), V{""});
}

TEST(Text, FileNameKeyTable) {
    EXPECT_EQ(fileNameKey("My Song.osu"), "mysong_osu");
    EXPECT_EQ(fileNameKey("Avatar-01_a.PNG"), "avatar-01_a_png");
    EXPECT_EQ(fileNameKey("/avatars/x y.png"), "avatarsxy_png");
    EXPECT_EQ(fileNameKey("a.b.c"), "a_b_c");
    EXPECT_EQ(fileNameKey("..."), "___");
    EXPECT_EQ(fileNameKey(""), "cbf29ce484222325");
    // No character of this name survives the filter, so the key is the 16 hex digits hashed from
    // the name as given.
    EXPECT_EQ(fileNameKey("??"), fnv1aHex16("??"));
    EXPECT_EQ(fileNameKey("   ").size(), 16u);
}

TEST(Text, LastPathSegment) {
    EXPECT_EQ(lastPathSegment("/files/pack.zip"), "pack.zip");
    EXPECT_EQ(lastPathSegment("pack.zip"), "pack.zip");
    EXPECT_EQ(lastPathSegment("/files/"), "");
    EXPECT_EQ(lastPathSegment("a\\b"), "a\\b");
}

TEST(Text, PathExtensionLower) {
    EXPECT_EQ(pathExtensionLower("dir.d/Song.SSC"), ".ssc");
    EXPECT_EQ(pathExtensionLower("dir.d/noext"), "");
}

TEST(Text, ClipTextCutsOnCharacterBoundaries) {
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    struct Case {
        std::string text;
        size_t max;
        std::string clipped;
    };
    const std::vector<Case> cases = {
        {"short", 5, "short"},
        {"longer", 5, "lo..."},
        {"ab" + euro + "cde", 7, "ab..."},  // 4 bytes free: the euro would need 5
        {"ab" + euro + "cdef", 8, "ab" + euro + "..."},
        {"abcdef", 3, "abc"},
        {"ab" + euro, 3, "ab"},
        {"abc", 0, ""},
        // Not UTF-8: a run of continuation bytes is cut where the room ends.
        {std::string(10, '\x80'), 8, std::string(5, '\x80') + "..."},
    };
    // The cap counts bytes and includes the three dots: "longer" at 5 keeps 2 bytes plus the dots.
    // At a cap of 3 there are no dots, yet the euro sign is still dropped whole.
    for (const Case& c : cases) EXPECT_EQ(clipText(c.text, c.max), c.clipped) << c.text << " " << c.max;
    // However long the input, the result is the cap.
    EXPECT_EQ(clipText(std::string(1 << 20, 'x'), 256).size(), 256u);
}

}  // namespace
}  // namespace kestrove
