// Value texts shared by the chorus and the stereo delay. Each writes at most `length` bytes,
// terminator included, and nothing when the buffer is null or the length not positive.
// [any thread]
#pragma once

namespace dsp_text {

// "%.1f dB" of 20 log10(abs(level)), or "-oo dB" up to 0.001.
void string_convert_db(float level, char* text, int length);
// "%i%%" of the value x 100, truncated.
void percent_str(float value, char* text, int length);
// "%i" of the value x 100, truncated.
void hundredths_str(float value, char* text, int length);
// "%.1fms"
void ms_str(float ms, char* text, int length);
// "%.2fHz"
void hz_str(float hz, char* text, int length);
// "On" or "Off"
void on_off_str(bool on, char* text, int length);
// "Original" when n <= 0, otherwise "%i" of n.
void width_or_original_str(int n, char* text, int length);
// "%i"
void int_str(int n, char* text, int length);

// Truncation toward zero that saturates at the int range (NaN gives 0).
int truncate_to_int(double v);

} // namespace dsp_text
