/*
 * Finds the first row of an id by probing a hash table that holds no id text, so an equal hash is
 * confirmed against the id in the caller's rows. A cell names a slot, slotRow turns the slot into
 * a position and rowSlot leads from a position back to its slot, so the two must stay inverse to
 * each other. Build first, append after a row is pushed, and renumber after rows move and before
 * the next look-up.
 */
#include "content/library_id_index.h"

#include <atomic>
#include <functional>
#include <numeric>

namespace kestrove {

namespace {

uint32_t idHash(std::string_view id) {
    // Folds the upper half into the lower, so both count in the 32 bits a cell can keep. std::hash
    // is only stable within one run, so the value must not be stored.
    const uint64_t hash = std::hash<std::string_view>{}(id);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The slot is stored plus one so that hash 0 with slot 0 gives 1 and not the 0 of an empty cell.
// Hash 0xA with slot 2 gives 0x0000000A00000003.
uint64_t cellOf(uint32_t hash, uint32_t slot) { return static_cast<uint64_t>(hash) << 32 | (slot + uint64_t{1}); }
uint32_t cellHash(uint64_t cell) { return static_cast<uint32_t>(cell >> 32); }
uint32_t cellSlot(uint64_t cell) { return static_cast<uint32_t>(cell) - 1; }

// Needs at least one empty cell, or the loop never ends. Equal ids are not looked for here.
void place(std::vector<uint64_t>& cells, uint64_t cell) {
    const size_t mask = cells.size() - 1;
    size_t at = cellHash(cell) & mask;
    while (cells[at] != 0) at = (at + 1) & mask;
    cells[at] = cell;
}

// Room for `slots` cells at most half full, so probes stay short.
void reserveCells(LibraryIdIndex& index, size_t slots) {
    // Nine slots need 18 cells, so 16 doubles to 32; eight slots still fit in 16.
    size_t size = 16;
    while (size < slots * 2) size *= 2;
    if (size <= index.cells.size()) return;
    std::vector<uint64_t> cells(size, 0);
    for (const uint64_t cell : index.cells) {
        // The hash kept in the cell is enough to place it again, so growing reads no ids.
        if (cell != 0) place(cells, cell);
    }
    index.cells.swap(cells);
}

}  // namespace

void LibraryIdIndex::clear() {
    static std::atomic<uint64_t> numberings{0};
    // The counter is shared by all indexes and the first value given is 1, so 0 stays with an
    // index that was never cleared or built.
    numbering = ++numberings;
    cells.clear();
    slotRow.clear();
    rowSlot.clear();
    sharedIds = false;
}

void buildIdIndex(LibraryIdIndex& index, const std::vector<SongRecord>& rows) {
    index.clear();
    index.slotRow.resize(rows.size());
    std::iota(index.slotRow.begin(), index.slotRow.end(), uint32_t{0});
    index.rowSlot = index.slotRow;
    reserveCells(index, rows.size());
    const size_t mask = index.cells.size() - 1;
    for (size_t row = 0; row < rows.size(); ++row) {
        const std::string_view id = rows[row].id;
        const uint32_t hash = idHash(id);
        size_t at = hash & mask;
        bool known = false;
        for (; index.cells[at] != 0; at = (at + 1) & mask) {
            const uint64_t cell = index.cells[at];
            if (cellHash(cell) == hash && rows[index.slotRow[cellSlot(cell)]].id == id) {
                known = true;
                break;
            }
        }
        if (known) {
            index.sharedIds = true;
            // The repeated row keeps its slot in both lists, though no cell leads to it.
            continue;
        }
        index.cells[at] = cellOf(hash, static_cast<uint32_t>(row));
    }
}

IdIndexHit findInIdIndex(const LibraryIdIndex& index, const std::vector<SongRecord>& rows, std::string_view id) {
    IdIndexHit hit;
    if (index.cells.empty()) return hit;
    const uint32_t hash = idHash(id);
    const size_t mask = index.cells.size() - 1;
    for (size_t at = hash & mask; index.cells[at] != 0; at = (at + 1) & mask) {
        const uint64_t cell = index.cells[at];
        if (cellHash(cell) != hash) continue;
        const uint32_t slot = cellSlot(cell);
        const uint32_t row = slot < index.slotRow.size() ? index.slotRow[slot] : UINT32_MAX;
        if (row < rows.size() && rows[row].id == id) {
            hit.row = row;
            return hit;
        }
        // The probe goes on, since two ids can share a 32-bit hash; a later cell may still give
        // the row, with the mismatch left set.
        hit.mismatch = true;
    }
    return hit;
}

void appendToIdIndex(LibraryIdIndex& index, const std::vector<SongRecord>& rows) {
    const auto slot = static_cast<uint32_t>(index.slotRow.size());
    index.slotRow.push_back(static_cast<uint32_t>(rows.size() - 1));
    index.rowSlot.push_back(slot);
    reserveCells(index, index.slotRow.size());
    place(index.cells, cellOf(idHash(rows.back().id), slot));
}

void renumberIdIndexRows(LibraryIdIndex& index, size_t from) {
    // With two rows swapped, rowSlot is {1, 0}, so slot 1 gets row 0 and slot 0 gets row 1. The
    // cells name slots and need no change.
    for (size_t row = from; row < index.rowSlot.size(); ++row) index.slotRow[index.rowSlot[row]] = static_cast<uint32_t>(row);
}

}  // namespace kestrove
