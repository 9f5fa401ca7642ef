// X server times: milliseconds in 32 bits that wrap every 49.7 days. Xlib hands them over as
// `Time` (unsigned long), zero-extended in an event's own time field but sign-extended where they
// travel in a client message's data (XDND), so on 64-bit one time may arrive as two different
// values. They are kept and compared only as the 32-bit values they are, and their order is
// taken across the wrap. [any thread]
#pragma once

#include <concepts>
#include <cstdint>

namespace VSTGUI {

using XTime = std::uint32_t;

// An X time as Xlib or a client message's data carries it.
template <std::integral T> constexpr XTime x_time(T time) {
    return static_cast<XTime>(time);
}

// Milliseconds from `earlier` to `later` across a wrap of the server's clock; negative when
// `later` is in fact the earlier one.
constexpr std::int32_t x_time_since(XTime later, XTime earlier) {
    return static_cast<std::int32_t>(later - earlier);
}

} // namespace VSTGUI
