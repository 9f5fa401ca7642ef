// One program of the effect: a 2,972-byte record without pointers, stored raw in host chunks
// and FXB banks, so its layout is a file format. The layout is a view of the parameter table
// (parameter_table.h, offsets and defaults per index) plus the values that are no parameters;
// it drives the resets, the parameter access by index and the layout test. Also the two clipboards
// through which the editor copies a chorus or a stereo-delay block between programs.
#pragma once

#include "plugin/parameter_ids.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace plugin {

enum class FieldType : std::uint8_t { F32, I32 };

// The values a float field can hold and mean something: parameters lie in 0..1 (but the IR EQ
// bands' Q, which a typed Q below 0.1 takes below 0), the locked mix too, the delays' tempos in
// the 30..200 BPM a delay takes.
struct ValueRange {
    float lowest;
    float highest;
};
constexpr ValueRange kParameterRange{0.0f, 1.0f};

// One 32-bit value of the record.
struct ProgramField {
    int index = -1;           // parameter index, -1 for a stored value that is no parameter
    std::uint16_t offset = 0; // byte offset in the record
    FieldType type = FieldType::F32;
    float default_value = 0.0f;   // I32 fields hold a whole number here
    bool written_by_reset = true; // false: the sweep curve switches
    std::string_view own_name;    // name of a value that is no parameter ("" for parameters)
    // Every float that something reads has one; the two reserved floats, which nothing reads,
    // and the integers (checked where they are used) have none.
    std::optional<ValueRange> range;
};

// Every 32-bit value of the record that has a meaning, in offset order.
std::span<const ProgramField> program_fields();
// The field of a parameter index (0..307; 79 is a record's own mix-lock field), or nullptr
// for 100, 101 and indices without one.
const ProgramField* program_field(int index);
// The field of a parameter name (as getParameterName reports it before its cut) or of a
// stored value's own name ("Dly1LTempo", "LockedMix", ...); nullptr when unknown.
const ProgramField* program_field(std::string_view name);
// The field at a byte offset, or nullptr (strings, reserved slots, version, current program).
const ProgramField* program_field_at(std::size_t offset);
// A value as a float field with a range holds it: whatever a host, a chunk or a bank hands in
// is clamped to the range and NaN becomes the field's default, so no value can reach the audio
// as NaN or 1e30. Values in range (and every value of a field without one) stay bit for bit.
float sanitised_value(const ProgramField& field, float value);

// A field's name: the parameter name, or its own name.
std::string_view program_field_name(const ProgramField& field);

} // namespace plugin

class VST_Plugin_Program {
  public:
    static constexpr std::size_t kSize = 2972;
    static constexpr std::size_t kName = 0;
    static constexpr std::size_t kNameSize = 24;
    static constexpr std::size_t kIr1APath = 972;
    static constexpr std::size_t kIr1BPath = 1272;
    static constexpr std::size_t kIr2APath = 1972;
    static constexpr std::size_t kIr2BPath = 2272;
    static constexpr std::size_t kPathSize = 300;
    static constexpr std::size_t kSweepSwitches = 1656; // twenty floats
    static constexpr std::size_t kMixLock = 1752;
    static constexpr std::size_t kLockedMix = 1756;
    static constexpr std::size_t kVersion = 2964;
    static constexpr std::size_t kCurrentProgram = 2968;
    static constexpr std::size_t kReverbMix = 28;
    // The stereo delays' values that are no parameters: each channel's tempo and note value.
    static constexpr std::size_t kDly1LTempo = 1840, kDly1LNum = 1844, kDly1LDen = 1848;
    static constexpr std::size_t kDly1RTempo = 1888, kDly1RNum = 1892, kDly1RDen = 1896;
    static constexpr std::size_t kDly2LTempo = 1928, kDly2LNum = 1932, kDly2LDen = 1936;
    static constexpr std::size_t kDly2RTempo = 1964, kDly2RNum = 1968, kDly2RDen = 2832;
    static constexpr std::size_t kDlyMLTempo = 2864, kDlyMLNum = 2868, kDlyMLDen = 2872;
    static constexpr std::size_t kDlyMRTempo = 2900, kDlyMRNum = 2904, kDlyMRDen = 2908;
    static constexpr std::size_t kReserved1760 = 1760, kReserved1764 = 1764;

    // Every byte zero, then reset(); current-program field 0, version 0.
    VST_Plugin_Program();

    // ---- Raw 32-bit access by byte offset (a multiple of 4 below kSize). Each access is one
    // relaxed atomic word, so the audio thread may read while another thread stores.
    // [any thread]
    float get_float(std::size_t offset) const {
        return std::bit_cast<float>(word(offset).load(std::memory_order_relaxed));
    }
    void set_float(std::size_t offset, float value) {
        word(offset).store(std::bit_cast<std::uint32_t>(value), std::memory_order_relaxed);
    }
    std::int32_t get_int(std::size_t offset) const {
        return static_cast<std::int32_t>(word(offset).load(std::memory_order_relaxed));
    }
    void set_int(std::size_t offset, std::int32_t value) {
        word(offset).store(static_cast<std::uint32_t>(value), std::memory_order_relaxed);
    }

    // ---- The whole record word by word through the same atomic access as the setters, for
    // copies and comparisons made while another thread may store (each word is old or new).
    // [any thread]
    using Words = std::array<std::uint32_t, kSize / 4>;
    Words words() const {
        Words out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = word(4 * i).load(std::memory_order_relaxed);
        return out;
    }
    bool same_words(const Words& other) const {
        for (std::size_t i = 0; i < other.size(); ++i)
            if (word(4 * i).load(std::memory_order_relaxed) != other[i]) return false;
        return true;
    }
    void assign_words(const VST_Plugin_Program& other) {
        for (std::size_t offset = 0; offset < kSize; offset += 4)
            word(offset).store(other.word(offset).load(std::memory_order_relaxed), std::memory_order_relaxed);
    }

    // ---- Parameters by index (0..307). 0.0 / false for indices without a field (100, 101,
    // outside 0..307). Index 79 is this record's mix-lock field; only program 0's counts.
    // Values are stored and read as plugin::sanitised_value gives them.
    float get_parameter(int index) const;
    bool set_parameter(int index, float value);
    // Every float field as sanitised_value gives it: the one check of a record from a chunk or
    // a bank. Only words out of range are written; every other byte stays as it is.
    void sanitise_values();

    // ---- Texts: NUL-terminated within their fields.
    char* name() { return chars(kName); }
    const char* name() const { return chars(kName); }
    char* ir1_a_path() { return chars(kIr1APath); }
    char* ir1_b_path() { return chars(kIr1BPath); }
    char* ir2_a_path() { return chars(kIr2APath); }
    char* ir2_b_path() { return chars(kIr2BPath); }
    const char* ir1_a_path() const { return chars(kIr1APath); }
    const char* ir1_b_path() const { return chars(kIr1BPath); }
    const char* ir2_a_path() const { return chars(kIr2APath); }
    const char* ir2_b_path() const { return chars(kIr2BPath); }
    // Writes the last byte of the name and of each path as a terminator (records from chunks
    // and banks may fill a field to its end).
    void force_terminators();

    std::int32_t version() const { return get_int(kVersion); }
    void set_version(std::int32_t version) { set_int(kVersion, version); }
    std::int32_t current_program() const { return get_int(kCurrentProgram); }
    void set_current_program(std::int32_t program) { set_int(kCurrentProgram, program); }

    // The record's bytes as stored in chunks and banks.
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words_); }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(words_); }

    // ---- Resets: each writes exactly the defaults of its fields. None touches the sweep
    // curve switches, the reserved slots (but 1760 and 1764 in reset), the version or the
    // current-program field.
    void reset();
    void reset_mixer();
    void reset_chorus();
    void reset_chorus_post();
    void reset_chorus_ir1();
    void reset_chorus_ir2();
    void reset_post_eq();
    void reset_delay_master();
    void reset_delay_ir1();
    void reset_delay_ir2();
    void reset_ir1();
    void reset_ir2();
    void reset_ir1_except_eq_and_chorus_and_delay();
    void reset_ir1_except_eq_and_chorus_and_delay_and_mixer();
    void reset_ir2_except_eq_and_chorus_and_delay();
    void reset_ir2_except_eq_and_chorus_and_delay_and_mixer();
    void reset_ir1_eq();
    void reset_ir2_eq();

    // ---- Copies between the IR slots of this record.
    void push_ir2_to_ir1();
    void push_ir2_to_ir1_except_mixer();
    void push_ir2_to_ir1_except_eq_and_chorus_and_delay();
    void push_ir2_to_ir1_except_eq_and_chorus_and_delay_and_mixer();
    void push_ir1_to_ir2();
    void push_ir1_to_ir2_except_mixer();
    void push_ir1_to_ir2_except_eq_and_chorus_and_delay(); // leaves "IR2St" as it is
    void push_ir1_to_ir2_except_eq_and_chorus_and_delay_and_mixer();

    // ---- Brings a record read from a chunk or bank up to the current format. read_wet_lock
    // gives the "WetLock" setting; an exception it throws leaves the unlocked values.
    void check_and_upgrade_program(const std::function<int()>& read_wet_lock);

    // ---- Replaces the folder part of the IR1-A (IR2-A) path, up to its last "/", by prefix,
    // when the result names an existing file; false (path unchanged) otherwise. A result longer
    // than the path field is refused with a notice.
    bool change_file_path_prefix_ir1(std::string prefix);
    bool change_file_path_prefix_ir2(std::string prefix);

  private:
    std::atomic_ref<std::uint32_t> word(std::size_t offset) const {
        return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(words_[offset / 4]));
    }
    char* chars(std::size_t offset) { return reinterpret_cast<char*>(words_) + offset; }
    const char* chars(std::size_t offset) const { return reinterpret_cast<const char*>(words_) + offset; }
    bool change_file_path_prefix(std::size_t path_offset, const std::string& prefix);

    std::uint32_t words_[kSize / 4];
};

static_assert(sizeof(VST_Plugin_Program) == VST_Plugin_Program::kSize);
static_assert(std::is_trivially_copyable_v<VST_Plugin_Program>);
static_assert(std::is_standard_layout_v<VST_Plugin_Program>);

// Clipboard for one chorus block (feedback, width, dry, wet, delay, modulation depth,
// modulation rate, on). In memory only. [UI]
class VST_Plugin_Program_Chorus_Scratch {
  public:
    void copy_from_post(const VST_Plugin_Program* program);
    void copy_from_ir1(const VST_Plugin_Program* program);
    void copy_from_ir2(const VST_Plugin_Program* program);
    // Nothing happens until a block has been copied in.
    void paste_to_post(VST_Plugin_Program* program) const;
    void paste_to_ir1(VST_Plugin_Program* program) const;
    void paste_to_ir2(VST_Plugin_Program* program) const;

    std::array<float, 8> values{0.25f, 0.75f, 1.0f, 0.8f, 0.5f, 0.5f, 0.5f, 0.0f};
    bool valid = false;

  private:
    void copy_from(const VST_Plugin_Program* program, std::size_t block);
    void paste_to(VST_Plugin_Program* program, std::size_t block) const;
};

// Clipboard for one stereo-delay block: 21 raw 32-bit slots (floats, and the note numerators
// and denominators as integers). In memory only. [UI]
class VST_Plugin_Program_Delay_Scratch {
  public:
    VST_Plugin_Program_Delay_Scratch();

    void copy_from_post(const VST_Plugin_Program* program);
    void copy_from_ir1(const VST_Plugin_Program* program);
    void copy_from_ir2(const VST_Plugin_Program* program);
    // Nothing happens until a block has been copied in.
    void paste_to_post(VST_Plugin_Program* program) const;
    void paste_to_ir1(VST_Plugin_Program* program) const;
    void paste_to_ir2(VST_Plugin_Program* program) const;

    float slot_float(int slot) const { return std::bit_cast<float>(slots[static_cast<std::size_t>(slot)]); }
    std::int32_t slot_int(int slot) const {
        return static_cast<std::int32_t>(slots[static_cast<std::size_t>(slot)]);
    }

    std::array<std::uint32_t, 21> slots{};
    bool valid = false;

  private:
    void copy_from(const VST_Plugin_Program* program, char section);
    void paste_to(VST_Plugin_Program* program, char section) const;
};
