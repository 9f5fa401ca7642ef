#include "vecops/wisdom_file.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"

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
    return std::string(wisdom);
}

std::optional<std::string> read_wisdom_file(const std::string& path) {
    if (path.empty()) return std::nullopt;
    platform::ReadableFile file(path, static_cast<std::int64_t>(kMaxWisdomFileBytes));
    std::string contents;
    if (file.status() != platform::ReadableFile::Status::Opened || !file.read_all(contents))
        return std::nullopt;
    return unsealed_wisdom(contents);
}

void write_wisdom_file(const std::string& path, std::string_view wisdom) {
    std::error_code error;
    const std::filesystem::path file(path);
    const auto status = std::filesystem::status(file, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return;
    std::filesystem::create_directories(file.parent_path(), error);
    platform::replace_file_atomically(path, sealed_wisdom(wisdom));
}

} // namespace vecops
