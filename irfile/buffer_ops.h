// IR buffer operations: in place, single precision, no allocation, no failure. A channel array
// is an array of channel pointers (InMemoryIr::channel_array()). A length of 0 or less leaves
// the buffers untouched unless stated otherwise. [IR computation thread] or [any thread] on
// buffers of the caller's own.
//
// The passes over a whole IR take a `stop`, asked before each piece of vecops::kStopGrain
// samples of a channel: once it is requested they end with vecops::Stopped, the channels part
// done (the caller drops them). The default never stops.
#pragma once

#include "vecops/stop_request.h"

namespace irfile {

// Samples at or above 32,768 become 1.0, at or below -32,768 become -1.0, NaN becomes 0.
void clip_audio_file_into_preallocated_memory(float* const* channels, int length, int channel_count,
                                              const vecops::StopRequest& stop = {});
// Every sample that is not finite becomes 0: a prepared IR never carries inf or NaN into the
// engines, where one would spread to every output sample. [any thread but the audio thread]
void zero_non_finite(float* const* channels, int length, int channel_count,
                     const vecops::StopRequest& stop = {});

// The largest magnitude among the n samples (n at least 1).
float max_abs_array(const float* buffer, int n);

// Scales the channels by one gain so that their common peak becomes 1.0 (by 1,000 when the
// peak is 0.001 or less); returns the gain (1.0 in place of a gain of exactly 0).
float multichannel_normalise(float* const* channels, int length, int channel_count,
                             const vecops::StopRequest& stop = {});

// With four channels, normalises channels 0-1 and 2-3 as separate pairs and returns the larger
// gain; otherwise as multichannel_normalise.
float paired_multichannel_normalise(float* const* channels, int length, int channel_count);

// Multiplies every sample of the channels by the gain (count before length).
void multichannel_gain(float* const* channels, int channel_count, int length, float gain,
                       const vecops::StopRequest& stop = {});

// Keeps the span between the start and end fractions of the length at the front of each
// channel and zeroes the rest; the length becomes max(span, trunc(minimum_length x 0.5)).
// An empty span zeroes the channels and keeps the length.
void crop_audio_file_into_preallocated_memory(float* const* channels, int& length, float start, float end,
                                              int channel_count, int minimum_length,
                                              const vecops::StopRequest& stop = {});

// Moves the channel's content `delay` samples later within the length and zeroes the first
// min(delay, length) samples.
void add_pre_delay(float* buffer, int length, int delay, const vecops::StopRequest& stop = {});

// Multiplies the buffer by the attack-decay-sustain-hold-release envelope. stages: attack,
// decay, sustain level, hold, release (the four times as fractions of the length); shapes and
// inversions: attack, decay, release (shape 0 is linear).
void compute_adshr_envelope(float* buffer, int length, const float* stages, const float* shapes,
                            const float* inversions, const vecops::StopRequest& stop = {});

// Offline compression of channels 0 and 1 with make-up gain. parameters: threshold, ratio,
// attack and release as fractions of the length.
void compress_audio_file_into_preallocated_memory(float* const* channels, const float* parameters,
                                                  int& length, int sample_rate);

// Compresses one buffer in place; returns the smallest gain applied (1.0 for an empty buffer).
float compute_offline_dynamics_compress(float* buffer, int length, float threshold, float ratio,
                                        int sample_rate, float look_ahead_ms, float window_ms,
                                        float attack_ms, float release_ms);

// Sets the length to the index of the last sample of channel 0 or 1 whose magnitude reaches the
// threshold; 0 when there is none.
void find_last_occupied_sample(const float* const* channels, float threshold, int& length);

// Adds and then removes 1e-18: values too small to survive (denormals among them) become 0.
void kill_denormal_by_quantisation(float* buffer, int length);

} // namespace irfile
