// A stand-in engine for slot selection: parameters in a map, the four slot paths, and every
// parameter write recorded in order.
#pragma once

#include "editor/browser/slot_selection.h"
#include "plugin/parameter_ids.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

class RecordingEngine : public browser::SlotEngine {
  public:
    struct Write {
        int index;
        float value;
        bool operator==(const Write&) const = default;
    };
    float get_parameter(int index) override { return parameters[index]; }
    void set_parameter(int index, float value) override {
        parameters[index] = value;
        writes.push_back({index, value});
    }
    std::string slot_path(browser::Slot slot) override { return paths[static_cast<size_t>(slot)]; }
    void store_slot_path(browser::Slot slot, const std::string& path) override {
        paths[static_cast<size_t>(slot)] = path;
    }
    std::string ir_folder() override { return folder; }
    void* owner_window() override { return nullptr; }

    // The reload commands sent, in order.
    std::vector<int> commands() const {
        std::vector<int> sent;
        for (const Write& w : writes)
            if (w.index >= plugin::kFirstEngineCommand) sent.push_back(w.index);
        return sent;
    }
    const std::string& path(browser::Slot slot) const { return paths[static_cast<size_t>(slot)]; }

    std::map<int, float> parameters;
    std::array<std::string, 4> paths;
    std::vector<Write> writes;
    std::string folder;
};

} // namespace qvtest
