// The effect object: what a VST 2.4 host creates through the entry point. It owns the 48
// programs, the convolution engine, the direct FIRs, the EQ band filters, the choruses and
// stereo delays, the IR computation thread and the work buffers, adapts itself to the host
// that loaded it, follows the host's rate and channel layout, and takes everything down in
// its destructor.
//
// Where its work lives (one class, one folder):
//   effect.cpp                construction, host adaptation, sample rate, speaker layouts, shut-down
//   effect_parameters.cpp     setParameter / getParameter, parameter texts, delay notes and tempi
//   effect_audio.cpp          processReplacing and the stereo block, silence_buffers
//   effect_ir_thread.cpp      WorkerThread_01's pass loop, IR1 preparation and hand-over, lamps
//   effect_eq_bands.cpp       the EQ band configuration of the IR and master banks
//   effect_eq_pass.cpp        the EQ pass over IR1 and the view coefficients
//   effect_programs.cpp       setProgram, program names, chunks and bank files
//   effect_offline_render.cpp export, preview and the sequential bank
//   effect_editor_bridge.cpp  every call into the editor, through its observer (none without one)
//   effect_state_access.cpp   copies and stores for the neighbours, each under its part's lock
//   effect_records.cpp        the record lock's holds: edits handed to the holder, bank stores
//
// Its editor is made by the factory the plug-in module hands the constructor; the effect knows
// it only as a plugin::EditorObserver. Its state is private: the editor's adapter and the tools
// use the public calls, the IR thread is a part of the effect, and tests use one probe.
//
// Its state, part by part, and the threads that may touch each (see the State section; the
// parts with a struct of their own are in effect_parts.h):
//   host and set-up   host kind, latency mode, rates, layouts, preferences read at start.
//                     Written by the constructor and while suspended (setSampleRate,
//                     setSpeakerArrangement); read by every thread. The rates and the rate
//                     preference are atomics that a rate change writes under rate_change_lock
//                     (hosts change rates from any thread, also while the audio runs); what
//                     the audio path reads of them is written under processing_lock too.
//   audio_            the audio path: work buffers, dry delay, silence gate, half-rate
//                     converters, meters. The audio thread, under processing_lock;
//                     silence_buffers and the offline render take the same lock. The meters are
//                     atomics any thread may read.
//   ir1_, ir2_        the IR slots: raw caches, lengths, bit depth, display data, normalisation
//                     gains, requests, band filters. Written by the IR thread only (the
//                     display arrays also under vis_data_lock); the lengths are atomics any
//                     thread may read. Beside them the engine and the direct FIRs, which
//                     switch IRs together with the routing under ir1_handover_lock, between
//                     two steps of the audio path.
//   EQ banks          the slots' bands and master_bands (post EQ). Settings change under
//                     vis_data_lock (setParameter, any thread); the IR pass works on a copy.
//   lines_            choruses and stereo delays: set through their own setters by
//                     setParameter and setProgram (any thread), cleared by silence_buffers;
//                     the audio path never runs them (a delay switched on in the program only
//                     keeps the silence bypass from engaging).
//   programs          the 48 records (words read and stored atomically: any thread; the names
//                     and IR paths written and copied under record_lock; a host's edits stored
//                     by the lock's holder, see record_lock below) and curProgram (atomic,
//                     changed only by a program load, under load_lock and record_lock).
//                     Clipboards and the sequential bank: UI thread. getChunk's bytes: the
//                     thread that asked for them.
//   requests_         reload and change requests (atomics); the change requests and the
//                     pending program change are raised and taken under request_flags_lock;
//                     the count of program loads under way is raised under it and lowered
//                     without it (see end_program_load).
//
// Program loads (setProgram, setChunk, the editor's bank load through set_chunk_from_file)
// take effect one after another: each holds load_lock from its store or its choice of the
// current program to the end of its replay, so the last is whole. A load's record stores, its
// choice of the current program and the mix lock's settling are one hold of record_lock, and
// an edit (setParameter, setProgramName) chooses its record and stores in one hold of it too
// (setParameter's in the hold of whichever thread holds the lock, see below): the edit lands
// wholly before the load (in the program loaded over) or after it (in the program the load
// chose), and getParameter and the program name reads see one whole bank. A
// replay applies the program's own values to the objects and raises no IR change of its own
// (the load raises one when it ends); a host's setParameter meanwhile is an edit like any other
// and raises its IR change after its store, so every value stored is prepared. A chorus or
// delay value is applied until the record still holds it, so whichever of an edit and a replay
// applies last leaves the object as the record is.
//
// No caller waits for an IR preparation: a program load stores the records and raises the
// requests while the IR thread may be preparing from them; the change stays pending (the wet
// signal muted) until an IR prepared from the whole program is handed over. A preparation
// copies what it reads of the current program (paths, settings, EQ fields) together as it
// begins, beside no bank store, so every IR handed over is one program's as stored, never half
// of one and half of another, and a load meanwhile is the next preparation's. A load waits
// only for another load's store and replay, never for a preparation, the lost-file search or
// its questions.
//
// The audio thread of an offline render is the one that waits (offline_waits_, OfflineWaits):
// when the host's process level, asked once per call outside every lock, is offline, or its
// program changes block the audio, the call waits before it takes any lock for the change
// pending as it began to have its IR (and for the end of the IR thread's pass that ends it,
// unless that pass goes on to a later request, so that the wet mute that end asks for falls on
// the first sub-block after the wait; edits and loads that come meanwhile are not waited for,
// and a call waits at most for the preparation under way and two more; a call whose wait was
// served plays the IR last handed over, whatever another thread has loaded since), and the
// engine, under the processing and hand-over locks, waits for its worker at each hand-over,
// for as long as the preparation (its questions, the engine's sections) or the worker (its
// classes) makes progress: a render does not depend on the machine's speed. A wait ends when
// the change ends or fails, on suspend or close (which release the waits; resume rearms them),
// or once the work has stood still for the stall limit (then the block plays with the wet
// signal muted while a change is pending, or the hand-over is skipped, as a real-time call
// does at once or after the engine's 2 s bound). A close returns once the audio call it
// released has left the effect (audio_calls_: the call counts itself and notes its thread,
// atomically, and a close from inside an audio call waits for every other thread's). The
// program-change wait holds no lock; the engine's wait holds the processing and hand-over
// locks, which its worker never takes, so the worker finishes, and an IR hand-over or a load's
// silencing meanwhile waits for the call.
//
// Rate changes (setSampleRate from a host's threads, the editor's rate preference) take effect
// one after another, each whole: rate_change_lock is held from the choice of the set-up to the
// store of the new latency in the effect record, so the last change leaves the rates, the
// half-rate factor and filters, the IR scale and the latency of its own rate. A change that
// stored a new latency tells the host (ioChanged) after it has released the lock; the host
// reads the latency from the record when told, so the last notice, which follows the last
// store, gives it the last change's. A host's block-size change takes the lock too (hosts set
// the size from any of their threads). The audio thread never takes it: the half-rate factor,
// the anti-alias taps and the round trip change together under processing_lock, which the
// change holds only while it stores them.
//
// Lock order: rate_change_lock, then processing_lock, then load_lock, then request_flags_lock
// or vis_data_lock. A thread holding one may take only those after it (a rate change holds
// the rate change lock through its program load; a load silences the audio path before it
// takes load_lock, never under it); request_flags_lock and vis_data_lock are never held
// together.
// ir1_handover_lock comes after processing_lock and is held by the audio path through each
// step's convolution and by the IR thread only while it switches the FIRs and the engine
// (their own locks are taken under it); neither takes another of the effect's locks under it.
// record_lock guards the records' names and IR paths, and orders the records' stores with the
// choice of the current program: it is taken last (through RecordHold), held only while records
// are copied or written and the current program chosen (microseconds: never through a file
// read, a preparation, the lost-file repair or an apply to the objects), and nothing is taken
// under it but the chunk buffer's own lock, so the editor's reads and edits (which take only it
// and vis_data_lock) never wait for a preparation.
// setParameter and getParameter never wait for record_lock: a host's thread can be preempted
// inside the shortest hold, and hosts run their audio thread above their loaders. setParameter
// hands its edit over (HandedEdits: wait-free, a slot per index) and then tries the lock: when
// it gets it at once it stores the edit itself, else the holder does. A thread's outermost hold
// stores the edits handed over as it takes the lock (they land before what it does) and again
// before it releases it (they land after: a load's, in the program it chose); after releasing
// it applies what it stored (objects, EQ bands, IR requests, the editor), then looks again and
// takes what came meanwhile if it gets the lock at once (else the new holder takes it), so no
// edit is left behind. getParameter reads an edit handed over and not yet stored as the value
// it stores (a host reads its own edit back), else the records word by word; while a bank store
// is under way (a hold that stores many words or moves the current program: a load's stores
// and choice, the editor's edits, a path, an edit of the mix) it reads the values from before
// it, taken by its thread (ParameterSnapshot), and reads again only when a bank store began or
// ended meanwhile, never because one is held. The IR thread copies what a preparation reads of
// the current program without the lock when no bank store comes meanwhile (every store of a
// path and every load is one), so its passes do not hold the lock against an edit. The other readers (getParameterDisplay, the program names,
// getChunk, the editor) take the lock, after the edits handed over before them are stored.
// Beyond record_lock an edit's apply takes what its value needs: an EQ band's vis_data_lock and
// request_flags_lock (short holds, one band at a time in a load's replay), and for a switch that
// clears what it switches (a stereo delay's, IR1's) the lock of what it clears, which a load's
// silencing holds while it clears it too; a Prog#Sel value is a program load.
// lost_file_mutex is taken alone, outside every other lock; so is the offline waits' signal
// mutex (the IR thread wakes a waiter after it has released request_flags_lock). The critical
// sections are recursive; load_lock and lost_file_mutex are not, and nothing that holds either
// takes it again.
//
// The VST layer's editor-opcode lock (AudioEffect) is held by the host's thread through each
// editor call, also while a file panel waits for the user, and comes before every lock above:
// the editor's work inside a call takes the effect's locks under it, and nothing that holds
// one of them waits for it. The destructor takes it first, holding nothing else: it waits for
// the editor call under way, whose work (a bank or folder chosen in a panel meanwhile) lands
// in the whole effect, closes the editor's window and shuts the editor opcodes; only then does
// it stop the threads and free the parts, and the closed editor, which the IR thread may
// still tell, is deleted after the IR thread has stopped.
//
// Calls to the host: the effect calls its host (any audioMaster call: ioChanged, updateDisplay,
// automation and the edit gestures, size requests, the process level, the host's strings) while
// it holds none of the locks above, nor a lock of its objects (a delay's lines); it tells the
// host after releasing. A host may answer a call by calling the effect again on that thread
// while its other threads wait in the effect. The one lock a host call may come from is the VST
// layer's editor-opcode lock (AudioEffect::dispatchFromHost), held by the host's own editor call:
// the editor calls the host from inside it, as hosts expect. The editor takes the effect's locks
// under it, so no thread may hold one of them while it calls the host (the effect's own
// threads reach the editor only through its observer, never through that lock).
#pragma once

#include "irfile/in_memory_ir.h"
#include "platform/calls_in_flight.h"
#include "platform/module_statics.h"
#include "platform/notice_queue.h"
#include "platform/sync_primitives.h"
#include "plugin/audio_blocks.h"
#include "plugin/chunk_codec.h"
#include "plugin/editor_observer.h"
#include "plugin/effect/effect_parts.h"
#include "plugin/handed_edits.h"
#include "plugin/effect_constants.h"
#include "plugin/host_adaptation.h"
#include "plugin/ir1_records.h"
#include "plugin/ir_export.h"
#include "plugin/offline_waits.h"
#include "plugin/parameter_snapshot.h"
#include "plugin/parameter_table.h"
#include "plugin/plugin_programs.h"
#include "plugin/work_buffers.h"
#include "vecops/stop_request.h"
#include "vst/audioeffect.h"

#include <array>
#include <bitset>
#include <functional>
#include <mutex>
#include <optional>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class fft_conv_worker_thread;
class direct_fir;
class biquad_filter;
class biquad_filter_upsampling;
class chorus;
class stereo_delay;
class WorkerThread_01;

namespace vecops {
class MeasuredPlanner;
} // namespace vecops

namespace plugin {
enum class Ir1Step;
class LostFileRepair;
class ProgramLoad;
class RefusedPaths;
class RenderStateGuard;
struct EffectProbe;
} // namespace plugin

class VST_Plugin : public AudioEffectX {
  public:
    // Builds the effect for a host. Failures before host detection (a refused host rate, an
    // unusable preferences folder) throw; later ones leave the instance in the error state
    // (processing off) and are reported. The editor, when `make_editor` is given, is made last. [UI]
    explicit VST_Plugin(audioMasterCallback audioMaster, plugin::EditorFactory make_editor = nullptr);
    // Closes the editor first (after an editor call under way on another thread has ended),
    // then stops and joins every thread that exists, in either state, and frees everything. [UI]
    ~VST_Plugin() override;

    // ---- Plug-in interface.
    void resume() override;                                                        // [while suspended]
    void setSampleRate(float rate) override;                                       // [any thread but audio]
    void setBlockSize(int32 size) override;                                        // [any thread but audio]
    void processReplacing(float** inputs, float** outputs, int32 frames) override; // [audio]
    void setParameter(int32 index, float value) override;                          // [any thread]
    float getParameter(int32 index) override;                                      // [any thread]
    void setProgram(int32 program) override;                                       // [any thread]
    void setProgramName(char* name) override;                                      // [any thread]
    void getProgramName(char* name) override;                                      // [any thread]
    void getParameterLabel(int32 index, char* label) override;                     // [UI]
    void getParameterDisplay(int32 index, char* text) override;                    // [UI]
    void getParameterName(int32 index, char* text) override;                       // [UI]
    int32 getChunk(void** data, bool isPreset) override;                           // [any thread]
    int32 setChunk(void* data, int32 byteSize, bool isPreset) override;            // [any thread]
    bool getProgramNameIndexed(int32 category, int32 index, char* text) override;  // [any thread]
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) override;
    int32 getGetTailSize() override; // [any thread]
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32 getVendorVersion() override { return plugin::kVendorVersion; }
    int32 getPlugCategory() override { return vst::kPlugCategEffect; }

    // Each ends an offline wait of the audio thread under way (see OfflineWaits); a suspended or
    // closed effect's calls do not wait until it is resumed (closed: for good). A close returns
    // once the host's audio calls under way on other threads have left the effect.
    void suspend() override; // [any thread but audio]
    void close() override;   // [UI] just before deletion

    // ---- The effect's own virtual operations (the editor calls several of them).
    virtual void initial_plugin_startup(); // constructor only
    // Prepares IR1 from the raw IR as `records` say, read from their files first when `reload`
    // or when the raw IR was read from other files. [IR thread]
    virtual void change_ir1_file(const plugin::Ir1Records& records, bool reload);
    virtual void change_ir2_file(const char* path_a, const char* path_b); // [IR thread]
    virtual void update_master_filter_coeffs(int band);                   // [any thread]
    virtual void update_ir1_filter_coeffs(int band);                      // [any thread]
    virtual void update_ir2_filter_coeffs(int band);                      // [any thread]
    virtual void schedule_screen_update();                                // [IR thread]
    virtual void do_screen_update();                                      // [UI]

    // ---- Accessors of the about box and the editor's tab view.
    bool get_zero_latency_status() const { return zero_latency; }
    int get_base_block_processing_length() const { return base_block_length; }
    int get_vst_sample_rate() const { return processing_rate; }
    void set_editor_default_view(long tab) { editor_default_view = tab; }

    // ---- Start-up and shut-down steps (constructor and destructor only).
    void init_delay();
    void init_biquads();
    void init_chorus();
    void default_wetness_check();
    void allocate_aligned_memory();
    void free_aligned_memory();
    void initialise_fft(int base_length);
    void initialise_direct_fir(int taps);
    // The half-rate anti-alias FIRs, made in both latency modes.
    void initialise_anti_alias_fir();
    // Sets the half-rate factor and, at half rate, the anti-alias taps and the round trip they
    // make, together under the processing lock: each audio call reads one rate's set. [under
    // rate_change_lock]
    void configure_input_output_aa(int factor);

    // ---- Latency.
    // The convolution's latency at the processing rate: 2B, or 0 in zero-latency mode. The dry
    // delay line delays the dry signal by as much. [any thread]
    int convolution_latency() const { return zero_latency ? 0 : 2 * base_block_length; }
    // The delay the host hears, in host frames: what is reported, what the silence bypass and
    // the offline render count. [any thread]
    int host_latency() const;
    // Stores host_latency() as the record's initial delay; true when it changed, and a running
    // host is then to be told (ioChanged) once every lock is released. [constructor, under
    // rate_change_lock]
    bool store_latency();

    // ---- Parameter helpers.
    void update_delay_master_num_den(); // [any thread]
    void update_delay_ir1_num_den();
    void update_delay_ir2_num_den();
    void update_delay_num_den(plugin::Section section);
    // The tempo of one delay channel: the host tempo when the channel's lock is on (nothing
    // sets the host tempo, so it stays 0, which the delay ignores).
    void update_delay_tempo(plugin::Section section, int channel, float tempo);
    // The display texts that the band filters, choruses, delays and IR gain mapping hold.
    void object_display(int index, float value, char* text);

    // ---- Audio path (effect_audio.cpp).
    // Fills the host's outputs with silence when nothing is processed (the error state, a failed
    // rate, no inputs); false when the call is to be processed. [audio, render]
    bool silent_without_processing(float** inputs, float** outputs, int frames);
    // Whether the host renders offline (its process level, or its program changes block the
    // audio): a call to the host, made once per audio call with none of the effect's locks held.
    // [audio, render]
    bool renders_offline();
    // What a call asks and waits for before it takes any lock: renders_offline(), then
    // wait_for_pending_program_change(). [audio, render]
    plugin::CallStart begin_call();
    // A host call's processing in the host's channel layout, once the call has asked the host
    // what it must (none of the effect's locks held) and waited as begin_call() did. The offline
    // render runs it under the processing lock. [audio, render]
    void process_host_layout(float** inputs, float** outputs, int frames, plugin::CallStart start);
    // `start.offline`: the host renders offline (the engine then waits for its worker while it
    // progresses); `start.wait_served`: the call plays the IR last handed over. [audio]
    void process_replacing_mono_stereo_formatted(float** inputs, float** outputs, int frames,
                                                 plugin::CallStart start);
    void process_replacing_stepped(float** inputs, float** outputs, int frames,
                                   plugin::AudioCall& call); // [audio]
    // The host call's reads of the current program. [audio]
    plugin::AudioCall read_call_settings();
    bool any_delays_active(); // [audio]
    // Host frames of silent input after which the output is silent too. [audio]
    std::int64_t silence_threshold();
    // In an offline render (`offline`): waits for the program change pending as it is called,
    // for as long as its preparation makes progress. true when the wait was served (CallStart);
    // false for a real-time call. [audio]
    bool wait_for_pending_program_change(bool offline);
    // Clears the path's state under the processing lock, then the delay lines (which the path
    // never runs) after it. [any thread but audio]
    void silence_buffers();

    // ---- IR computation (ir_thread.cpp).
    // Hands a prepared IR1, laid out for `topology`, to the FIRs and the engine; from the
    // first step that plays it, the audio path routes by that topology. [IR thread]
    void set_ir_1_sample_frames(float** channels, int length, float topology);
    // The display arrays of a prepared IR1 (before its pre-delay). vecops::Stopped ends the
    // pass over the IR once `stop` is requested, leaving the display as it was. [IR thread]
    void update_ir1_display(float* const* channels, int length, int channel_count,
                            const vecops::StopRequest& stop = {});
    // The EQ pass over IR1 during its preparation (eq on); vecops::Stopped ends it once `stop`
    // is requested. [IR thread]
    void process_ir1_biquad_filters_inplace(float** channels, int length, int channel_count,
                                            const plugin::Ir1Records& records,
                                            const vecops::StopRequest& stop = {});
    // View coefficients of the bands at a position along the IR. [any thread]
    void update_ir1_filter_view_coeffs(float position, int length);
    void update_ir2_filter_view_coeffs(float position, int length);
    void free_raw_ir_caches(); // [destructor]
    void set_busy_light_ir1();
    void set_busy_light_ir2();
    void set_busy_light_mixer();
    void set_busy_light_settings();
    void set_busy_light_chorus();
    void set_busy_light_delay();
    void set_busy_light_master_eq();
    void set_notbusy_light_ir1();
    void set_notbusy_light_ir2();
    void set_notbusy_light_mixer();
    void set_notbusy_light_settings();
    void set_notbusy_light_chorus();
    void set_notbusy_light_delay();
    void set_notbusy_light_master_eq();

    // ---- Bank files (programs_chunks.cpp). true when the bank was loaded. [UI]
    bool set_chunk_from_file(const char* path);

    // ---- Offline render and export (offline_render.cpp). [UI]
    // Asks for a name, renders the response fully wet and writes it ("_L"/"_R" pair in true stereo).
    void write_ir_to_file();
    // The name chosen in the save panel, "" when cancelled or declined.
    std::string get_audio_file_name();
    // Renders and writes; a name of fewer than 5 characters renders and writes nothing.
    void write_ir_to_file(std::string name);
    // Renders into the IR display in place of the prepared IR.
    void preview_mixdown();
    // Fills the programs after the current one with copies stepping through IR1-A's folder.
    void create_sequential_bank();

    // ---- The editor bridge (effect_editor_bridge.cpp): each does nothing while no editor exists.
    bool has_editor() const { return editor_observer != nullptr; }
    // Makes the editor and hands it to the interface (constructor); deletes it (destructor,
    // once the IR thread has stopped: the editor's window was closed first of all).
    void install_editor(plugin::EditorFactory make_editor);
    void remove_editor();
    void editor_set_vis_db(int floor_db);
    // The position along IR slot 1 or 2 at which the editor shows the EQ (0..1). [any thread]
    float editor_eq_view_position(int slot) const;
    void set_eq_view_position(int slot, float position);
    void editor_parameter_changed(int index, float value);
    void editor_program_selected();
    void editor_update_preset_names();
    void editor_delay_note_menus(plugin::Section section);
    void editor_delay_tempo_views(plugin::Section section, int channel, const char* text);

    // ---- Small helpers shared by the effect's files.
    // A program name field, copied, and edited in place, under the record lock; each word is
    // written through the record's atomic access. [any thread]
    using NameField = std::array<char, VST_Plugin_Program::kNameSize>;
    NameField copy_program_name(const VST_Plugin_Program& record);
    void edit_program_name(VST_Plugin_Program& record, const std::function<void(char* field)>& edit);
    // The record of the current program: the one curProgram names, so no second copy of the
    // choice can fall out of step with it. [any thread]
    VST_Plugin_Program& current() { return program(curProgram); }
    VST_Plugin_Program& program(int index) { return programs[static_cast<size_t>(index)]; }
    // Shows `text` followed by `context` in a notice with the usual caption.
    void report(const std::string& text, const char* context);
    // Stores the IR change request of a slot under the request flags lock.
    void raise_ir_change_request(bool ir1, bool ir2);

    // ---- What neighbours read and change (the editor's adapter, the tools). Each copies under
    // the lock that guards its part, so no caller names a lock.
    // A copy of a record, word by word, under the record lock. [any thread]
    VST_Plugin_Program copy_of_program(int index);
    // Edits a copy of record `index` (the current program when none is named) and stores the
    // words the edit changed, all in one hold of the record lock, where the current program is
    // chosen too: a program load lands wholly before or after the edit, never between its
    // choice of record and its store. `edit` only changes the copy and takes no lock. [any thread]
    void edit_program(std::optional<int> index, const std::function<void(VST_Plugin_Program&)>& edit);
    // A path field (VST_Plugin_Program::kIr1APath...) of the current program; a path that does
    // not fit its field is not stored (false). [any thread]
    std::string current_path(std::size_t offset);
    bool store_current_path(std::size_t offset, const std::string& path);
    // What an IR1 preparation reads of the current program (paths, settings, EQ fields), copied
    // together: without the record lock when no bank store comes meanwhile (so an IR pass never
    // keeps a host's edit from being stored at once), else under it. A program load stores its
    // records and chooses the current program in one bank store, so the copy is one program's
    // as stored. [IR thread]
    plugin::Ir1Records copy_ir1_records();
    // The settings of band `band` (channel 0) of an EQ bank into `into`; false without a filter.
    bool copy_band_settings(plugin::Section bank, int band, biquad_filter& into);
    // The IR1 display curves (A-L, A-R, B-L, B-R). [any thread]
    using DisplayCurves = plugin::DisplayCurves;
    DisplayCurves ir1_display_curves();
    // Lengths and levels of the prepared IRs. [any thread]
    struct PreparedIrs {
        int ir1_length = 0; // samples at the processing rate
        int ir1_length_ms = 0, ir1_full_length_ms = 0, ir2_length_ms = 0, ir2_full_length_ms = 0;
        int ir1_bit_depth = 0;
        float ir2_normalisation_gain = 1.0f;
        bool ir1_mixdown_preview = false;
    };
    PreparedIrs prepared_irs() const;
    float output_meter(int channel) const;
    // How often an IR has been handed to the engine and FIRs, and whether a program change
    // is still being prepared. [any thread]
    unsigned ir_swap_count() const { return requests_.ir_swaps.load(); }
    bool is_program_change_pending() const { return requests_.program_change_pending.load(); }
    // Hand-overs the engine's worker finished late (the audio thread went on without them).
    std::uint64_t late_engine_handovers() const;
    float current_host_tempo() const { return lines_.host_tempo; }
    // Host, layout and state. [any thread]
    const plugin::HostKind& host_kind() const { return host; }
    int get_channel_format() const { return channel_format; }
    bool is_processing() const { return processing_enabled.load(); }
    void* owner_window() const { return owner_handle; }
    // The gain range of the IR gain control, in dB.
    float get_ir_gain_min() const { return ir_gain_min; }
    float get_ir_gain_max() const { return ir_gain_max; }
    // Settings the editor changes. [UI]
    const std::string& ir_folder() const { return plugin_ir_folder; }
    void set_ir_folder(const std::string& folder) { plugin_ir_folder = folder; }
    int wet_lock() const { return wet_lock_preference; }
    void set_wet_lock(int lock) { wet_lock_preference = lock; }
    long get_editor_default_view() const { return editor_default_view; }
    plugin::SampleRatePreference get_sample_rate_preference() const { return rate_preference.load(); }
    // Takes a rate preference and prepares the effect again for the host's rate: one rate
    // change, ordered with a host's. [UI]
    void apply_sample_rate_preference(plugin::SampleRatePreference preference);
    // The clipboards of a chorus and of a stereo delay, shared by the programs. [UI]
    VST_Plugin_Program_Chorus_Scratch* chorus_scratch() { return chorus_clipboard.get(); }
    VST_Plugin_Program_Delay_Scratch* delay_scratch() { return delay_clipboard.get(); }

  private:
    // The IR computation thread works on the effect's state as a part of it; tests reach the
    // state through one probe of their own.
    friend class WorkerThread_01;
    friend class plugin::ProgramLoad;
    friend class plugin::RenderStateGuard;
    friend struct plugin::EffectProbe;

    // A hold of record_lock (the rules are at the top of this file). The outermost hold of a
    // thread stores the edits handed over to the lock's holder as it takes the lock and again
    // before it releases it, and applies what they change (objects, EQ bands, IR requests, the
    // editor) after releasing it. A hold whose stores are `bank` (many words, or a move of the
    // current program) has getParameter read the values from before it meanwhile. [any thread]
    class RecordHold {
      public:
        enum class Stores { words, bank };
        explicit RecordHold(VST_Plugin& effect, Stores stores = Stores::words);
        // Takes the lock only when no other thread holds it; owns_lock() tells.
        RecordHold(VST_Plugin& effect, std::try_to_lock_t);
        ~RecordHold();
        RecordHold(const RecordHold&) = delete;
        RecordHold& operator=(const RecordHold&) = delete;
        bool owns_lock() const { return owns_; }

      private:
        // What the edits stored in this hold change beyond their records.
        struct Taken {
            std::bitset<plugin::kNumParameterIndices> indices;
            bool ir1 = false, ir2 = false;
        };
        void enter(Stores stores);
        void close_outermost();
        void take_handed_edits();
        void store_edit(int index, float value);
        void apply_taken();

        VST_Plugin& effect_;
        bool owns_ = false;
        bool bank_ = false;
        Taken taken_;
    };

    // ======== State, by the parts described at the top of this file. The parts with a struct
    // of their own are in effect_parts.h; the rest is the host and set-up, the programs, the
    // engine and the locks.

    // Counts this effect open for the module until everything below is gone and every thread
    // joined (first made, last destroyed): objects of the module that its threads use outlive
    // a host's exit that leaves it open.
    platform::OpenEffect open_effect;

    // Programs.
    std::unique_ptr<VST_Plugin_Program[]> programs;
    VstSpeakerArrangement* input_arrangement = nullptr;
    VstSpeakerArrangement* output_arrangement = nullptr;

    // Text.
    std::string plugin_ir_folder;

    // Basic flags and sizes.
    std::atomic<bool> processing_enabled{false};
    // The last setSampleRate failed: blocks are silent until a later rate succeeds (never
    // processing off for good).
    std::atomic<bool> sample_rate_failed{false};
    int max_frames = plugin::kMaxFrames;
    int num_channels = plugin::kNumVstChannels;

    // IR computation thread.
    std::unique_ptr<WorkerThread_01> ir_thread;
    int ir_thread_priority = -1;

    // Convolution mode.
    bool zero_latency = false;
    int base_block_length = 128; // B

    // The parts (effect_parts.h): the audio path, the two IR slots, the choruses and delays,
    // the requests between the threads.
    plugin::AudioPathState audio_;
    plugin::IrSlotState ir1_, ir2_;
    plugin::ModulatedLines lines_;
    plugin::Requests requests_;
    // The ends of the audio thread's waits in an offline render, and the preparation's progress.
    plugin::OfflineWaits offline_waits_;
    // The host's audio calls under way: a close that releases their waits lets them leave
    // before it returns, so that nothing they use is freed under them.
    platform::CallsInFlight audio_calls_;

    std::atomic<int> processing_rate{44100}; // read by the IR thread
    plugin::HostKind host;

    // The post EQ's band filters.
    plugin::BandBank master_bands;

    // The clipboards of a chorus and of a stereo delay.
    std::unique_ptr<VST_Plugin_Program_Chorus_Scratch> chorus_clipboard;
    std::unique_ptr<VST_Plugin_Program_Delay_Scratch> delay_clipboard;

    std::atomic<float> ir_scale{1.0f};

    // Sample-rate preferences and rates: written by rate changes under rate_change_lock,
    // read by any thread.
    std::atomic<plugin::SampleRatePreference> rate_preference{};
    std::atomic<float> host_rate{44100.0f};
    // 2 while processing at half the host rate: set by setSampleRate, which a host may call
    // while its audio thread runs, with the anti-alias taps under processing_lock, and read
    // by the audio path under it.
    std::atomic<int> half_rate_factor{1};

    // The editor's observer (null without an editor): set by the constructor, cleared by the
    // destructor after every other thread has stopped.
    plugin::EditorObserver* editor_observer = nullptr;

    // Locks: the order in which they may be taken is at the top of this file.
    // Rate changes, one after another, each whole; never taken by the audio thread.
    platform::CriticalSection rate_change_lock;
    // The records' words against the choice of the current program, and their names and IR
    // paths as wholes: held only while records are copied or written and the current program
    // chosen (and while a chunk is stored or serialised), never through a preparation, so the
    // editor never waits for one. Taken through RecordHold only; setParameter and getParameter
    // never wait for it.
    platform::CriticalSection record_lock;
    // The holder's holds (nested ones count) and its holds of bank stores. [record_lock holder]
    int record_holds = 0;
    int bank_store_holds = 0;
    // Edits handed to record_lock's holder by setParameter, and the values getParameter reads
    // while a bank is stored.
    plugin::HandedEdits handed_edits;
    plugin::ParameterSnapshot parameter_snapshot;
    // Taken by program loads only, one after another; never held through a preparation.
    std::mutex load_lock;
    platform::CriticalSection vis_data_lock;
    platform::CriticalSection request_flags_lock;
    platform::CriticalSection processing_lock;
    // The FIRs', the engine's and the routing's switch to a new IR1 (taken by the audio path
    // for each step's convolution): they change together, between two steps.
    platform::CriticalSection ir1_handover_lock;

    // The convolution engine and the direct FIRs. Engine 1a plays IR1 in every topology, in one
    // pass: two inputs, four IR channels (left to left and right, right to left and right),
    // two outputs. The topology is in the IR it is handed (a channel the topology leaves out
    // gets none and costs nothing; plugin/ir_routing.h), so a change of topology keeps the
    // engine's input history and the reverb plays on through it.
    std::unique_ptr<fft_conv_worker_thread> engine_1a;
    std::unique_ptr<direct_fir> head_fir_a, head_fir_b, input_aa_fir, output_aa_fir;
    // The process's measured-plan planner, shared by every instance while any lives (none when
    // the plug-in runs on estimated plans only). The engine takes its plans with each IR.
    std::shared_ptr<vecops::MeasuredPlanner> fft_planner;

    // The bytes handed to the host by getChunk: the effect's own, never the live records.
    plugin::chunk::ChunkBuffer chunk_buffer;

    // Folders searched for lost IR files, and whether the user may still be asked for one.
    // Each chunk load repairs with copies and merges back what it learned, under this lock
    // only: two loads on two threads (a host's and the editor's) share no list, and neither
    // waits for the other's search or question.
    std::mutex lost_file_mutex;
    std::vector<std::string> folder_list;
    bool lost_file_ask = true;

    // Owner handle for message boxes (1, or 0 under an RTAS wrapper).
    void* owner_handle = nullptr;

    long editor_default_view = 0;
    int wet_lock_preference = 0;
    // Test seam: sees each IR1 handed to the FIRs and the engine, on the IR thread. [while suspended]
    std::function<void(const float* const* channels, int length)> ir1_handover_observer;
    // Test and benchmark seams of the IR1 preparation, on the IR thread: told as each of its
    // steps begins, and at each question whether to stop (before the answer is read). [while suspended]
    std::function<void(plugin::Ir1Step step)> ir1_step_seam;
    std::function<void()> ir1_question_seam;
    // Test seams, on the calling thread, with the parameter's index. [while suspended]
    // Runs in setParameter before it chooses its record and stores.
    std::function<void(int index)> parameter_store_seam;
    // Runs where a chorus or delay value read from the current record is about to be applied
    // to its object (an edit's, a replay's).
    std::function<void(int index)> object_apply_seam;
    // Runs inside the record lock's holds of a chunk load's stores (before its choice of the
    // current program), of getChunk's copy and of a rename, on the calling thread.
    std::function<void()> record_hold_seam;
    int channel_format = plugin::kChannelFormatStereo;
    std::atomic<float> program_select_value{0.0f};
    float ir_gain_min = -50.0f, ir_gain_max = 50.0f;
    bool program_change_blocks_audio = false;
    // Test seam: false, the end of an IR thread pass mutes no wet sub-block, so that a test that
    // compares every frame does not depend on when the IR thread ends a pass after its
    // hand-over (a pass can follow it at any time). [while suspended]
    bool wet_mute_after_pass = true;

    // The highest band frequency the rate preference allows.
    float max_f0() const;
    // Sets the effect up for the host rate `rate` (acceptable) under the rate preference: the
    // body of one rate change, whose caller holds rate_change_lock around it and tells the host
    // after the release when it returns true (the latency changed). [under rate_change_lock]
    bool set_up_for_rate(float rate);
    // Configures channel 0 of one IR bank's band from the current program.
    void configure_ir_band(plugin::BandBank& bank, int band, int band_base, int sweep_base);
    void accept_loaded_record(VST_Plugin_Program& record, int number, plugin::LostFileRepair& repair,
                              plugin::RefusedPaths& refused);
    // The render geometry and one rendered pass of the effect's own processing, fully wet.
    plugin::render::Length render_length();
    void render_pass(float** inputs, float** outputs, int frames);
    void construct_after_host_detection();
    // A program load begins: the change is pending (the wet signal muted) and a load is under
    // way. At the end of the last load under way the IR thread is woken. [any thread]
    void begin_program_load();
    void end_program_load();
    // Applies the current program again as a program load (a rate change). [any thread]
    void reselect_current_program();
    // One program load: `index`, or the current program as it stands under the load lock.
    void load_program(std::optional<int> index);
    // Makes `index` the current program and applies it, under the load lock `load` holds.
    // [any thread, under load_lock]
    void select_program(int index, plugin::ProgramLoad& load);
    // Makes `index` the current program and settles the mix lock as the program says: record
    // stores only. [under load_lock and record_lock, in the hold of the load's stores]
    void choose_program(int index);
    // Applies the current program chosen: replays it, raises its IR requests (the load ends
    // there for the IR thread), sets the delays' notes and tempi, tells the editor. [under load_lock]
    void apply_chosen_program(plugin::ProgramLoad& load);
    // Applies every value of `r`, the current program, to the objects and tells the editor.
    // Stores nothing; raises no IR change. [under load_lock]
    void replay_program(VST_Plugin_Program& r);
    // What a value of the current program does beside its store: the choruses, the delays,
    // the EQ bands, the engine's silencing when IR1 is switched. [any thread]
    void apply_parameter(int index);
    // getParameter's value of `index` (0..kNumParameterFields-1) as the records hold it now. [any thread]
    float parameter_value(int index);
    // Stores `path` (shorter than the field) into a path field of `record`, word by word, in a
    // bank store of the record lock (every store of a path is one). [any thread]
    void store_path(VST_Plugin_Program& record, std::size_t offset, const std::string& path);
    // Makes one direct FIR; a failure is reported and leaves it absent.
    void make_direct_fir(std::unique_ptr<direct_fir>& fir, int taps);
    void stop_ir_thread();
    // Ends the offline waits for good, then waits until no audio call of another thread is
    // under way. [any thread but audio: close, destructor]
    void end_audio_calls();
    void read_ir_gain_range();
    void append_folder(const std::string& folder);
};
