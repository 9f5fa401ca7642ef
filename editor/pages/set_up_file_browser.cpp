// Page builder: to be filled by the pages' own issue. Every control it makes gets the editor as
// listener and its tag, is stored in its slot (slot(tag) or a named member of SDEditor) and
// takes its value from the effect.
#include "editor/frame/sd_editor.h"

void SDEditor::set_up_file_browser(VSTGUI::CViewContainer* /*page*/) {}
