// irgen: writes generated IRs and test files.
//
//   irgen noise OUT [options]   decaying noise IR (.wav .aif .aiff .flac .wir; .zep takes 4 channels)
//   irgen pair OUT [options]    true-stereo pair: OUT's name with L and R before the extension
//   irgen ramps OUT [options]   distinct ramps per channel
// Options: --rate HZ --seconds S --channels N --decay S --colour X --seed N --peak X
//          --frames N (ramps) --subtype float|pcm8|pcm16|pcm24|pcm32|double
//          (the subtype defaults to float, pcm24 for FLAC, which holds no floats)
// It prints one line per file written.
#include "tools/irgen/irgen.h"

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace {

int usage() {
    std::fputs(
        "usage: irgen noise|pair|ramps OUT [--rate HZ] [--seconds S] [--channels N] [--decay S]\n"
        "             [--colour X] [--seed N] [--peak X] [--frames N] [--subtype float|pcm8|pcm16|pcm24|"
        "pcm32|double]\n",
        stderr);
    // Exit code 2 separates bad usage from runtime failures, which return 1.
    return 2;
}

int major_format(const std::string& path) {
    // The extension is lowercased, so "out.FLAC" maps to SF_FORMAT_FLAC. Zero marks WIR and ZEP,
    // which bypass libsndfile, and any other extension throws.
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == ".wav") return SF_FORMAT_WAV;
    if (ext == ".aif" || ext == ".aiff") return SF_FORMAT_AIFF;
    if (ext == ".flac") return SF_FORMAT_FLAC;
    if (ext == ".wir" || ext == ".zep") return 0;
    throw std::runtime_error("unknown extension: " + path);
}

const std::map<std::string, int>& subtypes() {
    // Built once, on first call, as a function-local static.
    static const std::map<std::string, int> table = {
        {"float", SF_FORMAT_FLOAT},  {"pcm8", SF_FORMAT_PCM_S8},  {"pcm16", SF_FORMAT_PCM_16},
        {"pcm24", SF_FORMAT_PCM_24}, {"pcm32", SF_FORMAT_PCM_32}, {"double", SF_FORMAT_DOUBLE}};
    return table;
}

int subtype(const std::string& name) {
    const auto found = subtypes().find(name);
    if (found == subtypes().end()) throw std::runtime_error("unknown subtype: " + name);
    return found->second;
}

std::string subtype_name(int sub) {
    for (const auto& [name, value] : subtypes())
        if (value == sub) return name;
    // Any value not in the table prints as "?".
    return "?";
}

// The subtype asked for, else the format's own default.
int subtype_for(const std::map<std::string, std::string>& options, const std::string& path) {
    const auto asked = options.find("--subtype");
    if (asked != options.end()) return subtype(asked->second);
    // FLAC gets 24-bit PCM and everything else gets float, including WIR and ZEP, where the
    // subtype goes unused. Because major_format runs here, an unknown extension fails before
    // anything is generated.
    return major_format(path) == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
}

std::string with_marker(const std::string& path, const char* marker) {
    const std::filesystem::path p(path);
    // For example, "dir/hall.wav" with "L" becomes "dir/hallL.wav".
    return (p.parent_path() / (p.stem().string() + marker + p.extension().string())).string();
}

void write_file(const std::string& path, int sub, int rate, int channels, const std::vector<float>& samples) {
    const int major = major_format(path);
    // libsndfile takes the major format and subtype ORed into one value.
    if (major != 0) return irgen::write_audio(path, major | sub, rate, channels, samples);
    if (std::filesystem::path(path).extension() == ".zep") {
        if (channels != 4) throw std::runtime_error("a ZEP file needs --channels 4");
        // ZEP values are doubles, so each float sample is widened.
        return irgen::write_bytes(
            path, irgen::zep_image(rate, std::vector<double>(samples.begin(), samples.end())));
    }
    // Any other extension that major_format maps to zero is written as WIR.
    irgen::write_bytes(path, irgen::wir_image(rate, channels, samples));
}

void write_any(const std::string& path, int sub, int rate, int channels, const std::vector<float>& samples) {
    write_file(path, sub, rate, channels, samples);
    // Guards against dividing by a zero channel count.
    const size_t frames = channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
    const std::string kind = major_format(path) != 0 ? subtype_name(sub) + " samples" : "its own format";
    std::printf("irgen: wrote %s (%s, %d Hz, %d channels, %zu frames)\n", path.c_str(), kind.c_str(), rate,
                channels, frames);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const std::string out = argv[2];
    std::map<std::string, std::string> options;
    // Options are read in pairs, and a repeated key keeps its last value. A dangling final
    // argument is not read here; the odd-count check that follows rejects it.
    for (int i = 3; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    if ((argc - 3) % 2 != 0) return usage();
    auto number = [&](const char* key, double fallback) {
        const auto found = options.find(key);
        // strtod does no error checking: text that does not parse becomes 0.
        return found == options.end() ? fallback : std::strtod(found->second.c_str(), nullptr);
    };
    try {
        irgen::NoiseIr spec;
        // The spec is filled for every command. ramps uses only its rate and channels.
        spec.sample_rate = static_cast<int>(number("--rate", 48000));
        spec.seconds = number("--seconds", 1.0);
        spec.channels = static_cast<int>(number("--channels", 2));
        spec.decay_seconds = number("--decay", 0.5);
        spec.colour = number("--colour", 0.3);
        spec.seed = static_cast<std::uint32_t>(number("--seed", 1));
        spec.peak = static_cast<float>(number("--peak", 0.5));
        const int sub = subtype_for(options, out);
        if (command == "noise") {
            write_any(out, sub, spec.sample_rate, spec.channels, irgen::decaying_noise_ir(spec));
        } else if (command == "pair") {
            const auto pair = irgen::true_stereo_pair(spec);
            // The pair files are always two channels, whatever --channels says.
            write_any(with_marker(out, "L"), sub, spec.sample_rate, 2, pair.left);
            write_any(with_marker(out, "R"), sub, spec.sample_rate, 2, pair.right);
        } else if (command == "ramps") {
            // The default is one second of frames at the chosen rate.
            const long frames = static_cast<long>(number("--frames", spec.sample_rate));
            write_any(out, sub, spec.sample_rate, spec.channels, irgen::ramps(spec.channels, frames));
        } else {
            return usage();
        }
    } catch (const std::exception& error) {
        const std::string text = error.what();
        // The "irgen: " prefix is added only when missing, so messages thrown by irgen functions
        // are not prefixed twice.
        std::fprintf(stderr, "%s%s\n", text.rfind("irgen: ", 0) == 0 ? "" : "irgen: ", text.c_str());
        return 1;
    }
    return 0;
}
