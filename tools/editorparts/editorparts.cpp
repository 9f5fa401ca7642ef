// Renders editor parts to PNG files, on a real effect: the IR display
// with a prepared true-stereo IR (IR view) and its EQ view with five bands, the plug-in's editor
// window with its IR file browser over a folder of generated IRs, and the about box.
// Usage: qv_editorparts <Resources folder> <output folder>
#include "editor/frame/effect_adapter.h"
#include "editor/about/about_box.h"
#include "editor/browser/file_browser.h"
#include "editor/frame/sd_editor.h"
#include "editor/display/vis_panel.h"
#include "gui/vstgui.h"
#include "platform/folders.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "plugin/effect/effect.h"
#include "plugin/parameter_ids.h"
#include "tools/irgen/irgen.h"

#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

using namespace VSTGUI;
namespace fs = std::filesystem;

namespace {

intptr host_callback(AEffect*, int32 opcode, int32, intptr, void* ptr, float) {
    if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
    if ((opcode == vst::audioMasterGetVendorString || opcode == vst::audioMasterGetProductString) && ptr) {
        std::snprintf(static_cast<char*>(ptr), 64, "editorparts");
        return 1;
    }
    return 0;
}

// The display floor the engine derives from the IR files' bit depth.
int floor_for_bits(int bits) {
    return bits == 32 ? -120 : bits == 24 ? -100 : bits == 20 ? -90 : -80;
}

struct Editor : display::DisplayEditor, CControlListener, VSTGUIEditorInterface {
    VST_Plugin* effect = nullptr;
    int channel = 0;
    int get_vis_db() override { return floor_for_bits(effect->prepared_irs().ir1_bit_depth); }
    int selected_ir_channel() override { return channel; }
    void set_selected_ir_channel(int c) override { channel = c; }
    bool channel_selection_enabled() override { return true; }
    bool auto_pair() override { return true; }
    float shown_value(long tag) override { return effect->getParameter(static_cast<int>(tag)); }
    void queue_redraw(CControl* control) override { control->invalid(); }
    void refresh_browser_rows() override {}
    void valueChanged(CControl*) override {}
};

// The lower pane's browser tab.
constexpr long kBrowserTab = 0;

// The tool's own preferences: the bundle's default file, as a first instance installs it, with
// a latency of 1024 samples (the about box then shows a delay). Complete, so the plug-in has
// nothing to add or tell about.
void write_settings() {
    CheckPrefs();
    set_latency_in_registry(1024);
}

void wait_for_ir(VST_Plugin& effect, unsigned before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((effect.ir_swap_count() == before || effect.is_program_change_pending()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool render_panel(display::CVisPanel* panel, Editor& editor, const std::string& path) {
    (void)editor;
    CFrame* frame = new CFrame(panel->size, nullptr, &editor);
    frame->addView(panel);
    panel->set_oc_dirty();
    frame->render();
    const bool ok = frame->writePng(path);
    frame->forget();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv_editorparts <Resources folder> <output folder>\n");
        return 2;
    }
    std::string resources = argv[1];
    if (resources.back() != '/') resources += '/';
    const fs::path out = argv[2];
    fs::create_directories(out);
    setResourceFolderOverride([resources] { return resources; });

    // A folder of its own: a name known in advance in the shared temporary folder could be
    // another user's, whose files would be written into or removed.
    std::string made = (fs::temp_directory_path() / "qv_editorparts-XXXXXX").string();
    if (::mkdtemp(made.data()) == nullptr) {
        std::perror("qv_editorparts: cannot make a temporary folder");
        return 1;
    }
    const fs::path root = made;
    const fs::path contents = root / "QuorvellaneVesk.vst" / "Contents";
    fs::create_directories(contents / "Resources");
    fs::create_directories(root / "library");
    fs::copy_file(std::string(QV_SOURCE_DIR) + "/resources/QuorvellaneVesk.xml",
                  contents / "Resources" / "QuorvellaneVesk.xml");
    const std::string config = (root / "config").string(), library = (root / "library").string();
    platform::set_folder_root_override(platform::FolderRoot::Preferences, [config] { return config + "/"; });
    platform::set_folder_root_override(platform::FolderRoot::Library, [library] { return library + "/"; });
    platform::set_bundle_path_override([c = contents.string()] { return c; });
    write_settings();

    // A folder of IRs: a true-stereo pair, a few mono and stereo files, two sub-folders.
    const fs::path irs = root / "Impulse Responses";
    fs::create_directories(irs / "Halls");
    fs::create_directories(irs / "Plates");
    irgen::NoiseIr spec;
    spec.sample_rate = 48000;
    spec.seconds = 2.5;
    spec.decay_seconds = 1.2;
    const auto pair = irgen::true_stereo_pair(spec);
    const std::string a = (irs / "Cathedral_L.wav").string(), b = (irs / "Cathedral_R.wav").string();
    irgen::write_audio(a, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, pair.left);
    irgen::write_audio(b, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, pair.right);
    for (const auto& [name, format, rate, seconds] :
         {std::tuple{"Small Room.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 0.6},
          std::tuple{"Spring Tank.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1.5},
          std::tuple{"Tunnel.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 3.2}}) {
        irgen::NoiseIr s = spec;
        s.sample_rate = rate;
        s.seconds = seconds;
        irgen::write_audio((irs / name).string(), format, rate, 2, irgen::decaying_noise_ir(s));
    }

    int status = 0;
    {
        VST_Plugin effect(host_callback, &editor::make_editor);
        VST_Plugin_Program& record = effect.current();
        std::snprintf(record.ir1_a_path(), VST_Plugin_Program::kPathSize, "%s", a.c_str());
        std::snprintf(record.ir1_b_path(), VST_Plugin_Program::kPathSize, "%s", b.c_str());
        effect.setParameter(plugin::kIRTplgy1, 0.5f); // true stereo
        effect.setParameter(plugin::kIROnOff1, 1.0f);
        effect.setParameter(plugin::kAttack1, 0.1f);
        effect.setParameter(plugin::kDecay1, 0.3f);
        effect.setParameter(plugin::kSustain1, 0.6f);
        effect.setParameter(plugin::kHold1, 0.5f);
        effect.setParameter(plugin::kRelease1, 0.6f);
        // The EQ: on, with a low cut, a low shelf, a peak, a high shelf and a high cut.
        effect.setParameter(plugin::kIR1Flt, 1.0f);
        // Fields per band: on, mode (low bands: peak, low cut, low shelf; high bands: peak,
        // high cut, high shelf), frequency, gain, Q.
        const float bands[5][5] = {{1, 0.5f, 0.08f, 0.5f, 0.5f},
                                   {1, 1.0f, 0.25f, 0.72f, 0.5f},
                                   {1, 0.0f, 0.52f, 0.3f, 0.6f},
                                   {1, 1.0f, 0.78f, 0.65f, 0.5f},
                                   {0, 0.5f, 0.93f, 0.5f, 0.5f}};
        for (int band = 0; band < 5; ++band)
            for (int field = 0; field < 5; ++field)
                effect.setParameter(plugin::ir1_band(band, field), bands[band][field]);
        const unsigned before = effect.ir_swap_count();
        effect.setSampleRate(48000.0f);
        wait_for_ir(effect, before);
        // The response at the start of the IR, as the editor's EQ view position asks.
        effect.update_ir1_filter_view_coeffs(0.0f, effect.prepared_irs().ir1_length);

        Editor editor;
        editor.effect = &effect;
        const auto source = editor::make_effect_adapter(effect);
        for (int mode : {display::kModeIr1, display::kModeIr1Eq}) {
            CBitmap* background = new CBitmap(display::kBackgroundBitmap);
            auto* panel = new display::CVisPanel(CRect(0, 0, background->getWidth(), background->getHeight()),
                                                 &editor, display::kTagVisPanel, background);
            background->forget();
            panel->set_parent_this_plugin(source.get());
            panel->set_editor_parent(&editor);
            panel->set_vis_mode(mode);
            const fs::path file = out / (mode == display::kModeIr1 ? "display_ir.png" : "display_eq.png");
            if (!render_panel(panel, editor, file.string())) status = 1;
            std::printf("%s\n", file.c_str());
        }

        // The plug-in's editor window with its browser over the IR folder.
        SDEditor& window_editor = *editor::sd_editor_of(effect.getEditor());
        window_editor.remembered_lower_tab = kBrowserTab;
        if (window_editor.open(nullptr)) {
            window_editor.file_browser->show_folder(irs.string());
            CFrame* frame = window_editor.frame_if_open();
            frame->render();
            const fs::path browser_png = out / "browser.png";
            if (!frame->writePng(browser_png.string())) status = 1;
            std::printf("%s\n", browser_png.c_str());
            window_editor.close();
        } else {
            status = 1;
        }

        // The about box, opened by a click on its hot spot.
        CBitmap* window_image = new CBitmap(130);
        CBitmap* box_image = new CBitmap(about::kAboutBitmap);
        CFrame* window = new CFrame(CRect(0, 0, window_image->getWidth(), 423), nullptr, &editor);
        window->setBackground(window_image);
        CRect box =
            about::about_box_rect(window_image->getWidth(), box_image->getWidth(), box_image->getHeight());
        auto* hot_spot = new about::CSplashScreen_ext1(about::hot_spot_rect(), &editor,
                                                       about::kTagAboutHotSpot, box_image, box, CPoint(0, 0));
        hot_spot->set_plugin_ptr_info(source.get(), &editor);
        window->addView(hot_spot);
        window_image->forget();
        box_image->forget();
        CPoint click(540, 185);
        window->onMouseDown(click, kLButton);
        window->render();
        const fs::path about_png = out / "about.png";
        if (!window->writePng(about_png.string())) status = 1;
        std::printf("%s\n", about_png.c_str());
        window->forget();
    }
    platform::set_folder_root_override(platform::FolderRoot::Preferences, {});
    platform::set_folder_root_override(platform::FolderRoot::Library, {});
    platform::set_bundle_path_override({});
    fs::remove_all(root);
    return status;
}
