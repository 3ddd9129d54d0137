// The text layer of StepMania song files (.sm, .ssc): comment cutting, the
// #TAG:value; scan, song tags, one chart block's raw fields and the number
// rules every StepMania value is read with.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrove {

// .sm and .ssc share tags but not every rule; the file's extension decides.
enum class StepManiaFileKind { Sm, Ssc };

// One #TAG:value; pair: name trimmed and upper-cased, value trimmed, each
// with its backslash escapes resolved (the backslash dropped, the byte after
// it kept).
struct StepManiaTag {
    std::string name;
    std::string value;
    // Where the value holds a ':' that was escaped: such a colon never
    // separates the fields of a .sm NOTES value. Rising positions.
    std::vector<size_t> literalColons;
};

// TAG -> value, the first occurrence in the file winning.
using StepManiaSongTags = std::map<std::string, std::string, std::less<>>;

// One chart block of a file before conversion.
struct StepManiaSection {
    std::string stepType;     // as written, e.g. "dance-single"
    std::string description;  // read, never used
    std::string difficulty;
    int32_t meter = 0;
    std::string notes;        // the raw note rows
    // The block's own timing tags (.ssc NOTEDATA blocks only; empty for .sm).
    StepManiaSongTags tags;

    // The block's own value when it has the tag (even empty), else the song's,
    // else empty. The view lives as long as this section and `songTags`.
    std::string_view tag(const StepManiaSongTags& songTags, std::string_view name) const;
};

// The text with every "//" comment cut to the end of its line; each line is
// followed by a line feed. Carriage returns stay.
std::string readChartText(std::string_view text);

// The #TAG:value; pairs in file order. A '#' without a later ':' and ';'
// ends the scan; a value runs to the next ';' wherever it is. A byte after a
// backslash is literal: it never starts a tag, ends a name or ends a value.
std::vector<StepManiaTag> tokenizeStepManiaTags(std::string_view text);

// Every pair except NOTES and NOTEDATA, the first occurrence of a TAG winning
// (tags inside .ssc chart blocks take part too).
StepManiaSongTags buildSongTags(const std::vector<StepManiaTag>& tags);

// The text trimmed, then a decimal number from its start (trailing bytes
// ignored). Empty when nothing converts or the value is not finite, so no
// infinity or NaN from a chart file reaches the timing.
std::optional<double> parseDoubleOpt(std::string_view text);

// The text trimmed, then an optional '-' and decimal digits (trailing bytes
// ignored); 0 without a digit or when the value leaves 32 bits.
int32_t parseIntOrZero(std::string_view text);


// parseDoubleOpt of the TAG's value; the fallback when absent or unreadable.
double tagAsDouble(const StepManiaSongTags& tags, std::string_view name, double fallback);

}  // namespace kestrove
