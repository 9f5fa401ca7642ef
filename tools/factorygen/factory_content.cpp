/*
 * Generates the factory IRs and builds the factory bank that points at them. write_irs writes each
 * entry of ir_files as a 24-bit WAV at 48 kHz; a true-stereo entry is written as two files from
 * one generated pair. write_bank makes one program for each pairing of entry and variation, and
 * each program's IR paths are ir_folder followed by the file names. Both functions walk ir_files
 * in the same order, so the programs come in blocks of six per IR set, in file order, and they
 * name the files that write_irs produces.
 */
#include "tools/factorygen/factory_content.h"

#include "plugin/fxb_bank.h"
#include "plugin/plugin_programs.h"
#include "tools/irgen/irgen.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <sndfile.h>
#include <stdexcept>

namespace factorygen {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_24;

// Parameter indices of the values the programs vary.
constexpr int kMix = 1;
constexpr int kIr1OnOff = 3;
constexpr int kTopology = 4;
constexpr int kCropEnd = 9;
constexpr int kPreDelay = 11;
constexpr float kParallelStereo = 0.0f;
constexpr float kMonoToStereo = 1.0f;
constexpr float kTrueStereo = 0.5f;

// A program variant applied to every IR set. Its suffix is appended to the set's stem to form the
// program name, so the first variant's empty suffix leaves the bare stem.
struct Variation {
    const char* suffix;
    float mix;
    float pre_delay; // 0..1 gives 0..500 ms
    float crop_end;
};
// Six programs per IR set.
constexpr Variation kVariations[] = {
    {"", 0.5f, 0.0f, 1.0f},         {" Wet", 0.8f, 0.0f, 1.0f},     {" Subtle", 0.3f, 0.0f, 1.0f},
    {" Pre 30", 0.5f, 0.06f, 1.0f}, {" Pre 80", 0.5f, 0.16f, 1.0f}, {" Short", 0.5f, 0.0f, 0.5f},
};

// Strips the extension, then a trailing " L" pair marker. "True Stereo Hall L.wav" gives "True
// Stereo Hall" and "Small Room.wav" gives "Small Room". A name without a dot keeps its full text,
// because rfind returns npos and substr then takes everything.
std::string stem(const std::string& name) {
    std::string s = name.substr(0, name.rfind('.'));
    if (s.size() > 2 && s[s.size() - 2] == ' ' && s.back() == 'L') s.resize(s.size() - 2); // pair marker
    return s;
}

void set_path(char* field, const std::string& path) {
    // A path as long as the field would leave no room for a terminating zero, so an equal length
    // throws as well.
    if (path.size() >= VST_Plugin_Program::kPathSize)
        throw std::runtime_error("Factory IR path does not fit its field: " + path);
    // Zeroing the whole field first means every byte after the path is zero in the written bank.
    std::memset(field, 0, VST_Plugin_Program::kPathSize);
    std::memcpy(field, path.data(), path.size());
}

} // namespace

const std::vector<IrFile>& ir_files() {
    // A function-local static, built once on the first call. The fields are, in order: name,
    // channels, seconds, decay, colour, seed, partner. The seeds 11 to 18 are all distinct, so
    // each file gets its own noise.
    static const std::vector<IrFile> files = {
        {"Small Room.wav", 2, 0.8, 0.35, 0.3, 11, ""},
        {"Studio Room.wav", 2, 1.2, 0.6, 0.5, 12, ""},
        {"Bright Plate.wav", 2, 2.0, 1.4, 0.05, 13, ""},
        {"Warm Chamber.wav", 2, 2.5, 1.8, 0.7, 14, ""},
        {"Concert Hall.wav", 2, 3.5, 2.6, 0.45, 15, ""},
        {"Dark Cathedral.wav", 2, 6.0, 5.0, 0.85, 16, ""},
        {"Mono Spring.wav", 1, 1.5, 1.0, 0.2, 17, ""},
        {"True Stereo Hall L.wav", 2, 3.0, 2.2, 0.4, 18, "True Stereo Hall R.wav"},
    };
    return files;
}

std::vector<std::string> ir_file_names() {
    std::vector<std::string> names;
    for (const IrFile& f : ir_files()) {
        names.push_back(f.name);
        if (!f.partner.empty()) names.push_back(f.partner);
    }
    return names;
}

void write_irs(const std::string& folder) {
    std::filesystem::create_directories(folder);
    for (const IrFile& f : ir_files()) {
        irgen::NoiseIr spec;
        spec.channels = f.channels;
        spec.sample_rate = kSampleRate;
        spec.seconds = f.seconds;
        spec.decay_seconds = f.decay_seconds;
        spec.colour = f.colour;
        spec.seed = f.seed;
        spec.peak = 0.5f;
        const std::string base = folder + "/";
        // A pair ignores f.channels for its files and writes two stereo files from one generated
        // pair: left goes to name, right goes to partner.
        if (f.partner.empty()) {
            irgen::write_audio(base + f.name, kFormat, kSampleRate, f.channels,
                               irgen::decaying_noise_ir(spec));
        } else {
            const irgen::TrueStereoPair pair = irgen::true_stereo_pair(spec);
            irgen::write_audio(base + f.name, kFormat, kSampleRate, 2, pair.left);
            irgen::write_audio(base + f.partner, kFormat, kSampleRate, 2, pair.right);
        }
    }
}

void write_bank(const std::string& folder, const std::string& ir_folder) {
    // 8 IR sets times 6 variations fill 48 programs; the check after the loops compares the count
    // with the bank's size.
    constexpr int kPrograms = plugin::bank::kPrograms;
    auto programs = std::make_unique<VST_Plugin_Program[]>(kPrograms);
    int p = 0;
    for (const IrFile& f : ir_files()) {
        for (const Variation& v : kVariations) {
            VST_Plugin_Program& r = programs[p++];
            const std::string name = stem(f.name) + v.suffix;
            // Copies at most kNameSize - 1 bytes, so the field's last byte is never written here.
            std::strncpy(r.name(), name.c_str(), VST_Plugin_Program::kNameSize - 1);
            set_path(r.ir1_a_path(), ir_folder + f.name);
            // Only pairs set the B path; every other program keeps the B path it was constructed
            // with.
            if (!f.partner.empty()) set_path(r.ir1_b_path(), ir_folder + f.partner);
            r.set_parameter(kIr1OnOff, 1.0f);
            // Mono Spring (1 channel) gets mono to stereo, True Stereo Hall gets true stereo, and
            // the other six get parallel stereo.
            r.set_parameter(kTopology, !f.partner.empty()
                                           ? kTrueStereo
                                           : (f.channels == 1 ? kMonoToStereo : kParallelStereo));
            r.set_parameter(kMix, v.mix);
            r.set_parameter(kPreDelay, v.pre_delay);
            r.set_parameter(kCropEnd, v.crop_end);
        }
    }
    if (p != kPrograms) throw std::runtime_error("The factory bank must hold 48 programs.");
    // Stamping works on the programs in memory once all their values are set, and it happens
    // before the file is written from them.
    plugin::bank::stamp_for_file({programs.get(), static_cast<std::size_t>(kPrograms)});
    std::filesystem::create_directories(folder);
    plugin::bank::write_bank_file(folder + "/" + kBankName,
                                  {programs.get(), static_cast<std::size_t>(kPrograms)}, 0);
}

} // namespace factorygen
