// Deterministic mutations of a valid file or record, for the readers' robustness tests: the
// same few hundred variants on every run, so a failure names a case that can be replayed.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qvtest {

struct Mutation {
    std::string name; // what was done, for the failure message
    std::string bytes;
};

struct MutationPlan {
    int truncations = 50;          // cut at every 1/50 of the length
    int byte_flips = 150;          // single bytes xor-ed with a non-zero mask
    std::size_t header_bytes = 64; // flips favour the header; size fields are lied about in it
    int size_field_width = 4;      // 4: 32-bit size fields (either byte order); 8: doubles; 0: none
    unsigned seed = 18;
};

// Truncations, byte flips and lying size fields of `valid`.
inline std::vector<Mutation> mutations_of(const std::string& valid, const MutationPlan& plan = {}) {
    std::vector<Mutation> out;
    const std::size_t n = valid.size();
    for (int k = 0; k < plan.truncations; ++k) {
        const std::size_t length =
            n * static_cast<std::size_t>(k) / static_cast<std::size_t>(plan.truncations);
        out.push_back({"truncated to " + std::to_string(length), valid.substr(0, length)});
    }
    std::mt19937 rng(plan.seed);
    const std::size_t header = std::min(plan.header_bytes, n);
    for (int k = 0; k < plan.byte_flips && n > 0; ++k) {
        // Half of the flips land in the header, where a reader decides how much to trust.
        const std::size_t at = (k % 2 == 0 && header > 0) ? rng() % header : rng() % n;
        const auto mask = static_cast<unsigned char>(1 + rng() % 255);
        Mutation m{"byte " + std::to_string(at) + " ^ " + std::to_string(mask), valid};
        m.bytes[at] = static_cast<char>(static_cast<unsigned char>(m.bytes[at]) ^ mask);
        out.push_back(std::move(m));
    }
    const int width = plan.size_field_width;
    if (width <= 0) return out;
    for (std::size_t at = 0; at + static_cast<std::size_t>(width) <= header;
         at += static_cast<std::size_t>(width)) {
        if (width == 8) {
            for (double lie :
                 {0.0, -1.0, 1e300, 4.0e9, static_cast<double>(n) * 1000.0,
                  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
                Mutation m{"double at " + std::to_string(at) + " = " + std::to_string(lie), valid};
                std::memcpy(m.bytes.data() + at, &lie, sizeof lie);
                out.push_back(std::move(m));
            }
            continue;
        }
        for (std::uint32_t lie : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, static_cast<std::uint32_t>(n * 16),
                                  static_cast<std::uint32_t>(n > 8 ? n - 8 : 0)}) {
            for (bool big_endian : {false, true}) {
                const std::uint32_t stored = big_endian ? __builtin_bswap32(lie) : lie;
                Mutation m{"u32 at " + std::to_string(at) + " = " + std::to_string(lie) +
                               (big_endian ? " BE" : " LE"),
                           valid};
                std::memcpy(m.bytes.data() + at, &stored, sizeof stored);
                out.push_back(std::move(m));
            }
        }
    }
    return out;
}

} // namespace qvtest
