// The built bundle loaded as a host loads it: dlopen, the entry point, then the effect record
// only. Also the exports of the library and that unloading really unloads it.
#include "plugin/parameter_ids.h"
#include "tools/qvhost/hosted_plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kBundle = QV_BUNDLE_DIR;
const std::string kLibrary = kBundle + "/Contents/x86_64-linux/QuorvellaneVesk.so";

enum class Symbols { exported, imported };

// Names of the global or weak symbols of a shared library's dynamic symbol table: those it
// defines (exports) or those it leaves undefined (imports).
std::set<std::string> dynamic_symbols(const std::string& path, Symbols which) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    auto section = [&](std::size_t i) {
        Elf64_Shdr s{};
        const std::size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        if (at + sizeof s <= bytes.size()) std::memcpy(&s, bytes.data() + at, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (std::size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym symbol;
            const std::size_t at = symbols.sh_offset + k * sizeof symbol;
            if (at + sizeof symbol > bytes.size()) break;
            std::memcpy(&symbol, bytes.data() + at, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            const bool defined = symbol.st_shndx != SHN_UNDEF;
            if (defined != (which == Symbols::exported) || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            const std::size_t name_at = strings.sh_offset + symbol.st_name;
            if (name_at < bytes.size()) names.insert(std::string(bytes.data() + name_at));
        }
    }
    return names;
}

TEST(BundleAbi, ExportsOnlyTheEntryPoints) {
    EXPECT_EQ(dynamic_symbols(kLibrary, Symbols::exported), (std::set<std::string>{"VSTPluginMain", "main"}));
}

// FFTW is linked in privately: the bundle shares no planner or wisdom with the host's process.
TEST(BundleAbi, NeitherExportsNorImportsFftw) {
    ASSERT_FALSE(dynamic_symbols(kLibrary, Symbols::imported).empty()); // the C library's at least
    for (Symbols which : {Symbols::exported, Symbols::imported})
        for (const std::string& name : dynamic_symbols(kLibrary, which))
            EXPECT_NE(name.rfind("fftw", 0), 0u) << name;
}

TEST(BundleAbi, BundleFolderHasItsLayout) {
    EXPECT_EQ(qvhost::HostedPlugin::library_path(kBundle), kLibrary);
    std::ifstream library(kLibrary);
    EXPECT_TRUE(library.good());
    std::ifstream resources(kBundle + "/Contents/Resources/.");
    EXPECT_TRUE(resources.good());
}

TEST(BundleAbi, IdentityThroughTheRecord) {
    qvhost::HostedPlugin plugin(kBundle);
    const vst::AEffect& record = plugin.record();
    EXPECT_EQ(record.magic, vst::kEffectMagic);
    EXPECT_EQ(qvhost::id_text(record.uniqueID), "833p");
    EXPECT_EQ(record.numInputs, 2);
    EXPECT_EQ(record.numOutputs, 2);
    EXPECT_EQ(record.numPrograms, 48);
    EXPECT_EQ(record.numParams, 101);
    EXPECT_TRUE(record.flags & vst::effFlagsCanReplacing);
    EXPECT_TRUE(record.flags & vst::effFlagsProgramChunks);
    EXPECT_EQ(record.object != nullptr, true);
    EXPECT_EQ(plugin.dispatch(vst::effGetVstVersion), 2400);
    EXPECT_EQ(plugin.dispatch(vst::effGetPlugCategory), vst::kPlugCategEffect);
    EXPECT_EQ(plugin.dispatch(vst::effGetVendorVersion), 1300);
    EXPECT_EQ(plugin.text(vst::effGetEffectName), "Quorvellane Vesk");
    EXPECT_EQ(plugin.text(vst::effGetVendorString), "Pallisandrex");
    EXPECT_EQ(plugin.text(vst::effGetProductString), "Quorvellane Vesk");
}

TEST(BundleAbi, ParametersProgramsChunksAndProcessing) {
    qvhost::HostedPlugin plugin(kBundle);
    for (int i = 0; i < plugin.record().numParams; ++i) {
        const std::string name = plugin.parameter_name(i);
        EXPECT_LE(name.size(), 8u) << i;
        EXPECT_TRUE(std::isfinite(plugin.get_parameter(i))) << i;
        plugin.parameter_display(i);
        plugin.parameter_label(i);
    }
    for (int p = 0; p < plugin.record().numPrograms; ++p)
        EXPECT_FALSE(plugin.program_name(p).empty()) << p;

    plugin.dispatch(vst::effSetProgram, 0, 5);
    EXPECT_EQ(plugin.dispatch(vst::effGetProgram), 5);
    plugin.dispatch(vst::effSetProgram, 0, 48); // out of range: ignored
    EXPECT_EQ(plugin.dispatch(vst::effGetProgram), 5);

    const auto bank = plugin.get_chunk(false);
    ASSERT_FALSE(bank.empty());
    EXPECT_EQ(plugin.set_chunk(bank, false), 1);
    EXPECT_EQ(plugin.get_chunk(false), bank);

    plugin.resume();
    std::vector<float> left(512, 0.0f), right(512, 0.0f), out_left(512, 1.0f), out_right(512, 1.0f);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {out_left.data(), out_right.data()};
    for (int block = 0; block < 4; ++block)
        plugin.process(inputs, outputs, 512);
    for (float sample : out_left)
        ASSERT_TRUE(std::isfinite(sample));
    plugin.suspend();
}

TEST(BundleAbi, HostileCallsAreAnsweredSafely) {
    qvhost::HostedPlugin plugin(kBundle);
    EXPECT_EQ(plugin.dispatch(vst::effGetParamName, plugin::kGain, 0, nullptr), 0);
    EXPECT_EQ(plugin.dispatch(vst::effSetChunk, 0, 100, nullptr), 0);
    const std::vector<unsigned char> garbage(7, 0xAB);
    plugin.set_chunk(garbage, false);
    plugin.set_chunk(garbage, true);
    EXPECT_EQ(plugin.dispatch(12345, 0, 0, nullptr), 0);
    EXPECT_TRUE(std::isfinite(plugin.get_parameter(-1)));
    EXPECT_TRUE(std::isfinite(plugin.get_parameter(100000)));
    plugin.set_parameter(-1, 0.5f);
    plugin.set_parameter(100000, 0.5f);
    plugin.set_parameter(plugin::kGain, std::nanf(""));
}

TEST(BundleAbi, UnloadingReallyUnloads) {
    { qvhost::HostedPlugin plugin(kBundle); }
    void* still_there = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still_there, nullptr);
    if (still_there) dlclose(still_there);
}

TEST(BundleAbi, ExceptionsNeverCrossTheEntryPoints) {
    qvhost::HostOptions options;
    options.vendor = "throw in factory";
    EXPECT_THROW(qvhost::HostedPlugin(QV_THROWING_PLUGIN, options), std::runtime_error); // no effect returned

    qvhost::HostedPlugin plugin(QV_THROWING_PLUGIN);
    plugin.set_parameter(0, 1.0f); // arms the effect: every entry now throws
    char text[64] = {};
    void* data = nullptr;
    float buffer[8] = {};
    float* channels[] = {buffer, buffer};
    EXPECT_NO_THROW(plugin.process(channels, channels, 8));
    EXPECT_NO_THROW(plugin.set_parameter(3, 0.5f));
    EXPECT_EQ(plugin.get_parameter(3), 0.0f);
    EXPECT_EQ(plugin.dispatch(vst::effSetProgram, 0, 2), 0);
    EXPECT_EQ(plugin.dispatch(vst::effGetParamName, 1, 0, text), 0);
    EXPECT_EQ(plugin.dispatch(vst::effGetChunk, 0, 0, &data), 0);
    EXPECT_EQ(plugin.dispatch(vst::effSetChunk, 0, 8, buffer), 0);
    EXPECT_EQ(plugin.dispatch(vst::effCanDo, 0, 0, text), 0);
    plugin.resume();
} // the destructor's suspend throws inside the plug-in too

} // namespace
