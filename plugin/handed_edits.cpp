#include "plugin/handed_edits.h"

namespace plugin {

// Every access is sequentially consistent: a holder that looks for edits after releasing the
// lock sees every edit whose thread then found the lock still held (the record lock's holds in
// effect_records.cpp rely on it).
void HandedEdits::push(int index, float value) {
    const auto i = static_cast<std::size_t>(index);
    slots_[i].store(kWaiting | std::bit_cast<std::uint32_t>(value));
    marks_[i / kMarkBits].fetch_or(std::uint64_t{1} << (i % kMarkBits));
}

std::optional<float> HandedEdits::value_of(int index) const {
    const std::uint64_t slot = slots_[static_cast<std::size_t>(index)].load();
    if ((slot & kWaiting) == 0) return std::nullopt;
    return std::bit_cast<float>(static_cast<std::uint32_t>(slot));
}

bool HandedEdits::any() const {
    for (const auto& word : marks_)
        if (word.load() != 0) return true;
    return false;
}

} // namespace plugin
