// The id index of the chart library: the position of the first row of each
// id, found without a scan whatever the library's size. It keeps no copy of
// the ids: a cell holds a slot and a hash of its id, and the row behind the
// slot confirms a match. A row keeps its slot when it moves, so a sort only
// renumbers the positions of the slots it moved, and building the index
// allocates nothing per row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "content/song_record.h"

namespace kestrove {

struct LibraryIdIndex {
    // Open addressing with linear probing over a power-of-two table: the id's
    // hash in the high half, the slot + 1 in the low half, 0 for an empty cell.
    std::vector<uint64_t> cells;
    std::vector<uint32_t> slotRow;  // each slot's row position
    std::vector<uint32_t> rowSlot;  // each row's slot, in row order
    bool sharedIds = false;         // some id has more than one row; only the first is indexed
    // Raised, unique among all indexes, whenever the slots are numbered anew
    // (a build or a clear): while it stays, a slot names the same row.
    uint64_t numbering = 0;

    void clear();
};

// The result of a look-up.
struct IdIndexHit {
    int64_t row = -1;        // the first row with the id, or -1
    bool mismatch = false;   // a cell of the id's hash led to a row of another id
};

// Indexes the rows: the first row of each id, every row its own position as slot.
void buildIdIndex(LibraryIdIndex& index, const std::vector<SongRecord>& rows);
// The row with this id among the rows the index was kept for.
IdIndexHit findInIdIndex(const LibraryIdIndex& index, const std::vector<SongRecord>& rows, std::string_view id);
// Indexes the last of the rows, whose id no other row has.
void appendToIdIndex(LibraryIdIndex& index, const std::vector<SongRecord>& rows);
// After the rows from `from` on moved, with `rowSlot` moved with them: each
// of their slots points at its row's new position.
void renumberIdIndexRows(LibraryIdIndex& index, size_t from);

}  // namespace kestrove
