/*
 * Loads a VST 2.x library with dlopen, calls its entry point with a static host callback, and owns
 * the returned effect record until destruction. The callback finds its HostedPlugin through the
 * record's user field, or through a thread-local pointer while the entry point is still running.
 * answer records automation, call counts and window size requests under a mutex, because the
 * effect may call from any thread. dispatch dereferences effect_ without checks; every constructed
 * object has an effect, since the constructor throws otherwise.
 */
#include "tools/qvhost/hosted_plugin.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>

namespace qvhost {

namespace {

// The instance being created: the effect may call back before its record reaches us.
thread_local HostedPlugin* constructing = nullptr;

using EntryPoint = vst::AEffect* (*)(vst::HostCallback);

} // namespace

// Example: "Reverb.vst", "Reverb.vst/" or any existing folder becomes
// Reverb.vst/Contents/x86_64-linux/Reverb.so; any other path is returned unchanged.
std::string HostedPlugin::library_path(const std::string& bundle_or_library) {
    namespace fs = std::filesystem;
    fs::path path(bundle_or_library);
    std::error_code error;
    // A trailing slash leaves filename() empty, so the extension is checked on the parent; an
    // error from is_directory counts as the path not being a folder.
    if (path.extension() == ".vst" || (path.filename().empty() && path.parent_path().extension() == ".vst") ||
        fs::is_directory(path, error)) {
        if (path.filename().empty()) path = path.parent_path();
        return (path / "Contents" / "x86_64-linux" / path.stem()).string() + ".so";
    }
    return path.string();
}

HostedPlugin::HostedPlugin(const std::string& bundle_or_library, HostOptions options)
    : options_(std::move(options)) {
    const std::string path = library_path(bundle_or_library);
    // RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps the
    // plug-in's symbols out of later lookups.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        const char* reason = dlerror();
        throw std::runtime_error("Cannot load " + path + ": " + (reason ? reason : "unknown error"));
    }
    auto entry = reinterpret_cast<EntryPoint>(dlsym(library_, "VSTPluginMain"));
    if (!entry) entry = reinterpret_cast<EntryPoint>(dlsym(library_, "main"));
    if (!entry) {
        dlclose(library_);
        throw std::runtime_error(path + " exports neither VSTPluginMain nor main");
    }
    // Set only for the entry call: a callback made during it has no record with user set yet, so
    // host_callback falls back to this pointer.
    constructing = this;
    effect_ = entry(&host_callback);
    constructing = nullptr;
    // A record without the magic number is not treated as an effect; it is dropped and the library
    // unloaded before throwing.
    if (!effect_ || effect_->magic != vst::kEffectMagic) {
        effect_ = nullptr;
        dlclose(library_);
        throw std::runtime_error(path + " returned no effect");
    }
    // From here on, callbacks reach this object through the record itself, from any thread.
    effect_->user = this;
    dispatch(vst::effOpen);
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, options_.sample_rate);
    dispatch(vst::effSetBlockSize, 0, options_.block_size);
}

HostedPlugin::~HostedPlugin() {
    if (effect_) {
        // Suspend, then close, then unload: the effect's code lives in the library, so dlclose
        // must come after every call into it.
        dispatch(vst::effMainsChanged, 0, 0);
        effect_->dispatcher(effect_, vst::effClose, 0, 0, nullptr, 0.0f);
    }
    if (library_) dlclose(library_);
}

vst::intptr HostedPlugin::dispatch(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                                   float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string HostedPlugin::text(vst::int32 opcode, vst::int32 index, vst::intptr value) {
    // Zeroed so that an effect that writes nothing yields an empty string.
    char buffer[256] = {};
    dispatch(opcode, index, value, buffer);
    // Forces a terminator even when the effect fills all 256 bytes.
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

std::vector<unsigned char> HostedPlugin::get_chunk(bool program_only) {
    void* data = nullptr;
    // The effect returns the size and points data at its bytes, which are copied into the returned
    // vector straight away.
    const vst::intptr size = dispatch(vst::effGetChunk, program_only ? 1 : 0, 0, &data);
    // A zero or negative size, or a null pointer, yields an empty vector.
    if (size <= 0 || !data) return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return {bytes, bytes + size};
}

vst::intptr HostedPlugin::set_chunk(std::span<const unsigned char> bytes, bool program_only) {
    // Hosts hand over their own copy; the effect must not keep the pointer.
    std::vector<unsigned char> copy(bytes.begin(), bytes.end());
    return dispatch(vst::effSetChunk, program_only ? 1 : 0, static_cast<vst::intptr>(copy.size()),
                    copy.data());
}

int HostedPlugin::host_calls(vst::int32 opcode) const {
    std::lock_guard lock(answers_);
    // An opcode that was never called back is absent from the map and counts as 0.
    auto found = calls_.find(opcode);
    return found == calls_.end() ? 0 : found->second;
}

vst::intptr HostedPlugin::host_callback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                        vst::intptr value, void* ptr, float opt) {
    // During the entry call, effect may be null or its user unset, so constructing is used; a
    // callback from another thread at that moment finds no instance.
    HostedPlugin* host = effect && effect->user ? static_cast<HostedPlugin*>(effect->user) : constructing;
    // With no instance, only the version query gets an answer.
    if (!host) return opcode == vst::audioMasterVersion ? vst::kVstVersion : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

vst::intptr HostedPlugin::answer(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                                 float opt) {
    std::lock_guard lock(answers_);
    // Every opcode is counted, including the ones the switch answers with 0.
    ++calls_[opcode];
    auto copy_text = [ptr](const std::string& text) -> vst::intptr {
        if (!ptr) return 0;
        // Copies at most kVstMaxVendorStrLen bytes and writes a terminator at that index, so the
        // caller's buffer needs room for one byte more.
        std::strncpy(static_cast<char*>(ptr), text.c_str(), vst::kVstMaxVendorStrLen);
        static_cast<char*>(ptr)[vst::kVstMaxVendorStrLen] = 0;
        return 1;
    };
    switch (opcode) {
    case vst::audioMasterVersion:
        return vst::kVstVersion;
    case vst::audioMasterAutomate:
        automation_.emplace_back(index, opt);
        return 1;
    case vst::audioMasterGetSampleRate:
        return static_cast<vst::intptr>(options_.sample_rate);
    case vst::audioMasterGetBlockSize:
        return options_.block_size;
    case vst::audioMasterGetVendorString:
        return copy_text(options_.vendor);
    case vst::audioMasterGetProductString:
        return copy_text(options_.product);
    case vst::audioMasterGetVendorVersion:
        return 1;
    case vst::audioMasterGetCurrentProcessLevel:
        return options_.process_level;
    case vst::audioMasterSizeWindow:
        // index carries the width and value the height; window_size() returns the pair.
        window_size_ = {static_cast<int>(index), static_cast<int>(value)};
        return 1;
    case vst::audioMasterIOChanged:
    case vst::audioMasterUpdateDisplay:
    case vst::audioMasterBeginEdit:
    case vst::audioMasterEndEdit:
        return 1;
    // Any other request is answered with 0.
    default:
        return 0;
    }
}

std::string id_text(vst::int32 id) {
    std::string text;
    // Reads the four bytes from the most significant down; for example, 0x38333370 gives "833p".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xff);
        // A single byte outside printable ASCII (32 to 126) makes the whole id print as hex, so
        // 0x00000001 becomes "0x00000001".
        if (c < 32 || c > 126) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(id));
            return hex;
        }
        text += c;
    }
    return text;
}

} // namespace qvhost
