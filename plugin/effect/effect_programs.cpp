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

// The order in which setProgram replays a program through setParameter.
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
    const bool last = requests_.program_load.fetch_sub(1) == 1;
    if (last && processing_enabled && ir_thread) ir_thread->trigger_event();
}

namespace plugin {

// One program load, from its first change to the record until its IR requests are raised.
class ProgramLoad {
  public:
    explicit ProgramLoad(VST_Plugin& effect) : effect_(effect) { effect_.begin_program_load(); }
    ~ProgramLoad() { effect_.end_program_load(); }
    ProgramLoad(const ProgramLoad&) = delete;
    ProgramLoad& operator=(const ProgramLoad&) = delete;

  private:
    VST_Plugin& effect_;
};

} // namespace plugin

void VST_Plugin::setProgram(int32 index) {
    if (index < 0 || index >= kNumPrograms) return;
    try {
        {
            // The IR thread prepares whatever the records hold when it takes a request: until
            // this program's requests are raised, whatever it prepares keeps the change
            // pending, so the audio never starts on the IR of a program half applied.
            plugin::ProgramLoad load(*this);
            silence_buffers();
            curProgram = index;
            VST_Plugin_Program& r = current();
            VST_Plugin_Program& first = program(0);

            if (r.get_parameter(kWetLockIg) > 0.0f) {
                r.set_parameter(kWetLockIg, 0.0f);
                const float mix = r.get_parameter(kReverbMix1);
                first.set_float(VST_Plugin_Program::kLockedMix, mix);
                first.set_parameter(kMixLock, 0.0f);
                setParameter(kMixLock, 0.0f);
                setParameter(kReverbMix1, mix);
            }

            static const std::vector<int> order = replay_order();
            for (int i : order)
                setParameter(i, i == kMixLock ? first.get_parameter(kMixLock) : r.get_parameter(i));

            platform::ScopedLock flags(request_flags_lock);
            ir1_.change_request = true;
            ir1_.reload_request = true;
            ir2_.reload_request = true;
            ir2_.change_request = true;
            requests_.ir_requests_made.fetch_add(1, std::memory_order_relaxed);
        } // the load ends: the IR thread is woken

        VST_Plugin_Program& r = current();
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
    } catch (const std::exception& e) {
        report(e.what(), ": \nSeen during setProgram");
    }
}

void VST_Plugin::setProgramName(char* name) {
    if (name == nullptr) return;
    copy_name(current().name(), name);
    editor_update_preset_names();
}

void VST_Plugin::getProgramName(char* name) {
    copy_name(name, current().name());
    editor_update_preset_names();
}

bool VST_Plugin::getProgramNameIndexed(int32 /*category*/, int32 index, char* text) {
    if (index < 0 || index >= kNumPrograms) return false;
    copy_name(text, program(index).name());
    editor_update_preset_names();
    return true;
}

int32 VST_Plugin::getChunk(void** data, bool isPreset) {
    if (data == nullptr) return 0;
    try {
        const auto form = chunk::get_form(isPreset, host.au_wrapper);
        const auto bytes = chunk_buffer.serialise({programs.get(), static_cast<std::size_t>(kNumPrograms)},
                                                  curProgram, form);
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
        // program load with the setProgram that applies it: the wet signal stays muted, and an
        // IR the IR thread prepares meanwhile, from records half stored, is never heard. No
        // lock is held here that a preparation holds, so a load never waits for one.
        plugin::ProgramLoad load(*this);
        std::vector<unsigned char> record_bytes(bank::kRecordSize);
        const auto store = [&](VST_Plugin_Program& into, const VST_Plugin_Program& from) {
            chunk::load_record_bytes(from, record_bytes.data());
            chunk::store_record_bytes(into, record_bytes.data());
        };
        {
            platform::ScopedLock paths(path_lock);
            if (!bank_form) {
                const int index = curProgram;
                store(program(index), arrived[0]);
                for (int p = 0; p < kNumPrograms; ++p)
                    program(p).set_current_program(index);
            } else {
                for (int p = 0; p < kNumPrograms; ++p)
                    store(program(p), arrived[static_cast<std::size_t>(p)]);
                curProgram = bank::sanitise_current_program(program(0).current_program());
            }
        }
        setProgram(curProgram);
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
