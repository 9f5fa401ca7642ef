/*
 * Batches checked XCB requests and copies rectangles of cairo image surfaces into X drawables.
 * ImageUploader reads from the server, once, the root visual's channel masks, the root depth's
 * bits per pixel and scanline pad, the image byte order and the largest request, and creates a GC.
 * put converts rows into a reused buffer band by band and adds one PutImage per band to the
 * caller's CheckedRequests, whose check the caller does. When the layout is rejected or the GC
 * cannot be made, bytesPerPixel_ is 0 and put does nothing.
 */
#include "gui/x11_requests.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace VSTGUI {

namespace {

// PutImage's fixed part, in bytes.
constexpr std::size_t kPutImageHeader = 24;
// A band of rows is at most this large even where the server takes larger requests.
constexpr std::size_t kMaxBandBytes = 4u << 20;
constexpr int kBitsPerByte = 8;

// Walks every allowed depth for the visual whose id is the root visual; null when none matches.
const xcb_visualtype_t* find_visual(const xcb_screen_t& screen) {
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen.root_visual) return visuals.data;
    return nullptr;
}

} // namespace

bool CheckedRequests::succeeded() {
    bool ok = true;
    // Every cookie is checked, also after a failure, so each error is taken and freed here.
    // Clearing makes a later call, such as the destructor's, return true with nothing to check.
    for (const xcb_void_cookie_t cookie : cookies_) {
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        if (error) ok = false;
        std::free(error);
    }
    cookies_.clear();
    return ok;
}

ImageUploader::ImageUploader(xcb_connection_t* connection, const xcb_screen_t& screen)
    : connection_(connection), depth_(screen.root_depth) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_visualtype_t* visual = find_visual(screen);
    int bitsPerPixel = 0;
    // Without a format of the root depth bitsPerPixel stays 0, which the test below rejects.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == depth_) {
            bitsPerPixel = formats.data->bits_per_pixel;
            scanlinePad_ = formats.data->scanline_pad;
        }
    const bool trueColour = visual && (visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                                       visual->_class == XCB_VISUAL_CLASS_DIRECT_COLOR);
    // Returning here leaves bytesPerPixel_ 0 and creates no GC, so the destructor frees none.
    if (!trueColour || bitsPerPixel % kBitsPerByte != 0 || bitsPerPixel < 16 || bitsPerPixel > 32 ||
        scanlinePad_ % kBitsPerByte != 0 || scanlinePad_ == 0)
        return;
    // Example: mask 0xf800 gives shift 11, bits 5.
    auto channel = [](std::uint32_t mask) { return Channel{std::countr_zero(mask), std::popcount(mask)}; };
    red_ = channel(visual->red_mask);
    green_ = channel(visual->green_mask);
    blue_ = channel(visual->blue_mask);
    lsbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    bytesPerPixel_ = bitsPerPixel / kBitsPerByte;
    // Only here do cairo's native-endian 32-bit words match the server's bytes, so rows are copied
    // unchanged.
    native_ = bitsPerPixel == 32 && lsbFirst_ && std::endian::native == std::endian::little &&
              visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
    // The server's length is in 4-byte units. Example: 65535 units is 262140 bytes, below the cap,
    // so it is used.
    maxRequestBytes_ = std::min<std::size_t>(std::size_t{xcb_get_maximum_request_length(connection_)} * 4,
                                             kMaxBandBytes + kPutImageHeader);
    gc_ = xcb_generate_id(connection_);
    CheckedRequests requests(connection_);
    requests.add(xcb_create_gc_checked(connection_, gc_, screen.root, 0, nullptr));
    if (!requests.succeeded()) bytesPerPixel_ = 0;
}

ImageUploader::~ImageUploader() {
    if (!usable()) return;
    CheckedRequests requests(connection_);
    requests.add(xcb_free_gc_checked(connection_, gc_));
}

void ImageUploader::convert_row(const std::uint32_t* from, long count, std::uint8_t* to) const {
    if (native_) {
        std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
        return;
    }
    auto scale = [](std::uint32_t value, const Channel& c) {
        // Example: 5 bits: 0xff >> 3 = 31; shifted by 11 that is 0xf800.
        const std::uint32_t v =
            c.bits >= kBitsPerByte ? value << (c.bits - kBitsPerByte) : value >> (kBitsPerByte - c.bits);
        return v << c.shift;
    };
    for (long i = 0; i < count; ++i) {
        const std::uint32_t argb = from[i];
        const std::uint32_t pixel =
            scale((argb >> 16) & 0xff, red_) | scale((argb >> 8) & 0xff, green_) | scale(argb & 0xff, blue_);
        // Example: 0xf800 in 2 bytes, LSB first, is 00 f8.
        for (int k = 0; k < bytesPerPixel_; ++k)
            to[lsbFirst_ ? k : bytesPerPixel_ - 1 - k] =
                static_cast<std::uint8_t>(pixel >> (kBitsPerByte * k));
        to += bytesPerPixel_;
    }
}

void ImageUploader::put(xcb_drawable_t target, cairo_surface_t* image, CRect area, CPoint to,
                        CheckedRequests& requests) {
    if (!usable()) return;
    // Flushing puts cairo's pending drawing into the data read below.
    cairo_surface_flush(image);
    const long width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const CRect whole(0, 0, width, height);
    // The shift is taken before clipping. Example: area left -5, to.h 10: shift 15; clipped left
    // 0, to.h 15.
    const CPoint shift(to.h - area.left, to.v - area.top);
    area.bound(whole);
    if (area.isEmpty()) return;
    to = CPoint(area.left + shift.h, area.top + shift.v);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(image));
    const long w = area.width();
    const std::size_t padBytes = static_cast<std::size_t>(scanlinePad_ / kBitsPerByte);
    // Example: 3 pixels of 3 bytes with a 4-byte pad: 9 rounds up to 12.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(w) * static_cast<std::size_t>(bytesPerPixel_) + padBytes - 1) / padBytes *
        padBytes;
    // Example: 262140 bytes and 4000-byte rows give 65 rows. The band is never under one row.
    const long bandRows = std::max(
        1L, static_cast<long>((maxRequestBytes_ - kPutImageHeader) / std::max<std::size_t>(rowBytes, 1)));
    for (long top = area.top; top < area.bottom; top += bandRows) {
        const long rows = std::min(bandRows, area.bottom - top);
        // Zeroing fills the pad bytes. The buffer is kept for later bands and calls.
        buffer_.assign(rowBytes * static_cast<std::size_t>(rows), 0);
        for (long y = 0; y < rows; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(top + y) * stride);
            convert_row(row + area.left, w, buffer_.data() + static_cast<std::size_t>(y) * rowBytes);
        }
        requests.add(xcb_put_image_checked(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc_,
                                           static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(rows),
                                           static_cast<std::int16_t>(to.h),
                                           static_cast<std::int16_t>(to.v + top - area.top), 0, depth_,
                                           static_cast<std::uint32_t>(buffer_.size()), buffer_.data()));
    }
}

} // namespace VSTGUI
