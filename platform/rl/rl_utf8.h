// UTF-8 decoding for text drawing and text input, with raylib's rule for bad
// bytes: each one reads as '?' and decoding goes on with the next byte.
#pragma once

namespace rl {

// Decodes the code point at `text`; `bytes` is set to how many bytes it used (1 for a bad byte).
inline int nextCodepoint(const char* text, int& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int length = 1;
    int codepoint = p[0];
    if (codepoint >= 0xF8) length = 0;
    else if (codepoint >= 0xF0) length = 4, codepoint &= 0x07;
    else if (codepoint >= 0xE0) length = 3, codepoint &= 0x0F;
    else if (codepoint >= 0xC0) length = 2, codepoint &= 0x1F;
    else if (codepoint >= 0x80) length = 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            length = 0;
            break;
        }
        codepoint = (codepoint << 6) | (p[i] & 0x3F);
    }
    if (length == 0 || codepoint > 0x10FFFF) {
        bytes = 1;
        return '?';
    }
    bytes = length;
    return codepoint;
}

}  // namespace rl
