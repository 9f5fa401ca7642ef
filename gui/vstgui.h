// The whole editor toolkit in one include.
#pragma once

#include "gui/bitmap.h"
#include "gui/buttons.h"
#include "gui/clickable_controls.h"
#include "gui/control.h"
#include "gui/draw_context.h"
#include "gui/editor_base.h"
#include "gui/frame.h"
#include "gui/geometry.h"
#include "gui/knob.h"
#include "gui/option_menu.h"
#include "gui/popup_menu.h"
#include "gui/slider.h"
#include "gui/tab_view.h"
#include "gui/text_controls.h"
#include "gui/view.h"
#include "gui/vu_meter.h"
