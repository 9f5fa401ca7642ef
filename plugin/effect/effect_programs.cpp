// Programs, chunks and banks: selecting a program, program names, the host chunk and FXB bank
// files, and the lost-file repair of loaded records.
#include "plugin/effect/effect.h"

#include "plugin/chunk_codec.h"
#include "plugin/fxb_bank.h"
#include "plugin/effect/effect_ir_thread.h"
#include "plugin/lost_file_repair.h"
#include "plugin/parameter_table.h"
#include "plugin/plugin_programs.h"
#include "platform/bounded_copy.h"
#include "platform/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <mutex>
#include <vector>

using namespace plugin;

namespace {

int read_wet_lock() {
    return extract_data_from_registry_wet_lock();
}

// Copies a program name: at most 23 characters and a terminator.
void copy_name(char* to, const char* from) {
    platform::copy_bounded(to, VST_Plugin_Program::kNameSize, from);
}

// A record's name field, word by word through its atomic access.
VST_Plugin::NameField name_words(const VST_Plugin_Program& record) {
    VST_Plugin::NameField field{};
    for (std::size_t i = 0; i < field.size(); i += sizeof(std::int32_t)) {
        const std::int32_t word = record.get_int(VST_Plugin_Program::kName + i);
        std::memcpy(field.data() + i, &word, sizeof word);
    }
    return field;
}

// The order in which a program load applies a program's values.
std::vector<int> replay_order() {
    std::vector<int> order = {kMixLock,  kGain,      kReverbMix1, kIR1To2Mix,
                              kIRMixMod, kWetLockIg, kMasterSt,   kIRChain};
    auto run = [&](int first, int last) {
        for (int i = first; i <= last; ++i)
            order.push_back(i);
    };
    run(kIROnOff1, kIRGain1);
    run(kIRBal1, kIR1St);
    run(kLength1, kIRRev1);
    run(kAttack1, kRelease1);
    order.push_back(kPreDelay1);
    run(kAtk1Shp, kRel1ShpI);
    run(kIROnOff2, kIRRev2);
    run(kAttack2, kRelease2);
    order.push_back(kPreDelay2);
    run(kAtk2Shp, kRel2ShpI);
    run(kIR1Flt, kIR1Gn5en);
    run(kIR2Flt, kIR2Gn5en);
    run(kEQ1Frq1S, kEQ1Frq5S);
    run(kEQ1Gn1S, kEQ1Gn5S);
    run(kEQ2Frq1S, kEQ2Frq5S);
    run(kEQ2Gn1S, kEQ2Gn5S);
    run(kFilters, kChr2Tgle);
    run(kDlyMLDry, kDly2LkR);
    run(kLFO1Rate, kLFO3Rate);
    return order;
}

} // namespace

void VST_Plugin::begin_program_load() {
    platform::ScopedLock flags(request_flags_lock);
    requests_.program_change_pending = true;
    requests_.program_load.fetch_add(1);
    requests_.program_loads_begun.fetch_add(1);
}

void VST_Plugin::end_program_load() {
    // Lowered without the request flags lock: an IR pass that took a request while the count
    // still held this load keeps the change pending, and the wake below brings the pass that
    // ends it.
    const bool last = requests_.program_load.fetch_sub(1) == 1;
    if (last && processing_enabled && ir_thread) ir_thread->trigger_event();
}

namespace plugin {

// One program load (a setProgram; a setChunk from its store to its end), from the moment its
// change is pending until its IR requests are raised. Loads take effect one after another, each
// whole: the load lock is held from the store or the choice of the current program to the end
// of the replay. The audio path is silenced before the lock is taken, so no thread holds the
// load lock while it waits for the processing lock.
class ProgramLoad {
  public:
    explicit ProgramLoad(VST_Plugin& effect) : effect_(effect) {
        effect_.begin_program_load();
        try {
            effect_.silence_buffers();
            lock_ = std::unique_lock<std::mutex>(effect_.load_lock);
        } catch (...) {
            effect_.end_program_load();
            throw;
        }
    }
    // The records hold the whole program and its IR requests are raised: the load ends for the
    // IR thread (the last one under way wakes it), though its lock is still held.
    void requests_raised() {
        if (ended_) return;
        ended_ = true;
        effect_.end_program_load();
    }
    ~ProgramLoad() { requests_raised(); }
    ProgramLoad(const ProgramLoad&) = delete;
    ProgramLoad& operator=(const ProgramLoad&) = delete;

  private:
    VST_Plugin& effect_;
    std::unique_lock<std::mutex> lock_;
    bool ended_ = false;
};

} // namespace plugin

void VST_Plugin::setProgram(int32 index) {
    if (index < 0 || index >= kNumPrograms) return;
    load_program(index);
}

void VST_Plugin::reselect_current_program() {
    load_program(std::nullopt);
}

void VST_Plugin::load_program(std::optional<int> index) {
    try {
        plugin::ProgramLoad load(*this);
        // The current program is read under the load lock: a load on another thread that
        // lands before this one is applied again, not undone.
        select_program(index.value_or(curProgram), load);
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during setProgram");
    }
}

void VST_Plugin::select_program(int index, plugin::ProgramLoad& load) {
    {
        const RecordHold records(*this, RecordHold::Stores::bank);
        choose_program(index);
    }
    apply_chosen_program(load);
}

void VST_Plugin::choose_program(int index) {
    curProgram = index;
    VST_Plugin_Program& r = program(index);
    VST_Plugin_Program& first = program(0);
    if (r.get_parameter(kWetLockIg) > 0.0f) {
        // The program releases the mix lock, and its mix becomes the locked one.
        r.set_parameter(kWetLockIg, 0.0f);
        first.set_float(VST_Plugin_Program::kLockedMix, r.get_parameter(kReverbMix1));
        first.set_parameter(kMixLock, 0.0f);
    }
    // The mix lock as the program says: on, the program takes the locked mix; off, its mix
    // becomes the locked one.
    const float lock = first.get_parameter(kMixLock);
    if (lock == 0.0f) first.set_float(VST_Plugin_Program::kLockedMix, r.get_parameter(kReverbMix1));
    if (lock == 1.0f) r.set_parameter(kReverbMix1, first.get_float(VST_Plugin_Program::kLockedMix));
}

void VST_Plugin::apply_chosen_program(plugin::ProgramLoad& load) {
    // The IR thread prepares from the records as it copies them when it takes a request: until
    // this program's requests are raised, whatever it prepares keeps the change pending, so the
    // audio never starts on the IR of a program half applied. Only a load moves the current
    // program, and this one holds the load lock.
    VST_Plugin_Program& r = current();
    replay_program(r);
    {
        platform::ScopedLock flags(request_flags_lock);
        ir1_.change_request = true;
        ir1_.reload_request = true;
        ir2_.reload_request = true;
        ir2_.change_request = true;
        requests_.ir_requests_made.fetch_add(1, std::memory_order_relaxed);
    }
    load.requests_raised();

    update_delay_master_num_den();
    update_delay_ir1_num_den();
    update_delay_ir2_num_den();
    static constexpr int kLocks[6] = {kDlyMLkL, kDlyMLkR, kDly1LkL, kDly1LkR, kDly2LkL, kDly2LkR};
    using P = VST_Plugin_Program;
    static constexpr std::size_t kTempoOffsets[6] = {P::kDlyMLTempo, P::kDlyMRTempo, P::kDly1LTempo,
                                                     P::kDly1RTempo, P::kDly2LTempo, P::kDly2RTempo};
    for (int c = 0; c < 6; ++c) {
        const float tempo =
            r.get_parameter(kLocks[c]) > 0.0f ? lines_.host_tempo : r.get_float(kTempoOffsets[c]);
        update_delay_tempo(static_cast<Section>(c / 2), c % 2, tempo);
    }
    editor_program_selected();
}

void VST_Plugin::replay_program(VST_Plugin_Program& r) {
    static const std::vector<int> order = replay_order();
    const VST_Plugin_Program& first = program(0);
    for (int i : order) {
        apply_parameter(i);
        editor_parameter_changed(i, i == kMixLock ? first.get_parameter(kMixLock) : r.get_parameter(i));
    }
}

VST_Plugin::NameField VST_Plugin::copy_program_name(const VST_Plugin_Program& record) {
    const RecordHold records(*this);
    return name_words(record);
}

void VST_Plugin::edit_program_name(VST_Plugin_Program& record, const std::function<void(char* field)>& edit) {
    const RecordHold records(*this);
    NameField field = name_words(record);
    edit(field.data());
    for (std::size_t i = 0; i < field.size(); i += sizeof(std::int32_t)) {
        std::int32_t word = 0;
        std::memcpy(&word, field.data() + i, sizeof word);
        record.set_int(VST_Plugin_Program::kName + i, word);
    }
}

// The current program is chosen under the record lock, in which a bank load stores and moves
// it: a name is the current program's of one whole bank.
void VST_Plugin::setProgramName(char* name) {
    if (name == nullptr) return;
    {
        const RecordHold records(*this);
        edit_program_name(current(), [name](char* field) { copy_name(field, name); });
        if (record_hold_seam) record_hold_seam();
    }
    editor_update_preset_names();
}

void VST_Plugin::getProgramName(char* name) {
    NameField field;
    {
        const RecordHold records(*this);
        field = copy_program_name(current());
    }
    copy_name(name, field.data());
    editor_update_preset_names();
}

bool VST_Plugin::getProgramNameIndexed(int32 /*category*/, int32 index, char* text) {
    if (index < 0 || index >= kNumPrograms) return false;
    copy_name(text, copy_program_name(program(index)).data());
    editor_update_preset_names();
    return true;
}

int32 VST_Plugin::getChunk(void** data, bool isPreset) {
    if (data == nullptr) return 0;
    try {
        const auto form = chunk::get_form(isPreset, host.au_wrapper);
        // Under the record lock, which a chunk load holds while it stores: the bytes are one bank,
        // whole, with its names and paths.
        const RecordHold records(*this);
        const auto bytes = chunk_buffer.serialise({programs.get(), static_cast<std::size_t>(kNumPrograms)},
                                                  curProgram, form);
        if (record_hold_seam) record_hold_seam();
        *data = const_cast<unsigned char*>(bytes.data());
        return static_cast<int32>(bytes.size());
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during getChunk");
    }
    *data = nullptr;
    return 0;
}

namespace plugin {

// The paths a chunk's records brought that fill their whole field: refused, and told in one
// notice for the whole chunk (a damaged bank may hold 192 of them).
class RefusedPaths {
  public:
    void add(int program, const std::string& start) {
        if (count_++ == 0) {
            first_program_ = program;
            first_start_ = start;
        }
        if (program != last_program_) ++programs_;
        last_program_ = program;
    }
    void tell(void* owner) const {
        if (count_ == 0) return;
        const std::string first =
            "program " + std::to_string(first_program_ + 1) + ": \"" + first_start_ + "...\"";
        const std::string text =
            count_ == 1 ? "Program " + std::to_string(first_program_ + 1) +
                              ": an IR path longer than 299 characters (\"" + first_start_ +
                              "...\") was refused; the slot was left empty. Choose the file again."
                        : std::to_string(count_) + " IR paths longer than 299 characters were refused in " +
                              std::to_string(programs_) + " programs (the first in " + first +
                              "); their slots were left empty. Choose the files again.";
        MessageBoxA(owner, text.c_str(), platform::kCaption, 0);
    }

  private:
    int count_ = 0;
    int programs_ = 0;
    int first_program_ = -1;
    int last_program_ = -1;
    std::string first_start_;
};

} // namespace plugin

// A record that has just arrived: a path that fills its whole field (no terminator) is
// refused, never cut to another file's name; its texts end within their fields; its
// values are brought into their ranges; its lost IR files are looked for and it is brought
// up to the current format. A failure in one record is reported and the others still load.
void VST_Plugin::accept_loaded_record(VST_Plugin_Program& record, int number, LostFileRepair& repair,
                                      plugin::RefusedPaths& refused) {
    for (char* field : {record.ir1_a_path(), record.ir1_b_path(), record.ir2_a_path(), record.ir2_b_path()}) {
        if (std::memchr(field, 0, VST_Plugin_Program::kPathSize) != nullptr) continue;
        refused.add(number, std::string(field, 60));
        std::memset(field, 0, VST_Plugin_Program::kPathSize);
    }
    record.force_terminators();
    record.sanitise_values();
    try {
        repair.repair_program(record);
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during setChunk");
    }
    try {
        record.check_and_upgrade_program(read_wet_lock);
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during setChunk");
    }
}

int32 VST_Plugin::setChunk(void* data, int32 byteSize, bool isPreset) {
    if (data == nullptr) return 0;
    const chunk::Decision decision = chunk::classify(byteSize, isPreset, host.au_wrapper, host.vstau_host);
    if (decision.form == chunk::Form::Refused) return 0;
    try {
        const auto* bytes = static_cast<const unsigned char*>(data) + decision.skip;
        const bool bank_form = decision.form == chunk::Form::Bank;
        // Checked, repaired and upgraded as copies first, without a lock: the lost-file search
        // may walk large folders, and neither the audio thread nor the host's other calls may
        // wait for that. Each search folder is walked once for the whole bank.
        std::vector<VST_Plugin_Program> arrived(bank_form ? kNumPrograms : 1);
        for (std::size_t p = 0; p < arrived.size(); ++p)
            chunk::store_record_bytes(arrived[p], bytes + p * bank::kRecordSize);
        std::vector<std::string> folders;
        bool ask = true;
        {
            std::lock_guard<std::mutex> lost(lost_file_mutex);
            folders = folder_list;
            ask = bank_form || lost_file_ask;
        }
        LostFileRepair repair(folders, ask, owner_handle);
        for (const VST_Plugin_Program& record : arrived)
            repair.expect_lost_files(record);
        plugin::RefusedPaths refused;
        for (std::size_t p = 0; p < arrived.size(); ++p)
            accept_loaded_record(arrived[p], bank_form ? static_cast<int>(p) : static_cast<int>(curProgram),
                                 repair, refused);
        {
            // Folders the user chose are kept for later loads, each once.
            std::lock_guard<std::mutex> lost(lost_file_mutex);
            for (const std::string& folder : folders)
                if (std::find(folder_list.begin(), folder_list.end(), folder) == folder_list.end())
                    folder_list.push_back(folder);
            lost_file_ask = ask;
        }
        refused.tell(owner_handle);

        // Stored word by word (an audio block beside this call reads whole values) as one
        // program load with the selection that applies it: the wet signal stays muted, and an
        // IR the IR thread prepares meanwhile is the records' from before or after the stores,
        // never half of each (it copies them beside no bank store). No
        // lock is held here that a preparation holds, so a load never waits for one; another
        // load waits for this one's store and replay. The stores and the choice of the current
        // program are one hold of the record lock: a host's edit meanwhile lands in the bank
        // loaded over or in the program chosen, never in the new bank at the old index.
        plugin::ProgramLoad load(*this);
        std::vector<unsigned char> record_bytes(bank::kRecordSize);
        const auto store = [&](VST_Plugin_Program& into, const VST_Plugin_Program& from) {
            chunk::load_record_bytes(from, record_bytes.data());
            chunk::store_record_bytes(into, record_bytes.data());
        };
        {
            const RecordHold records(*this, RecordHold::Stores::bank);
            if (!bank_form) {
                const int index = curProgram;
                store(program(index), arrived[0]);
                for (int p = 0; p < kNumPrograms; ++p)
                    program(p).set_current_program(index);
                choose_program(index);
            } else {
                for (int p = 0; p < kNumPrograms; ++p)
                    store(program(p), arrived[static_cast<std::size_t>(p)]);
                if (record_hold_seam) record_hold_seam();
                choose_program(bank::sanitise_current_program(program(0).current_program()));
            }
        }
        apply_chosen_program(load);
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during setChunk");
    }
    return 1;
}

bool VST_Plugin::set_chunk_from_file(const char* path) {
    if (path == nullptr) return false;
    bool ok = false;
    if (const auto records = bank::read_bank_records(path))
        ok = setChunk(const_cast<unsigned char*>(records->data()), static_cast<int32>(records->size()),
                      false) == 1;
    editor_update_preset_names();
    return ok;
}
