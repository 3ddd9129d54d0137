/*
 * Pins the hashes to known digests, because ids and folder names are built from them and a changed
 * result would no longer match stored data.
 */
#include "core/hash.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrove {
namespace {

TEST(Hash, Fnv1aMatchesPublishedVectors) {
    EXPECT_EQ(fnv1aHex(""), "cbf29ce484222325");
    EXPECT_EQ(fnv1aHex("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(fnv1aHex16("foobar"), "85944171f73967e8");
    EXPECT_EQ(fnv1a32("a"), 0xe40c292cu);
    EXPECT_EQ(fnv1a32(""), 0x811c9dc5u);
}

// fnv1aHex gives the number without padding, hex16 and fnv1aHex16 always 16 digits. The two forms
// differ only for a hash that begins with a zero digit.
TEST(Hash, Fnv1aHexDropsLeadingZerosButHex16KeepsThem) {
    EXPECT_EQ(hex16(0x1234), "0000000000001234");
    // Find a short text whose hash has a leading zero nibble and compare forms.
    for (int i = 0; i < 1000; ++i) {
        const std::string text = std::to_string(i);
        const std::string full = fnv1aHex16(text);
        if (full[0] == '0') {
            EXPECT_EQ(fnv1aHex(text), full.substr(full.find_first_not_of('0')));
            return;
        }
    }
    // Reached only if no text qualified, so the test cannot pass without comparing.
    FAIL() << "no hash with a leading zero in range";
}

TEST(Hash, Md5MatchesRfc1321Vectors) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
    // 55 and 56 bytes straddle the one-block padding boundary.
    EXPECT_EQ(md5Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    // 56 bytes plus the marker byte and 8 length bytes make 65, one more than a block; 55 fit
    // exactly.
    EXPECT_EQ(md5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
}

}  // namespace
}  // namespace kestrove
