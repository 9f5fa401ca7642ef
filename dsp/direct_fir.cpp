#include "dsp/direct_fir.h"

#include "vecops/vector_ops.h"

#include <cstring>
#include <new>
#include <stdexcept>

direct_fir::direct_fir(int channels, int taps) : channels_(channels), taps_(taps) {
    if (channels < 1 || taps < 1)
        throw std::runtime_error("FIR memory allocation error (state initialisation error)");
    platform::ScopedLock lock(lock_);
    try {
        taps_buffers_.reserve(static_cast<std::size_t>(channels));
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("FIR memory allocation error (taps container initialisation error)");
    }
    try {
        states_.reserve(static_cast<std::size_t>(channels));
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("FIR memory allocation error (state container initialisation error)");
    }
    for (int c = 0; c < channels; ++c) {
        try {
            taps_buffers_.emplace_back(static_cast<std::size_t>(taps));
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("FIR memory allocation error (taps)");
        }
        try {
            states_.emplace_back(taps);
        } catch (const std::exception&) {
            throw std::runtime_error("FIR memory allocation error (state initialisation error)");
        }
    }
}

direct_fir::~direct_fir() {
    platform::ScopedLock lock(lock_);
    states_.clear();
    taps_buffers_.clear();
}

void direct_fir::load_ir_data(const float* const* ir, int n) {
    platform::ScopedLock lock(lock_);
    if (n > taps_ || n < 0 || (n > 0 && ir == nullptr))
        throw std::runtime_error(
            "Incorrect number of sample frames attempted to be loaded by initial FIR block");
    for (int c = 0; c < channels_; ++c) {
        vecops::AlignedFloats& buffer = taps_buffers_[static_cast<std::size_t>(c)];
        vecops::zero(buffer.data(), buffer.size());
        if (n > 0) vecops::copy(ir[c], buffer.data(), static_cast<std::size_t>(n));
        states_[static_cast<std::size_t>(c)].set_taps(buffer.span());
    }
}

void direct_fir::process_not_replacing(const float* const* in, float* const* out, int n) {
    platform::ScopedLock lock(lock_);
    if (n <= 0) return;
    const std::size_t frames = static_cast<std::size_t>(n);
    // True stereo feeds both channels one input (in two buffers): one pass serves both.
    if (channels_ == 2 && (in[0] == in[1] || std::memcmp(in[0], in[1], frames * sizeof(float)) == 0)) {
        vecops::FirState::process_shared_input(states_[0], states_[1], in[0], out[0], out[1], frames);
        return;
    }
    for (int c = 0; c < channels_; ++c)
        states_[static_cast<std::size_t>(c)].process(in[c], out[c], static_cast<std::size_t>(n));
}

void direct_fir::process_replacing(float* const* buffers, int n) {
    platform::ScopedLock lock(lock_);
    if (n <= 0) return;
    for (int c = 0; c < channels_; ++c)
        states_[static_cast<std::size_t>(c)].process(buffers[c], buffers[c], static_cast<std::size_t>(n));
}

void direct_fir::clear_delay_line() {
    platform::ScopedLock lock(lock_);
    for (vecops::FirState& state : states_)
        state.set_delay_line({});
}
