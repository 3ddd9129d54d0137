// ZIP files read and written in-process. Reading lists every entry with what
// its headers claim (name, sizes, whether it is a folder or a link) and
// streams one entry's bytes, checking its CRC; deciding which entries are
// safe to unpack is the caller's. Writing makes small archives (tests,
// benchmarks) from bytes in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrove {

struct ZipEntryInfo {
    std::string name;             // as stored, UTF-8 (legacy names converted)
    uint64_t size = 0;            // uncompressed size the headers declare
    uint64_t compressedSize = 0;  // bytes the entry takes in the file
    bool isDirectory = false;     // the name ends with '/'
    bool isLink = false;          // Unix attributes mark a symbolic link
    bool isSpecial = false;       // Unix attributes mark a device, pipe or socket
};

// An open archive; closes itself.
struct ZipReader {
    void* handle = nullptr;
    std::vector<ZipEntryInfo> entries;

    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
};

// Opens the file and lists its entries; false with libzip's reason in
// `error` for a file that is missing, not a ZIP or inconsistent.
bool openZipReader(ZipReader& reader, const std::filesystem::path& file, std::string& error);

// Streams entry `index` in order to `sink`, which returns false to stop (the
// call then returns false with `error` empty). False with the reason for a
// damaged entry, a wrong CRC or an unsupported method.
bool readZipEntry(ZipReader& reader, size_t index, const std::function<bool(std::string_view)>& sink,
                  std::string& error);

struct ZipWriteEntry {
    std::string name;
    std::string data;
    bool link = false;   // stored with the Unix attributes of a symbolic link
    bool store = false;  // stored uncompressed instead of deflated
};

// Writes a new archive (replacing any file there); false with the reason.
bool writeZipFile(const std::filesystem::path& file, const std::vector<ZipWriteEntry>& entries, std::string& error);

}  // namespace kestrove
