// Requests of the editor's own X connection, sent through XCB and checked. The windows they
// name may be gone at any moment: the host's, another client's, and ours, which the host's
// window takes with it when it is destroyed. An error of a checked request comes back to the
// caller; an unchecked one would reach Xlib's error handler, which is the whole process's and
// whose default ends it. Used by the X11 back end only. [UI]
#pragma once

#include "gui/geometry.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

// Checked requests sent one after another and checked together, with one round trip.
class CheckedRequests {
  public:
    explicit CheckedRequests(xcb_connection_t* connection) : connection_(connection) {}
    // Checks what is left: no error is left queued for Xlib to find.
    ~CheckedRequests() { succeeded(); }
    CheckedRequests(const CheckedRequests&) = delete;
    CheckedRequests& operator=(const CheckedRequests&) = delete;

    void add(xcb_void_cookie_t cookie) { cookies_.push_back(cookie); }
    // True when every request added since the last call succeeded; waits for the server.
    bool succeeded();

  private:
    xcb_connection_t* connection_;
    std::vector<xcb_void_cookie_t> cookies_;
};

// Copies parts of an image surface (ARGB32 or RGB24) to windows of the screen's root depth and
// visual, converting the pixels to the server's layout and cutting the copy into requests that
// fit the server's largest one.
class ImageUploader {
  public:
    ImageUploader(xcb_connection_t* connection, const xcb_screen_t& screen);
    ~ImageUploader();
    ImageUploader(const ImageUploader&) = delete;
    ImageUploader& operator=(const ImageUploader&) = delete;

    // False when the screen's pixels have a layout this class cannot write (nothing is shown).
    bool usable() const { return bytesPerPixel_ != 0; }
    // `area` of `image` to `target`, its top-left corner at `to`.
    void put(xcb_drawable_t target, cairo_surface_t* image, CRect area, CPoint to, CheckedRequests& requests);

  private:
    struct Channel {
        int shift = 0;
        int bits = 0;
    };
    void convert_row(const std::uint32_t* from, long count, std::uint8_t* to) const;

    xcb_connection_t* connection_;
    xcb_gcontext_t gc_ = 0;
    std::uint8_t depth_ = 0;
    int bytesPerPixel_ = 0;
    int scanlinePad_ = 32;
    bool lsbFirst_ = true;
    bool native_ = false; // the server's layout is cairo's: rows are copied as they are
    Channel red_, green_, blue_;
    std::size_t maxRequestBytes_ = 0;
    std::vector<std::uint8_t> buffer_;
};

} // namespace VSTGUI
