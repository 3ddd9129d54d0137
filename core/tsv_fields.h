// The field rules of the data folder's tab-separated stores: texts and paths
// double-quoted with a backslash before every '"' and '\', numbers plain,
// lines ended by CR LF, readers taking LF or CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrove {

// "text" with '"' and '\' escaped. Line feeds and carriage returns cannot be
// stored in a row; they are written as spaces so a row stays one line.
std::string quoteTsvText(std::string_view text);

// Builds one row of a store: fields joined by one tab, texts quoted, doubles
// in "%g" form with 6 significant digits, the row ended by CR LF.
struct TsvRowWriter {
    std::string& out;
    bool first = true;

    explicit TsvRowWriter(std::string& target) : out(target) {}

    TsvRowWriter& text(std::string_view value);
    TsvRowWriter& integer(int64_t value);
    TsvRowWriter& real(double value);
    void end();

private:
    void separate();
};

// Splits a file into lines at LF, dropping one CR before each LF.
std::vector<std::string_view> splitFileLines(std::string_view content);

// Reads fields one after another from one line. Each read skips blanks
// (spaces, tabs) first; a failed read leaves the cursor where it was and
// marks the reader failed, as the stores expect "once one field fails, that
// field and every later one keep their defaults".
struct TsvFieldReader {
    std::string_view line;
    size_t position = 0;
    bool failed = false;

    explicit TsvFieldReader(std::string_view text) : line(text) {}

    // A quoted text (escapes undone) or one word up to the next blank.
    bool readText(std::string& out);
    // The longest decimal integer; fails when there is none or it is out of range.
    bool readInt(int32_t& out);
    bool readInt64(int64_t& out);
    // The longest decimal number; fails when there is none or it is not finite.
    bool readDouble(double& out);
    // True when only blanks are left.
    bool atEnd();
    // Moves the cursor past spaces and tabs.
    void skipBlanks();
};

}  // namespace kestrove
