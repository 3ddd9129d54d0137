// The chart and note model: one playable four-lane chart and its notes, plus
// the small enumerations that notes, presses and results share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/options.h"

namespace kestrove {

struct Settings;

enum class Direction : int32_t { Left = 0, Down = 1, Up = 2, Right = 3 };
enum class NoteKind : int32_t { Dance = 0, Attack = 1, Defense = 2 };
// Ordered: from Miss to Marvelous a larger value is a better judgement.
enum class Judgement : int32_t { Empty = 0, Miss = 1, Bad = 2, Good = 3, Great = 4, Perfect = 5, Marvelous = 6 };

// Display names; "Unknown" for any value outside the enumeration.
const char* directionName(Direction direction);
const char* noteKindName(NoteKind kind);
const char* judgementName(Judgement judgement);

// A note is a hold exactly when its end lies more than 0.1 ms after its head.
inline constexpr double kHoldMinLength = 0.0001;

struct Note {
    int32_t id = 0;  // 1-based position in the chart's sorted order
    Direction lane = Direction::Left;
    NoteKind kind = NoteKind::Dance;
    double beat = 0;
    double time = 0;  // play-clock seconds, lead-in included
    bool judged = false;
    double endBeat = 0;  // 0 for a tap
    double endTime = 0;  // 0 for a tap
    bool holdActive = false;
    bool holdDone = false;

    // A tap's end is 0, which would lie "after" the head of a tap placed
    // before the play clock's start; an end of exactly 0 therefore never
    // makes a hold.
    bool isHold() const { return endTime != 0 && endTime > time + kHoldMinLength; }
    // A hold's end time, else the head's time.
    double endOrTime() const { return isHold() ? endTime : time; }
};

struct Chart {
    std::string title;
    std::string artist;
    std::string stepType;
    std::string difficulty;
    int32_t meter = 0;
    double audioLeadIn = 2.0;  // play-clock time at which the music starts
    double minBpm = 0;
    double maxBpm = 0;
    double firstNoteTime = 0;
    double lastNoteTime = 0;
    std::filesystem::path sourcePath;
    std::filesystem::path musicPath;
    std::filesystem::path bannerPath;
    std::filesystem::path backgroundPath;
    double previewStart = 0;   // seconds of the music file, no lead-in
    double previewLength = 0;  // 0: not given
    int32_t chartIndex = 0;
    std::string format = "StepMania";
    std::vector<Note> notes;

    // Stable sort by the note order, renumber ids 1..n, clear play flags and
    // refresh firstNoteTime/lastNoteTime (kept as they are with no notes).
    void sortNotes();

    // 32-bit FNV-1a of "title|artist|difficulty|meter": the lane shuffle seed.
    uint32_t shuffleSeed() const;

    // Rewrites the notes by the play options (lane mod, pattern density, chart
    // filter, rate and offset), then sorts and renumbers them. Meant for the
    // copy a play is about to load; every note's play flags are cleared, and a
    // note that is not a hold ends up with endTime and endBeat 0.
    void applyModifiers(const Settings& settings);

    // Thins (factor below 1) or thickens (above 1) the chart by whole rows;
    // the factor is clamped to 0.35..1.75 and within 0.001 of 1 does nothing.
    // The first and last rows always stay.
    void applyPatternDensity(double factor);

    // NoJacks moves notes off lanes the previous row used, NoChords keeps the
    // first note of each row, Lighten keeps the even rows; never empties the chart.
    void applyChartFilter(ChartFilter filter);
};

// The note order: by time, and notes whose times lie within 1 us of each other
// by lane. Comparing raw times within 1 us is not transitive, so notes are
// first grouped into time clusters (a note joins the cluster when it lies
// within 1 us of the previous note in time order) and then ordered by
// (cluster, lane); the result is a strict order that sorts stably.
void sortNotesInChartOrder(std::vector<Note>& notes);

}  // namespace kestrove
