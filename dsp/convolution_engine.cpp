#include "dsp/convolution_engine.h"

#include "platform/notice_queue.h"
#include "vecops/buffer_arena.h"
#include "vecops/denormal_guard.h"
#include "vecops/real_fft.h"
#include "vecops/vector_ops.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <pthread.h>
#include <random>
#include <stdexcept>
#include <string>

namespace {

constexpr int kSectionsPerClass = 6;
// One multiply-accumulate pass reads at most this many history and spectrum buffers side by
// side (more streams than that and the caches stop following).
constexpr std::size_t kTermsPerPass = 8;
constexpr int kLengthCap = 65535;
constexpr int kInitialIrLength = 8192;
// The audio thread's wait for the worker is cut into slices so that it ends when the
// engine stops, even if the worker never signals again.
constexpr int kHandOverWaitSliceMs = 5;
const char* const kWorkerCaption = "Pallisandrex";

// Allocation failures carry the engine's numbered texts.
[[noreturn]] void throw_allocation(const char* number) {
    throw std::runtime_error(std::string("Block allocation error in allocate_convolution_memory #") + number);
}

template <typename Vector> void resize_or_throw(Vector& v, std::size_t n, const char* number) {
    try {
        v.resize(n);
    } catch (const std::bad_alloc&) {
        throw_allocation(number);
    }
}

float* new_buffer(vecops::BufferArena& arena, const IR_PARTITION_BLOCK& block, const char* number) {
    try {
        return arena.take(static_cast<std::size_t>(block.buffer_length));
    } catch (const std::bad_alloc&) {
        throw_allocation(number);
    }
}

// Buffers per block: only those a channel uses. An input's first channel (the owner) keeps the
// input block and the history of its spectra (the input's other channels read the owner's);
// an output's first channel keeps the accumulator and the inverse transform's other side; a
// worker class's owner needs a work buffer for its forward transform too, and its outputs
// keep the result being played. Every channel has an active and a staging spectrum per
// section.
struct BlockBuffers {
    bool input, history, accumulator, work, output;
};

BlockBuffers buffers_used(bool threaded, bool owner, bool output) {
    return {owner, owner, output, output || (threaded && owner), threaded && output};
}

std::size_t buffer_count(const BlockBuffers& used, std::size_t sections) {
    return static_cast<std::size_t>(used.input) + used.accumulator + used.work + used.output +
           (used.history ? 3 : 2) * sections;
}

// Results of the audio-thread classes reach up to three lengths past the time they are played
// from; inputs must stay for one length after their block.
constexpr std::size_t kOutputRingLengths = 4;
constexpr std::size_t kInputRingLengths = 2;

// count samples of `src` added into a ring of power-of-two length from time `at` on.
void add_into_ring(const float* src, float* ring, std::size_t ring_length, std::int64_t at,
                   std::size_t count) {
    const std::size_t offset = static_cast<std::size_t>(at) & (ring_length - 1);
    const std::size_t first = std::min(count, ring_length - offset);
    vecops::add(src, ring + offset, first);
    if (first < count) vecops::add(src + first, ring, count - first);
}

// Relative costs for spreading a calculation evenly: a transform of 2L points against one
// multiply-accumulate pass over L + 1 bins.
int transform_weight(int L) {
    int log2 = 1;
    while ((1 << log2) < 2 * L)
        ++log2;
    return log2;
}
constexpr int kMacWeight = 2;

void make_schedule(IR_PARTITION_BLOCK& head, int B, int channels, int channels_per_input) {
    // A step runs once the share of the span that has passed reaches the share of the work
    // before it. The span ends one base length before the next boundary (or at it, for the
    // base class), so that the call at a boundary never finishes a calculation as well as
    // starting the next, and every class is done before the others' boundaries pile up.
    const int L = head.length;
    const std::int64_t transform = transform_weight(L);
    const int macs = channels * head.sections;
    std::vector<std::int64_t> before(static_cast<std::size_t>(head.step_count));
    std::int64_t total = 0;
    for (int i = 0; i < head.step_count; ++i) {
        before[static_cast<std::size_t>(i)] = total;
        if (i < channels)
            total += i % channels_per_input == 0 ? transform : 0; // the others share a transform
        else if (i < channels + macs)
            total += kMacWeight;
        else
            total += transform;
    }
    const std::int64_t span = L > B ? L - B : L;
    const int grains = L / fft_conv_worker_thread::kScheduleGrain;
    head.result_grain = static_cast<int>(span / fft_conv_worker_thread::kScheduleGrain);
    head.schedule.assign(static_cast<std::size_t>(grains) + 1, 0);
    int due = 0;
    for (int g = 0; g <= grains; ++g) {
        const std::int64_t passed =
            std::min<std::int64_t>(span, std::int64_t{g} * fft_conv_worker_thread::kScheduleGrain);
        while (due < head.step_count && before[static_cast<std::size_t>(due)] * span < total * passed)
            ++due;
        if (passed == span) due = head.step_count;
        head.schedule[static_cast<std::size_t>(g)] = due;
    }
}

void show_error(const std::string& text, const char* caption) {
    MessageBoxA(nullptr, text.c_str(), caption, 0);
}

} // namespace

// ---------------------------------------------------------------- layout

int fft_conv_worker_thread::length_of_next_sections(int L) {
    return 4 * L <= kLengthCap ? 4 * L : L;
}

int fft_conv_worker_thread::calc_num_blocks(int n, int B) {
    std::int64_t covered = static_cast<std::int64_t>(kSectionsPerClass) * B;
    int L = B;
    int count = 1;
    while (covered < n && length_of_next_sections(L) != L) {
        L = length_of_next_sections(L);
        covered += static_cast<std::int64_t>(kSectionsPerClass) * L;
        ++count;
    }
    return count;
}

int fft_conv_worker_thread::calc_num_sections_in_block(int n, int B, int k) {
    const int count = calc_num_blocks(n, B);
    if (k < 0 || k >= count) return 0;
    if (k < count - 1) return kSectionsPerClass;
    std::int64_t covered = 0;
    int L = B;
    for (int j = 0; j < k; ++j) {
        covered += static_cast<std::int64_t>(kSectionsPerClass) * L;
        L = length_of_next_sections(L);
    }
    const std::int64_t rest = std::max<std::int64_t>(0, n - covered);
    return static_cast<int>(std::max<std::int64_t>(2, (rest + L - 1) / L)); // integer ceiling
}

std::int64_t fft_conv_worker_thread::calc_num_samples_for_buffered_load(int n, int B) {
    const int count = calc_num_blocks(n, B);
    std::int64_t total = 0;
    int L = B;
    for (int k = 0; k < count; ++k) {
        total += static_cast<std::int64_t>(calc_num_sections_in_block(n, B, k)) * L;
        L = length_of_next_sections(L);
    }
    return std::max<std::int64_t>(total, n);
}

std::vector<std::pair<int, int>> fft_conv_worker_thread::get_layout() const {
    std::vector<std::pair<int, int>> layout;
    if (!partitions_.empty())
        for (const IR_PARTITION_BLOCK& block : partitions_[0])
            layout.emplace_back(block.length, block.sections);
    return layout;
}

bool fft_conv_worker_thread::runs_measured_plans() {
    platform::ScopedLock b(process_lock_);
    platform::ScopedLock c(worker_lock_);
    return ir_loaded_ && !partitions_.empty() &&
           std::all_of(partitions_[0].begin(), partitions_[0].end(),
                       [](const IR_PARTITION_BLOCK& block) { return block.fft.measured(); });
}

// ---------------------------------------------------------------- construction

fft_conv_worker_thread::fft_conv_worker_thread(int channels, int B, int outputs, int inputs)
    : channels_(channels), outputs_(outputs == 0 ? channels : outputs),
      inputs_(inputs == 0 ? channels : inputs),
      channels_per_input_(inputs_ > 0 && channels % inputs_ == 0 ? channels / inputs_ : 1), base_length_(B) {
    if (B < kMinBaseLength || B > kMaxBaseLength || (B & (B - 1)) != 0)
        throw std::runtime_error("FFT convolution base block length must be a power of two from 64 to 4096");
    if (channels < 1) throw std::runtime_error("FFT convolution needs at least one channel");
    if (outputs_ < 1 || channels % outputs_ != 0 || inputs_ < 1 || channels % inputs_ != 0)
        throw std::runtime_error("FFT convolution inputs and outputs must divide its channels");
    // The offset only moves where block boundaries fall; any seed will do.
    std::minstd_rand generator(std::random_device{}());
    start_offset_ = static_cast<int>(generator() % 98048u) + 1;

    platform::ScopedLock a(load_lock_);
    platform::ScopedLock b(process_lock_);
    platform::ScopedLock c(worker_lock_);
    try {
        allocate_convolution_memory(partitions_, class_count_, kInitialIrLength);
        running_ = true;
    } catch (const std::exception& e) {
        partitions_ = PartitionSet{};
        class_count_ = 0;
        show_error(std::string(e.what()) + " (thread entry point allocate)", kWorkerCaption);
    }
}

fft_conv_worker_thread::~fft_conv_worker_thread() {
    trigger_kill();
    worker_.join();
    platform::ScopedLock a(load_lock_);
    platform::ScopedLock b(process_lock_);
    platform::ScopedLock c(worker_lock_);
    partitions_ = PartitionSet{};
}

bool fft_conv_worker_thread::start_worker() {
    if (!running_) return false;
    name_ = "FFT Thread 1";
    if (!worker_.start([this] { ThreadEntryPoint(); })) {
        running_ = false;
        return false;
    }
    pthread_setname_np(worker_.native_handle(), name_.c_str());
    return true;
}

bool fft_conv_worker_thread_initialise(std::unique_ptr<fft_conv_worker_thread>& engine, int channels, int B,
                                       int outputs, int inputs) {
    std::unique_ptr<fft_conv_worker_thread> made;
    try {
        made = std::make_unique<fft_conv_worker_thread>(channels, B, outputs, inputs);
    } catch (const std::exception&) {
        return false;
    }
    engine = std::move(made);
    return engine->start_worker();
}

void fft_conv_worker_thread::allocate_convolution_memory(PartitionSet& set, int& count, int n) {
    const int B = base_length_;
    const int classes = calc_num_blocks(n, B);
    const std::size_t per_input = static_cast<std::size_t>(channels_per_input_);
    const std::size_t outputs = static_cast<std::size_t>(outputs_);
    PartitionSet made;
    resize_or_throw(made.blocks, static_cast<std::size_t>(channels_), "1");
    for (auto& channel : made)
        resize_or_throw(channel, static_cast<std::size_t>(classes), "3");
    // One arena for the whole set: the rings, then each class's buffers side by side.
    std::size_t longest_on_audio_thread = 0;
    for (int k = 0, L = B; k < classes; ++k, L = length_of_next_sections(L))
        if (L <= kLongestAudioThreadSection) longest_on_audio_thread = static_cast<std::size_t>(L);
    made.input_ring_length = kInputRingLengths * longest_on_audio_thread;
    made.output_ring_length = kOutputRingLengths * longest_on_audio_thread;
    {
        std::size_t floats =
            static_cast<std::size_t>(inputs_) * vecops::BufferArena::carve_size(made.input_ring_length) +
            outputs * vecops::BufferArena::carve_size(made.output_ring_length);
        int length = B;
        for (int k = 0; k < classes; ++k) {
            const std::size_t sections = static_cast<std::size_t>(calc_num_sections_in_block(n, B, k));
            const std::size_t each =
                vecops::BufferArena::carve_size(static_cast<std::size_t>(2 * length + 4));
            for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
                floats += each * buffer_count(buffers_used(length > kLongestAudioThreadSection,
                                                           c % per_input == 0, c < outputs),
                                              sections);
            }
            length = length_of_next_sections(length);
        }
        try {
            made.arena =
                std::make_shared<vecops::BufferArena>(floats, vecops::BufferArena::Faulting::by_owner);
        } catch (const std::bad_alloc&) {
            throw_allocation("4");
        }
    }
    vecops::BufferArena& arena = *made.arena;
    try {
        made.input_rings.resize(static_cast<std::size_t>(inputs_));
        made.output_rings.resize(outputs);
        made.last_difference.assign(static_cast<std::size_t>(inputs_) * static_cast<std::size_t>(inputs_),
                                    std::numeric_limits<std::int64_t>::min());
        for (float*& ring : made.input_rings)
            ring = arena.take(made.input_ring_length);
        for (float*& ring : made.output_rings)
            ring = arena.take(made.output_ring_length);
    } catch (const std::bad_alloc&) {
        throw_allocation("4");
    }
    int L = B;
    for (int k = 0; k < classes; ++k) {
        vecops::FftPlan fft;
        try {
            fft = vecops::RealFft::for_length(2 * L).plan();
        } catch (const std::exception&) {
            throw std::runtime_error("Block allocation FFT error in allocate_convolution_memory #1a");
        }
        const int sections = calc_num_sections_in_block(n, B, k);
        for (std::size_t c = 0; c < made.size(); ++c) {
            IR_PARTITION_BLOCK& block = made[c][static_cast<std::size_t>(k)];
            block.threaded = L > kLongestAudioThreadSection;
            block.sections = sections;
            block.length = L;
            block.fft_length = 2 * L;
            block.buffer_length = 2 * L + 4;
            block.fft = fft;
            block.staging_fft = fft;
            block.starts_sum = c < outputs;
            const BlockBuffers used = buffers_used(block.threaded, c % per_input == 0, c < outputs);
            if (used.input) block.input = new_buffer(arena, block, "4");
            if (used.accumulator) block.accumulator = new_buffer(arena, block, "5");
            if (used.output) block.current_output = new_buffer(arena, block, "6");
            if (used.work) block.work = new_buffer(arena, block, "4");
            // Steps: a forward transform per channel, `sections` multiply-accumulate ranges per
            // channel, an inverse transform per output.
            block.step_count = channels_ * (1 + sections) + outputs_;
            block.step = block.step_count;
            resize_or_throw(block.terms_history, std::min<std::size_t>(kTermsPerPass, sections), "8");
            resize_or_throw(block.terms_spectra, std::min<std::size_t>(kTermsPerPass, sections), "8");
            resize_or_throw(block.history, static_cast<std::size_t>(sections), "8");
            try {
                block.history_source.assign(static_cast<std::size_t>(sections), own_history_source(c));
            } catch (const std::bad_alloc&) {
                throw_allocation("8");
            }
            resize_or_throw(block.active, static_cast<std::size_t>(sections), "9");
            resize_or_throw(block.staging, static_cast<std::size_t>(sections), "9");
            if (used.history)
                for (float*& spectrum : block.history)
                    spectrum = new_buffer(arena, block, "10");
        }
        if (!made[0][static_cast<std::size_t>(k)].threaded)
            make_schedule(made[0][static_cast<std::size_t>(k)], B, channels_, channels_per_input_);
        L = length_of_next_sections(L);
    }
    // The IR spectra after everything the audio thread writes, each kind in one stretch: the
    // pages of the spectra a load has not written yet (all of one kind until the second load)
    // are not faulted in with their neighbours, even where pages are 2 MB.
    for (auto member : {&IR_PARTITION_BLOCK::staging, &IR_PARTITION_BLOCK::active})
        for (auto& channel : made)
            for (IR_PARTITION_BLOCK& block : channel)
                for (float*& spectrum : block.*member)
                    spectrum = new_buffer(arena, block, "11");
    partition_block_start_position_randomise(made);
    set = std::move(made);
    count = classes;
}

void fft_conv_worker_thread::partition_block_start_position_randomise(PartitionSet& set) {
    // Block boundaries fall where time mod L is 0: an offset moves every class's boundaries
    // by offset mod L, which keeps them on base-length boundaries. Engines started with
    // different offsets have their boundaries, and so their dearest calls, apart.
    const int offset = start_offset_.load();
    set.time = offset > 0 ? offset : 0;
    for (IR_PARTITION_BLOCK& head : set[0])
        head.block_end = set.time - (set.time & (head.length - 1));
}

void fft_conv_worker_thread::fault_in(PartitionSet& set) {
    // Written once here, with the zeros they hold anyway; the spectra are written first by
    // the loader (staging) or become active only once they have been.
    for (float* ring : set.input_rings)
        vecops::zero(ring, set.input_ring_length);
    for (float* ring : set.output_rings)
        vecops::zero(ring, set.output_ring_length);
    for (auto& channel : set)
        for (IR_PARTITION_BLOCK& block : channel) {
            if (!running_.load(std::memory_order_relaxed)) return; // not faulted in: the next load does it
            load_progress_.bump();
            const std::size_t length = static_cast<std::size_t>(block.buffer_length);
            for (float* buffer : {block.input, block.accumulator, block.current_output, block.work})
                if (buffer != nullptr) vecops::zero(buffer, length);
            for (float* h : block.history)
                if (h != nullptr) vecops::zero(h, length);
        }
    set.faulted_in = true;
}

void fft_conv_worker_thread::set_start_position_samples_offset(int offset) {
    start_offset_ = offset;
}

void fft_conv_worker_thread::set_worker_pass_hook(std::function<void()> hook) {
    platform::ScopedLock c(worker_lock_);
    worker_pass_hook_ = std::move(hook);
}

// ---------------------------------------------------------------- loading

bool fft_conv_worker_thread::prepare_staging_spectra(PartitionSet& set, const float* const* ir, int n) {
    // One zero-padded section buffer serves every section; each is read from the caller's
    // arrays (the caller's arrays are only read) and scaled on the way in: the inverse
    // transform is unscaled, and its 1/(2L), a power of two, is exact on either side of the
    // forward transform. The spectra are written straight into the staging buffers.
    std::size_t longest = 0;
    for (const IR_PARTITION_BLOCK& block : set[0])
        longest = std::max(longest, static_cast<std::size_t>(block.buffer_length));
    vecops::AlignedFloats section;
    try {
        section.reset_unfilled(longest, vecops::kDspAlign);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Malloc allocation error in load_ir_data #2");
    }
    // One plan pair per class, the best published now.
    for (std::size_t k = 0; k < set[0].size(); ++k) {
        const vecops::FftPlan plan = vecops::RealFft::for_length(set[0][k].fft_length).plan();
        for (auto& channel : set)
            channel[k].staging_fft = plan;
    }
    const std::int64_t available = std::max(0, n);
    for (std::size_t c = 0; c < set.size(); ++c) {
        const float* source = ir != nullptr ? ir[c] : nullptr;
        for (IR_PARTITION_BLOCK& block : set[c])
            block.staging_silent = source == nullptr;
        if (source == nullptr) continue; // its spectra are never read: not even written
        std::int64_t consumed = 0;
        for (IR_PARTITION_BLOCK& block : set[c]) {
            const std::size_t L = static_cast<std::size_t>(block.length);
            const float scale = 1.0f / static_cast<float>(block.fft_length);
            for (float* spectrum : block.staging) {
                if (!running_.load(std::memory_order_relaxed)) return false;
                load_progress_.bump();
                const std::size_t count =
                    static_cast<std::size_t>(std::clamp<std::int64_t>(available - consumed, 0, block.length));
                if (count > 0) vecops::scale(source + consumed, scale, section.data(), count);
                vecops::zero(section.data() + count, 2 * L - count);
                block.staging_fft.forward(section.data(), spectrum);
                consumed += block.length;
            }
        }
    }
    return true;
}

fft_conv_worker_thread::PreparedIr fft_conv_worker_thread::prepare_ir_data(const float* const* ir, int n) {
    PreparedIr prepared;
    prepared.engine_ = this;
    prepared.load_ = std::unique_lock<platform::CriticalSection>(load_lock_);
    if (!running_.load()) return prepared;
    try {
        if (n < 0 || ir == nullptr) n = 0;
        const std::int64_t padded = calc_num_samples_for_buffered_load(n, base_length_);
        if (padded > std::numeric_limits<int>::max() / 2)
            throw std::runtime_error("Tried to copy too many samples in load_ir_data #1");

        const int padded_n = static_cast<int>(padded);
        const int classes = calc_num_blocks(padded_n, base_length_);
        const bool same_layout = classes == class_count_ && !partitions_.empty() &&
                                 calc_num_sections_in_block(padded_n, base_length_, classes - 1) ==
                                     partitions_[0][static_cast<std::size_t>(classes - 1)].sections;
        if (!same_layout) {
            // The new set is made ready aside while the old one plays on.
            allocate_convolution_memory(prepared.set_, prepared.class_count_, padded_n);
            fault_in(prepared.set_);
            if (!prepare_staging_spectra(prepared.set_, ir, n)) {
                prepared.set_ = PartitionSet{};
                return prepared;
            }
            for (auto& channel : prepared.set_)
                for (IR_PARTITION_BLOCK& block : channel)
                    block.staging_ready = true;
            prepared.kind_ = PreparedIr::Kind::new_layout;
            return prepared;
        }

        // Staging spectra a previous load left unclaimed are withdrawn before they are
        // overwritten: no calculation may start with half-written spectra.
        {
            platform::ScopedLock b(process_lock_);
            platform::ScopedLock c(worker_lock_);
            for (auto& channel : partitions_)
                for (IR_PARTITION_BLOCK& block : channel)
                    block.staging_ready = false;
        }
        // A set that has never run (nothing loaded yet) is not touched by the audio thread:
        // its buffers are faulted in and its clock set here. Only the staging spectra are
        // written outside the locks otherwise; nothing else reads them.
        if (!ir_loaded_) {
            if (!partitions_.faulted_in) fault_in(partitions_);
            partition_block_start_position_randomise(partitions_);
        }
        // Stopped half way, the staging spectra stay withdrawn: the IR in use plays on.
        if (!prepare_staging_spectra(partitions_, ir, n)) return prepared;
        prepared.kind_ = PreparedIr::Kind::in_place;
    } catch (const std::exception& e) {
        prepared.set_ = PartitionSet{};
        prepared.kind_ = PreparedIr::Kind::nothing;
        show_error(std::string(e.what()) + ": Seen during ir file change", platform::kCaption);
    }
    return prepared;
}

void fft_conv_worker_thread::PreparedIr::take() {
    if (kind_ == Kind::nothing || !engine_->running_.load()) return;
    fft_conv_worker_thread& engine = *engine_;
    platform::ScopedLock b(engine.process_lock_);
    platform::ScopedLock c(engine.worker_lock_);
    if (kind_ == Kind::new_layout) {
        // The set replaced stays here, to be freed outside the processing locks.
        std::swap(engine.partitions_, set_);
        std::swap(engine.class_count_, class_count_);
    } else {
        // Each class takes the new spectra when its next calculation starts: one already
        // under way (spread over the audio thread's calls, or on the worker) ends with the old
        // ones.
        for (auto& channel : engine.partitions_)
            for (IR_PARTITION_BLOCK& block : channel)
                block.staging_ready = true;
    }
    engine.ir_loaded_ = true;
    kind_ = Kind::nothing;
}

// ---------------------------------------------------------------- processing

void fft_conv_worker_thread::swap_block_pointers(int k) {
    for (auto& channel : partitions_) {
        IR_PARTITION_BLOCK& block = channel[static_cast<std::size_t>(k)];
        std::rotate(block.history.rbegin(), block.history.rbegin() + 1, block.history.rend());
        std::rotate(block.history_source.rbegin(), block.history_source.rbegin() + 1,
                    block.history_source.rend());
        block.history_source[0] = -1; // the new input block is the channel's own
        std::swap(block.input, block.history[0]);
        // The finished result is played next; the one played so far is no longer needed
        // (its second half is summed into the new one) and takes the next result.
        std::swap(block.accumulator, block.current_output);
    }
}

void fft_conv_worker_thread::start_calculation(int k, std::int64_t end) {
    for (auto& channel : partitions_) {
        IR_PARTITION_BLOCK& block = channel[static_cast<std::size_t>(k)];
        // The oldest spectrum's buffer takes the newest.
        std::rotate(block.history.rbegin(), block.history.rbegin() + 1, block.history.rend());
        std::rotate(block.history_source.rbegin(), block.history_source.rbegin() + 1,
                    block.history_source.rend());
        block.history_source[0] = -1;
    }
    IR_PARTITION_BLOCK& head = partitions_[0][static_cast<std::size_t>(k)];
    head.block_end = end;
    head.step = 0;
    head.result_due = true;
}

void fft_conv_worker_thread::add_results(int k) {
    const std::size_t klass = static_cast<std::size_t>(k);
    IR_PARTITION_BLOCK& head = partitions_[0][klass];
    // Due from one length after the block's end, for two lengths: added where it will be played.
    for (std::size_t o = 0; o < partitions_.output_rings.size(); ++o)
        add_into_ring(partitions_[o][klass].work, partitions_.output_rings[o], partitions_.output_ring_length,
                      head.block_end + head.length, static_cast<std::size_t>(2 * head.length));
    head.result_due = false;
}

void fft_conv_worker_thread::note_input_differences(const float* const* in, int done, std::size_t count,
                                                    std::int64_t end) {
    // memcmp stops at the first difference: inputs that differ cost next to nothing.
    const std::size_t inputs = static_cast<std::size_t>(inputs_);
    for (std::size_t i = 1; i < inputs; ++i)
        for (std::size_t e = 0; e < i; ++e)
            if (std::memcmp(in[i] + done, in[e] + done, count * sizeof(float)) != 0)
                partitions_.last_difference[i * inputs + e] = end;
}

void fft_conv_worker_thread::find_shared_inputs(int k, std::int64_t end) {
    const std::size_t klass = static_cast<std::size_t>(k);
    const std::size_t per_input = static_cast<std::size_t>(channels_per_input_);
    const std::size_t inputs = static_cast<std::size_t>(inputs_);
    const std::int64_t start = end - partitions_[0][klass].length;
    for (std::size_t c = 0; c < partitions_.size(); ++c) {
        IR_PARTITION_BLOCK& block = partitions_[c][klass];
        if (c % per_input != 0) {
            // A channel of a shared input uses the spectrum its input's first channel uses.
            const std::size_t owner = c - c % per_input;
            const int source = partitions_[owner][klass].same_input_as;
            block.same_input_as = source >= 0 ? source : static_cast<int>(owner);
            continue;
        }
        // Identical bits in, identical spectrum out: the earliest input whose block had the
        // same bits transforms it for both.
        block.same_input_as = -1;
        const std::size_t input = c / per_input;
        for (std::size_t earlier = 0; earlier < input && block.same_input_as < 0; ++earlier)
            if (partitions_.last_difference[input * inputs + earlier] <= start)
                block.same_input_as = static_cast<int>(earlier * per_input);
    }
}

void fft_conv_worker_thread::process_convolution_block(int k) {
    IR_PARTITION_BLOCK& head = partitions_[0][static_cast<std::size_t>(k)];
    head.step = 0;
    run_convolution_steps(k, head.step_count);
}

void fft_conv_worker_thread::run_convolution_steps(int k, int until) {
    IR_PARTITION_BLOCK& head = partitions_[0][static_cast<std::size_t>(k)];
    while (head.step < until) {
        const int i = head.step;
        ++head.step; // first: a step that throws is not run again
        run_convolution_step(k, i);
    }
}

void fft_conv_worker_thread::run_convolution_step(int k, int step) {
    const std::size_t klass = static_cast<std::size_t>(k);
    IR_PARTITION_BLOCK& first = partitions_[0][klass];
    const int C = channels_;
    const std::size_t L = static_cast<std::size_t>(first.length);
    const std::size_t bins = L + 1;

    if (step < C) {
        if (step == 0) {
            adopt_staged_spectra(k);
            // Worker classes learnt their shared inputs at the hand-over.
            if (!first.threaded) find_shared_inputs(k, first.block_end);
            for (auto& channel : partitions_)
                channel[klass].pending = false;
        }
        IR_PARTITION_BLOCK& block = partitions_[static_cast<std::size_t>(step)][klass];
        if (block.same_input_as >= 0) {
            // The earliest channel with the same input transforms its own block.
            block.history_source[0] = block.same_input_as;
        } else if (block.threaded) {
            // Out of place, then the two buffers change roles: history[0] holds the spectrum.
            // Only a block that is transformed needs its zero padding.
            vecops::zero(block.history[0] + L, static_cast<std::size_t>(block.buffer_length) - L);
            block.fft.forward(block.history[0], block.work);
            std::swap(block.history[0], block.work);
        } else {
            // The block from the input ring into the padded buffer (its padding stays zero),
            // and its spectrum into the buffer the oldest one left.
            const std::size_t input = static_cast<std::size_t>(step / channels_per_input_);
            const std::size_t at = static_cast<std::size_t>(first.block_end - first.length) &
                                   (partitions_.input_ring_length - 1);
            vecops::copy(partitions_.input_rings[input] + at, block.input, L);
            block.fft.forward(block.input, block.history[0]);
        }
        return;
    }

    const int S = first.sections;
    const int mac_steps = C * S;
    if (step < C + mac_steps) {
        // Bin range q of S, for every channel in turn (channels sharing spectra find them
        // cached): every section's product over those bins, summed in section order (the
        // bits do not depend on how the bins are cut).
        const int q = (step - C) / C;
        const int c = (step - C) % C;
        IR_PARTITION_BLOCK& block = partitions_[static_cast<std::size_t>(c)][klass];
        // Every channel sums into the accumulator of its output's first channel.
        float* accumulator = partitions_[static_cast<std::size_t>(c % outputs_)][klass].accumulator;
        const auto edge = [&](int r) {
            return r == S
                       ? bins
                       : (bins * static_cast<std::size_t>(r) / static_cast<std::size_t>(S)) & ~std::size_t{3};
        };
        const std::size_t from = edge(q);
        const std::size_t count = edge(q + 1) - from;
        if (count == 0) return;
        if (block.silent) {
            if (block.zeroes_sum) vecops::zero(accumulator + 2 * from, 2 * count);
            return;
        }
        const std::size_t sections = static_cast<std::size_t>(S);
        for (std::size_t s0 = 0; s0 < sections; s0 += kTermsPerPass) {
            const std::size_t terms = std::min(kTermsPerPass, sections - s0);
            for (std::size_t t = 0; t < terms; ++t) {
                const int source = block.history_source[s0 + t];
                const IR_PARTITION_BLOCK& owner =
                    source < 0 ? block : partitions_[static_cast<std::size_t>(source)][klass];
                block.terms_history[t] = owner.history[s0 + t] + 2 * from;
                block.terms_spectra[t] = block.active[s0 + t] + 2 * from;
            }
            vecops::complex_multiply_sum(block.terms_history.data(), block.terms_spectra.data(), terms,
                                         accumulator + 2 * from, count, !block.starts_sum || s0 > 0);
        }
        return;
    }

    const std::size_t output = static_cast<std::size_t>(step - C - mac_steps);
    IR_PARTITION_BLOCK& block = partitions_[output][klass];
    if (block.threaded) {
        // The result waits in the class's own buffers for its hand-over, its first half
        // summed with the second half of the result before.
        block.fft.inverse(block.accumulator, block.work);
        std::swap(block.accumulator, block.work);
        if (block.overlap_tail != nullptr) vecops::add(block.overlap_tail, block.accumulator, L);
        return;
    }
    // Kept in the work buffer until the class's results go into the output rings together.
    block.fft.inverse(block.accumulator, block.work);
}

void fft_conv_worker_thread::adopt_staged_spectra(int k) {
    const std::size_t klass = static_cast<std::size_t>(k);
    for (auto& channel : partitions_) {
        IR_PARTITION_BLOCK& block = channel[klass];
        if (!block.staging_ready) continue;
        block.active.swap(block.staging);
        block.silent = block.staging_silent;
        block.fft = block.staging_fft;
        block.staging_ready = false;
    }
    // Channels are summed in their order: an output whose first channel has no IR (parallel
    // stereo on four channels) starts its sum at the next channel that has one.
    const std::size_t outputs = static_cast<std::size_t>(outputs_);
    for (std::size_t o = 0; o < outputs; ++o) {
        bool started = false;
        for (std::size_t c = o; c < partitions_.size(); c += outputs) {
            IR_PARTITION_BLOCK& block = partitions_[c][klass];
            block.starts_sum = !block.silent && !started;
            block.zeroes_sum = false;
            started = started || !block.silent;
        }
        if (!started) partitions_[o][klass].zeroes_sum = true;
    }
}

fft_conv_worker_thread::WorkerState fft_conv_worker_thread::wait_for_worker(const HandOverWait& wait) {
    // A kill also sets the done event.
    if (done_event_.wait_for(0)) return running_.load() ? WorkerState::ready : WorkerState::stopped;
    late_handovers_.fetch_add(1, std::memory_order_relaxed);
    if (wait.while_progressing) return wait_for_progressing_worker(wait);
    int waited_ms = 0;
    while (running_.load()) {
        if (done_event_.wait_for(kHandOverWaitSliceMs))
            return running_.load() ? WorkerState::ready : WorkerState::stopped;
        waited_ms += kHandOverWaitSliceMs;
        // Past the limit the audio thread stops waiting; the worker's pass goes on and its
        // done signal is taken at a later boundary.
        if (waited_ms >= handover_wait_limit_ms_.load(std::memory_order_relaxed)) return WorkerState::late;
    }
    return WorkerState::stopped;
}

fft_conv_worker_thread::WorkerState
fft_conv_worker_thread::wait_for_progressing_worker(const HandOverWait& wait) {
    // A worker that stood still when the last wait gave up, and has not moved since, is given
    // no more than a real-time call gives it before it moves again: a worker stuck for good
    // costs one stall limit, not one per boundary, and one that comes back is waited for.
    std::chrono::milliseconds stall_limit = wait.stall_limit;
    if (worker_stalled_ && worker_progress_.value() == stalled_worker_at_)
        stall_limit = std::min(
            stall_limit, std::chrono::milliseconds(handover_wait_limit_ms_.load(std::memory_order_relaxed)));
    worker_stalled_ = false;
    bool done = false;
    const bool ended = platform::wait_while_progressing(
        [&](std::chrono::milliseconds slice) {
            done = done_event_.wait_for(static_cast<int>(slice.count()));
            return done || !running_.load() || (wait.ended != nullptr && wait.ended->load());
        },
        [this] { return worker_progress_.value(); }, stall_limit,
        std::chrono::milliseconds(kHandOverWaitSliceMs));
    if (done || !running_.load()) return running_.load() ? WorkerState::ready : WorkerState::stopped;
    if (!ended) {
        worker_stalled_ = true;
        stalled_worker_at_ = worker_progress_.value();
    }
    // The worker's pass goes on and its done signal is taken at a later boundary.
    return WorkerState::late;
}

void fft_conv_worker_thread::skip_handover(int k) {
    // The worker still owns the class's buffers but the result being played, whose second
    // half it may be reading too. The period after this boundary should play the first half
    // of the late calculation, which is not there: it plays the older result's second half
    // alone, and after a second skip silence.
    skipped_handovers_.fetch_add(1, std::memory_order_relaxed);
    IR_PARTITION_BLOCK& head = partitions_[0][static_cast<std::size_t>(k)];
    ++head.skipped_handovers;
    ++head.stale_halves;
}

void fft_conv_worker_thread::hand_over(int k) {
    platform::ScopedLock c(worker_lock_);
    IR_PARTITION_BLOCK& head = partitions_[0][static_cast<std::size_t>(k)];
    const int skipped = head.skipped_handovers;
    head.skipped_handovers = 0;
    if (skipped > 0)
        for (std::size_t c = 0; c < partitions_.size(); ++c) {
            // The input blocks of the skipped boundaries were never kept: they enter the
            // history as silence, so every later calculation pairs blocks and sections right.
            IR_PARTITION_BLOCK& block = partitions_[c][static_cast<std::size_t>(k)];
            for (int i = 0; i < std::min(skipped, block.sections); ++i) {
                std::rotate(block.history.rbegin(), block.history.rbegin() + 1, block.history.rend());
                std::rotate(block.history_source.rbegin(), block.history_source.rbegin() + 1,
                            block.history_source.rend());
                if (block.history[0] != nullptr)
                    vecops::zero(block.history[0], static_cast<std::size_t>(block.buffer_length));
                block.history_source[0] = own_history_source(c);
            }
        }
    swap_block_pointers(k);
    head.block_end = partitions_.time;
    find_shared_inputs(k, head.block_end);
    // A result one period late has its second half due now (its first half is lost), one
    // later still is all stale; either way the result the next one would join was lost.
    head.stale_halves = std::min(skipped, 2);
    for (auto& channel : partitions_) {
        IR_PARTITION_BLOCK& block = channel[static_cast<std::size_t>(k)];
        block.overlap_tail = skipped == 0 ? block.current_output + block.length : nullptr;
        block.pending = true;
    }
}

void fft_conv_worker_thread::follow_audio_thread_priority() {
    worker_priority_set_.store(true, std::memory_order_relaxed);
    if (!worker_.joinable()) return;
    int policy = 0;
    sched_param audio{};
    if (pthread_getschedparam(pthread_self(), &policy, &audio) != 0) return;
    if ((policy != SCHED_FIFO && policy != SCHED_RR) ||
        audio.sched_priority <= sched_get_priority_min(policy))
        return;
    sched_param below{};
    below.sched_priority = audio.sched_priority - 1;
    pthread_setschedparam(worker_.native_handle(), policy, &below); // refused: the worker keeps its own
}

void fft_conv_worker_thread::trigger_event() {
    if (!work_event_.post()) throw std::runtime_error("Thread error (SetEvent) on trigger_event.");
}

void fft_conv_worker_thread::process_not_replacing(const float* const* in, float* const* out, int n,
                                                   const HandOverWait& wait) {
    platform::ScopedLock b(process_lock_);
    if (n <= 0) return;
    const std::size_t frames = static_cast<std::size_t>(n);
    if (!running_.load() || !ir_loaded_) {
        for (int o = 0; o < outputs_; ++o)
            vecops::zero(out[o], frames);
        return;
    }

    if (!worker_priority_set_.load(std::memory_order_relaxed)) follow_audio_thread_priority();
    vecops::ScopedDenormalGuard denormals;
    PartitionSet& set = partitions_;
    const std::size_t per_input = static_cast<std::size_t>(channels_per_input_);
    int done = 0;
    while (done < n) {
        // Chunks end at every base-length boundary: every class's results enter the output
        // rings at one of those (the end of a schedule's span), so the sums keep their order
        // whatever the call sizes; each chunk lies inside one block of every class.
        const std::int64_t now = set.time;
        const int chunk = std::min(n - done, base_length_ - static_cast<int>(now & (base_length_ - 1)));
        const std::size_t count = static_cast<std::size_t>(chunk);
        const std::int64_t end = now + chunk;
        const std::size_t in_at = static_cast<std::size_t>(now) & (set.input_ring_length - 1);
        for (std::size_t i = 0; i < static_cast<std::size_t>(inputs_); ++i)
            vecops::copy(in[i] + done, set.input_rings[i] + in_at, count);
        if (inputs_ > 1) note_input_differences(in, done, count, end);
        // What the audio-thread classes have summed for these samples; the ring keeps zeros
        // for the sums to come.
        const std::size_t out_at = static_cast<std::size_t>(now) & (set.output_ring_length - 1);
        for (std::size_t o = 0; o < static_cast<std::size_t>(outputs_); ++o)
            vecops::take(set.output_rings[o] + out_at, out[o] + done, count);
        set.time = end;

        bool handed_over = false;
        WorkerState worker = WorkerState::unknown;
        for (int k = 0; k < class_count_; ++k) {
            IR_PARTITION_BLOCK& head = set[0][static_cast<std::size_t>(k)];
            const int mask = head.length - 1;
            const int after = static_cast<int>(end & mask);
            if (!head.threaded) {
                // The calculation started at the last boundary advances on its schedule; at
                // the boundary it is complete (the schedule finished it earlier), and the
                // next one starts.
                if (head.result_due) {
                    const int grains = after == 0 ? head.length / kScheduleGrain : after / kScheduleGrain;
                    run_convolution_steps(k, head.schedule[static_cast<std::size_t>(grains)]);
                    if (grains >= head.result_grain) add_results(k);
                }
                if (after == 0) start_calculation(k, end);
                continue;
            }
            // The worker's classes: their results are read from their own buffers, their
            // input blocks gathered in their own buffers for the hand-over.
            const std::size_t position = static_cast<std::size_t>(now & mask);
            const std::size_t played =
                static_cast<std::size_t>(head.stale_halves) * static_cast<std::size_t>(head.length) +
                position;
            for (std::size_t c = 0; c < set.size(); ++c) {
                IR_PARTITION_BLOCK& block = set[c][static_cast<std::size_t>(k)];
                if (c < static_cast<std::size_t>(outputs_) && head.stale_halves < 2)
                    vecops::add(block.current_output + played, out[c] + done, count);
                if (c % per_input == 0) vecops::copy(in[c / per_input] + done, block.input + position, count);
            }
            if (after != 0) continue;
            // One wait serves every threaded class whose boundary falls at this chunk's end.
            if (worker == WorkerState::unknown) worker = wait_for_worker(wait);
            if (worker == WorkerState::stopped) {
                // Stopped while waiting: a stopped engine outputs silence.
                for (int o = 0; o < outputs_; ++o)
                    vecops::zero(out[o], frames);
                return;
            }
            if (worker == WorkerState::late) {
                skip_handover(k);
                continue;
            }
            hand_over(k);
            handed_over = true;
        }
        if (handed_over) trigger_event();
        done += chunk;
    }
}

void fft_conv_worker_thread::silence_x_y_buffers() {
    platform::ScopedLock b(process_lock_);
    platform::ScopedLock c(worker_lock_);
    // A set that has never run holds nothing but zeros (and may not be faulted in yet).
    if (!ir_loaded_) return;
    for (float* ring : partitions_.input_rings)
        vecops::zero(ring, partitions_.input_ring_length);
    for (float* ring : partitions_.output_rings)
        vecops::zero(ring, partitions_.output_ring_length);
    for (std::size_t channel = 0; channel < partitions_.size(); ++channel)
        for (IR_PARTITION_BLOCK& block : partitions_[channel]) {
            const std::size_t length = static_cast<std::size_t>(block.buffer_length);
            for (float* h : block.history)
                if (h != nullptr) vecops::zero(h, length);
            std::fill(block.history_source.begin(), block.history_source.end(), own_history_source(channel));
            for (float* buffer : {block.input, block.accumulator, block.current_output})
                if (buffer != nullptr) vecops::zero(buffer, length);
            block.stale_halves = 0;
            // A calculation in progress on the audio thread is dropped: its result is silence.
            if (!block.threaded) {
                block.step = block.step_count;
                block.result_due = false;
            }
        }
}

// ---------------------------------------------------------------- worker

void fft_conv_worker_thread::trigger_kill() {
    running_ = false;
    const bool woke = work_event_.post();
    done_event_.post();
    if (!woke) throw std::runtime_error("Thread error (SetEvent) on trigger_kill.");
}

void fft_conv_worker_thread::process_check_and_run_triggered_threaded_block_convolutions() {
    platform::ScopedLock c(worker_lock_);
    worker_progress_.bump();
    if (worker_pass_hook_) worker_pass_hook_();
    for (int k = 0; k < class_count_; ++k) {
        bool all_pending = true;
        for (auto& channel : partitions_) {
            const IR_PARTITION_BLOCK& block = channel[static_cast<std::size_t>(k)];
            all_pending = all_pending && block.threaded && block.pending;
        }
        if (!all_pending) continue;
        process_convolution_block(k);
        worker_progress_.bump();
    }
}

void fft_conv_worker_thread::ThreadEntryPoint() {
    vecops::ScopedDenormalGuard denormals;
    try {
        while (running_.load()) {
            work_event_.wait();
            if (!running_.load()) break;
            process_check_and_run_triggered_threaded_block_convolutions();
            done_event_.post();
        }
    } catch (const std::exception& e) {
        show_error(std::string(e.what()) + " (thread entry point, main while loop)", kWorkerCaption);
    } catch (...) {
        show_error("Unhandled exception (thread entry point, main while loop)", kWorkerCaption);
    }
    // Whatever the way out, a waiting audio thread must not wait for ever.
    running_ = false;
    done_event_.post();
}
