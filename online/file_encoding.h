// The two small pieces uploads rest on: a bounded whole-file read and the
// hexadecimal text a file travels as in a form field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrove {

// The whole content of a regular file (links followed) of 1 to maxBytes
// bytes; empty for anything else or when the read fails.
std::optional<std::string> readFileLimited(const std::filesystem::path& path, uint64_t maxBytes);

// Two lower-case hex digits per byte, high nibble first.
std::string hexEncodeLower(std::string_view bytes);

}  // namespace kestrove
