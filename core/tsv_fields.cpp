/*
 * Turns values into rows of tab-separated text and reads such rows back. A writer appends fields
 * to a string owned by the caller, which must outlive it, and end() closes each row. For reading,
 * splitFileLines cuts the content into views, and a reader walks one of them with a cursor; both
 * only borrow the bytes. The reader's failed flag is sticky, so a caller can read a whole row and
 * test the flag once.
 */
#include "core/tsv_fields.h"

#include <limits>

#include "core/number_text.h"

namespace kestrove {

// A tab inside the text is written as it is, since the quotes keep it from ending the field. The
// text a"b has one special byte: the run a is copied, then \" is added, then the run b, giving
// "a\"b".
std::string quoteTsvText(std::string_view text) {
    // Runs without special bytes are copied whole: the stores write and read
    // hundreds of thousands of fields at a time.
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '"' && c != '\\' && c != '\n' && c != '\r') continue;
        out.append(text.data() + start, i - start);
        if (c == '\n' || c == '\r') {
            out.push_back(' ');
        } else {
            out.push_back('\\');
            out.push_back(c);
        }
        // The next run starts after the special byte, which has already been written in its
        // replaced or escaped form.
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
    out.push_back('"');
    return out;
}

void TsvRowWriter::separate() {
    if (!first) out.push_back('\t');
    first = false;
}

TsvRowWriter& TsvRowWriter::text(std::string_view value) {
    separate();
    out += quoteTsvText(value);
    return *this;
}

TsvRowWriter& TsvRowWriter::integer(int64_t value) {
    separate();
    out += formatInt(value);
    return *this;
}

TsvRowWriter& TsvRowWriter::real(double value) {
    separate();
    out += formatDoubleG6(value);
    return *this;
}

void TsvRowWriter::end() {
    out += "\r\n";
    // Lets the same writer begin another row without a leading tab.
    first = true;
}

std::vector<std::string_view> splitFileLines(std::string_view content) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        const size_t next = end == std::string_view::npos ? content.size() : end + 1;
        if (end == std::string_view::npos) end = content.size();
        size_t stop = end;
        // The test against start keeps an empty line from looking at a byte of the line before. A
        // last line without LF loses its trailing CR as well.
        if (stop > start && content[stop - 1] == '\r') --stop;
        lines.push_back(content.substr(start, stop - start));
        start = next;
    }
    return lines;
}

void TsvFieldReader::skipBlanks() {
    while (position < line.size() && (line[position] == ' ' || line[position] == '\t')) ++position;
}

// Looks only at the cursor, not at failed, and moves it past blanks as a side effect.
bool TsvFieldReader::atEnd() {
    skipBlanks();
    return position >= line.size();
}

bool TsvFieldReader::readText(std::string& out) {
    if (failed) return false;
    skipBlanks();
    if (position >= line.size()) {
        failed = true;
        return false;
    }
    // Collected apart from out, so the caller's default survives when the closing quote is
    // missing.
    std::string value;
    if (line[position] == '"') {
        size_t i = position + 1;
        size_t runStart = i;
        bool closed = false;
        while (i < line.size()) {
            const char c = line[i];
            // The byte after a backslash is taken literally, whatever it is, so an escaped quote
            // does not end the text. A backslash as the last byte has no partner and leaves the
            // text unclosed, which fails below.
            if (c == '\\' && i + 1 < line.size()) {
                value.append(line.data() + runStart, i - runStart);
                value.push_back(line[i + 1]);
                i += 2;
                runStart = i;
            } else if (c == '"') {
                value.append(line.data() + runStart, i - runStart);
                closed = true;
                ++i;
                break;
            } else {
                ++i;
            }
        }
        if (!closed) {
            failed = true;
            return false;
        }
        position = i;
    } else {
        size_t i = position;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        value.assign(line.data() + position, i - position);
        position = i;
    }
    out = std::move(value);
    return true;
}

namespace {

// Reads the longest number at the cursor with `parse`; a miss fails the reader.
template <typename Value, typename Parse>
bool readNumber(TsvFieldReader& reader, Value& out, Parse parse) {
    if (reader.failed) return false;
    reader.skipBlanks();
    size_t used = 0;
    const auto value = parse(reader.line.substr(reader.position), &used);
    if (!value) {
        reader.failed = true;
        return false;
    }
    // Only the number itself is consumed and no blank has to follow: from "12abc" an integer read
    // takes 12 and the next text read gets "abc".
    reader.position += used;
    out = *value;
    return true;
}

}  // namespace

bool TsvFieldReader::readInt64(int64_t& out) {
    return readNumber(*this, out, [](std::string_view text, size_t* used) { return readInteger(text, kLeadingIntegerGrammar, used); });
}

bool TsvFieldReader::readInt(int32_t& out) {
    int64_t wide = 0;
    // readInt64 moves the cursor past a number that fits 64 bits but not 32, so the old position
    // is kept to undo that.
    const size_t before = position;
    if (!readInt64(wide)) return false;
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) {
        position = before;
        failed = true;
        return false;
    }
    out = static_cast<int32_t>(wide);
    return true;
}

bool TsvFieldReader::readDouble(double& out) {
    return readNumber(*this, out,
                      [](std::string_view text, size_t* used) { return parseFiniteDoublePrefix(text, used); });
}

}  // namespace kestrove
