// A page engine with chosen values, the editor's images from the build's bundle, and helpers
// that find a page's controls by tag.
#pragma once

#include "editor/pages/builders/page_builders.h"
#include "gui/vstgui.h"

#include <map>
#include <string>
#include <vector>

namespace pagetest {

class FakePageEngine : public editor::pages::PageEngine {
  public:
    std::map<int, float> parameters;
    bool live = false;
    float full_length = 4000.0f, length = 2000.0f;
    float gain_min = -50.0f, gain_max = 50.0f;
    std::string path_a, path_b;
    float topology = 0.0f;
    std::vector<editor::pages::BandReading> bands = std::vector<editor::pages::BandReading>(5);
    int current = 0;
    std::vector<std::string> names;
    int lock = 0;
    std::string ir_folder = "unchanged";

    FakePageEngine() {
        for (int i = 0; i < 48; ++i)
            names.push_back("Program " + std::to_string(i + 1));
    }
    float get_parameter(int index) override {
        const auto it = parameters.find(index);
        return it == parameters.end() ? 0.25f : it->second;
    }
    bool live_host() override { return live; }
    int ir1_full_length_ms() override { return static_cast<int>(full_length); }
    int ir1_length_ms() override { return static_cast<int>(length); }
    float ir_gain_min() override { return gain_min; }
    float ir_gain_max() override { return gain_max; }
    std::string ir1_a_path() override { return path_a; }
    std::string ir1_b_path() override { return path_b; }
    float ir1_topology() override { return topology; }
    editor::pages::BandReading ir1_band(int band) override {
        return bands.at(static_cast<std::size_t>(band));
    }
    int current_program() override { return current; }
    std::string program_name(int program) override { return names.at(static_cast<std::size_t>(program)); }
    int wet_lock() override { return lock; }
    void set_wet_lock(int value) override { lock = value; }
    void set_ir_folder(const std::string& folder) override { ir_folder = folder; }
};

struct Listener : VSTGUI::CControlListener {
    std::vector<long> tags;
    void valueChanged(VSTGUI::CControl* control) override { tags.push_back(control->getTag()); }
};

// Points the toolkit at the images drawn into the build's bundle, for the test's life.
struct BundleImages {
    BundleImages();
    ~BundleImages();
};

VSTGUI::CCoord w(long image);
VSTGUI::CCoord h(long image);

// A page container of the given size on a frame kept for the test.
struct Page {
    explicit Page(VSTGUI::CCoord width = 599, VSTGUI::CCoord height = 170);
    ~Page();
    VSTGUI::CFrame* frame;
    VSTGUI::CViewContainer* container;
};

// The controls of a container with a tag (in creation order).
std::vector<VSTGUI::CControl*> with_tag(VSTGUI::CViewContainer* page, long tag);
VSTGUI::CControl* first_with_tag(VSTGUI::CViewContainer* page, long tag);
std::string rect_text(const VSTGUI::CRect& r);
// The text a display shows now (through its converter).
std::string shown_text(VSTGUI::CControl* control);

} // namespace pagetest
