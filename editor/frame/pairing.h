// The IR file-name rules the frame's commands use (pairing, centre files, stepping) live with
// the IR file browser.
#pragma once

#include "editor/browser/file_name_rules.h"
