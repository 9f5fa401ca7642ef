// Non-uniformly partitioned FFT convolution of a fixed number of channels, each with its own
// impulse response. The output is the exact linear convolution of the input with the IR,
// delayed by exactly 2B samples (B: the base section length). Channels may share inputs and
// outputs (true stereo in one pass: two inputs, four IRs, two outputs). Partitions of up to 4096
// samples are computed inside the processing call; larger ones on the engine's own worker
// thread. A new IR may be prepared at any time on another thread, beside the one playing; once
// taken it takes effect between two processing calls, for each size class at the start of its
// next calculation, never inside a calculation under way.
//
// Locks, always taken in this order: load (A), process (B), worker (C).
#pragma once

#include "platform/notice_queue.h"
#include "platform/progress_wait.h"
#include "platform/semaphore.h"
#include "platform/sync_primitives.h"
#include "vecops/aligned.h"
#include "vecops/real_fft.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vecops {
class BufferArena;
} // namespace vecops

// One size class of one channel. Buffers change roles by exchanging pointers; the partition
// set's arena owns every buffer the pointers refer to. A class of at most 4096 samples runs
// on the audio thread: it reads its input block from the set's input ring and adds its
// result into the set's output ring, so it needs no buffers of its own for either. A class
// the worker computes keeps its own input block and results, which the worker owns while it
// runs.
struct IR_PARTITION_BLOCK {
    bool pending = false;   // handed to the worker and not yet started
    bool threaded = false;  // computed on the worker thread (L > 4096)
    int sections = 0;       // S
    int length = 0;         // L: input block and IR section length
    int fft_length = 0;     // 2L
    int buffer_length = 0;  // 2L + 4 floats
    int same_input_as = -1; // an earlier channel whose newest input block had the same bits
    // The set's time at the end of the input block of the calculation in progress (channel 0).
    std::int64_t block_end = 0;
    // The input block zero-padded to 2L. Audio-thread classes: only an input's first channel
    // has one, filled from the input ring when its transform runs (the padding stays zero).
    // Worker classes: filled call by call, then exchanged with the newest history entry.
    float* input = nullptr;
    // Spectra of the last S input blocks, newest first (only an input's first channel has
    // buffers for them).
    std::vector<float*> history;
    // Per history entry: -1 when this channel's own buffer holds the spectrum, else the
    // (earlier) channel whose entry holds the same one. Channels fed the same input (true
    // stereo) keep one copy of it, which halves what their multiply-accumulates read.
    std::vector<int> history_source;
    std::vector<float*> active;  // IR section spectra in use
    std::vector<float*> staging; // IR section spectra being prepared by a load
    // The plans the staging spectra were made with: the class runs on them from the
    // calculation that takes those spectra on, so its plans change with a new IR only.
    vecops::FftPlan staging_fft;
    // A load has finished the staging spectra: the class's next calculation to start takes
    // them (a calculation under way finishes with the spectra it began with).
    bool staging_ready = false;
    // The channel has no IR (the load gave it no array): no spectra are made for it and its
    // multiply-accumulates are skipped. Taken with the staging spectra.
    bool silent = false;
    bool staging_silent = false;
    // Of an output's channels, the first that plays writes the sum and the later ones add to
    // it; where none plays, the output's first channel writes zeros. Set as the class takes
    // new spectra (until then: the output's first channel writes).
    bool starts_sum = false;
    bool zeroes_sum = false;
    float* accumulator = nullptr; // only an output's first channel (and worker classes)
    // Worker classes: the result being played. The worker sums the second half of the result
    // before into its first half as it finishes, so a call reads one buffer; the second half
    // waits for the next result.
    float* current_output = nullptr;
    // Worker classes: what the worker adds to the first half of the result it computes (the
    // second half of the one before), or nullptr when that was lost to a late worker. Set at
    // the hand-over, read by the worker only.
    const float* overlap_tail = nullptr;
    // Worker classes, channel 0: which half of current_output the calls play: 0 normally,
    // 1 (its second half) for a period whose result a late worker did not deliver, 2 or more
    // (silence) when both halves due are lost. [audio]
    int stale_halves = 0;
    float* work = nullptr; // the other side of each out-of-place transform
    vecops::FftPlan fft;   // the same for every channel of the class
    // The calculation of a class is cut into steps (forward transforms, multiply-accumulates
    // over ranges of bins, inverse transforms) that the audio thread spreads over the period
    // after the block boundary. Channel 0's block holds the class's next step; step ==
    // step_count: nothing in progress.
    int step = 0;
    int step_count = 0;
    // Audio-thread classes, channel 0: the steps due once g grains (kScheduleGrain samples)
    // of the period have passed, for g = 0 .. L / grain. Made once per layout.
    std::vector<int> schedule;
    // Audio-thread classes, channel 0: the grain at which the calculation's results are added
    // into the output rings (the end of the schedule's span, always a base-length boundary),
    // and whether that is still to come. Sums into the rings then happen in an order fixed by
    // time and class alone: the bits depend neither on call sizes nor on the channel count.
    int result_grain = 0;
    bool result_due = false;
    // Threaded classes: block boundaries passed without a hand-over because the worker was
    // still busy past the wait limit (channel 0's block counts; audio thread only).
    int skipped_handovers = 0;
    std::vector<const float*> terms_history, terms_spectra; // one pass's pointers into the spectra
};

// The classes of every channel, and what they share: the rings and the clock.
struct PartitionSet {
    std::vector<std::vector<IR_PARTITION_BLOCK>> blocks; // [channel][class]
    // Samples processed since the set was made, plus the start offset: class k is at
    // time mod L in its period (every L is a power of two).
    std::int64_t time = 0;
    // Per input, the last input_ring_length samples (twice the longest audio-thread class:
    // a block stays whole until its transform has run in the period after it).
    std::vector<float*> input_rings;
    // Per output, the sums still to be played: every audio-thread class adds its result at
    // the time it is due, and a processing call takes its samples and leaves zeros. Four
    // times the longest audio-thread class: results reach up to three lengths ahead.
    std::vector<float*> output_rings;
    std::size_t input_ring_length = 0;
    std::size_t output_ring_length = 0;
    // [input x inputs + earlier input]: the time at which the two last differed (the end of
    // the chunk), so a block boundary knows whether two inputs' blocks were the same bits.
    std::vector<std::int64_t> last_difference;
    // The buffers the audio thread uses have been faulted in (the others are written first
    // by the loader, or never).
    bool faulted_in = false;
    std::shared_ptr<vecops::BufferArena> arena;

    std::vector<IR_PARTITION_BLOCK>& operator[](std::size_t c) { return blocks[c]; }
    const std::vector<IR_PARTITION_BLOCK>& operator[](std::size_t c) const { return blocks[c]; }
    std::size_t size() const { return blocks.size(); }
    bool empty() const { return blocks.empty(); }
    auto begin() { return blocks.begin(); }
    auto end() { return blocks.end(); }
    auto begin() const { return blocks.begin(); }
    auto end() const { return blocks.end(); }
};

// How a processing call waits at a hand-over for a worker still busy with the last one.
struct HandOverWait {
    // false (real time): at most the engine's wait limit, then the hand-over is skipped. true (an
    // offline render, whose output must not depend on the machine's speed): for as long as the
    // worker makes progress; skipped only once it has stood still for `stall_limit`, when the
    // engine is stopped, or once `ended` is set.
    bool while_progressing = false;
    std::chrono::milliseconds stall_limit = platform::kStallLimit;
    // The caller's own end of the wait (a suspend or a close), or none. Read every few
    // milliseconds while waiting.
    const std::atomic<bool>* ended = nullptr;
};

class fft_conv_worker_thread {
  public:
    static constexpr int kMinBaseLength = 64;
    static constexpr int kMaxBaseLength = 4096;
    // Classes longer than this run on the worker thread.
    static constexpr int kLongestAudioThreadSection = 4096;
    // The unit of the audio-thread classes' schedules: a call runs the steps due by the last
    // multiple of it it has passed (a step's time does not change a bit of its result).
    static constexpr int kScheduleGrain = kMinBaseLength;

    // An engine for `channels` channels (1 or more) with base section length B, a power of
    // two from 64 to 4096; anything else throws std::runtime_error. Prepares the layout of an
    // 8192-sample IR; the engine outputs silence until an IR is loaded, and until then none of
    // its memory is touched (an engine that never runs costs address space only).
    // A failed allocation is shown in a message box and leaves the engine stopped. The worker
    // thread is started by start_worker().
    // `outputs` and `inputs` (0: as many as channels) must divide `channels`. Channel c reads
    // input c / (channels / inputs), which it shares with the other channels of that input
    // (one copy, one history, one forward transform), and its convolution goes to output
    // c mod outputs, summed with the others' in the frequency domain before one inverse
    // transform per output. True stereo in one pass is 4 channels (IR channels 0..3: left to
    // left and right, right to left and right) from 2 inputs into 2 outputs. [any thread]
    fft_conv_worker_thread(int channels, int B, int outputs = 0, int inputs = 0);
    // Stops and joins the worker, then frees everything. [any thread, after the last processing call]
    ~fft_conv_worker_thread();
    fft_conv_worker_thread(const fft_conv_worker_thread&) = delete;
    fft_conv_worker_thread& operator=(const fft_conv_worker_thread&) = delete;

    // Starts the worker thread named "FFT Thread 1"; false (and the engine stopped) when the
    // thread cannot be started or the engine is not running. [while suspended]
    bool start_worker();

    // A new IR made ready beside the one playing (prepare_ir_data), heard once taken. It holds
    // the engine's load lock until it is dropped, so loads follow one another. Dropped
    // untaken, it leaves each class playing the spectra it holds (a class that had not yet
    // started a calculation with the IR taken before keeps the older one until the next IR is
    // taken).
    class PreparedIr {
      public:
        PreparedIr() = default;
        PreparedIr(PreparedIr&&) noexcept = default;
        PreparedIr& operator=(PreparedIr&&) noexcept = default;
        // Frees the set a new layout replaced, then lets the next load begin.
        ~PreparedIr() = default;

        // Switches the engine to the IR, once (a failed preparation switches nothing). It does
        // no more than swap pointers and set flags under the processing and worker locks
        // (waiting, as every load does, for a worker calculation under way), so a caller may
        // switch other state with the engine under a lock of its own that its audio thread
        // takes around the processing call. [the preparing thread]
        void take();

      private:
        friend class fft_conv_worker_thread;
        enum class Kind { nothing, in_place, new_layout };
        fft_conv_worker_thread* engine_ = nullptr;
        std::unique_lock<platform::CriticalSection> load_;
        // A new layout's set until taken, then the set it replaced (freed with this object,
        // outside the caller's locks if the caller so places it).
        PartitionSet set_;
        int class_count_ = 0;
        Kind kind_ = Kind::nothing;
    };

    // Prepares n samples of each channel's array as the IR (n <= 0: an empty IR, which
    // outputs silence); the engine plays on as it was until the result is taken. A
    // channel whose array is null adds nothing and costs neither spectra nor
    // multiplications, so one engine can be laid out for a routing that leaves channels
    // unused. Taken, a layout change restarts the engine silent (the old layout plays until
    // then); with the same layout the history is kept, whichever channels are silent.
    // Failures are shown in a message box and leave nothing to take; the engine keeps
    // running. A stopped engine takes no IR: a preparation under way when trigger_kill is
    // called ends at its next section with nothing to take, and the engine stays as it was
    // (its owner is closing and waits for it). [any thread but audio]
    [[nodiscard]] PreparedIr prepare_ir_data(const float* const* ir, int n);

    // Convolves n frames of the inputs (`inputs` arrays) into the outputs (`outputs` arrays,
    // overwritten; distinct from the inputs), waiting at each hand-over as `wait` says. A
    // stopped engine outputs silence. [audio]
    void process_not_replacing(const float* const* in, float* const* out, int n,
                               const HandOverWait& wait = {});

    // Forgets past input and pending output; the IR stays. [audio, or any thread]
    void silence_x_y_buffers();

    // Samples added to every partition position when the next partition set is made. [any thread]
    void set_start_position_samples_offset(int offset);

    // Stops the engine: the worker leaves its loop and a waiting audio thread wakes.
    // Processing then outputs silence. [any thread]
    void trigger_kill();
    bool get_running() const { return running_.load(); }

    void set_gain(float gain) { gain_ = gain; }
    void set_sample_rate(float rate) { sample_rate_ = rate; }

    int get_base_length() const { return base_length_; }
    int get_channels() const { return channels_; }
    int get_outputs() const { return outputs_; }
    int get_inputs() const { return inputs_; }
    // Class count and per-class lengths and sections of the current layout. [while suspended]
    int get_class_count() const { return class_count_; }
    std::vector<std::pair<int, int>> get_layout() const;
    // true when every class of the current layout runs on measured FFT plans (a class takes
    // a new IR's plans with its next calculation). Waits for a call or a worker pass under way.
    // [any thread but audio]
    bool runs_measured_plans();
    // How often the audio thread found the worker still busy at a hand-over. [any thread]
    std::uint64_t get_late_handovers() const { return late_handovers_.load(std::memory_order_relaxed); }
    // How often a hand-over was skipped because the worker was still busy past the wait limit.
    // [any thread]
    std::uint64_t get_skipped_handovers() const { return skipped_handovers_.load(std::memory_order_relaxed); }
    // How long a real-time call waits at a hand-over for a late worker (2 s unless changed).
    // Past it the hand-over is skipped: that class's output misses the blocks that passed
    // meanwhile, and the engine carries on with the next boundary. (A call that waits while
    // the worker progresses, HandOverWait, does not look at it.) [any thread]
    void set_handover_wait_limit_ms(int ms) { handover_wait_limit_ms_.store(ms); }
    // Raised as an IR preparation goes (each section's spectrum, each class's buffers faulted
    // in): what a caller waiting for a preparation sees moving. [any thread]
    std::uint64_t load_progress() const { return load_progress_.value(); }
    // Test seam: runs at the start of every worker pass, under the worker lock. [while suspended]
    void set_worker_pass_hook(std::function<void()> hook);

    // Layout of an IR of n samples with base length B.
    static int calc_num_blocks(int n, int B);
    static int calc_num_sections_in_block(int n, int B, int k);
    static int length_of_next_sections(int L);
    static std::int64_t calc_num_samples_for_buffered_load(int n, int B);

  private:
    void allocate_convolution_memory(PartitionSet& set, int& count, int n);
    // A history entry's source when it holds nothing newer: the channel's own buffer for an
    // input's first channel, else that channel's (the others keep no history of their own).
    int own_history_source(std::size_t c) const {
        const std::size_t per_input = static_cast<std::size_t>(channels_per_input_);
        return c % per_input == 0 ? -1 : static_cast<int>(c - c % per_input);
    }
    void partition_block_start_position_randomise(PartitionSet& set);
    // Writes the buffers the audio thread will use, so that it faults in no page; a stopped
    // engine leaves the set as not faulted in. [not audio]
    void fault_in(PartitionSet& set);
    // Fills the staging spectra of `set` from n samples per channel; false when the engine was
    // stopped meanwhile (the spectra are then partly written).
    bool prepare_staging_spectra(PartitionSet& set, const float* const* ir, int n);
    // A threaded class's hand-over: the input block becomes the newest history entry and the
    // results change places.
    void swap_block_pointers(int k);
    // An audio-thread class's block boundary at time `end`: the history moves on by one
    // block and the next calculation begins.
    void start_calculation(int k, std::int64_t end);
    // Adds class k's finished results into the output rings.
    void add_results(int k);
    // Sets which channels' blocks ending at `end` repeat an earlier channel's bits.
    void find_shared_inputs(int k, std::int64_t end);
    // Notes, for the chunk of `count` samples at `done` ending at `end`, which inputs differ.
    void note_input_differences(const float* const* in, int done, std::size_t count, std::int64_t end);
    // The whole calculation of class k at once (the worker's way).
    void process_convolution_block(int k);
    // Runs the steps of class k's calculation in progress up to (not including) step `until`.
    void run_convolution_steps(int k, int until);
    void run_convolution_step(int k, int step);
    // At the start of a calculation of class k: takes the spectra a load has staged.
    void adopt_staged_spectra(int k);
    void process_check_and_run_triggered_threaded_block_convolutions();
    enum class WorkerState { unknown, ready, late, stopped };
    WorkerState wait_for_worker(const HandOverWait& wait);
    // The wait of a call that waits while the worker progresses (late: it stood still, or the
    // caller ended the wait).
    WorkerState wait_for_progressing_worker(const HandOverWait& wait);
    // The audio thread's side of a threaded class's boundary: with the worker ready, hands the
    // class over (first making up for skipped boundaries); when late, skips it.
    void hand_over(int k);
    void skip_handover(int k);
    void trigger_event();
    // Where the calling (audio) thread runs under a real-time policy, the worker runs just
    // below it when the limits allow; otherwise it keeps its own. [audio, once]
    void follow_audio_thread_priority();
    void ThreadEntryPoint();

    platform::CriticalSection load_lock_;    // A
    platform::CriticalSection process_lock_; // B
    platform::CriticalSection worker_lock_;  // C
    // Hand-overs: the audio thread posts work, the worker posts done after each pass (done
    // starts posted, so the first hand-over does not wait).
    platform::Semaphore work_event_{0};
    platform::Semaphore done_event_{1};
    // The worker's scheduling follows the audio thread's on its first processing call.
    std::atomic<bool> worker_priority_set_{false};
    std::atomic<bool> running_{false};
    const int channels_;
    const int outputs_;
    const int inputs_;
    const int channels_per_input_;
    const int base_length_;
    std::atomic<int> start_offset_{0};
    float gain_ = 1.0f;
    float sample_rate_ = 44100.0f;
    int class_count_ = 0;
    PartitionSet partitions_;
    // An IR has been loaded into the current set: until then processing outputs silence and
    // touches nothing. Written under locks A, B and C. [B]
    bool ir_loaded_ = false;
    std::string name_;
    std::atomic<std::uint64_t> late_handovers_{0};
    std::atomic<std::uint64_t> skipped_handovers_{0};
    std::atomic<int> handover_wait_limit_ms_{2000};
    // Raised by the worker at the start of each pass and after each class it computes, and by
    // the preparations.
    platform::ProgressCount worker_progress_;
    platform::ProgressCount load_progress_;
    // The worker's progress when a progressing wait last gave up on it: until the worker
    // moves again, later hand-overs wait no longer than a real-time call does. [audio]
    std::uint64_t stalled_worker_at_ = 0;
    bool worker_stalled_ = false;
    std::function<void()> worker_pass_hook_;
    platform::Thread worker_;
};

// Constructs an engine and starts its worker thread. false when either fails; `engine` is
// set when the construction itself succeeded. Nothing is reported here. [any thread]
bool fft_conv_worker_thread_initialise(std::unique_ptr<fft_conv_worker_thread>& engine, int channels, int B,
                                       int outputs = 0, int inputs = 0);
