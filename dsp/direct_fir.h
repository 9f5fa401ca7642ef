// A direct-form FIR filter over a fixed number of channels, one set of taps per channel,
// keeping each channel's input history across calls. New taps keep the history, so they
// apply at once to input already received.
#pragma once

#include "platform/sync_primitives.h"
#include "vecops/aligned.h"
#include "vecops/fir_state.h"

#include <vector>

class direct_fir {
  public:
    // `channels` channels of `taps` zero taps: the filter outputs silence until taps are
    // loaded. Throws std::runtime_error with the allocation texts. [any thread]
    direct_fir(int channels, int taps);
    ~direct_fir();
    direct_fir(const direct_fir&) = delete;
    direct_fir& operator=(const direct_fir&) = delete;

    // The first n samples of each channel's array become its taps (the rest zero). n above
    // the tap count or below 0 is refused with a std::runtime_error; nothing changes. [any thread]
    void load_ir_data(const float* const* ir, int n);
    // Filters n samples of each input channel into its output channel (overwritten). [audio]
    void process_not_replacing(const float* const* in, float* const* out, int n);
    // Filters n samples of each channel in place. [audio]
    void process_replacing(float* const* buffers, int n);
    // The number of taps per channel. [any thread]
    int get_length() const { return taps_; }
    // Zeroes every channel's history. [any thread]
    void clear_delay_line();

  private:
    const int channels_;
    const int taps_;
    platform::CriticalSection lock_;
    std::vector<vecops::AlignedFloats> taps_buffers_;
    std::vector<vecops::FirState> states_;
};
