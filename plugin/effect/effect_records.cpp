// The holds of the record lock: the host's edits handed over to the holder, stored as it takes
// and leaves the lock and applied after it has left it, and the values getParameter reads while
// a bank is stored.
#include "plugin/effect/effect.h"

#include "plugin/effect/effect_ir_thread.h"
#include "plugin/parameter_table.h"
#include "plugin/plugin_programs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

using namespace plugin;

namespace {

bool reloads_ir1(int index) {
    return index == kCommandReloadIr1A || index == kCommandReloadIr1B;
}

bool reloads_ir2(int index) {
    return index == kCommandReloadIr2A || index == kCommandReloadIr2B;
}

} // namespace

VST_Plugin::RecordHold::RecordHold(VST_Plugin& effect, Stores stores) : effect_(effect) {
    effect_.record_lock.lock();
    owns_ = true;
    enter(stores);
}

VST_Plugin::RecordHold::RecordHold(VST_Plugin& effect, std::try_to_lock_t) : effect_(effect) {
    owns_ = effect_.record_lock.try_lock();
    if (owns_) enter(Stores::words);
}

void VST_Plugin::RecordHold::enter(Stores stores) {
    // Edits handed over before this hold land before it.
    if (effect_.record_holds++ == 0) take_handed_edits();
    bank_ = stores == Stores::bank;
    if (bank_ && effect_.bank_store_holds++ == 0)
        effect_.parameter_snapshot.begin_stores([this](int index) { return effect_.parameter_value(index); });
}

VST_Plugin::RecordHold::~RecordHold() {
    if (!owns_) return;
    if (bank_ && --effect_.bank_store_holds == 0) effect_.parameter_snapshot.end_stores();
    if (effect_.record_holds > 1) {
        --effect_.record_holds;
        effect_.record_lock.unlock();
        return;
    }
    close_outermost();
    apply_taken();
    // An edit handed over after the last take found the lock still held and was left to this
    // thread: taken here, unless another thread holds the lock by now, which takes it as it
    // leaves. The hand-over is a sequentially consistent write before the editing thread's try,
    // and the release and the try are atomic read-modify-writes of the mutex word (full
    // barriers here), so the look below sees every edit whose try failed before the release.
    // Were a try ever to fail with the lock free, the edit would wait for the next hold of any
    // thread (getParameter reads it back meanwhile).
    for (;;) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!effect_.handed_edits.any() || !effect_.record_lock.try_lock()) return;
        effect_.record_holds = 1;
        close_outermost();
        apply_taken();
    }
}

// Edits handed over during this hold land after it (a load's, in the program it chose).
void VST_Plugin::RecordHold::close_outermost() {
    take_handed_edits();
    effect_.record_holds = 0;
    effect_.record_lock.unlock();
}

void VST_Plugin::RecordHold::take_handed_edits() {
    effect_.handed_edits.take([this](int index, float value) { store_edit(index, value); });
}

// A host's or the editor's edit (a program load applies its values without coming here), in the
// current program chosen in this hold: a load's stores and choice of the current program are
// another hold, so the edit lands wholly in the program loaded over or in the one chosen. The
// IR change is decided here, for a value this edit changed, and raised after the objects are
// applied: a value that is stored is prepared.
void VST_Plugin::RecordHold::store_edit(int index, float value) {
    VST_Plugin& e = effect_;
    VST_Plugin_Program& record = e.current();
    // Word by word: the IR thread and the audio thread read the record meanwhile.
    const VST_Plugin_Program::Words before = record.words();
    if (index == kMixLock) {
        e.program(0).set_parameter(kMixLock, value);
    } else if (index == kReverbMix1) {
        // An edit of the mix is the locked mix too, whether the lock is on or off: two words that
        // getParameter reads together. (Edits are taken outside every bank store.)
        e.parameter_snapshot.begin_stores([&e](int i) { return e.parameter_value(i); });
        record.set_parameter(kReverbMix1, value);
        e.program(0).set_float(VST_Plugin_Program::kLockedMix, value);
        e.parameter_snapshot.end_stores();
    } else if (index >= 0 && index < kNumParameterFields && index != kNone) {
        record.set_parameter(index, value);
    }
    if (reloads_ir1(index) || reloads_ir2(index) || !record.same_words(before)) {
        switch (parameter_ir_request(index)) {
        case IrRequest::Ir1:
            taken_.ir1 = true;
            break;
        case IrRequest::Ir2:
            taken_.ir2 = true;
            break;
        case IrRequest::Ir1WhenEqOn:
            taken_.ir1 = taken_.ir1 || record.get_parameter(kIR1Flt) > 0.0f;
            break;
        case IrRequest::Ir2WhenEqOn:
            taken_.ir2 = taken_.ir2 || record.get_parameter(kIR2Flt) > 0.0f;
            break;
        case IrRequest::None:
            break;
        }
    }
    taken_.indices.set(static_cast<std::size_t>(index));
}

// Outside every lock: the objects and the EQ bands take their locks, the editor is told.
void VST_Plugin::RecordHold::apply_taken() {
    if (taken_.indices.none()) return;
    const Taken taken = std::exchange(taken_, Taken{});
    VST_Plugin& e = effect_;
    try {
        for (int index = 0; index < kNumParameterIndices; ++index) {
            if (!taken.indices.test(static_cast<std::size_t>(index))) continue;
            if (reloads_ir1(index)) e.ir1_.reload_request = true;
            if (reloads_ir2(index)) e.ir2_.reload_request = true;
            // The objects and the EQ bands before the request: the IR thread copies the bands
            // when it takes one.
            e.apply_parameter(index);
        }
        if (taken.ir1 || taken.ir2) {
            e.raise_ir_change_request(taken.ir1, taken.ir2);
            if (e.ir_thread) e.ir_thread->trigger_event();
        }
        for (int index = 0; index < kNumParameterIndices; ++index)
            if (taken.indices.test(static_cast<std::size_t>(index)))
                e.editor_parameter_changed(index,
                                           index < kNumParameterFields ? e.parameter_value(index) : 0.0f);
    } catch (const std::exception& error) {
        e.report(error.what(), ": \nSeen during setParameter");
    }
}

plugin::Ir1Records VST_Plugin::copy_ir1_records() {
    plugin::Ir1Records records;
    if (parameter_snapshot.copy_beside_stores([&] { records = plugin::read_ir1_records(current()); }))
        return records;
    const RecordHold hold(*this);
    return plugin::read_ir1_records(current());
}

void VST_Plugin::store_path(VST_Plugin_Program& record, std::size_t offset, const std::string& path) {
    std::array<char, VST_Plugin_Program::kPathSize> field{};
    std::memcpy(field.data(), path.data(), std::min(path.size(), field.size() - 1));
    const RecordHold records(*this, RecordHold::Stores::bank);
    // Word by word through the record's atomic access: readers that hold no lock (a host
    // copying the bank, the IR thread) see each word old or new, never torn.
    for (std::size_t i = 0; i < field.size(); i += sizeof(std::int32_t)) {
        std::int32_t word = 0;
        std::memcpy(&word, field.data() + i, sizeof word);
        record.set_int(offset + i, word);
    }
}
