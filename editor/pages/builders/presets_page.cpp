// The "Presets" page of the lower pane (48 program lines and radio buttons, previous / next,
// the name field and the preset menu with its submenus) and the compact program bar that
// replaces the pane while it is hidden.
#include "editor/pages/builders/page_builders.h"
#include "platform/notice_queue.h"
#include "platform/settings.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace editor::pages {

using namespace VSTGUI;

namespace {

// The previous and next tags are used both by the page's buttons and by the compact bar's, so
// either pair sends the same command.
enum PresetsTag : long {
    kInitialBankTag = 337,
    kNameFieldTag = 567,
    kPreviousTag = 568,
    kNextTag = 569,
    kPresetMenuTag = 583,
    kCurrentMenuTag = 584,
    kSwapMenuTag = 585,
    kBankMenuTag = 586,
    kRecentMenuTag = 587,
    kRecentRemoveTag = 588,
    kUserBanksTag = 589,
    kUserSetTag = 590,
    kUserClearTag = 591,
    kFactoryMenuTag = 592,
    kProgramMenuTag = 594,
    kShowPaneTag = 595,
};

enum BarImage : long {
    kShowPaneImage = 202,
    kBarPreviousImage = 203,
    kBarNextImage = 204,
    kProgramMenuImage = 205
};

// The 48 programs fill 3 columns of 16: program i sits in column i / 16 and row i % 16, so program
// 37 is at column 2, row 5, and its line is at x 16 + 400 = 416, y 40 + 80 = 120.
constexpr int kRowsPerColumn = 16;
constexpr CCoord kColumnStep = 200;
constexpr CCoord kLineWidth = 182, kLineHeight = 15;
// 16 high rather than 18: the first row of program lines starts at 40, and a field over a
// line's top would take its clicks.
constexpr CCoord kNameWidth = 200, kNameHeight = 16;
// The bar's menu and step buttons are placed from the window's right edge.
constexpr CCoord kWindowWidth = 623;
constexpr CCoord kBarTop = 402;
constexpr CCoord kBarLabelWidth = 200, kBarLabelHeight = 16;
constexpr CCoord kBarRightMargin = 9;
constexpr CCoord kBarLabelOffset = 188;
// compact_bar_program subtracts this count from a menu entry when the bar holds these entries.
constexpr int kBarBankEntries = 4; // "Saved Banks", "Recent Banks", "Load FXB Bank", "-"
using platform::kCaption;

// The compact bar's program name: its rectangle reaches over the BROWSER button's right end
// and the program menu's clear left part, and it takes no click (the button and the menu get
// theirs). Right aligned beside the menu; a name wider than the room stops at `text_left`, the
// button's edge, rather than drawing over the button.
class BarNameLabel : public CTextLabel {
  public:
    // `text_left` is in the same coordinates as `size`, the label's rectangle in its parent.
    BarNameLabel(const CRect& size, const char* text, CCoord text_left)
        : CTextLabel(size, text), text_left_(text_left) {
        setTransparency(true);
        // With the mouse disabled, clicks in the label's area go to the button and menu beneath
        // it.
        setMouseEnabled(false);
    }
    void draw(CDrawContext* context) override {
        // The previous clip is kept so that views drawn after the label are not clipped to it.
        const CRect kept = context->getClipRect();
        // With the label's left at 100 and `text_left` 150, nothing is drawn left of 150; when
        // `text_left` lies left of the label, its own left edge applies.
        CRect allowed(std::max(text_left_, size.left), size.top, size.right, size.bottom);
        // The draw context's offset moves the rectangle into the coordinates the clip rectangle
        // uses.
        allowed.offset(context->offset.h, context->offset.v);
        // Bounding by the kept clip means the label never draws outside the area it was already
        // allowed.
        allowed.bound(kept);
        context->setClipRect(allowed);
        CTextLabel::draw(context);
        context->setClipRect(kept);
    }

  private:
    CCoord text_left_;
};

void style_line(CParamDisplay* line, const PageColours& colours) {
    style_text(line, colours, kLeftText);
}

// A submenu on the preset menu's rectangle.
COptionMenu* submenu(PageContext& context, long tag, const CRect& rect, CBitmap* image,
                     long style = kImageOnlyMenu) {
    // The menu is not added to any page: the caller nests it with add_submenu or adds it to the
    // page.
    return new COptionMenu(rect, context.listener, tag, image, nullptr, style);
}

// An entry made from a menu opens that menu as a submenu.
void add_submenu(COptionMenu* parent, COptionMenu* child, const char* text) {
    parent->addEntry(child, text);
}

// The stored setting picks the initial bank entry: "0" gives 0, "1" gives 1, and any other text,
// including an empty one, gives 2.
long initial_bank_entry(const std::string& stored) {
    if (stored == "0") return 0;
    if (stored == "1") return 1;
    return 2;
}

} // namespace

// Lines count from 1: program 0 named "Alpha" gives "1: Alpha"; snprintf cuts any longer text to
// 63 characters.
std::string program_line_text(int program, const std::string& name) {
    char text[64];
    std::snprintf(text, sizeof text, "%d: %s", program + 1, name.c_str());
    return text;
}

// With the bank entries (offset 4), entry 4 gives program 0 and entry 51 gives program 47; entries
// 0..3 give a negative value and entry 52 gives 48, so both give -1.
int compact_bar_program(const CompactBarControls& controls, long entry) {
    const long program = entry - controls.program_offset;
    return program >= 0 && program < kPrograms ? static_cast<int>(program) : -1;
}

void refresh_recent_menus(PresetsControls& controls, PresetsSources& sources) {
    // Does nothing until the page is built.
    if (!controls.recent_menu || !controls.recent_remove) return;
    const auto texts = banks::recent_menu_texts(sources.recent, sources.exists);
    // Only the first kListSize entries are rewritten in place, so the "-" and "Clear List" entries
    // after them keep their places, and entry n of the remove menu always matches entry n of the
    // recent menu.
    for (int n = 0; n < banks::kListSize; ++n) {
        controls.recent_menu->setEntry(n, texts[static_cast<std::size_t>(n)].c_str());
        controls.recent_remove->setEntry(n, texts[static_cast<std::size_t>(n)].c_str());
    }
}

void refresh_user_bank_menus(PresetsControls& controls, PresetsSources& sources) {
    COptionMenu* menu = controls.user_banks;
    if (!menu || !controls.user_set || !controls.user_clear) return;
    // Entries are added on the first call only; later calls just rewrite the texts, so refreshing
    // never adds duplicates.
    if (menu->getNbEntries() == 0) {
        for (int i = 1; i <= banks::kListSize; ++i) {
            menu->addEntry((std::to_string(i) + ": Empty").c_str());
            controls.user_set->addEntry(("Select FXB for " + std::to_string(i)).c_str());
            controls.user_clear->addEntry(("Clear " + std::to_string(i)).c_str());
        }
        menu->addEntry("-");
        // The set and clear menus become submenus after the list entries and a separator.
        menu->addEntry(controls.user_set, "Set Entry");
        menu->addEntry(controls.user_clear, "Clear Entry");
    }
    const auto texts = banks::user_bank_menu_texts(sources.user, sources.exists);
    for (int n = 0; n < banks::kListSize; ++n)
        menu->setEntry(n, texts[static_cast<std::size_t>(n)].c_str());
}

void update_program_names(PresetsControls& controls, CompactBarControls& bar, PageEngine& engine) {
    // The swap menu is emptied and refilled below with one "n: name" entry per program, so the
    // "Current with n" entries from the build are replaced.
    if (controls.swap_menu) controls.swap_menu->removeAllEntry();
    // The bar's menu holds its programs after its bank entries, when it was built whole.
    const bool bar_entries =
        bar.program_menu && bar.program_menu->getNbEntries() == bar.program_offset + kPrograms;
    for (int i = 0; i < kPrograms; ++i) {
        const std::string text = program_line_text(i, engine.program_name(i));
        ProgramLine* line = controls.lines[static_cast<std::size_t>(i)];
        // A line and its swap entry are set only when both the line and the swap menu exist.
        if (line && controls.swap_menu) {
            line->setText(text.c_str());
            controls.swap_menu->addEntry(text.c_str());
        }
        if (bar_entries) bar.program_menu->setEntry(bar.program_offset + i, text.c_str());
    }
    // invalid() asks each view to redraw with its new text.
    for (ProgramLine* line : controls.lines)
        if (line) line->invalid();
    if (controls.swap_menu) controls.swap_menu->invalid();
    if (bar.name_label) {
        // The label shows the current program's bare name, without the "n: " prefix.
        bar.name_label->setText(engine.program_name(engine.current_program()).c_str());
        bar.name_label->invalid();
    }
}

void mark_current_program(PresetsControls& controls, CompactBarControls& bar, PageEngine& engine) {
    const int current = engine.current_program();
    const std::string name = engine.program_name(current);
    // radios[0] being set marks the page as built, since the build fills all 48 radios together.
    if (controls.radios[0]) {
        for (COnOffButton* radio : controls.radios) {
            // All radios are cleared first; an out-of-range current program leaves every radio
            // off.
            radio->setValue(0.0f);
            radio->invalid();
        }
        if (current >= 0 && current < kPrograms) {
            controls.radios[static_cast<std::size_t>(current)]->setValue(1.0f);
            controls.radios[static_cast<std::size_t>(current)]->invalid();
        }
    }
    if (controls.name_field) {
        // The name field is a CTextEdit or a CTextLabel depending on the host, so the cast picks
        // which setText to call.
        if (auto* edit = dynamic_cast<CTextEdit*>(controls.name_field))
            edit->setText(name.c_str());
        else if (auto* label = dynamic_cast<CTextLabel*>(controls.name_field))
            label->setText(name.c_str());
        controls.name_field->invalid();
    }
    if (bar.name_label) {
        bar.name_label->setText(name.c_str());
        bar.name_label->invalid();
    }
}

void build_presets_page(CViewContainer* page, PageContext& context, PresetsSources& sources,
                        PresetsControls& controls) {
    BitmapSlots& images = context.bitmaps;
    PageEngine& engine = context.engine;
    // The recent list is pruned against `exists` before any of its menu texts are made.
    banks::prune_missing(sources.recent, sources.exists);

    // The next button sits one previous-image width to the right, and the name field starts 3
    // pixels past both buttons.
    const CCoord step_width = images.width(kPreviousImage);
    controls.previous = add_button(page, context, kPreviousTag, 0, 24, kPreviousImage);
    controls.next = add_button(page, context, kNextTag, step_width, 24, kNextImage);
    const CRect name_rect = rect_at(2 * step_width + 3, 24, kNameWidth, kNameHeight);
    // Under Ableton Live the name is display-only and sends no tag.
    if (engine.live_host())
        controls.name_field = new CTextLabel(name_rect, "Preset name");
    else
        controls.name_field = new CTextEdit(name_rect, context.listener, kNameFieldTag, "Preset name");
    style_text(controls.name_field, context.colours, kLeftText);
    add(page, controls.name_field);

    // Radio buttons and lines in three columns of sixteen, top to bottom.
    CBitmap* radio = images.get(kRadioImage);
    // The radio's width is half the image height and its height is the image width; rows step by
    // half the image height plus 3.
    const CCoord radio_width = radio->getHeight() / 2, radio_height = radio->getWidth();
    for (int i = 0; i < kPrograms; ++i) {
        const int c = i / kRowsPerColumn, r = i % kRowsPerColumn;
        // Radio i reports kTagProgramRadioFirst + i, and line i reports kTagProgramLineFirst + i,
        // so a click maps straight to its program.
        auto* button = new COnOffButton(
            rect_at(2 + kColumnStep * c, 41 + r * (radio->getHeight() / 2 + 3), radio_width, radio_height),
            context.listener, kTagProgramRadioFirst + i, radio, 0);
        button->setDefaultValue(0.0f);
        controls.radios[static_cast<std::size_t>(i)] = add(page, button);
    }
    for (int i = 0; i < kPrograms; ++i) {
        const int c = i / kRowsPerColumn, r = i % kRowsPerColumn;
        auto* line = new ProgramLine(rect_at(16 + kColumnStep * c, 40 + 16 * r, kLineWidth, kLineHeight),
                                     context.listener, kTagProgramLineFirst + i, "Browser line");
        style_line(line, context.colours);
        controls.lines[static_cast<std::size_t>(i)] = add(page, line);
    }

    // The preset menu and its submenus, which share its rectangle.
    CBitmap* menu_image = images.get(kPresetMenuImage);
    const CRect menu_rect = rect_at(2, 5, menu_image->getWidth(), menu_image->getHeight());
    // Every submenu shares the preset menu's rectangle; only the preset menu itself is added to
    // the page.
    controls.preset_menu = submenu(context, kPresetMenuTag, menu_rect, menu_image);
    controls.swap_menu = submenu(context, kSwapMenuTag, menu_rect, menu_image);
    // These placeholder entries are replaced by update_program_names at the end of the build.
    for (int i = 1; i <= kPrograms; ++i)
        controls.swap_menu->addEntry(("Current with " + std::to_string(i)).c_str());
    controls.current_menu = submenu(context, kCurrentMenuTag, menu_rect, menu_image);
    for (const char* entry : {"Copy", "Paste", "Clear", "-"})
        controls.current_menu->addEntry(entry);
    add_submenu(controls.current_menu, controls.swap_menu, "Swap with");
    // The initial bank menu has no image and shows right-aligned text.
    controls.initial_bank = submenu(context, kInitialBankTag, menu_rect, nullptr, kSunkenTextMenu);
    style_text(controls.initial_bank, context.colours, kRightText);
    for (const char* entry : {"Initialise as Factory Presets", "Initialise as 48 Empty Presets",
                              "Initialise with User Defined Bank", "Choose User Defined Bank File"})
        controls.initial_bank->addEntry(entry);
    // If reading the stored setting throws, its message is shown in a box and the menu keeps its
    // default value.
    try {
        controls.initial_bank->setValue(
            static_cast<float>(initial_bank_entry(extract_data_from_registry_initial_presets())));
    } catch (const std::exception& failure) {
        const std::string text = std::string(failure.what()) + ": Seen during initial preset loading switch";
        MessageBoxA(nullptr, text.c_str(), kCaption, 0);
    }

    // Recent banks: every entry keeps its place ("Empty" when it cannot be shown).
    controls.recent_menu = submenu(context, kRecentMenuTag, menu_rect, menu_image);
    controls.recent_remove = submenu(context, kRecentRemoveTag, menu_rect, menu_image);
    for (int n = 0; n < banks::kListSize; ++n) {
        controls.recent_menu->addEntry(banks::kEmptyEntry);
        controls.recent_remove->addEntry(banks::kEmptyEntry);
    }
    refresh_recent_menus(controls, sources);
    // These are added after the refresh, so they stay past the list entries the refresh rewrites.
    controls.recent_menu->addEntry("-");
    controls.recent_menu->addEntry("Clear List");
    add_submenu(controls.recent_menu, controls.recent_remove, "Clear Recent Item");

    // These three start empty; refresh_user_bank_menus fills them on its first call.
    controls.user_banks = submenu(context, kUserBanksTag, menu_rect, nullptr);
    controls.user_set = submenu(context, kUserSetTag, menu_rect, nullptr);
    controls.user_clear = submenu(context, kUserClearTag, menu_rect, nullptr);
    refresh_user_bank_menus(controls, sources);

    controls.bank_menu = submenu(context, kBankMenuTag, menu_rect, menu_image);
    controls.bank_menu->addEntry("Load FXB Bank of Presets");
    controls.bank_menu->addEntry("Save Presets as FXB Bank");
    add_submenu(controls.bank_menu, controls.recent_menu, "Recent");
    add_submenu(controls.bank_menu, controls.user_banks, "Favourites");
    for (const char* entry : {"-", "Load Factory Presets", "Clear All Presets in Bank", "-",
                              "Create Bank of Presets From Current Preset"})
        controls.bank_menu->addEntry(entry);
    controls.factory_menu = submenu(context, kFactoryMenuTag, menu_rect, menu_image);
    controls.factory_menu->addEntry("Static and Modulated (44.1 kHz)");

    add_submenu(controls.preset_menu, controls.current_menu, "Current Preset");
    add_submenu(controls.preset_menu, controls.bank_menu, "Current Bank of Presets");
    controls.preset_menu->addEntry("-");
    add_submenu(controls.preset_menu, controls.initial_bank, "Bank Initialisation Options");
    controls.preset_menu->addEntry("-");
    add_submenu(controls.preset_menu, controls.factory_menu, "Factory Defaults");
    controls.preset_menu->addEntry("-");
    controls.preset_menu->addEntry("Hide Browser and Presets Tab");
    add(page, controls.preset_menu);
    // Each parent menu now holds its submenus; the page holds the preset menu.
    for (COptionMenu* menu :
         {controls.swap_menu, controls.current_menu, controls.initial_bank, controls.recent_menu,
          controls.recent_remove, controls.user_banks, controls.user_set, controls.user_clear,
          controls.bank_menu, controls.factory_menu})
        menu->forget();

    // An empty bar has null views and offset 0 against no menu, so these two calls update only the
    // page.
    CompactBarControls no_bar;
    update_program_names(controls, no_bar, engine);
    mark_current_program(controls, no_bar, engine);
    // Images are released once all the page's controls have been made.
    images.release_all();
}

void build_compact_bar(CViewContainer* frame, PageContext& context, const PresetsControls& presets,
                       bool pane_hidden, CompactBarControls& controls) {
    BitmapSlots& images = context.bitmaps;
    PageEngine& engine = context.engine;
    // The show-pane button is made only when its image is loaded; otherwise show_pane stays null.
    CBitmap* show = images.get(kShowPaneImage);
    if (show->isLoaded()) {
        controls.show_pane = new CMovieButton(
            rect_at(311 - show->getWidth() / 2, kBarTop, show->getWidth(), show->getHeight()),
            context.listener, kShowPaneTag, show->getHeight(), show);
        controls.show_pane->setVisible(pane_hidden);
        add(frame, controls.show_pane);
    }
    // The label is made again below, so any earlier pointer is dropped first.
    controls.name_label = nullptr;
    const CCoord menu_width = images.width(kProgramMenuImage), step_width = images.width(kBarPreviousImage);
    // The menu and both step buttons end at the right margin: with steps 20 wide and a menu 100
    // wide, x0 is 483, the menu starts at 474, previous at 574, and next at 594, ending at 614, 9
    // short of 623.
    const CCoord x0 = kWindowWidth - 2 * step_width - menu_width;
    const CCoord menu_left = x0 - kBarRightMargin;
    controls.previous =
        add_button(frame, context, kPreviousTag, menu_left + menu_width, 403, kBarPreviousImage);
    controls.next =
        add_button(frame, context, kNextTag, menu_left + menu_width + step_width, 403, kBarNextImage);
    CBitmap* menu_image = images.get(kProgramMenuImage);
    controls.program_menu =
        add(frame, new COptionMenu(rect_at(menu_left, 404, menu_width, menu_image->getHeight()),
                                   context.listener, kProgramMenuTag, menu_image, nullptr, kImageOnlyMenu));
    controls.program_offset = 0;
    // The bank entries appear only when the presets page built both menus; otherwise the programs
    // start at entry 0.
    if (presets.user_banks && presets.recent_menu) {
        controls.program_menu->addEntry(presets.user_banks, "Saved Banks");
        controls.program_menu->addEntry(presets.recent_menu, "Recent Banks");
        controls.program_menu->addEntry("Load FXB Bank");
        controls.program_menu->addEntry("-");
        controls.program_offset = kBarBankEntries;
    }
    for (int i = 0; i < kPrograms; ++i)
        controls.program_menu->addEntry(program_line_text(i, engine.program_name(i)).c_str());

    // The label's 200 pixels reach over the show-pane button's right end and the program menu's
    // left part, which its image leaves clear for the name's end.
    const CRect label_rect = rect_at(x0 - kBarLabelOffset, kBarTop, kBarLabelWidth, kBarLabelHeight);
    // Without the button, text_left is the label's own left edge, so the clip adds no limit.
    auto* label = new BarNameLabel(label_rect, engine.program_name(engine.current_program()).c_str(),
                                   controls.show_pane ? controls.show_pane->size.right : label_rect.left);
    label->setFont(kNormalFontSmall);
    label->setFontColor(context.colours.bar_text);
    label->setBackColor(context.colours.field_back);
    label->setFrameColor(context.colours.field_back);
    label->setHoriAlign(kRightText);
    controls.name_label = add(frame, label);
    // The bar's controls show only while the pane is hidden, like the show-pane button.
    for (CView* view :
         std::initializer_list<CView*>{controls.previous, controls.next, controls.program_menu, label})
        view->setVisible(pane_hidden);
    // As on the page, the bar's images are released once its controls have been made.
    images.release_all();
}

} // namespace editor::pages
