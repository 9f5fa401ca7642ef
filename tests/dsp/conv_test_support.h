// Shared pieces of the convolution tests: signals, sparse impulse responses whose exact
// convolution is cheap to compute in double precision, and a driver that feeds an engine
// in calls of given sizes.
#pragma once

#include "dsp/convolution_engine.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace convtest {

using Channels = std::vector<std::vector<float>>;

inline std::vector<float> noise(std::size_t n, unsigned seed) {
    return qvtest::random_floats(n, seed);
}

// Dense for the first `dense` samples, then one random tap every `stride` samples and the
// last sample set, so that every section of every class carries some of the response.
inline std::vector<float> sparse_ir(std::size_t n, unsigned seed, std::size_t dense = 300,
                                    std::size_t stride = 53) {
    std::vector<float> h = noise(n, seed);
    for (std::size_t i = dense; i < n; ++i)
        if ((i - dense) % stride != 0 && i + 1 != n) h[i] = 0.0f;
    return h;
}

// y[t] = sum h[m] x[t - delay - m], in double precision, over the non-zero taps only.
inline std::vector<double> reference(const std::vector<float>& x, const std::vector<float>& h,
                                     std::size_t delay) {
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t m = 0; m < h.size(); ++m) {
        if (h[m] == 0.0f) continue;
        for (std::size_t t = delay + m; t < x.size(); ++t)
            y[t] += double(h[m]) * x[t - delay - m];
    }
    return y;
}

inline double tolerance_for(const std::vector<float>& h) {
    double sum = 0;
    for (float v : h)
        sum += std::abs(v);
    return 2e-6 * sum + 1e-6;
}

// Feeds the whole input through the engine in calls whose sizes cycle through `sizes`, each
// waiting at a hand-over as `wait` says.
inline Channels run(fft_conv_worker_thread& engine, const Channels& in, const std::vector<int>& sizes,
                    const HandOverWait& wait = {}) {
    const std::size_t total = in[0].size();
    Channels out(in.size(), std::vector<float>(total, 0.0f));
    std::vector<const float*> ins(in.size());
    std::vector<float*> outs(in.size());
    std::size_t pos = 0;
    for (std::size_t i = 0; pos < total; ++i) {
        const int n = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(sizes[i % sizes.size()]), total - pos));
        for (std::size_t c = 0; c < in.size(); ++c) {
            ins[c] = in[c].data() + pos;
            outs[c] = out[c].data() + pos;
        }
        engine.process_not_replacing(ins.data(), outs.data(), n, wait);
        pos += static_cast<std::size_t>(n);
    }
    return out;
}

inline void load(fft_conv_worker_thread& engine, const Channels& ir) {
    std::vector<const float*> ptrs;
    for (const auto& h : ir)
        ptrs.push_back(h.data());
    engine.prepare_ir_data(ptrs.data(), static_cast<int>(ir[0].size())).take();
}

// Largest deviation of `actual` from the exact convolution of `x` with `h` delayed by `delay`.
inline double max_error(const std::vector<float>& actual, const std::vector<float>& x,
                        const std::vector<float>& h, std::size_t delay) {
    const auto expected = reference(x, h, delay);
    double worst = 0;
    for (std::size_t t = 0; t < actual.size(); ++t)
        worst = std::max(worst, std::abs(actual[t] - expected[t]));
    return worst;
}

} // namespace convtest
