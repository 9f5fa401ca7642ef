// The parameter interface of a running effect: IR requests, program select, the mix lock,
// texts, and the chorus and delay parameters.
#include "support/effect_fixture.h"
#include "effect_probe.h"

#include "dsp/chorus.h"
#include "dsp/stereo_delay.h"

#include "dsp/biquad_filter.h"
#include "tools/irgen/irgen.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <latch>
#include <string>
#include <thread>

using qvtest::EffectFixture;

namespace {
std::string display(VST_Plugin& e, int index) {
    char text[64];
    std::strcpy(text, "untouched");
    e.getParameterDisplay(index, text);
    return text;
}
std::string name(VST_Plugin& e, int index) {
    char text[64];
    std::strcpy(text, "untouched");
    e.getParameterName(index, text);
    return text;
}
std::string label(VST_Plugin& e, int index) {
    char text[64];
    std::strcpy(text, "untouched");
    e.getParameterLabel(index, text);
    return text;
}
} // namespace

TEST(EffectParameters, IrRequestsAreCounted) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    auto requests = [&] { return qvtest::probe(e).ir_requests_made.load(); };
    unsigned before = requests();
    e.setParameter(plugin::kCropStrt1, 0.3f);
    e.setParameter(plugin::kCropStrt1, 0.3f); // the same value again changes nothing
    EXPECT_EQ(requests() - before, 1u);

    before = requests();
    e.setParameter(plugin::kCommandReloadIr1A, 0.0f);
    e.setParameter(plugin::kCommandReloadIr1A, 0.0f);
    e.setParameter(plugin::kCommandReloadIr1B, 0.7f);
    EXPECT_EQ(requests() - before, 3u);

    // EQ band values raise a request only while the IR1 EQ is on.
    e.setParameter(plugin::kIR1Flt, 0.0f);
    before = requests();
    e.setParameter(plugin::kIR1Freq1, 0.9f);
    EXPECT_EQ(requests() - before, 0u);
    e.setParameter(plugin::kIR1Flt, 1.0f); // switching the EQ itself always asks
    e.setParameter(plugin::kIR1Freq1, 0.1f);
    EXPECT_EQ(requests() - before, 2u);

    // Values without an IR request.
    before = requests();
    e.setParameter(plugin::kGain, 0.77f);
    e.setParameter(plugin::kIRGain1, 0.2f);
    e.setParameter(400, 1.0f);
    e.setParameter(-3, 1.0f);
    EXPECT_EQ(requests() - before, 0u);

    // IR2 values raise the IR2 request.
    before = requests();
    e.setParameter(plugin::kCropStrt2, 0.4f);
    e.setParameter(plugin::kCommandReloadIr2A, 0.0f);
    EXPECT_EQ(requests() - before, 2u);

    // A program load raises one request: the values it applies raise none of their own.
    e.program(5).set_parameter(plugin::kCropEnd1, 0.2f);
    before = requests();
    e.setProgram(5);
    EXPECT_EQ(requests() - before, 1u);
}

TEST(EffectParameters, ProgramSelectForEveryProgram) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    for (int p = 1; p <= 47; ++p) {
        e.setParameter(plugin::kProgramSelect, static_cast<float>(p) / 47.0f);
        EXPECT_EQ(e.getProgram(), p);
        EXPECT_FLOAT_EQ(e.getParameter(plugin::kProgramSelect), static_cast<float>(p) / 47.0f);
        EXPECT_EQ(&e.current(), &e.program(p));
    }
    e.setParameter(plugin::kProgramSelect, 0.5f);
    EXPECT_EQ(e.getProgram(), 23);
    e.setParameter(plugin::kProgramSelect, 0.0005f);
    EXPECT_EQ(e.getProgram(), 23);
    e.setParameter(plugin::kProgramSelect, std::nanf(""));
    EXPECT_EQ(e.getProgram(), 23);
    e.setParameter(plugin::kProgramSelect, 3.0f);
    EXPECT_EQ(e.getProgram(), 47);
    e.setParameter(plugin::kProgramSelect, -1.0f);
    EXPECT_EQ(e.getProgram(), 47);
    EXPECT_EQ(display(e, plugin::kProgramSelect), "47");
}

TEST(EffectParameters, ProgramSelectUnderTheAuWrapperOnlyStores) {
    EffectFixture f;
    qvtest::fake_host().vendor = "NuEdge Development";
    qvtest::fake_host().product = "Symbiosis";
    VST_Plugin& e = f.make();
    e.setParameter(plugin::kProgramSelect, 0.5f);
    EXPECT_EQ(e.getProgram(), 0);
    EXPECT_EQ(e.getParameter(plugin::kProgramSelect), 0.5f);
}

TEST(EffectParameters, MixLock) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    e.setParameter(plugin::kMixLock, 1.0f);
    e.setParameter(plugin::kReverbMix1, 0.3f); // a user edit sets the locked mix too
    EXPECT_FLOAT_EQ(e.getParameter(plugin::kReverbMix1), 0.3f);
    e.program(2).set_parameter(plugin::kReverbMix1, 0.8f);
    e.setProgram(2); // a program loaded with the lock on takes the locked mix
    EXPECT_FLOAT_EQ(e.current().get_parameter(plugin::kReverbMix1), 0.3f);
    EXPECT_FLOAT_EQ(e.getParameter(plugin::kReverbMix1), 0.3f);
    e.setParameter(plugin::kReverbMix1, 0.8f);
    EXPECT_FLOAT_EQ(e.getParameter(plugin::kReverbMix1), 0.8f);
    EXPECT_FLOAT_EQ(e.getParameter(plugin::kMixLock), 1.0f);
    // With the lock off, the loaded program's mix becomes the locked one.
    e.setParameter(plugin::kMixLock, 0.0f);
    e.program(4).set_parameter(plugin::kReverbMix1, 0.6f);
    e.setProgram(4);
    EXPECT_FLOAT_EQ(e.program(0).get_float(VST_Plugin_Program::kLockedMix), 0.6f);
    EXPECT_FLOAT_EQ(e.getParameter(plugin::kReverbMix1), 0.6f);
}

namespace {

// The host thread whose setParameter is held before it stores.
thread_local bool held_host_thread = false;

// A host's setParameter(index, value) is held before it stores while another thread selects the
// current program again; it stores only once that load has ended and its IR is prepared.
void store_held_beside_a_load(VST_Plugin& e, int index, float value) {
    auto probe = qvtest::probe(e);
    std::latch held(1), stored(1);
    probe.parameter_store_seam = [&](int i) {
        if (!held_host_thread || i != index) return;
        held.count_down();
        stored.wait();
    };
    std::thread load, host;
    {
        // The load waits at its silencing of the audio path until the host's call is held.
        std::unique_lock processing(probe.processing_lock);
        load = std::thread([&] { e.setProgram(e.getProgram()); });
        qvtest::wait_until([&] { return probe.program_load.load() > 0; });
        host = std::thread([&] {
            held_host_thread = true;
            e.setParameter(index, value);
        });
        held.wait();
    }
    load.join();
    qvtest::wait_until([&] { return !probe.program_change_pending.load(); });
    stored.count_down();
    host.join();
    probe.parameter_store_seam = nullptr;
}

} // namespace

// A stretch stored beside a load is prepared, however the threads fell.
TEST(EffectParameters, AStretchStoredBesideALoadIsPrepared) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    irgen::NoiseIr spec;
    spec.seconds = 0.5;
    const std::string ir = (f.dir().path() / "ir.wav").string();
    irgen::write_audio(ir, SF_FORMAT_WAV | SF_FORMAT_FLOAT, spec.sample_rate, 2,
                       irgen::decaying_noise_ir(spec));
    ASSERT_TRUE(e.store_current_path(VST_Plugin_Program::kIr1APath, ir));
    auto probe = qvtest::probe(e);
    auto prepared_length = [&](float stretch) {
        e.current().set_parameter(plugin::kLength1, stretch);
        e.setProgram(e.getProgram());
        qvtest::wait_until([&] { return !probe.program_change_pending.load(); });
        return probe.ir1_length.load();
    };
    const int stretched = prepared_length(0.6f);
    ASSERT_NE(prepared_length(0.5f), stretched);

    store_held_beside_a_load(e, plugin::kLength1, 0.6f);
    EXPECT_EQ(e.current().get_parameter(plugin::kLength1), 0.6f);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (probe.ir1_length.load() != stretched && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(probe.ir1_length.load(), stretched) << "the stored stretch was never prepared";
}

// A host's mix stored beside a load is the host's edit: with the lock on, it sets the locked mix
// too, as it does with no load running.
TEST(EffectParameters, AMixStoredBesideALoadIsTheHostsEdit) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    e.setParameter(plugin::kMixLock, 1.0f);
    e.setParameter(plugin::kReverbMix1, 0.3f);
    store_held_beside_a_load(e, plugin::kReverbMix1, 0.8f);
    EXPECT_FLOAT_EQ(e.getParameter(plugin::kReverbMix1), 0.8f);
    EXPECT_FLOAT_EQ(e.program(0).get_float(VST_Plugin_Program::kLockedMix), 0.8f);
}

namespace {

// The thread held once between its read of a chorus or delay value from the current record
// and the apply of it to the object.
thread_local bool held_apply_thread = false;

} // namespace

// A host edits a chorus or delay value while another thread selects a program whose value
// differs: whichever call is held between its read of the value and its apply to the object
// (the load's replay while the host's edit runs, or the host's edit, stored in the program
// loaded over, while the load runs), the object ends as the current record holds it.
TEST(EffectParameters, AChorusOrDelayEditBesideALoadLeavesTheObjectAsTheRecord) {
    struct Row {
        const char* what;
        int index;
        float (*object_value)(plugin::EffectProbe&);
        bool load_held; // else the edit is held
    };
    auto chorus_wet = [](plugin::EffectProbe& p) { return p.choruses[1]->get_wet(); };
    auto delay_feedback = [](plugin::EffectProbe& p) { return p.delays[0]->get_feedback(0); };
    const Row rows[] = {
        {"IR1 chorus wet, the replay held", plugin::kChr1Wet, chorus_wet, true},
        {"IR1 chorus wet, the edit held", plugin::kChr1Wet, chorus_wet, false},
        {"post delay left feedback, the replay held", plugin::kDlyMLFdB, delay_feedback, true},
        {"post delay left feedback, the edit held", plugin::kDlyMLFdB, delay_feedback, false},
    };
    constexpr float kLoaded = 0.4f, kEdited = 0.7f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EffectFixture f;
        VST_Plugin& e = f.make();
        auto probe = qvtest::probe(e);
        e.program(1).set_parameter(row.index, 0.2f);
        e.program(2).set_parameter(row.index, kLoaded);
        e.setProgram(1);
        std::latch held(1), released(1);
        probe.object_apply_seam = [&](int i) {
            if (!held_apply_thread || i != row.index) return;
            held_apply_thread = false;
            held.count_down();
            released.wait();
        };
        auto load = [&] { e.setProgram(2); };
        auto edit = [&] { e.setParameter(row.index, kEdited); };
        std::thread held_call([&] {
            held_apply_thread = true;
            if (row.load_held)
                load();
            else
                edit();
        });
        held.wait();
        if (row.load_held)
            edit();
        else
            load();
        released.count_down();
        held_call.join();
        probe.object_apply_seam = nullptr;
        // Load, then edit; or edit (in program 1), then load.
        EXPECT_EQ(e.current().get_parameter(row.index), row.load_held ? kEdited : kLoaded);
        EXPECT_EQ(row.object_value(probe), e.current().get_parameter(row.index));
    }
}

// Edits that a host hands over while another of its threads is held inside the record lock (a
// rename) do what edits do once the hold ends: a chorus value reaches its object, a master EQ
// band value its filter, and a stretch raises an IR change. The calls return while the hold lasts.
TEST(EffectParameters, EditsHandedToTheRecordLocksHolderAreAppliedAndPrepared) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    auto probe = qvtest::probe(e);
    const int band_gain = plugin::kGain1;
    e.setParameter(band_gain, 0.2f);
    const std::string band_text_before = display(e, band_gain);
    qvtest::RecordLockHold hold(e);
    hold.start([&] {
        char name[] = "Held";
        e.setProgramName(name);
    });
    const unsigned requests_before = probe.ir_requests_made.load();
    auto edits = std::async(std::launch::async, [&] {
        e.setParameter(plugin::kChr1Wet, 0.7f);
        e.setParameter(band_gain, 0.9f);
        e.setParameter(plugin::kLength1, 0.6f);
    });
    // A bound only so that calls that wait for the hold end the test instead of hanging it.
    const bool returned_while_held = edits.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    hold.release();
    hold.join();
    edits.wait();
    EXPECT_TRUE(returned_while_held);
    EXPECT_EQ(e.current().get_parameter(plugin::kChr1Wet), 0.7f);
    EXPECT_EQ(probe.choruses[1]->get_wet(), 0.7f);
    EXPECT_EQ(e.current().get_parameter(plugin::kLength1), 0.6f);
    EXPECT_GT(probe.ir_requests_made.load(), requests_before);
    const std::string band_text = display(e, band_gain);
    EXPECT_NE(band_text, band_text_before);
    e.setParameter(band_gain, 0.2f);
    e.setParameter(band_gain, 0.9f);
    EXPECT_EQ(display(e, band_gain), band_text)
        << "the filter as the same edit made without a hold leaves it";
}

TEST(EffectParameters, Texts) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    EXPECT_EQ(name(e, plugin::kReverbMix1), "ReverbMi");
    EXPECT_EQ(name(e, plugin::kGain), "Gain");
    EXPECT_EQ(name(e, plugin::kNone), "untouched");
    EXPECT_EQ(name(e, 400), "untouched");
    EXPECT_EQ(label(e, plugin::kDly1LkL), "untouched");
    EXPECT_EQ(label(e, plugin::kDlyMLkL), "state");
    EXPECT_EQ(label(e, plugin::kChrMFdB), "");

    struct Row {
        int index;
        float value;
        const char* text;
    };
    const Row rows[] = {{plugin::kIRTplgy1, 0.0f, "Parallel Stereo"},
                        {plugin::kIRTplgy1, 1.0f, "Mono to Stereo"},
                        {plugin::kIRTplgy1, 0.5f, "True Stereo"},
                        {plugin::kGain, 0.0f, "-oo"},
                        {plugin::kIROnOff1, 1.0f, "On"},
                        {plugin::kIRRev1, 0.0f, "Normal"},
                        {plugin::kIR1Fq1to, 0.0f, "Mod Off"},
                        {plugin::kEQ1Frq1S, 0.0f, "Lin"},
                        {plugin::kIRChain, 1.0f, "Chain"},
                        {plugin::kDlyMLTgl, 1.0f, "On"},
                        {plugin::kChrMTgle, 0.0f, "Off"},
                        {plugin::kIR1Flt1, 1.0f, "On"}};
    for (const Row& row : rows) {
        e.setParameter(row.index, row.value);
        EXPECT_EQ(display(e, row.index), row.text) << row.index;
    }
    e.setParameter(plugin::kGain, 0.5f);
    char zero_db[16];
    AudioEffect::dB2string(1.0f, zero_db, 8);
    EXPECT_EQ(display(e, plugin::kGain), zero_db);
    EXPECT_EQ(display(e, plugin::kMixLock), "untouched");
    EXPECT_EQ(display(e, plugin::kNone), "untouched");
    EXPECT_EQ(display(e, plugin::kCommandAbout), "untouched");
}

TEST(EffectParameters, MissingChorusOrDelayKeepsTheStoredValue) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    qvtest::probe(e).delays[0].reset();
    qvtest::probe(e).choruses[1].reset();
    e.setParameter(plugin::kDlyMLTgl, 1.0f);
    e.setParameter(plugin::kChr1FdB, 0.6f);
    EXPECT_EQ(e.getParameter(plugin::kDlyMLTgl), 1.0f);
    EXPECT_FLOAT_EQ(e.getParameter(plugin::kChr1FdB), 0.6f);
    EXPECT_EQ(display(e, plugin::kDlyMLTgl), "untouched");
    EXPECT_EQ(f.messages_containing("setParameter"), 0);
    e.setProgram(3); // re-applies note values and tempi without the master delay
    EXPECT_EQ(e.getProgram(), 3);
}

TEST(EffectParameters, DelayTempo) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    e.setParameter(plugin::kDly1LkL, 0.0f); // IR1 left channel unlocked
    e.update_delay_tempo(plugin::Section::Ir1, 0, 90.0f);
    EXPECT_EQ(e.current().get_float(VST_Plugin_Program::kDly1LTempo), 90.0f);
    e.setParameter(plugin::kDly1LkL, 1.0f); // locked, host tempo 0: the delay keeps its tempo
    e.update_delay_tempo(plugin::Section::Ir1, 0, 150.0f);
    EXPECT_EQ(e.current().get_float(VST_Plugin_Program::kDly1LTempo), 90.0f);
}

// The host's getters only read: a program change made while another thread keeps asking for
// values and texts leaves the effect on the program chosen, with that program's values.
TEST(EffectParameters, GettersOnAnotherThreadDoNotUndoAProgramChange) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    for (int p = 0; p < plugin::kNumPrograms; ++p)
        e.program(p).set_parameter(plugin::kGain, static_cast<float>(p) / 64.0f);

    std::atomic<bool> stop{false};
    std::latch reading(1);
    std::thread reader([&] {
        char text[64];
        reading.count_down();
        while (!stop.load()) {
            (void)e.getParameter(plugin::kGain);
            e.getParameterDisplay(plugin::kGain, text);
        }
    });
    reading.wait();
    for (int round = 0; round < 3; ++round)
        for (int p = 0; p < plugin::kNumPrograms; ++p) {
            e.setProgram(p);
            ASSERT_EQ(&e.current(), &e.program(p));
            ASSERT_EQ(e.getParameter(plugin::kGain), static_cast<float>(p) / 64.0f);
        }
    stop = true;
    reader.join();
}

// The view of a sweeping IR1 band follows the record's sweep fields whether or not processing is
// on (the host's getParameter answers 0 while it is off).
TEST(EffectParameters, SweepViewReadsTheRecordEvenWithProcessingOff) {
    EffectFixture f;
    VST_Plugin& e = f.make();
    using plugin::ir1_band;
    using plugin::ir1_sweep;
    e.setParameter(ir1_band(0, plugin::kBandOn), 1.0f);
    e.setParameter(ir1_band(0, plugin::kBandGain), 0.9f);
    e.setParameter(ir1_band(0, plugin::kBandFreq), 0.2f);
    e.setParameter(ir1_sweep(0, plugin::kSweepFreqTarget), 0.9f);
    e.setParameter(ir1_sweep(0, plugin::kSweepFreqStart), 0.0f);
    e.setParameter(ir1_sweep(0, plugin::kSweepFreqEnd), 1.0f);
    constexpr int kLength = 48000;
    auto view = [&](float position) {
        e.update_ir1_filter_view_coeffs(position, kLength);
        return qvtest::probe(e).ir1_bands[0][0]->get_view_coeffs();
    };
    const auto start = view(0.0f);
    const auto middle = view(0.7f);
    ASSERT_NE(start, middle) << "the sweep must move the view";

    (void)view(0.0f);
    qvtest::probe(e).processing_enabled = false;
    const auto off = view(0.7f);
    qvtest::probe(e).processing_enabled = true;
    EXPECT_EQ(middle, off);
}
