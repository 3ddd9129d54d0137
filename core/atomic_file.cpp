/*
 * Replaces whole files by way of a temporary file beside the target, recognises the names of such
 * temporaries, and reads whole files back. writeFileAtomically gets its name from
 * atomicWriteTemporaryPath, whose pattern isAtomicWriteTemporaryName parses, so the two must
 * change together. The only shared state is the atomic counter behind those names.
 */
#include "core/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace kestrove {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::filesystem::path atomicWriteTemporaryPath(const std::filesystem::path& path) {
    // Unique within the process (counter) and across processes (clock), so two
    // saves never share a temporary name.
    static std::atomic<uint64_t> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path tmp = path;
    // Appends to the file name itself, so "a.kvc" becomes "a.kvc.tmp-123-0" in the same folder.
    tmp += std::string(kTemporaryMark) + std::to_string(ticks) + "-" + std::to_string(counter.fetch_add(1));
    return tmp;
}

bool isAtomicWriteTemporaryName(std::string_view fileName) {
    // Searches from the end, because the target's own name may contain the mark. A mark at
    // position 0 has no target name before it and is refused.
    const size_t mark = fileName.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    std::string_view rest = fileName.substr(mark + kTemporaryMark.size());
    // Drops the sign of a negative clock count so that the next dash is the separator:
    // "a.tmp--5-2" leaves "5" and "2".
    if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return false;
    return isDigits(rest.substr(0, dash)) && isDigits(rest.substr(dash + 1));
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    const std::filesystem::path tmp = atomicWriteTemporaryPath(path);
    std::FILE* file = std::fopen(tmp.c_str(), "wb");
    if (!file) {
        error = "Could not create " + tmp.filename().string() + ".";
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The call stands left of && so that flush and close still run after a failed write; otherwise
    // the handle would leak.
    ok = (std::fflush(file) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    std::error_code ec;
    if (!ok) {
        std::filesystem::remove(tmp, ec);
        error = "Could not write " + path.filename().string() + ".";
        return false;
    }
    // The target is untouched until this rename, which needs both names on one file system.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        error = "Could not replace " + path.filename().string() + ": " + ec.message() + ".";
        return false;
    }
    return true;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The size only saves reallocations; the loop reads to the end whatever it says.
    if (!ec) bytes.reserve(static_cast<size_t>(size));
    char buffer[1 << 16];
    // A short last read fails but still delivers bytes, hence the gcount test: 70000 bytes arrive
    // as 65536 and then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (in.eof()) break;
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace kestrove
