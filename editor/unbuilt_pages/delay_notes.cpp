#include "editor/unbuilt_pages/delay_notes.h"

#include "editor/typed_entry/typed_entry.h"

namespace unbuilt_pages {

NoteValue note_value_at(long position) {
    if (position < 0 || position >= kNoteValues) return {1, 1};
    const auto i = static_cast<std::size_t>(position);
    return {kNoteNumerators[i], kNoteDenominators[i]};
}

unsigned delay_menu_index(int numerator, int denominator) {
    constexpr int kSixteenths = 16;
    if (numerator == 1) {
        if (denominator == kSixteenths) return 2;
        if (denominator == 32) return 1;
        return 0;
    }
    if (denominator != kSixteenths) return 0;
    if (numerator >= 2 && numerator <= 8) return static_cast<unsigned>(numerator + 1);
    switch (numerator) {
    case 10:
        return 10;
    case 12:
        return 11;
    case 14:
        return 12;
    case 16:
        return 13;
    default:
        return 0;
    }
}

float tempo_to_apply(const char* typed, bool lock_on, float stored) {
    if (lock_on) return stored;
    const std::optional<float> tempo = editor::read_typed_number(typed);
    return tempo && *tempo > 0.f ? *tempo : stored;
}

} // namespace unbuilt_pages
