/*
 * Switches the IR display's mode on a tab change, shows and refreshes its container and records
 * the tab as the plugin's default view, and only then lets the base class change the page.
 */
#include "editor/pages/builders/tab_view_ext1.h"

#include "editor/frame/effect_for_editor.h"

CTabView_ext1::CTabView_ext1(const VSTGUI::CRect& size, VSTGUI::CFrame* parent, VSTGUI::CBitmap* tabBitmap,
                             VSTGUI::CBitmap* background, TabPosition tabPosition, long style)
    : CTabView(size, parent, tabBitmap, background, tabPosition, style) {}

CTabView_ext1::~CTabView_ext1() = default;

bool CTabView_ext1::selectTab(long index) {
    if (!editor || !editor->has_display_panel()) return CTabView::selectTab(index);
    if (index == 0) editor->set_display_mode(editor::pages::kDisplayModeIr1);
    if (index == 1) editor->set_display_mode(editor::pages::kDisplayModeIr1Eq);
    editor->show_display_container();
    editor->refresh_display();
    // With no plugin set the tab is not recorded, but the page still changes.
    if (plugin) plugin->set_default_view(index);
    return CTabView::selectTab(index);
}
