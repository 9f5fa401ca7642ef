// The "Settings" page: seven menus for the preferences that outlive a project. Building it
// reads each setting, shows the stored choice and applies the auto-pair flag, the IR folder
// and the wet lock. A setting that cannot be read is reported and the page is built on.
#include "editor/pages/builders/page_builders.h"
#include "platform/notice_queue.h"
#include "platform/settings.h"

#include <exception>
#include <functional>

namespace editor::pages {

using namespace VSTGUI;

namespace {

// Each settings menu carries its own tag here, and the tag is the value by which its control is
// told apart from the editor's other controls.
enum SettingsTag : long {
    kLatencyTag = 333,
    kSampleRateTag = 334,
    kHomeFolderTag = 335,
    kWetLockTag = 336,
    kAutoPairTag = 338,
    kDialsTag = 339,
    kIrDisplayTag = 341,
};

using platform::kCaption;
// Type 0 given to MessageBoxA, a plain notice box with a single OK button.
constexpr int kNotice = 0;
// Index matches the latency menu's entries: stored 512 is at index 3, the fourth entry "512
// samples".
constexpr int kLatencies[] = {0, 128, 256, 512, 1024, 2048, 4096, 8192};
// Entry 2 of the home-folder menu, "User Default".
constexpr long kHomeFolderDefaultEntry = 2;

// Runs a settings read; a failure is shown as its text and the suffix, and false returned.
bool guarded(const std::function<void()>& read, const char* suffix, const char* caption) {
    // Only std::exception is caught, so any other throw passes on to the builder; the bool lets a
    // caller add a fallback, as the home-folder read does.
    try {
        read();
        return true;
    } catch (const std::exception& failure) {
        // For example a failure reading "no key" with the latency suffix shows "no key: Seen
        // during latency switch".
        const std::string text = std::string(failure.what()) + suffix;
        MessageBoxA(nullptr, text.c_str(), caption, kNotice);
        return false;
    }
}

// The menu's rect is the image's own size at (x, y), so the image fills it exactly; its text is
// right-aligned.
COptionMenu* settings_menu(PageContext& context, long tag, CCoord x, CCoord y, long image,
                           std::initializer_list<const char*> entries) {
    CBitmap* bitmap = context.bitmaps.get(image);
    COptionMenu* menu = make_menu(context, tag, rect_at(x, y, bitmap->getWidth(), bitmap->getHeight()),
                                  bitmap, kTextMenu, entries);
    style_text(menu, context.colours, kRightText);
    return menu;
}

} // namespace

// Only the stored strings "1" and "2" pick entries 1 and 2; anything else, the empty string
// included, falls back to entry 0, "Host Rate Independent".
long sample_rate_entry(const std::string& srnorm) {
    if (srnorm == "1") return 1;
    if (srnorm == "2") return 2;
    return 0;
}

// A linear search of kLatencies; a stored value not in the table, such as 300, gives entry 0,
// "Zero delay".
long latency_entry(int latency) {
    for (long entry = 0; entry < static_cast<long>(std::size(kLatencies)); ++entry)
        if (kLatencies[entry] == latency) return entry;
    return 0;
}

void build_settings_page(CViewContainer* page, PageContext& context, SettingsValues& values,
                         SettingsControls& controls) {
    BitmapSlots& images = context.bitmaps;
    PageEngine& engine = context.engine;
    // Menus are placed by their right edge: x is the edge minus the image width, so edges fall at
    // 182, 320 and 413.
    const CCoord wide = images.width(kWideMenuImage), narrow = images.width(kMenuImage);

    controls.sample_rate = settings_menu(
        context, kSampleRateTag, 182 - wide, 59, kWideMenuImage,
        {"Host Rate Independent     ", "Host Rate Dependent     ", "Downsample if >48kHz     "});
    // On a failed read setValue is never reached, so the menu keeps the value it was made with.
    guarded(
        [&] {
            controls.sample_rate->setValue(
                static_cast<float>(sample_rate_entry(extract_data_from_registry_sr_gain())));
        },
        ": Seen during SR Normalisation loading switch", kCaption);
    controls.sample_rate->invalid();
    add(page, controls.sample_rate);

    controls.latency =
        settings_menu(context, kLatencyTag, 182 - wide, 98, kWideMenuImage,
                      {"Zero delay     ", "128 samples     ", "256 samples     ", "512 samples     ",
                       "1024 samples     ", "2048 samples     ", "4096 samples     ", "8192 samples     "});
    add(page, controls.latency);
    guarded(
        [&] {
            controls.latency->setValue(
                static_cast<float>(latency_entry(extract_data_from_registry_latency())));
        },
        ": Seen during latency switch", kCaption);

    // Read into values first so the menu shows it; nonzero means on, and a failed read leaves the
    // earlier values.auto_pair in place.
    guarded([&] { values.auto_pair = extract_data_from_registry_auto_pair_ts() != 0; },
            ": Seen during auto-pair switch", kCaption);
    controls.auto_pair = settings_menu(context, kAutoPairTag, 320 - wide, 59, kWideMenuImage,
                                       {"Off     ", "Attempt Pairing     "});
    controls.auto_pair->setValue(values.auto_pair ? 1.0f : 0.0f);
    add(page, controls.auto_pair);

    controls.home_folder =
        settings_menu(context, kHomeFolderTag, 320 - wide, 98, kWideMenuImage,
                      {"Most Recent     ", "Current IR     ", "User Default     ", "Set Default     "});
    guarded(
        [&] {
            // 0 (Most Recent) clears the IR folder, 1 (Current IR) leaves it, 2 (User Default)
            // loads the stored folder and 3 only selects the entry; a value such as 5 changes
            // neither menu nor folder.
            const int h = extract_data_from_registry_home_pref();
            if (h >= 0 && h <= 3) controls.home_folder->setValue(static_cast<float>(h));
            if (h == 0) engine.set_ir_folder("");
            // A failed folder read is reported by this inner guard alone, so the outer read still
            // counts as done, and the menu is then set to User Default.
            if (h == 2 && !guarded([&] { engine.set_ir_folder(extract_data_from_registry_home_pref_dir()); },
                                   ": Seen during home-pref switch", kCaption))
                controls.home_folder->setValue(static_cast<float>(kHomeFolderDefaultEntry));
        },
        ": Seen during home-pref switch", kCaption);
    add(page, controls.home_folder);

    controls.dials = settings_menu(context, kDialsTag, 413 - narrow, 59, kMenuImage,
                                   {"Circular     ", "Rel. Circular     ", "Slider     "});
    // Taken from values, not read from the settings store.
    controls.dials->setValue(static_cast<float>(values.knob_mode));
    add(page, controls.dials);

    controls.wet_lock = settings_menu(context, kWetLockTag, 413 - narrow, 98, kMenuImage,
                                      {"Off (Insert)     ", "Wet (Send)     ", "Bank Default     "});
    // The engine takes the stored lock, and the menu then shows the engine's value, so after a
    // failed read it shows whatever lock the engine already held.
    guarded([&] { engine.set_wet_lock(extract_data_from_registry_wet_lock()); },
            ": Seen during wet-lock switch", kCaption);
    const int lock = engine.wet_lock();
    // Only 0 to 2 match the three entries; any other lock leaves the menu's value as made.
    if (lock >= 0 && lock <= 2) controls.wet_lock->setValue(static_cast<float>(lock));
    if (values.mix_display) values.mix_display->invalid();
    add(page, controls.wet_lock);

    // The seventh menu stands at x 415 whatever the image's width.
    controls.ir_display =
        settings_menu(context, kIrDisplayTag, 415, 59, kMenuImage, {"Multiple      ", "IRx-All Only      "});
    // Channel selection on shows entry 0, "Multiple"; off shows entry 1, "IRx-All Only".
    controls.ir_display->setValue(values.channel_selection ? 0.0f : 1.0f);
    add(page, controls.ir_display);

    controls.busy_lamp = add_busy_lamp(page, context, 586, 4);
    // Comes last, after every bitmap get and width read of this page.
    images.release_all();
}

} // namespace editor::pages
