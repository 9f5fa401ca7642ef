// The host chunk: the 48 program records (142,656 bytes) or the current one (2,972 bytes),
// raw, without a header. Which form a host's chunk takes depends on its size, the host's
// preset flag and whether an AudioUnit wrapper or a "VSTAU" host loaded the effect.
#pragma once

#include "plugin/fxb_bank.h"
#include "plugin/plugin_programs.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace plugin::chunk {

enum class Form { Refused, Program, Bank };

struct Decision {
    Form form = Form::Refused;
    std::size_t skip = 0; // leading bytes to pass over (a bank file header under a VSTAU host)
};

// How setChunk takes `size` bytes. One record applies when the preset flag is set outside the
// AU wrapper, or when the size is one record's under it; everything else is a bank. A bank
// with a 160-byte bank header in front is taken from a VSTAU-named host only. A size that does
// not fit the form is refused. [any thread]
Decision classify(std::int64_t size, bool preset, bool au_wrapper, bool vstau_host);

// getChunk's form: one record when the preset flag is set outside the AU wrapper (a wrapper
// asking for a program gets the whole bank). [any thread]
Form get_form(bool preset, bool au_wrapper);

// Copies a record's bytes word by word as atomic loads / stores, so that the audio thread may
// read the record while another thread copies it in or out. `bytes` holds kSize bytes.
void load_record_bytes(const VST_Plugin_Program& record, unsigned char* bytes);
void store_record_bytes(VST_Plugin_Program& record, const unsigned char* bytes);

// The bytes that getChunk hands to the host: a buffer of the effect's own, never the live
// records, so a host that copies slowly, keeps the pointer or hands it back to setChunk sees
// a stable snapshot. Each form has its own buffer, allocated once; a pointer stays valid (and
// its bytes unchanged) until the next serialisation of the same form. [any thread]
class ChunkBuffer {
  public:
    ChunkBuffer();
    // Stamps the live records (version 1300, current-program field = current) and copies
    // them, or the current one, into the buffer. Returns the buffer's bytes.
    std::span<const unsigned char> serialise(std::span<VST_Plugin_Program> programs, int current, Form form);

  private:
    std::mutex lock_;
    std::vector<unsigned char> bank_;
    std::vector<unsigned char> program_;
};

} // namespace plugin::chunk
