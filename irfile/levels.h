// Level, display and note maths shared across the system. The program's own log2 and round
// live here, in a namespace: defined with C linkage they would replace the C library's for the
// whole host process.
#pragma once

#include "vecops/stop_request.h"

namespace irfile {

// log10(x) / 0.3010299956639812: the convolution engine's size computations rely on it.
double log2(double x);
// floor(x + 0.5): halves round up (round(-2.5) is -2).
double round(double x);
// log10(x) (in double) narrowed to float, then divided by 0.30103 in single precision.
float log2(float x);
float log4(float x);
double log4(double x);
// floor(x + 0.5) in double precision, narrowed to float.
float round(float x);

// Level in dB: mode 0 the RMS level, any other mode the peak level. Allocates nothing. [audio]
float calculate_signal_level_db(const float* buffer, int length, int mode);
// A meter position from 0 at the floor (dB, below 0) to 1 at 0 dB; 0 when the floor is not
// below 0. [audio]
float calculate_signal_level_db_unity(const float* buffer, int length, int mode, float floor_db);
// The RMS meter in two halves, so that a meter over several buffers takes one logarithm:
// `sum` += the sum of the squares of the buffer's samples; then the meter position of
// `length` samples whose squares sum to `sum`. [audio]
void add_sum_of_squares(const float* buffer, int length, float& sum);
float rms_level_db_unity(float sum, int length, float floor_db);

// Reduces an input channel to `output_length` display heights from 0 (the floor) to `height`
// (0 dB), one block peak per point. Input samples beyond input_length count as silence.
// `stop` is asked before each run of points covering about vecops::kStopGrain input samples
// (vecops::Stopped leaves the points after it at 0).
void create_ir_vis_display(float* output, const float* input, int output_length, float height,
                           int input_length, int floor_db, const vecops::StopRequest& stop = {});
// The display floor in dB for a bit depth: 32 gives -120, 24 -100, 20 -90, others -80.
int calc_db_draw_level(int bit_depth);

// A dB gain from a control value: v above 0.5 reaches maximum at 1, below 0.5 minimum at 0.
float get_db_gain_from_dual_scaling(float value, float minimum_db, float maximum_db);
// 440 x 2^((note + 12 x octave - 48) / 12) Hz: note 0 of octave 4 is 440 Hz.
float convert_note_to_frequency(int note, int octave, int unused = 0);

// Zeroes each channel that holds nothing but silence (below 2^-20) and one to four spikes
// (above 0.01). Allocates nothing.
void check_and_clear_impulse_spike(float* const* channels, int channel_count, int length);

} // namespace irfile
