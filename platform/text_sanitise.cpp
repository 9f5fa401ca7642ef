#include "platform/text_sanitise.h"

namespace platform {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

// The length of the valid UTF-8 sequence of at least two bytes at `i`, 0 when there is none.
size_t multibyte_length(std::string_view in, size_t i) {
    const auto c = static_cast<unsigned char>(in[i]);
    const size_t len = (c >= 0xC2 && c <= 0xDF)   ? 2
                       : (c >= 0xE0 && c <= 0xEF) ? 3
                       : (c >= 0xF0 && c <= 0xF4) ? 4
                                                  : 0;
    if (len == 0 || i + len > in.size()) return 0;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(in[i + k]) & 0xC0) != 0x80) return 0;
    const auto c1 = static_cast<unsigned char>(in[i + 1]);
    if (len == 3 && ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))) return 0; // overlong, surrogates
    if (len == 4 && ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)))
        return 0; // overlong, above U+10FFFF
    return len;
}

// Copies `in`, passing ASCII through `keep_ascii` and putting `replacement` for each byte
// that starts no valid sequence.
template <typename KeepAscii>
std::string repair(std::string_view in, std::string_view replacement, KeepAscii keep_ascii) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            if (keep_ascii(c)) out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (const size_t len = multibyte_length(in, i)) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out.append(replacement);
            ++i;
        }
    }
    return out;
}

} // namespace

std::string sanitise_text(std::string_view in) {
    return repair(in, "?",
                  [](unsigned char c) { return (c >= 0x20 && c != 0x7F) || c == '\n' || c == '\t'; });
}

std::string valid_utf8(std::string_view in) {
    return repair(in, kReplacementCharacter, [](unsigned char) { return true; });
}

} // namespace platform
