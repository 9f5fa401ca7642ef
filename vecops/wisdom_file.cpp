#include "vecops/wisdom_file.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numeric>

namespace vecops {

namespace {

constexpr std::string_view kFormatLineStart = "QuorvellaneVesk-wisdom-1 fnv1a-64 ";
constexpr std::size_t kHashDigits = 16;
constexpr std::size_t kFormatLineBytes = kFormatLineStart.size() + kHashDigits + 1; // with '\n'
// Wisdom files are some 10 kB; anything far larger is not one.
constexpr std::size_t kMaxWisdomFileBytes = std::size_t{1} << 20;

std::uint64_t fnv1a_64(std::string_view bytes) {
    constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325u;
    constexpr std::uint64_t kPrime = 0x100000001b3u;
    return std::accumulate(bytes.begin(), bytes.end(), kOffsetBasis, [](std::uint64_t hash, char c) {
        return (hash ^ static_cast<unsigned char>(c)) * kPrime;
    });
}

std::string hash_digits(std::string_view wisdom) {
    char digits[kHashDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(fnv1a_64(wisdom)));
    return digits;
}

// FFTW's importer reads each entry's three flag numbers into bit fields of its planner's flags
// (l and u: 20 bits, the time-limit impatience: 9) and asserts that they fit: one that does
// not aborts the process. Its scanner takes any sign and letter as a digit, so only the form
// its exporter writes is read here, number for number as FFTW would read it:
//   (fftw-V fftwf_wisdom #xS #xS #xS #xS
//     (NAME ID #xL #xU #xT #xS #xS #xS #xS) ...
//   )
// Blanks are the bytes FFTW skips (0 to 32).
constexpr int kFlagFieldBits[] = {20, 20, 9}; // l, u, the time-limit impatience
constexpr std::size_t kSignatureWords = 4;
constexpr std::size_t kLongestSolverName = 64; // FFTW reads no more of a name

class WisdomScanner {
  public:
    explicit WisdomScanner(std::string_view text) : text_(text) {}

    bool fits_fftw() {
        if (!open() || !word() || !blanks() || !word()) return false;
        for (std::size_t i = 0; i < kSignatureWords; ++i)
            if (!blanks() || !hex()) return false;
        for (;;) {
            skip_blanks();
            if (at_ == text_.size()) return false;
            if (text_[at_] == ')') {
                ++at_;
                skip_blanks();
                return at_ == text_.size();
            }
            if (!entry()) return false;
        }
    }

  private:
    static bool is_blank(char c) { return static_cast<unsigned char>(c) <= ' '; }
    static bool is_paren(char c) { return c == '(' || c == ')'; }
    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // A number or name ends where FFTW's reading of it ends too.
    bool ends_here() const { return at_ == text_.size() || is_blank(text_[at_]) || is_paren(text_[at_]); }

    void skip_blanks() {
        while (at_ < text_.size() && is_blank(text_[at_]))
            ++at_;
    }
    bool blanks() {
        const std::size_t from = at_;
        skip_blanks();
        return at_ > from;
    }
    bool open() {
        skip_blanks();
        if (at_ == text_.size() || text_[at_] != '(') return false;
        ++at_;
        return true;
    }
    bool word(std::size_t longest = std::string_view::npos) {
        const std::size_t from = at_;
        while (!ends_here())
            ++at_;
        return at_ > from && at_ - from <= longest;
    }
    bool decimal() {
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        const std::size_t from = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        return at_ > from && ends_here();
    }
    // "#x" and hexadecimal digits of a value below `limit`.
    bool hex(std::uint64_t limit = kNoLimit) {
        if (text_.substr(at_, 2) != "#x") return false;
        at_ += 2;
        const std::size_t from = at_;
        std::uint64_t value = 0;
        for (int digit; at_ < text_.size() && (digit = hex_digit(text_[at_])) >= 0; ++at_)
            value = std::min<std::uint64_t>((value << 4) | static_cast<unsigned>(digit), kHexValueCap);
        return at_ > from && ends_here() && value < limit;
    }
    bool entry() {
        if (!open() || !word(kLongestSolverName) || !blanks() || !decimal()) return false;
        for (int bits : kFlagFieldBits)
            if (!blanks() || !hex(std::uint64_t{1} << bits)) return false;
        for (std::size_t i = 0; i < kSignatureWords; ++i)
            if (!blanks() || !hex()) return false;
        skip_blanks();
        if (at_ == text_.size() || text_[at_] != ')') return false;
        ++at_;
        return true;
    }

    // Long numbers stop growing here, past every field and below kNoLimit.
    static constexpr std::uint64_t kHexValueCap = std::uint64_t{1} << 32;
    static constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::string sealed_wisdom(std::string_view wisdom) {
    std::string contents(kFormatLineStart);
    contents += hash_digits(wisdom);
    contents += '\n';
    contents += wisdom;
    return contents;
}

std::optional<std::string> unsealed_wisdom(std::string_view contents) {
    if (contents.size() < kFormatLineBytes || !contents.starts_with(kFormatLineStart) ||
        contents[kFormatLineBytes - 1] != '\n')
        return std::nullopt;
    const std::string_view wisdom = contents.substr(kFormatLineBytes);
    if (contents.substr(kFormatLineStart.size(), kHashDigits) != hash_digits(wisdom)) return std::nullopt;
    if (!WisdomScanner(wisdom).fits_fftw()) return std::nullopt;
    return std::string(wisdom);
}

std::optional<std::string> read_wisdom_file(const std::string& path) {
    // Another user's link in a shared folder on the way is never followed, as no write follows it.
    if (path.empty() || !platform::read_refusal(path).empty()) return std::nullopt;
    platform::ReadableFile file(path, static_cast<std::int64_t>(kMaxWisdomFileBytes));
    std::string contents;
    if (file.status() != platform::ReadableFile::Status::Opened || !file.read_all(contents))
        return std::nullopt;
    return unsealed_wisdom(contents);
}

void write_wisdom_file(const std::string& path, std::string_view wisdom) {
    // The folder is made by the rules the write obeys: nothing where another user's link points.
    if (!platform::make_folders(std::filesystem::path(path).parent_path().string()).empty()) return;
    // The write refuses a folder or FIFO in the file's place itself.
    platform::replace_file_atomically(path, sealed_wisdom(wisdom));
}

} // namespace vecops
