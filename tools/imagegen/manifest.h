// The editor's images: number, size, kind and frame count. The sizes are the layout: the
// pages place their controls at fixed coordinates and take every size from these images.
#pragma once

#include <array>

namespace imagegen {

enum class Kind {
    Window,       // the window's background
    About,        // the about box
    Page,         // a page background with its captions
    Display,      // the IR display's background
    KnobCell,     // the knob cell (only its width is used)
    Knob,         // knob film strip
    Toggle,       // two-state button with a glyph or text
    Lamp,         // two-state lamp
    Radio,        // two-state round selector
    ModeSwitch,   // filter mode switch frames
    Topology,     // topology display frames
    Tabs,         // tab states (unselected above selected)
    MenuFace,     // option menu face that shows the chosen text
    MenuButton,   // option menu face that is only an image
    SliderTrack,  // slider background
    SliderHandle, // slider handle
    MeterLit,     // level meter, lit
    MeterUnlit,   // level meter, unlit
    Icons,        // browser icons: folder, file, parent
};

struct Image {
    int number;
    int width;
    int frameHeight; // height of one frame
    int frames;
    Kind kind;
    const char* label; // text, glyph or accent name the drawing uses
    int height() const { return frameHeight * frames; }
};

constexpr int kWindowWidth = 623;
constexpr int kWindowHeight = 731;
constexpr int kKnobFrames = 65;

inline constexpr std::array kImages = {
    Image{130, 623, 731, 1, Kind::Window, ""},
    Image{131, 360, 180, 1, Kind::About, ""},
    Image{132, 12, 12, 2, Kind::Toggle, "eject"},
    Image{133, 40, 32, 3, Kind::ModeSwitch, "low"},
    Image{134, 40, 32, 1, Kind::ModeSwitch, "mid"},
    Image{135, 40, 32, 3, Kind::ModeSwitch, "high"},
    Image{136, 38, 38, 1, Kind::KnobCell, ""},
    Image{137, 38, 38, kKnobFrames, Kind::Knob, "level"},
    Image{138, 38, 38, kKnobFrames, Kind::Knob, "value"},
    Image{139, 32, 32, kKnobFrames, Kind::Knob, "value"},
    Image{140, 32, 32, kKnobFrames, Kind::Knob, "level"},
    Image{141, 12, 12, 2, Kind::Lamp, "green"},
    Image{142, 12, 12, 2, Kind::Lamp, "busy"},
    Image{143, 16, 16, 2, Kind::Toggle, "power"},
    Image{144, 20, 20, 2, Kind::Toggle, "power"},
    Image{145, 599, 200, 1, Kind::Display, ""},
    Image{146, 130, 18, 1, Kind::MenuFace, ""},
    Image{147, 90, 18, 1, Kind::MenuFace, ""},
    Image{148, 90, 18, 2, Kind::Tabs, "top"},
    Image{149, 36, 16, 2, Kind::Tabs, "bottom"},
    Image{152, 599, 170, 1, Kind::Page, "ir"},
    Image{153, 599, 170, 1, Kind::Page, "eq"},
    Image{154, 599, 170, 1, Kind::Page, "eq"},
    Image{158, 540, 110, 1, Kind::Page, "band"},
    Image{159, 540, 110, 1, Kind::Page, "band"},
    Image{160, 599, 170, 1, Kind::Page, "settings"},
    Image{161, 4, 36, 1, Kind::MeterLit, ""},
    Image{162, 4, 36, 1, Kind::MeterLit, ""},
    Image{163, 4, 36, 1, Kind::MeterUnlit, ""},
    Image{164, 4, 36, 1, Kind::MeterUnlit, ""},
    Image{165, 12, 12, 2, Kind::Toggle, "previous"},
    Image{166, 12, 12, 2, Kind::Toggle, "next"},
    Image{168, 44, 16, 1, Kind::MenuButton, "RESET"},
    Image{169, 44, 16, 1, Kind::MenuButton, "RESET"},
    Image{170, 12, 12, 2, Kind::Toggle, "clear"},
    Image{171, 84, 28, 3, Kind::Topology, ""},
    Image{172, 13, 13, 2, Kind::Radio, ""},
    Image{173, 14, 10, 2, Kind::Toggle, "up"},
    Image{174, 14, 10, 2, Kind::Toggle, "down"},
    Image{175, 14, 212, 1, Kind::SliderTrack, "vertical"},
    Image{176, 14, 4, 1, Kind::SliderHandle, ""},
    Image{177, 100, 16, 1, Kind::MenuButton, "LOCATIONS"},
    Image{178, 14, 14, 3, Kind::Icons, ""},
    Image{179, 599, 300, 1, Kind::Page, "browser"},
    Image{180, 599, 300, 1, Kind::Page, "presets"},
    Image{181, 100, 16, 1, Kind::MenuButton, "PRESETS"},
    Image{185, 32, 8, 1, Kind::SliderTrack, "horizontal"},
    Image{186, 12, 8, 2, Kind::Toggle, "invert"},
    Image{187, 9, 8, 1, Kind::SliderHandle, ""},
    Image{190, 46, 16, 1, Kind::MenuFace, ""},
    Image{191, 10, 10, 2, Kind::Toggle, "lock"},
    Image{192, 540, 110, 1, Kind::Page, "allbands"},
    Image{193, 9, 10, 1, Kind::SliderHandle, ""},
    Image{194, 84, 10, 1, Kind::SliderTrack, "horizontal"},
    Image{195, 40, 10, 1, Kind::SliderTrack, "horizontal"},
    Image{196, 72, 13, 1, Kind::MenuFace, ""},
    Image{197, 24, 12, 2, Kind::Toggle, "REV"},
    Image{198, 30, 14, 2, Kind::Toggle, "NORM"},
    Image{199, 11, 12, 1, Kind::MenuButton, "note"},
    Image{200, 24, 12, 2, Kind::Toggle, "LIN|LOG"},
    Image{202, 64, 16, 1, Kind::MenuButton, "BROWSER"},
    Image{203, 14, 14, 2, Kind::Toggle, "previous"},
    Image{204, 14, 14, 2, Kind::Toggle, "next"},
    Image{205, 80, 14, 1, Kind::MenuButton, "PROGRAM"},
    // Page backgrounds of the sections this edition does not show.
    Image{150, 599, 170, 1, Kind::Page, "ir2"},
    Image{151, 599, 170, 1, Kind::Page, "ir2eq"},
    Image{155, 599, 170, 1, Kind::Page, "posteq"},
    Image{156, 540, 110, 1, Kind::Page, "postband"},
    Image{157, 599, 170, 1, Kind::Page, "mixer"},
    Image{182, 599, 170, 1, Kind::Page, "chorus"},
    Image{183, 540, 110, 1, Kind::Page, "chorusunit"},
    Image{184, 599, 170, 1, Kind::Page, "delay"},
    Image{188, 599, 110, 1, Kind::Page, "delayunit"},
};

} // namespace imagegen
