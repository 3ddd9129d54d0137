#include "platform/archive/zip_archive.h"

#include <zip.h>

#include <array>
#include <system_error>

namespace kestrove {

namespace {

constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixRegular = 0100000;
constexpr uint32_t kUnixDirectory = 0040000;
constexpr uint32_t kUnixLink = 0120000;

std::string codeText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

zip_t* archiveOf(ZipReader& reader) { return static_cast<zip_t*>(reader.handle); }

}  // namespace

ZipReader::~ZipReader() {
    if (handle) zip_discard(static_cast<zip_t*>(handle));
}

bool openZipReader(ZipReader& reader, const std::filesystem::path& file, std::string& error) {
    if (reader.handle) zip_discard(archiveOf(reader));
    reader.handle = nullptr;
    reader.entries.clear();
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        error = codeText(code);
        return false;
    }
    reader.handle = archive;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            error = zip_strerror(archive);
            return false;
        }
        ZipEntryInfo entry;
        entry.name = stat.name;
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        entry.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
        entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const uint32_t type = (attributes >> 16) & kUnixTypeMask;
            entry.isLink = type == kUnixLink;
            entry.isSpecial = type != 0 && type != kUnixRegular && type != kUnixDirectory && type != kUnixLink;
        }
        reader.entries.push_back(std::move(entry));
    }
    return true;
}

bool readZipEntry(ZipReader& reader, size_t index, const std::function<bool(std::string_view)>& sink,
                  std::string& error) {
    error.clear();
    zip_t* archive = archiveOf(reader);
    if (!archive || index >= reader.entries.size()) {
        error = "no such entry";
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) {
        error = zip_strerror(archive);
        return false;
    }
    std::array<char, 65536> buffer;
    bool ok = true;
    while (true) {
        const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        if (got < 0) {
            error = zip_file_strerror(file);
            ok = false;
            break;
        }
        if (got == 0) break;
        if (!sink(std::string_view(buffer.data(), static_cast<size_t>(got)))) {
            ok = false;
            break;
        }
    }
    zip_fclose(file);
    return ok;
}

bool writeZipFile(const std::filesystem::path& file, const std::vector<ZipWriteEntry>& entries, std::string& error) {
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        error = codeText(code);
        return false;
    }
    for (const ZipWriteEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            error = zip_strerror(archive);
            zip_discard(archive);
            return false;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (entry.store) zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
        const uint32_t mode = entry.link ? (kUnixLink | 0777) : (kUnixRegular | 0644);
        zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    if (zip_close(archive) != 0) {
        error = zip_strerror(archive);
        zip_discard(archive);
        return false;
    }
    return true;
}

}  // namespace kestrove
