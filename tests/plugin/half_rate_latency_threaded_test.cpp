// Half-rate processing as a host with delay compensation hears it: at 96 kHz with the half-rate
// preference, in zero-latency and fixed-latency modes, the reported latency is where the
// response arrives, the fixed-latency path is filtered against aliasing as well as the
// zero-latency one, rate changes update the report and tell the host, and host block sizes
// do not change the output.
#include "support/audio_road.h"
#include "effect_probe.h"
#include "plugin/parameter_ids.h"
#include "vecops/aligned.h"
#include "vecops/real_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iostream>
#include <vector>

using namespace qvtest;

namespace {

constexpr float kHostRate = 96000.0f;
constexpr int kIrFileRate = 96000;
constexpr double kBandTop = 18000.0; // the audio band the comparison looks at

// A decaying pseudo-random IR, distinct per seed.
std::vector<float> decaying_noise(int length, unsigned seed) {
    std::vector<float> x = random_floats(static_cast<std::size_t>(length), seed);
    for (int i = 0; i < length; ++i)
        x[static_cast<std::size_t>(i)] *=
            0.5f * std::exp(-4.0f * static_cast<float>(i) / static_cast<float>(length));
    return x;
}

struct Mode {
    const char* latency; // the "Latency" setting
    int expected;        // host frames: 2B counted twice at the half rate
};
const Mode kModes[] = {{"0", 0}, {"256", 512}, {"1024", 2048}};

// An effect at 96 kHz with "SRNorm" "2" and the given "Latency", fully wet at unity, parallel
// stereo.
class HalfRateRoad : public Road {
  public:
    explicit HalfRateRoad(const char* latency) : Road(latency, "2") {}

    void load(const std::string& path) {
        Road::load(path, "", 0.0f, 1.0f, kHostRate);
        ASSERT_EQ(qvtest::probe(*effect).half_rate_factor, 2);
    }

    int reported() { return effect->getAeffect()->initialDelay; }

    // From a cleared state, the input through processReplacing in host blocks of `block` frames.
    Channels run(const Channels& in, int block) {
        effect->silence_buffers();
        return Road::run(in, block);
    }
};

Channels silence(std::size_t frames) {
    return Channels(2, std::vector<float>(frames, 0.0f));
}

// Spectra of zero-padded signals, for comparisons restricted to a band.
class Spectra {
  public:
    explicit Spectra(int length) : fft_(vecops::RealFft::for_length(length).plan()) {}

    std::vector<std::complex<double>> of(const float* x, std::size_t n) const {
        vecops::AlignedFloats in(fft_.buffer_floats(), vecops::kDspAlign);
        vecops::AlignedFloats out(fft_.buffer_floats(), vecops::kDspAlign);
        std::copy_n(x, std::min(n, static_cast<std::size_t>(fft_.length())), in.data());
        fft_.forward(in.data(), out.data());
        std::vector<std::complex<double>> bins(static_cast<std::size_t>(fft_.length() / 2 + 1));
        for (std::size_t k = 0; k < bins.size(); ++k)
            bins[k] = {out[2 * k], out[2 * k + 1]};
        return bins;
    }

    int length() const { return fft_.length(); }

  private:
    vecops::FftPlan fft_;
};

// Correlation coefficient of two signals after an ideal low-pass at `top` Hz (Parseval over
// the bins below it).
double band_correlation(const std::vector<std::complex<double>>& a,
                        const std::vector<std::complex<double>>& b, int length, double rate, double top) {
    const auto bins = static_cast<std::size_t>(top / rate * length);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t k = 1; k <= bins; ++k) {
        ab += (a[k] * std::conj(b[k])).real();
        aa += std::norm(a[k]);
        bb += std::norm(b[k]);
    }
    return ab / std::sqrt(aa * bb);
}

} // namespace

// The delay a host compensates is that of the low frequencies. The path keeps every second
// host frame, so its response depends on the impulse's phase: an impulse on a kept frame and
// one on a dropped frame together give the path's time-invariant response, whose centre
// (first moment) is its delay. Through an IR whose head is a unit impulse that centre must lie
// within half a frame of the report, and nothing but the FFT's rounding may come out before it.
TEST(HalfRateLatency, AnImpulseArrivesAtTheReportedLatencyInEveryMode) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.latency);
        HalfRateRoad road(mode.latency);
        std::vector<float> unit(600, 0.0f);
        unit[0] = 1.0f;
        unit[300] = 1e-3f; // keeps the IR from being taken for an isolated spike
        road.load(road.file("unit.wav", {unit, unit}, 48000)); // no resampling at 48 kHz
        EXPECT_EQ(road.reported(), mode.expected);
        const int latency = road.reported();

        const std::size_t frames = static_cast<std::size_t>(latency) + 1024;
        Channels kept = silence(frames), dropped = silence(frames);
        kept[0][0] = kept[1][0] = 1.0f;
        dropped[0][1] = dropped[1][1] = 1.0f;
        const Channels a = road.run(kept, 512);
        const Channels b = road.run(dropped, 512);
        for (int c = 0; c < 2; ++c) {
            const auto& ka = a[static_cast<std::size_t>(c)];
            const auto& kb = b[static_cast<std::size_t>(c)];
            for (int i = 0; i < latency; ++i)
                ASSERT_NEAR(ka[static_cast<std::size_t>(i)], 0.0f, 1e-6f)
                    << "before the latency, frame " << i;
            EXPECT_GT(std::abs(ka[static_cast<std::size_t>(latency)]), 0.1f) << "the response starts at once";
            // The head of the response (the IR's tail starts 600 frames later).
            constexpr int kWindow = 48;
            double moment = 0.0, sum = 0.0;
            for (int k = 0; k < kWindow; ++k) {
                const double v = static_cast<double>(ka[static_cast<std::size_t>(latency + k)]) +
                                 kb[static_cast<std::size_t>(latency + k + 1)];
                moment += k * v;
                sum += v;
            }
            const double measured = latency + moment / sum;
            if (c == 0)
                std::cout << "[ half rate ] latency setting " << mode.latency << ": reported " << latency
                          << ", measured " << measured << " host frames\n";
            EXPECT_LT(std::abs(measured - latency), 0.5) << "measured " << measured;
        }
    }
}

// White noise through a generated 96 kHz IR, against the exact convolution with that IR at
// 96 kHz, compared below 18 kHz. What lies between 24 and 48 kHz must be filtered away before
// every second frame is dropped, or it folds into the band: fixed-latency mode must match the
// exact result at least as well as zero-latency mode, and best at the reported latency.
TEST(HalfRateLatency, FixedLatencyIsFilteredAgainstAliasingLikeZeroLatency) {
    constexpr int kNoise = 48000; // half a second
    constexpr int kIr = 24000;    // a quarter of a second
    const Channels ir = {decaying_noise(kIr, 31), decaying_noise(kIr, 32)};
    const Channels noise = {random_floats(kNoise, 33), random_floats(kNoise, 34)};
    constexpr int kCompared = kNoise + kIr; // the whole linear convolution
    constexpr int kLead = 8;                // silence first, so that lags before the report exist
    const Spectra spectra(131072);
    ASSERT_GE(spectra.length(), kCompared + 8);

    // The exact convolution's spectrum: the product of the input's and the IR's.
    std::vector<std::vector<std::complex<double>>> exact(2);
    for (std::size_t c = 0; c < 2; ++c) {
        exact[c] = spectra.of(noise[c].data(), noise[c].size());
        const auto h = spectra.of(ir[c].data(), ir[c].size());
        for (std::size_t k = 0; k < exact[c].size(); ++k)
            exact[c][k] *= h[k];
    }

    double zero_latency_correlation = 0.0;
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.latency);
        HalfRateRoad road(mode.latency);
        road.load(road.file("ir.wav", ir, kIrFileRate));
        const int latency = road.reported();
        Channels in = silence(static_cast<std::size_t>(kLead + latency + kCompared + 64));
        for (std::size_t c = 0; c < 2; ++c)
            std::copy(noise[c].begin(), noise[c].end(), in[c].begin() + kLead);
        const Channels out = road.run(in, 512);

        // The correlation at lags around the report: the best must be the report itself.
        double at_report = 0.0;
        int best_lag = 0;
        double best = -2.0;
        for (int lag = -2; lag <= 2; ++lag) {
            double r = 0.0;
            for (std::size_t c = 0; c < 2; ++c) {
                const auto o = spectra.of(out[c].data() + kLead + latency + lag, kCompared);
                r += 0.5 * band_correlation(o, exact[c], spectra.length(), kHostRate, kBandTop);
            }
            if (lag == 0) at_report = r;
            if (r > best) {
                best = r;
                best_lag = lag;
            }
        }
        std::cout << "[ half rate ] latency setting " << mode.latency << ": correlation below 18 kHz "
                  << at_report << ", best at report " << (best_lag >= 0 ? "+" : "") << best_lag << "\n";
        EXPECT_EQ(best_lag, 0) << "the noise lines up best away from the reported latency";
        if (mode.expected == 0)
            zero_latency_correlation = at_report;
        else
            EXPECT_GE(at_report, zero_latency_correlation - 1e-3);
    }
}

// The report follows the rate and the half-rate choice, and a running host is told.
TEST(HalfRateLatency, RateChangesUpdateTheReportAndTellTheHost) {
    HalfRateRoad road("1024");
    VST_Plugin& e = *road.effect;
    struct Step {
        float rate;
        bool half_rate; // the settings page's half-rate choice
        int expected;
        bool told;
    };
    const Step steps[] = {
        {48000.0f, true, 1024, false}, // as constructed
        {96000.0f, true, 2048, true},  {96000.0f, true, 2048, false}, {48000.0f, true, 1024, true},
        {96000.0f, true, 2048, true},  {96000.0f, false, 1024, true}, {192000.0f, false, 1024, false},
        {192000.0f, true, 2048, true}, {88200.0f, true, 2048, false}, {44100.0f, true, 1024, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.rate) + (s.half_rate ? " half rate" : " full rate"));
        const int before = fake_host().io_changed;
        plugin::SampleRatePreference preference;
        preference.half_rate = s.half_rate;
        qvtest::probe(e).rate_preference = preference;
        e.setSampleRate(s.rate);
        EXPECT_EQ(e.getAeffect()->initialDelay, s.expected);
        EXPECT_EQ(fake_host().io_changed - before, s.told ? 1 : 0);
    }

    // Zero latency reports no delay at either rate, and so never has anything to tell.
    HalfRateRoad zero("0");
    for (float rate : {96000.0f, 48000.0f, 96000.0f}) {
        const int before = fake_host().io_changed;
        zero.effect->setSampleRate(rate);
        EXPECT_EQ(zero.effect->getAeffect()->initialDelay, 0);
        EXPECT_EQ(fake_host().io_changed, before);
    }
}

// The half-rate path keeps the phase of its kept frames across host blocks of any length, so
// blocks of 37 and of 512 frames give the same output once the first block has passed.
TEST(HalfRateLatency, HostBlockSizesDoNotChangeTheOutput) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.latency);
        HalfRateRoad road(mode.latency);
        road.load(road.file("ir.wav", {decaying_noise(4800, 41), decaying_noise(4800, 42)}, kIrFileRate));
        road.effect->setParameter(plugin::kReverbMix1, 0.75f); // dry and wet both heard
        Channels in = silence(static_cast<std::size_t>(road.reported()) + 16384);
        for (std::size_t c = 0; c < 2; ++c) {
            const auto noise = random_floats(8192, 43 + static_cast<unsigned>(c));
            std::copy(noise.begin(), noise.end(), in[c].begin());
        }
        const Channels odd = road.run(in, 37);
        const Channels even = road.run(in, 512);
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 512; i < in[c].size(); ++i)
                ASSERT_NEAR(odd[c][i], even[c][i], 1e-5f) << "channel " << c << " frame " << i;
    }
}
