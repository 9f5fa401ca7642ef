// The five-band oversampled cascade over a 10-second IR at 48 kHz (in the IR equaliser's
// blocks of 128 samples), and the coefficient recomputation a sweep does per block.
#include "dsp/biquad_filter.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// Every band runs at this rate, and the cascade gets it as its last argument.
constexpr int kRate = 48000;
// 480,000 samples, 3,750 blocks of 128 exactly, so the last block is never short.
constexpr int kIrLength = 10 * kRate;
constexpr int kBlock = 128;

// Five bands: a low shelf, three peaking bands and a high shelf at 120, 500, 2000, 6000 and 12000
// Hz, Q 1.2; the constructor computes their coefficients once, after every setting is made.
struct Bank {
    std::array<biquad_filter_upsampling, 5> bands;
    Bank() {
        const int modes[5] = {biquad_filter::kLowShelf, biquad_filter::kPeaking, biquad_filter::kPeaking,
                              biquad_filter::kPeaking, biquad_filter::kHighShelf};
        const float centres[5] = {120.0f, 500.0f, 2000.0f, 6000.0f, 12000.0f};
        for (int b = 0; b < 5; ++b) {
            auto& band = bands[b];
            band.set_freq_fs(kRate);
            band.set_freq_max_f0(22050.0f);
            band.set_mode(modes[b]);
            band.set_freq_f0(centres[b]);
            // Even bands (0, 2, 4) boost by 6 dB, odd ones (1, 3) cut by 4 dB.
            band.set_gain_db(b % 2 == 0 ? 6.0f : -4.0f);
            band.set_q(1.2f);
            band.set_toggle(1.0f);
            band.compute_coeffs();
        }
    }
    // Filters `buffer` in place, all five bands in order.
    void run(float* buffer, int n) {
        compute_5x_cascade(buffer, n, 0, nullptr, nullptr, &bands[0], &bands[1], &bands[2], &bands[3],
                           &bands[4], kRate);
    }
};

std::vector<float> decaying_noise() {
    std::vector<float> ir(kIrLength);
    // Fixed seed: every run and iteration filters the same IR.
    unsigned state = 1u;
    for (int i = 0; i < kIrLength; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state over 2^24 give [0, 1), shifted to [-0.5, 0.5).
        const float noise = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
        // The envelope falls to e^-3, about 5%, at the last sample.
        ir[i] = noise * std::exp(-3.0f * static_cast<float>(i) / kIrLength);
    }
    return ir;
}

// args: number of enabled bands (0: only the fixed low-pass path).
void BM_Cascade10sIr(benchmark::State& state) {
    const std::vector<float> source = decaying_noise();
    std::vector<float> ir(source.size());
    Bank bank;
    // Bands from range(0) on are switched off: Arg(1) keeps only the low shelf, Arg(5) all five.
    for (int b = static_cast<int>(state.range(0)); b < 5; ++b)
        bank.bands[b].set_toggle(0.0f);
    for (auto _ : state) {
        // The cascade works in place, so each iteration starts again from the unfiltered IR with
        // cleared filter state.
        ir = source;
        for (auto& band : bank.bands)
            band.clear_filter_buffers();
        for (int k = 0; k < kIrLength; k += kBlock)
            bank.run(ir.data() + k, std::min(kBlock, kIrLength - k));
        benchmark::DoNotOptimize(ir.data());
    }
    state.SetItemsProcessed(state.iterations() * kIrLength);
}
BENCHMARK(BM_Cascade10sIr)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// The IR equaliser with both sweeps on for every band: per block, new coefficients for each
// band's channel 0 and copies to three more channels, then the cascade on one channel.
void BM_Cascade10sIrSwept(benchmark::State& state) {
    const std::vector<float> source = decaying_noise();
    std::vector<float> ir(source.size());
    // Only channel 0 is filtered; channels 1 to 3 take copies of its settings, so their cost is
    // the copying alone.
    std::array<Bank, 4> channels;
    for (auto _ : state) {
        ir = source;
        for (int k = 0; k < kIrLength; k += kBlock) {
            const float t = static_cast<float>(k) / kIrLength;
            for (int b = 0; b < 5; ++b) {
                auto& band = channels[0].bands[b];
                // Over the IR the first argument falls from 6 to -6 and the second rises by band:
                // at t = 0.5, band 0 gets 1000 and band 4 gets 4200.
                band.compute_coeffs_specific(6.0f - 12.0f * t, 200.0f + 8000.0f * t * (b + 1) / 5.0f);
                for (int c = 1; c < 4; ++c)
                    channels[c].bands[b].copy_settings(&band);
            }
            channels[0].run(ir.data() + k, std::min(kBlock, kIrLength - k));
        }
        benchmark::DoNotOptimize(ir.data());
    }
    state.SetItemsProcessed(state.iterations() * kIrLength);
}
BENCHMARK(BM_Cascade10sIrSwept)->Unit(benchmark::kMillisecond);

// One coefficient computation per mode.
void BM_ComputeCoeffs(benchmark::State& state) {
    biquad_filter_upsampling band;
    band.set_freq_fs(kRate);
    band.set_freq_max_f0(22050.0f);
    band.set_mode(static_cast<int>(state.range(0)));
    band.set_toggle(1.0f);
    float f = 100.0f;
    for (auto _ : state) {
        band.compute_coeffs_specific(3.0f, f);
        // Rising by 1% per iteration, f goes from 100 past 20000 in about 533 steps, then starts
        // again at 100.
        f = f > 20000.0f ? 100.0f : f * 1.01f;
        benchmark::DoNotOptimize(band.get_coeffs_norm().data());
    }
}
BENCHMARK(BM_ComputeCoeffs)->DenseRange(0, 4);

// A modulated bank recomputes its bands at every block.
void BM_CascadeModulatedBlock(benchmark::State& state) {
    Bank bank;
    for (auto& band : bank.bands) {
        band.set_gain_db_mod(6.0f);
        band.set_freq_mod(400.0f);
        band.set_lfo1_rate_hz(0.5f);
        band.set_lfo2_rate_hz(0.3f);
    }
    // Filtered in place each iteration, so every block feeds the previous block's output back in.
    std::vector<float> block(kBlock, 0.1f);
    for (auto _ : state) {
        bank.run(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_CascadeModulatedBlock);

} // namespace

BENCHMARK_MAIN();
