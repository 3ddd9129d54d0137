/*
 * Reads a whole file within a size limit and turns bytes into hex text, both wholly in memory.
 */
#include "online/file_encoding.h"

#include <fstream>
#include <system_error>

namespace kestrove {

std::optional<std::string> readFileLimited(const std::filesystem::path& path, uint64_t maxBytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // Checked before the buffer is allocated, so a huge file costs no memory; an empty file is
    // refused too.
    if (ec || size < 1 || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank since its size was taken is refused, not returned padded with zeros.
    if (static_cast<uintmax_t>(in.gcount()) != size) return std::nullopt;
    return bytes;
}

std::string hexEncodeLower(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        // Plain char may be signed; byte 0xE9 would then shift to a negative index instead of
        // giving "e9".
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0x0F]);
    }
    return out;
}

}  // namespace kestrove
