// Delay note values and tempo fields: the fourteen menu positions and their note values, the
// position a stored note value shows, and the tempo a master delay's tempo field applies.
//
// Threads: pure functions, any thread.
#pragma once

#include <array>

namespace unbuilt_pages {

constexpr int kNoteValues = 14;

// The note-value menu's entries, each ending in five spaces.
inline constexpr std::array<const char*, kNoteValues> kNoteValueEntries = {
    "1/64     ", "1/32     ", "1/16     ", "1/8     ", "3/16     ", "1/4     ", "5/16     ",
    "3/8     ",  "7/16     ", "1/2     ",  "5/8     ", "3/4     ",  "7/8     ", "1/1     "};

// The note value a menu position stores (in sixteenths from position 2 on).
inline constexpr std::array<int, kNoteValues> kNoteNumerators = {1, 1, 1, 2,  3,  4,  5,
                                                                 6, 7, 8, 10, 12, 14, 16};
inline constexpr std::array<int, kNoteValues> kNoteDenominators = {64, 32, 16, 16, 16, 16, 16,
                                                                   16, 16, 16, 16, 16, 16, 16};

struct NoteValue {
    int numerator;
    int denominator;
};

// The note value of menu position `position`; 1/1 for a position outside 0..13.
NoteValue note_value_at(long position);

// The menu position of a stored note value; 0 (1/64) for any pair no position stores.
unsigned delay_menu_index(int numerator, int denominator);

// The tempo an edit of a master delay's tempo field applies: with the channel's lock on, the
// stored tempo again (the engine puts its common tempo in its place); otherwise the typed
// number when it is above 0, else the stored tempo. The delay keeps only 30..200 BPM.
float tempo_to_apply(const char* typed, bool lock_on, float stored);

} // namespace unbuilt_pages
