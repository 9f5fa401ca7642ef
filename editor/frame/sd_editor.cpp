// The editor object: construction, the settings it keeps, opening and closing the window, the
// tab views, the IR display and section switches, the about hot spot and the lower pane.
#include "editor/frame/sd_editor.h"

#include "editor/about/about_box.h"
#include "editor/browser/file_browser.h"
#include "editor/browser/sd_editor_links.h"
#include "editor/browser/slot_selection.h"
#include "editor/display/display_links.h"

#include "platform/notice_queue.h"
#include "platform/sync_primitives.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "plugin/effect_constants.h"
#include "plugin/parameter_ids.h"
#include "plugin/plugin_programs.h"
#include "vst/editor_adapter.h"

#include <exception>
#include <optional>

using namespace VSTGUI;
using namespace editor;

namespace {

// Bitmap numbers of the window's structure.
constexpr long kBackgroundImage = 130;
constexpr long kSectionSwitchImage = 141;
constexpr long kDisplayImage = 145;
constexpr long kMainTabsImage = 148;
constexpr long kBandTabsImage = 149;
constexpr long kIrPageImage = 152;
constexpr long kEqPageImage = 153;
constexpr long kBandTabBackground = 158;
constexpr long kBandPageImage = 159;
constexpr long kSettingsPageImage = 160;
constexpr long kBrowserPageImage = 179;
constexpr long kPresetsPageImage = 180;
constexpr long kAllBandsPageImage = 192;
// Images all pages of one opening share.
constexpr long kSharedImages[] = {136, 137, 138, 139, 140, 133, 134, 135};

// Index of the "1-5" tab. The five single-band pages take tabs 0 to 4 and that page is added
// sixth, so it sits at 5 and is the band page selected when the window opens.
constexpr int kStarPage = 5; // "1-5"
// Passed as a float to set_dials_zoom_factor once all the tab pages have been built.
constexpr int kDialZoom = 8;

// Where the structure sits in the window.
constexpr CCoord kMainTabLeft = 12, kMainTabTop = 7;
constexpr CCoord kBandTabLeft = 50, kBandTabTop = 24;
constexpr CCoord kLowerTabLeft = 12, kLowerTabTop = 407;
constexpr CCoord kDisplayLeft = 13, kDisplayTop = 199;

// Shown by open in a message box only under a host reporting the wrapper, and only when the
// first-run marker cannot be read.
constexpr const char* kAdviceText =
    "In order to optimise the performance of Quorvellane and other multi-threaded plug-ins it is recommended "
    "to "
    "configure Pro Tools to use one less than the total number of CPUs on multi-core computers.\n\nThis can "
    "be "
    "set by editing the value of 'Host Processors' located in 'Setup, Playback Engine'.";

// The section switches: tag, position in the switch container, parameter shown.
struct SectionSwitch {
    // The tag is both the button's tag and the control slot it is recorded in.
    int tag;
    CCoord x, y;
    // Read from the effect to give the new button its starting state.
    int parameter;
};
using namespace plugin;
// set_up_vis makes one on/off button per entry. Its height is half the switch image's height, and
// it sits at x, y inside the switch container. Both chain switches show kIRChain, and the last
// three entries use the parameter id as their tag.
constexpr SectionSwitch kSectionSwitches[] = {{kTagSwitchIr1On, 111, 78, kIROnOff1},
                                              {kTagSwitchIr2On, 111, 120, kIROnOff2},
                                              {kTagSwitchIr1Eq, 156, 78, kIR1Flt},
                                              {kTagSwitchIr2Eq, 156, 120, kIR2Flt},
                                              {kTagSwitchDelayIr1L, 198, 78, kDly1LTgl},
                                              {kTagSwitchDelayIr1R, 213, 78, kDly1RTgl},
                                              {kTagSwitchDelayIr2L, 198, 120, kDly2LTgl},
                                              {kTagSwitchDelayIr2R, 213, 120, kDly2RTgl},
                                              {kTagSwitchChorusIr1, 261, 78, kChr1Tgle},
                                              {kTagSwitchChorusIr2, 261, 120, kChr2Tgle},
                                              {kTagSwitchChorusMaster, 388, 92, kChrMTgle},
                                              {kTagSwitchMasterEq, 446, 92, kFilters},
                                              {kTagSwitchDelayMasterL, 497, 92, kDlyMLTgl},
                                              {kTagSwitchDelayMasterR, 512, 92, kDlyMRTgl},
                                              {kTagSwitchChainA, 74, 109, kIRChain},
                                              {kTagSwitchChainB, 299, 81, kIRChain},
                                              {kIR1St, 330, 83, kIR1St},
                                              {kIR2St, 326, 121, kIR2St},
                                              {kMasterSt, 578, 19, kMasterSt}};

// A bitmap released at the end of a scope.
struct BitmapRef {
    // The CBitmap created here starts with one reference, which this wrapper owns. Views given the
    // bitmap hold their own references, so it outlives the scope while they use it.
    explicit BitmapRef(long id) : bitmap(new CBitmap(CResourceDescription(id))) {}
    ~BitmapRef() { bitmap->forget(); }
    // Copying is barred so that forget runs once per wrapper.
    BitmapRef(const BitmapRef&) = delete;
    BitmapRef& operator=(const BitmapRef&) = delete;
    CBitmap* operator->() const { return bitmap; }
    CBitmap* get() const { return bitmap; }
    CBitmap* bitmap;
};

// A setting read that falls back on failure.
template <class Read> auto try_setting(Read read) -> std::optional<decltype(read())> {
    // Only a std::exception from the read becomes an empty optional; any other exception still
    // propagates.
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

// ---------------------------------------------------------------- the effect link

void EffectLink::beginEdit(long index) {
    // The host-facing long index is narrowed to the effect's int interface.
    effect_->begin_edit(static_cast<int>(index));
}
void EffectLink::endEdit(long index) {
    effect_->end_edit(static_cast<int>(index));
}
bool EffectLink::sizeWindow(long width, long height) {
    return effect_->size_window(static_cast<int>(width), static_cast<int>(height));
}

// ---------------------------------------------------------------- construction

SDEditor::SDEditor(std::unique_ptr<EffectForEditor> effect)
    : EffectLink(std::move(effect)), AEffGUIEditor(this) {
    // Every GUI pointer starts null before anything can read it. At this point file_browser is
    // still empty, so nothing is closed.
    null_gui_objects();
    file_browser = std::make_unique<browser::FileBrowser>(*effect_, browser::make_editor_browser_links(*this),
                                                          browser::make_registry_location_settings());
    display_link = display::make_editor_display_link(*this);
    // The browser's first folder is that of IR 1.
    file_browser->start_at_current_ir1_folder();

    // A missing or unreadable "HideLowerPane" is written as 1 and the pane starts hidden (the
    // compact window), never the default file's value. The user did not ask for that write: it
    // never waits for the preferences lock nor touches a file that stays unread.
    const auto hide = try_setting([] { return extract_data_from_registry_int("HideLowerPane"); });
    // Only a stored 1 hides the pane; any other value that can be read, such as 0 or 2, shows it.
    if (hide) {
        lower_pane_hidden = *hide == 1;
    } else {
        lower_pane_hidden = true;
        write_back_setting("HideLowerPane", "1");
    }
    // The destructor writes the setting back only when it differs from this copy. For example, if
    // 1 is read and the user then shows the pane, the destructor stores 0; if nothing changes,
    // nothing is written.
    lower_pane_hidden_as_stored = lower_pane_hidden;
    rect.top = 0;
    rect.left = 0;
    rect.right = kWindowWidth;
    // The window's height follows the pane: the compact height when hidden, the full height when
    // shown.
    rect.bottom = lower_pane_hidden ? kHeightPaneHidden : kHeightPaneShown;

    // A missing or unreadable "DialsMode" is circular mode (no default stands in for it).
    const auto dials = try_setting([] { return extract_data_from_registry_dials_mode(); });
    // A readable value outside 0..2 leaves the knob mode as it was.
    if (!dials)
        setKnobMode(kCircularMode);
    else if (*dials >= 0 && *dials <= 2)
        setKnobMode(*dials);

    // The program clipboard starts as a reset program, so it holds defaults before any copy.
    program_clipboard = std::make_unique<VST_Plugin_Program>();
    program_clipboard->reset();
    // Selects the second lower tab, "Presets", on the first open. close replaces this with the tab
    // the user left selected.
    remembered_lower_tab = 1;
    ir1_eq_view_position = 0.0f;
    ir2_eq_view_position = 0.0f;
    selected_ir1_channel = selected_ir2_channel = 0;

    const auto selection = try_setting([] { return extract_data_from_registry_int("IRVisSelectionMode"); });
    // Channel selection is on only when the setting reads exactly 0; a missing or unreadable value
    // turns it off.
    channel_selection = selection && *selection == 0;
    // The palettes are filled here and again on every open.
    configure_scheme_colours();
}

SDEditor::~SDEditor() {
    try {
        // A window still open when the editor is destroyed is closed first, so its views are
        // released while the editor still exists.
        if (frame != nullptr || isOpen()) close();
    } catch (...) {
        // Nothing may escape into the effect's destructor.
    }
    // Only a change the user made is stored: an unchanged value written back would wait for the
    // lock, or set aside a file that stays unread. One that cannot be stored is said once.
    if (lower_pane_hidden == lower_pane_hidden_as_stored) return;
    try {
        try {
            // Stores 1 for hidden and 0 for shown.
            set_data_in_registry_int("HideLowerPane", lower_pane_hidden ? 1 : 0);
        } catch (const std::exception& failure) {
            // The failure is reported once, and the editor still finishes destruction.
            show_failure(failure.what(), ": Seen while storing the window's size");
        }
    } catch (...) {
        // Nothing may escape into the effect's destructor.
    }
}

// Clears pointers only: the views belong to the frame. shared_bitmaps_ is emptied here without
// forgetting its bitmaps, so release_shared_bitmaps has to run first whenever it may still hold
// some, as it does in close and on open's failure path.
void SDEditor::null_gui_objects() {
    // The browser is closed before the view pointers it works with are cleared.
    if (file_browser) file_browser->close();
    controls_.fill(nullptr);
    displays_.fill(nullptr);
    unbuilt_pages_.clear();
    ir1_topology_menu = ir2_topology_menu = nullptr;
    ir1_mix_display = nullptr;
    ir1_busy_lamps.fill(nullptr);
    ir2_busy_lamps.fill(nullptr);
    mixer_busy_lamp = settings_busy_lamp = chorus_busy_lamp = delay_busy_lamp = master_eq_busy_lamp = nullptr;
    ir1a_label = ir1b_label = ir2a_label = ir2b_label = nullptr;
    ir1_band_mode_labels.fill(nullptr);
    ir2_band_mode_labels.fill(nullptr);
    master_band_mode_labels.fill(nullptr);
    ir1_eq_view_label = ir2_eq_view_label = mixer_chain_label = nullptr;
    vu_meter_left = vu_meter_right = nullptr;
    compact_show_button = compact_previous = compact_next = nullptr;
    compact_program_menu = nullptr;
    compact_program_name = nullptr;
    for (auto& views : delay_tempo_views)
        views.fill(nullptr);
    main_tab_view = eq_band_tab_view = lower_tab_view = delay_sub_tab_view = chorus_sub_tab_view = nullptr;
    display_container = section_switch_container = nullptr;
    vis_panel = nullptr;
    about_hot_spot = nullptr;
    background_image = nullptr;
    shared_bitmaps_.clear();
}

// Two palettes of 24 entries each. scheme_colour reads an entry from the palette picked by
// scheme_index.
void SDEditor::configure_scheme_colours() {
    using C = CColor;
    // Entries 10, 11 and 16 hold alpha levels only.
    schemes[0].colours = {
        C{0, 0, 0, 255},       C{0, 0, 0, 255},       C{193, 190, 195, 255}, C{0, 0, 0, 255},
        C{153, 150, 155, 255}, C{244, 243, 244, 255}, C{30, 30, 30, 255},    C{130, 130, 130, 255},
        C{145, 186, 67, 240},  C{180, 180, 180, 220}, C{0, 0, 0, 175},       C{0, 0, 0, 120},
        C{145, 186, 67, 240},  C{180, 180, 180, 220}, C{145, 186, 67, 240},  C{180, 180, 180, 220},
        C{0, 0, 0, 170},       C{195, 236, 117, 255}, C{145, 186, 67, 240},  C{180, 180, 180, 220},
        C{220, 220, 220, 220}, C{0, 0, 0, 255},       C{255, 255, 255, 255}, C{255, 255, 255, 255}};
    schemes[1].colours = {
        C{206, 227, 253, 255}, C{206, 227, 253, 255}, C{206, 227, 253, 255}, C{206, 227, 253, 255},
        C{72, 107, 149, 255},  C{0, 0, 0, 255},       C{206, 227, 253, 255}, C{72, 107, 149, 255},
        C{21, 116, 231, 240},  C{180, 180, 180, 220}, C{0, 0, 0, 90},        C{0, 0, 0, 70},
        C{21, 116, 231, 240},  C{180, 180, 180, 220}, C{21, 116, 231, 240},  C{180, 180, 180, 220},
        C{0, 0, 0, 100},       C{88, 152, 231, 240},  C{21, 116, 231, 240},  C{180, 180, 180, 220},
        C{180, 180, 180, 220}, C{206, 227, 253, 255}, C{0, 0, 0, 255},       C{0, 0, 0, 255}};
}

CColor SDEditor::scheme_colour(int entry) const {
    // Only a scheme_index of 1 picks the second palette; every other value falls back to the
    // first.
    const int s = scheme_index == 1 ? 1 : 0;
    // An entry outside 0..23 gives black. For example, scheme_colour(24) returns kBlackCColor.
    if (entry < 0 || entry >= 24) return kBlackCColor;
    return schemes[static_cast<std::size_t>(s)].colours[static_cast<std::size_t>(entry)];
}

// ---------------------------------------------------------------- slots

CControl*& SDEditor::slot(long tag) {
    // A tag outside 0..kNumTags-1 returns a per-thread dummy that is reset to null on each call. A
    // write such as slot(-1) = button is therefore dropped, and a later read of that tag through
    // slot sees null.
    static thread_local CControl* nowhere = nullptr; // writes to an unknown tag go nowhere
    if (tag < 0 || tag >= kNumTags) {
        nowhere = nullptr;
        return nowhere;
    }
    return controls_[static_cast<std::size_t>(tag)];
}

// The read-only counterpart of slot: an unknown tag gives null and never touches the dummy.
CControl* SDEditor::control(long tag) const {
    return tag >= 0 && tag < kNumTags ? controls_[static_cast<std::size_t>(tag)] : nullptr;
}

// Does the same job as slot for the parameter displays, bounded by kNumBoundIndices.
CParamDisplay*& SDEditor::display_slot(int index) {
    static thread_local CParamDisplay* nowhere = nullptr;
    if (index < 0 || index >= kNumBoundIndices) {
        nowhere = nullptr;
        return nowhere;
    }
    return displays_[static_cast<std::size_t>(index)];
}

// Searches the loaded bitmaps one by one. The first request for an id loads the bitmap and keeps
// its reference until release_shared_bitmaps. Later requests return the same pointer without
// taking a new reference.
CBitmap* SDEditor::shared_bitmap(long id) {
    for (auto& [number, bitmap] : shared_bitmaps_)
        if (number == id) return bitmap;
    auto* bitmap = new CBitmap(CResourceDescription(id));
    shared_bitmaps_.emplace_back(id, bitmap);
    return bitmap;
}

void SDEditor::release_shared_bitmaps() {
    // Each loaded reference is given back once. Views that took their own references keep their
    // bitmaps.
    for (auto& entry : shared_bitmaps_)
        entry.second->forget();
    shared_bitmaps_.clear();
}

VST_Plugin_Program SDEditor::current_program() const {
    // Returns the record of whichever program the effect reports as current.
    return effect_->program_record(effect_->current_program());
}

bool SDEditor::is_ableton_live() const {
    return effect_->live_host();
}

bool SDEditor::in_editor_call() const {
    return effect_->in_editor_call();
}

// ---------------------------------------------------------------- opening

namespace {
struct FrameForget {
    // Frames are reference-counted, so the unique_ptr releases its reference instead of deleting
    // the frame.
    void operator()(CFrame* f) const { f->forget(); }
};
} // namespace

bool SDEditor::open(void* window) {
    // A host that opens twice gets one window: the first is released, never leaked.
    if (frame) close();
    // The height is set again because the pane may have been toggled since the constructor ran.
    rect.bottom = lower_pane_hidden ? kHeightPaneHidden : kHeightPaneShown;
    // Views queued for an earlier window must not be invalidated in this one.
    redraw_queue_.clear();
    // Each opening starts from the first scheme and freshly built palettes.
    scheme_index = 0;
    configure_scheme_colours();

    // A background left from an earlier opening is released before the new one is loaded.
    if (background_image) background_image->forget();
    background_image = new CBitmap(CResourceDescription(kBackgroundImage));
    vis_panel = nullptr;
    // The display floor stays the last preparation's: the display arrays were drawn with it.
    last_meter_tick = tick_source();
    // The base open runs before the frame is built.
    AEffGUIEditor::open(window);

    // A bitmap that failed to load reports a width or height of 0, so the constant sizes stand in
    // for it.
    const CCoord width = background_image->getWidth() > 0 ? background_image->getWidth() : kWindowWidth;
    const CCoord height =
        background_image->getHeight() > 0 ? background_image->getHeight() : kHeightPaneShown;
    // Held in a unique_ptr so that the early return and the rethrow below both release the frame.
    std::unique_ptr<CFrame, FrameForget> built(new CFrame(CRect(0, 0, width, height), window, this));
    // A host's window id that names no window (or no display to show it on) gets no editor, and
    // the host is told so; only a null window means an editor drawn off-screen.
    if (window && !built->hasWindow()) {
        // The frame is released first, then the background, and then the base is closed.
        built.reset();
        background_image->forget();
        background_image = nullptr;
        AEffGUIEditor::close();
        return false;
    }
    built->setBackground(background_image);
    // The zoom starts at 1 on every opening.
    zoom_multiplier = 1.0f;

    try {
        // The tabs are built first so that the dial zoom that follows finds their dials. The about
        // hot spot is added last and so lies above the rest.
        set_up_all_tabs(built.get());
        set_dials_zoom_factor(static_cast<float>(kDialZoom));
        set_up_vis(built.get());
        set_up_splash(built.get());
    } catch (...) {
        // Whatever was built goes with the frame; the slots must not keep pointers into it.
        release_shared_bitmaps();
        built.reset();
        background_image->forget();
        background_image = nullptr;
        null_gui_objects();
        AEffGUIEditor::close();
        throw;
    }

    if (main_tab_view) {
        // The effect's default view is an index into the main tabs, where 0 is IR Edit, 1 is IR EQ
        // and 2 is Settings. An index out of range leaves the first tab selected.
        const long tab = effect_->default_view();
        if (tab >= 0 && tab < main_tab_view->getNbTabs()) main_tab_view->selectTab(tab);
    }
    if (lower_tab_view && remembered_lower_tab >= 0 && remembered_lower_tab < lower_tab_view->getNbTabs())
        lower_tab_view->selectTab(remembered_lower_tab);

    // The member takes ownership only once the build has succeeded.
    frame = built.release();
    frame->useOffscreen(true);
    // Set after frame, with release order, so a thread that reads true with acquire also sees the
    // frame.
    editor_open_.store(true, std::memory_order_release);

    // The IR-dependent values once more, so the new controls show the current program; the
    // bindings queue their views for the first idle.
    refresh_ir_dependent_views();

    // The one-time advice box under a wrapper that asks for it, once per instance at most;
    // failures are ignored. The user did not ask for its marker: a write-back, so while another
    // program holds the lock or the file stays unread, a later start gives the advice again.
    if (effect_->host_kind().rtas_wrapper && !wrapper_advice_given_) {
        try {
            try {
                // The advice is given only when this read throws, meaning the marker is missing or
                // unreadable.
                extract_data_from_registry_rtas_wrapper_first_run();
            } catch (const std::exception&) {
                // Set before the box is shown, so the advice appears at most once per instance
                // even if showing or storing fails.
                wrapper_advice_given_ = true;
                // The box needs a system window to attach to; without one, the marker is still
                // written.
                if (frame->getSystemWindow())
                    MessageBoxA(frame->getSystemWindow(), kAdviceText, plugin::kCaption, 0);
                // Any failure of this write is swallowed by the outer catch.
                write_back_rtas_wrapper_first_run("false");
            }
        } catch (...) {
        }
    }

    // A missing or unreadable "DialsMode" is circular mode (no default stands in for it).
    const auto dials = try_setting([] { return extract_data_from_registry_dials_mode(); });
    // The knob mode is read again on each opening, so a change stored since construction takes
    // effect.
    if (!dials)
        setKnobMode(kCircularMode);
    else if (*dials >= 0 && *dials <= 2)
        setKnobMode(*dials);

    // The frame, the view size and the host window are all given the pane's height. do_resize_ui
    // then applies the same height and the pane's visibility.
    rect.bottom = lower_pane_hidden ? kHeightPaneHidden : kHeightPaneShown;
    frame->setSize(rect.right, rect.bottom);
    CRect view(0, 0, rect.right, rect.bottom);
    frame->setViewSize(view, true);
    frame->invalid();
    EffectLink::sizeWindow(rect.right, rect.bottom);
    do_resize_ui();
    return true;
}

void SDEditor::set_up_all_tabs(CFrame* f) {
    // Loaded before any page, so every page builder that asks for these ids gets the same bitmap.
    for (long id : kSharedImages)
        shared_bitmap(id);

    // Main tab view: IR Edit, IR EQ, Settings.
    {
        BitmapRef tabs(kMainTabsImage);
        BitmapRef ir_page(kIrPageImage);
        // The page's width, and the page's height plus half the tab image's height, which is one
        // tab strip.
        const CRect size(kMainTabLeft, kMainTabTop, kMainTabLeft + ir_page->getWidth(),
                         kMainTabTop + ir_page->getHeight() + tabs->getHeight() / 2);
        main_tab_view = make_main_tab_view(size, f, tabs.get());
        main_tab_view->setTransparency(true);
        f->addView(main_tab_view);
        CRect page_size;
        main_tab_view->getTabViewSize(page_size);

        // Builds one page: a container with its own background, filled by the given member
        // builder, then added as the next tab. It returns the container so the IR EQ page can host
        // the band tabs.
        auto page = [&](long image, auto build, const char* title) {
            BitmapRef background(image);
            auto* container = new CViewContainer(page_size, f, background.get());
            (this->*build)(container);
            main_tab_view->addTab(container, title);
            return container;
        };
        page(kIrPageImage, &SDEditor::set_up_tab_ir_1, "IR Edit");
        CViewContainer* eq_page = page(kEqPageImage, &SDEditor::set_up_tab_ir1_eq, "IR EQ");
        page(kSettingsPageImage, &SDEditor::set_up_tab_settings, "Settings");

        // EQ band tab view inside the IR EQ page: bands "1".."5" and "1-5".
        BitmapRef band_tabs(kBandTabsImage);
        BitmapRef band_background(kBandTabBackground);
        BitmapRef band_page(kBandPageImage);
        // Set before the five band pages that share it are built.
        band_page->setNoAlpha(true);
        const CRect band_size(kBandTabLeft, kBandTabTop, kBandTabLeft + band_page->getWidth(),
                              kBandTabTop + band_background->getHeight() + band_tabs->getHeight() / 2);
        eq_band_tab_view =
            new CTabView(band_size, f, band_tabs.get(), band_background.get(), CTabView::kPositionBottom, 0);
        eq_page->addView(eq_band_tab_view);
        CRect band_page_size;
        eq_band_tab_view->getTabViewSize(band_page_size);
        using Builder = void (SDEditor::*)(CViewContainer*);
        static const std::array<Builder, 5> kBands = {
            &SDEditor::set_up_tab_ir1_eq_tab_1, &SDEditor::set_up_tab_ir1_eq_tab_2,
            &SDEditor::set_up_tab_ir1_eq_tab_3, &SDEditor::set_up_tab_ir1_eq_tab_4,
            &SDEditor::set_up_tab_ir1_eq_tab_5};
        static const std::array<const char*, 5> kBandTitles = {"1", "2", "3", "4", "5"};
        // Band pages 0 to 4 are added in order, so "1-5" lands at index 5, which is kStarPage.
        for (std::size_t b = 0; b < kBands.size(); ++b) {
            auto* container = new CViewContainer(band_page_size, f, band_page.get());
            const Builder build = kBands[b];
            (this->*build)(container);
            eq_band_tab_view->addTab(container, kBandTitles[b]);
        }
        {
            BitmapRef star(kAllBandsPageImage);
            auto* container = new CViewContainer(band_page_size, f, star.get());
            set_up_tab_ir1_eq_tab_star(container);
            eq_band_tab_view->addTab(container, "1-5");
        }
        // The band tabs use scheme entries 3 and 4, while the main and lower tabs use entries 1
        // and 2.
        eq_band_tab_view->setTabFontStyle(kNormalFont, 9, scheme_colour(3), scheme_colour(4));
        eq_band_tab_view->alignTabs(CTabView::kAlignLeft);
        eq_band_tab_view->selectTab(kStarPage);

        main_tab_view->setTabFontStyle(kNormalFont, 10, scheme_colour(1), scheme_colour(2));
        main_tab_view->alignTabs(CTabView::kAlignCenter);
    }

    // Lower tab view: Browser, Presets; then the compact program bar in the frame.
    {
        BitmapRef tabs(kMainTabsImage);
        BitmapRef browser_page(kBrowserPageImage);
        const CRect size(kLowerTabLeft, kLowerTabTop, kLowerTabLeft + browser_page->getWidth(),
                         kLowerTabTop + browser_page->getHeight() + tabs->getHeight() / 2);
        // The lower tab view has no background image of its own; each page brings its own.
        lower_tab_view = new CTabView(size, f, tabs.get(), nullptr, CTabView::kPositionTop, 0);
        lower_tab_view->setTransparency(true);
        f->addView(lower_tab_view);
        CRect page_size;
        lower_tab_view->getTabViewSize(page_size);
        auto* browser = new CViewContainer(page_size, f, browser_page.get());
        set_up_file_browser(browser);
        lower_tab_view->addTab(browser, "Browser");
        BitmapRef presets_page(kPresetsPageImage);
        auto* presets = new CViewContainer(page_size, f, presets_page.get());
        set_up_presets_browser(presets);
        lower_tab_view->addTab(presets, "Presets");
        // Called after both lower pages exist. The compact bar is added to the frame itself,
        // outside the lower tabs.
        set_up_hidden_browser_elements(f);
        lower_tab_view->setTabFontStyle(kNormalFont, 10, scheme_colour(1), scheme_colour(2));
        lower_tab_view->alignTabs(CTabView::kAlignCenter);
        // Hidden straight away so the first draw matches the stored pane state.
        if (lower_pane_hidden) {
            lower_tab_view->setVisible(false);
            lower_tab_view->invalid();
        }
    }

    // The EQ view position knob shows its value and label.
    if (CControl* knob = control(kTagIr1EqViewPosition)) valueChanged(knob);
    // The views keep their own references, so the loading references can be given back here.
    release_shared_bitmaps();
}

void SDEditor::set_up_vis(CFrame* f) {
    BitmapRef display(kDisplayImage);
    BitmapRef switch_image(kSectionSwitchImage);
    // Both containers cover the same area and share the display background. Only one of them is
    // visible at a time.
    CRect area(0, 0, display->getWidth(), display->getHeight());
    area.offset(kDisplayLeft, kDisplayTop);
    display_container = new CViewContainer(area, f, display.get());
    section_switch_container = new CViewContainer(area, f, display.get());

    // The panel is placed at 0, 0 within the display container. A null result leaves the container
    // empty.
    vis_panel = make_vis_panel(CRect(0, 0, display->getWidth(), display->getHeight()), display.get());
    if (vis_panel) {
        display_container->addView(vis_panel);
        vis_panel->invalid();
    }
    for (const SectionSwitch& s : kSectionSwitches) {
        const CRect r(s.x, s.y, s.x + switch_image->getWidth(), s.y + switch_image->getHeight() / 2);
        auto* button = new COnOffButton(r, this, s.tag, switch_image.get(), 0);
        button->setValue(effect_->get_parameter(s.parameter));
        section_switch_container->addView(button);
        // Recorded under its tag so control() can find the button later.
        slot(s.tag) = button;
    }
    f->addView(display_container);
    f->addView(section_switch_container);
    display_container->setVisible(true);
    // The switch container starts hidden, so the display is what shows first.
    section_switch_container->setVisible(false);
}

void SDEditor::set_up_splash(CFrame* f) {
    BitmapRef about(about::kAboutBitmap);
    const CCoord window_width = background_image ? background_image->getWidth() : kWindowWidth;
    // The box is centred from the window width; when no background exists, the constant width is
    // used.
    CRect area = about::about_box_rect(window_width, about->getWidth(), about->getHeight());
    about_hot_spot = make_about_hot_spot(about::hot_spot_rect(), about.get(), area);
    if (about_hot_spot) f->addView(about_hot_spot);
}

// ---------------------------------------------------------------- closing

void SDEditor::close() {
    // Cleared first, so other threads stop treating the editor as open before any view is
    // released.
    editor_open_.store(false, std::memory_order_release);
    // The lower tab the user chose is remembered before its view goes, and the next open selects
    // it again.
    if (lower_tab_view) remembered_lower_tab = lower_tab_view->getCurrentSelectedTab();
    // Views queued before this point must never be touched again.
    redraw_queue_.clear();
    if (frame) {
        CFrame* f = frame;
        // The member is cleared before forget, so anything reached during the release sees no
        // frame.
        frame = nullptr;
        f->forget();
    }
    // The pointer is left set here; null_gui_objects clears it just below.
    if (background_image) background_image->forget();
    release_shared_bitmaps();
    null_gui_objects();
    AEffGUIEditor::close();
}

// ---------------------------------------------------------------- lower pane

void SDEditor::do_resize_ui() {
    // Runs only while a window exists; the pane state alone is kept otherwise.
    if (!frame) return;
    const bool hidden = lower_pane_hidden;
    if (lower_tab_view) {
        // The lower tabs and the compact bar always have opposite visibility: the bar shows only
        // when the pane is hidden.
        lower_tab_view->setVisible(!hidden);
        lower_tab_view->invalid();
    }
    for (CView* v : {static_cast<CView*>(compact_show_button), static_cast<CView*>(compact_previous),
                     static_cast<CView*>(compact_next), static_cast<CView*>(compact_program_menu),
                     static_cast<CView*>(compact_program_name)}) {
        if (!v) continue;
        v->setVisible(hidden);
        v->invalid();
    }
    rect.top = 0;
    rect.bottom = hidden ? kHeightPaneHidden : kHeightPaneShown;
    // Uses the constant width, which matches rect.right as set in the constructor.
    frame->setSize(kWindowWidth, rect.bottom);
    CRect view(0, 0, kWindowWidth, rect.bottom);
    frame->setViewSize(view, true);
    frame->invalid();
    EffectLink::sizeWindow(kWindowWidth, rect.bottom);
}

// ---------------------------------------------------------------- the hook for the VST layer

namespace editor {

SDEditor* sd_editor_of(AEffEditor* hook) {
    // Returns null for any hook that is not an adapter around this editor type.
    auto* adapter = dynamic_cast<EditorAdapter<SDEditor>*>(hook);
    return adapter ? adapter->get() : nullptr;
}

} // namespace editor
