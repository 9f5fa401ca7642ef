// The pages of the sections this edition does not show: the second IR slot and its EQ, the
// post EQ, the mixer, the choruses and the delays. Each page is a table (page_table.h); the
// editor's builder of a page (set_up_tab_ir_2 and the others) fills its page container with
// build_page(ir2_page(), container, listener, values) and keeps what it returns, so that its
// binding and dispatch find the controls. No tab view of this edition holds them.
//
// Bands are numbered 1 to 5; chorus units and delays by unbuilt_pages::Delay (master, IR1, IR2).
// Threads: the tables are constant data (any thread); the builders are [UI].
#pragma once

#include "editor/unbuilt_pages/page_builder.h"
#include "editor/unbuilt_pages/page_table.h"
#include "editor/unbuilt_pages/page_values.h"

namespace unbuilt_pages {

// The tag every busy lamp carries; the dispatch ignores it.
constexpr long kBusyLampTag = 327;

const Page& ir2_page();                  // IR2 page
const Page& ir2_eq_page();               // IR2 EQ container
const Page& ir2_eq_band_page(int band);  // IR2 EQ band pages "1" to "5"
const Page& ir2_eq_all_bands_page();     // IR2 EQ page "1-5"
const Page& post_eq_page();              // post-EQ container
const Page& post_eq_band_page(int band); // post-EQ band pages
const Page& post_eq_all_bands_page();    // post-EQ page "1-5"
const Page& mixer_page();
const Page& chorus_section_page(); // the chorus clipboard menu and busy lamp
const Page& chorus_page(int unit); // one chorus: master, IR1 or IR2
const Page& delay_section_page();  // the delay clipboard menu and busy lamp
const Page& delay_page(int delay); // one stereo delay: master, IR1 or IR2

} // namespace unbuilt_pages
