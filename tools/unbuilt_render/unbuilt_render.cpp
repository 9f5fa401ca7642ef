// Renders every page of the sections this edition does not show (second IR slot and its EQ,
// post EQ, mixer, choruses, delays) off-screen, each on its own background and at its own
// size, with the values of a default program and sample band readings: one PNG per page and
// a sheet with all of them.
// Usage: qv_unbuilt_render <Resources folder> <output folder>
#include "editor/unbuilt_pages/unbuilt_pages.h"
#include "plugin/plugin_programs.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace unbuilt_pages;

namespace {

// Every page's controls get this one listener, whose valueChanged ignores any change.
struct Silent : CControlListener {
    void valueChanged(CControl*) override {}
} listener;

// Starts from the parameters of a default-constructed VST_Plugin_Program, then sets the values the
// pages show; the ableton flag is the only difference between the two sets main builds.
PageValues sample_values(bool ableton) {
    PageValues v;
    const VST_Plugin_Program program;
    for (int i = 0; i < kProgramParameterCount; ++i)
        v.parameters[static_cast<std::size_t>(i)] = program.get_parameter(i);
    v.ableton_live = ableton;
    v.ir2_a_path = "/home/user/Impulse Responses/Halls/A very long folder name/Large Concert Hall Left.wav";
    v.ir2_b_path = "/home/user/Impulse Responses/Halls/Large Concert Hall Right.wav";
    v.ir2_topology = 0.5f;
    v.parameters[110] = 0.5f; // IRTplgy2
    v.ir2_length_ms = 3200.f;
    v.ir2_envelope_ms = 2900.f;
    v.ir2_normalisation_gain = 0.5f;
    const char* modes[] = {"L. Cut", "Peak", "Peak", "H. Shelf", "H. Cut"};
    for (std::size_t b = 0; b < 5; ++b) {
        // For b = 0 to 4 the first field runs 120, 480, 1080, 1920, 3000, the third -3 to 5 in
        // steps of 2 and the fifth 0.7 to 2.7 in steps of 0.5; band 1 alone gets 4000 in the
        // second field and band 3 alone -6 in the fourth.
        v.ir2_bands[b] = {120.f * float(b + 1) * float(b + 1),
                          b == 1 ? 4000.f : 0.f,
                          -3.f + 2.f * float(b),
                          b == 3 ? -6.f : -20.f,
                          0.7f + 0.5f * float(b),
                          modes[b]};
        // Here the first field runs 250, 1000, 2250, 4000, 6250 and the third 0 to 1 in steps of
        // 0.25; band 2 alone gets 1500 in the second field.
        v.post_bands[b] = {250.f * float(b + 1) * float(b + 1),
                           b == 2 ? 1500.f : 20.f,
                           0.25f * float(b),
                           1.5f,
                           2.f,
                           0.5f,
                           1.f,
                           modes[b]};
    }
    v.lfo1_rate_hz = 0.35f;
    v.lfo2_rate_hz = 2.5f;
    // Only the master delay entry is given values; the other delays keep what a fresh PageValues
    // holds.
    v.delays[kMasterDelay] = {{{3, 16, 96.f}, {1, 32, 120.f}}};
    return v;
}

// A copy of a PNG enlarged `factor` times without smoothing, for looking at small text.
bool write_enlarged(const std::string& from, const std::string& to, int factor) {
    cairo_surface_t* source = cairo_image_surface_create_from_png(from.c_str());
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) return false;
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    // The target is factor times the source in each direction: a 300 by 200 PNG at factor 2 gives
    // 600 by 400.
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * factor, h * factor);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, factor, factor);
    cairo_set_source_surface(cr, source, 0, 0);
    // The scale is set before the source, so each source pixel fills a factor-by-factor block, and
    // the nearest filter keeps those blocks hard-edged.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(target, to.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    return ok;
}

struct Rendered {
    std::string name;
    CFrame* frame;
};

// The background resource decides the page size: the frame and the page take the bitmap's width
// and height, so each page comes out at its own size.
Rendered render(const std::string& name, int background, const std::function<void(CViewContainer*)>& build) {
    CBitmap* image = new CBitmap(CResourceDescription(background));
    const CRect size(0, 0, image->getWidth(), image->getHeight());
    auto* frame = new CFrame(size, nullptr, nullptr);
    auto* page = new CViewContainer(size, frame, image);
    image->forget();
    frame->addView(page);
    build(page);
    // render() comes after build, so it sees the page with all its views added.
    frame->render();
    return {name, frame};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv_unbuilt_render <Resources folder> <output folder>\n");
        return 2;
    }
    // The override hands this folder, with a trailing slash, to every resource the pages load.
    const std::string resources = std::string(argv[1]) + "/";
    setResourceFolderOverride([resources] { return resources; });
    const std::filesystem::path out = argv[2];
    // The folder and any missing parents are created up front; this overload throws on failure,
    // which ends the program.
    std::filesystem::create_directories(out);
    const PageValues values = sample_values(false);
    const PageValues live = sample_values(true);

    std::vector<Rendered> pages;
    pages.push_back(
        render("ir2", 150, [&](CViewContainer* p) { build_page(ir2_page(), p, &listener, values); }));
    pages.push_back(
        render("ir2_eq", 151, [&](CViewContainer* p) { build_page(ir2_eq_page(), p, &listener, values); }));
    // Band pages are numbered 1 to 5, chorus and delay units 0 to 2; the lambdas capture the loop
    // counter by reference, which holds because render calls build before the counter moves on.
    for (int b = 1; b <= 5; ++b)
        pages.push_back(render("ir2_eq_band" + std::to_string(b), 159, [&](CViewContainer* p) {
            build_page(ir2_eq_band_page(b), p, &listener, values);
        }));
    pages.push_back(render("ir2_eq_all_bands", 192, [&](CViewContainer* p) {
        build_page(ir2_eq_all_bands_page(), p, &listener, values);
    }));
    pages.push_back(
        render("post_eq", 155, [&](CViewContainer* p) { build_page(post_eq_page(), p, &listener, values); }));
    for (int b = 1; b <= 5; ++b)
        pages.push_back(render("post_eq_band" + std::to_string(b), 156, [&](CViewContainer* p) {
            build_page(post_eq_band_page(b), p, &listener, values);
        }));
    pages.push_back(render("post_eq_all_bands", 192, [&](CViewContainer* p) {
        build_page(post_eq_all_bands_page(), p, &listener, values);
    }));
    pages.push_back(
        render("mixer", 157, [&](CViewContainer* p) { build_page(mixer_page(), p, &listener, values); }));
    pages.push_back(render(
        "chorus", 182, [&](CViewContainer* p) { build_page(chorus_section_page(), p, &listener, values); }));
    for (int u = 0; u < 3; ++u)
        pages.push_back(render("chorus_unit" + std::to_string(u), 183,
                               [&](CViewContainer* p) { build_page(chorus_page(u), p, &listener, values); }));
    pages.push_back(render(
        "delay", 184, [&](CViewContainer* p) { build_page(delay_section_page(), p, &listener, values); }));
    for (int d = 0; d < 3; ++d)
        pages.push_back(render("delay_unit" + std::to_string(d), 188,
                               [&](CViewContainer* p) { build_page(delay_page(d), p, &listener, values); }));
    // The first delay page again, built from the values with ableton_live set.
    pages.push_back(render("delay_unit0_live", 188,
                           [&](CViewContainer* p) { build_page(delay_page(0), p, &listener, live); }));

    // The sheet: every page under the other, 6 pixels apart.
    constexpr long kGap = 6;
    // The sheet is as wide as the widest page and as tall as the heights plus one gap per page,
    // the last gap included: pages 100, 200 and 50 tall give 368.
    long width = 0, height = 0;
    for (const Rendered& r : pages) {
        width = std::max<long>(width, static_cast<long>(r.frame->size.width()));
        height += static_cast<long>(r.frame->size.height()) + kGap;
    }
    // The sheet starts filled with one opaque colour, which shows in the gaps and to the right of
    // narrower pages.
    COffscreenContext sheet(nullptr, width, height, CColor{40, 40, 44, 255});
    long y = 0;
    bool ok = true;
    for (const Rendered& r : pages) {
        const long w = static_cast<long>(r.frame->size.width()),
                   h = static_cast<long>(r.frame->size.height());
        // Each page is copied at the left edge, y pixels down, then y moves past it and its gap.
        r.frame->getImage()->copyFrom(&sheet, CRect(0, y, w, y + h));
        y += h + kGap;
        const std::string png = (out / (r.name + ".png")).string();
        // The call stands before && ok, so every file is still written after an earlier failure.
        ok = r.frame->writePng(png) && ok;
        ok = write_enlarged(png, (out / (r.name + "_x2.png")).string(), 2) && ok;
        r.frame->forget();
    }
    ok = sheet.writePng((out / "sheet.png").string()) && ok;
    // The sheet's path is printed even when a write failed; exit status 1 tells of that.
    std::printf("%s\n", (out / "sheet.png").c_str());
    return ok ? 0 : 1;
}
