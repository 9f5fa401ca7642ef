#include "gui/x11_drop_target.h"

#include "gui/frame.h"
#include "gui/x11_requests.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace VSTGUI {

namespace {

// What a drag may bring: the URI list's bytes, the files taken from it, and the types read
// from a source's XdndTypeList.
constexpr long kMaxUriListBytes = 256 * 1024;
constexpr size_t kMaxDroppedFiles = 64;
constexpr uint32_t kMaxOfferedTypes = 64;
constexpr int kXdndFormat = 32;
constexpr int kUriListFormat = 8;
constexpr long kXdndVersion = 5;
// XdndEnter: more than three types (read XdndTypeList); XdndStatus: the drop is accepted, and
// positions are wanted even where the answer would not change.
constexpr long kMoreThanThreeTypes = 1;
constexpr long kStatusAccept = 1;
constexpr long kStatusWantPositions = 2;

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local file paths of a text/uri-list.
std::vector<std::string> paths_from_uri_list(const std::string& list) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = list.size();
        std::string uri = list.substr(pos, end - pos);
        pos = list.find_first_not_of("\r\n", end);
        if (pos == std::string::npos) pos = list.size();
        if (uri.empty() || uri[0] == '#' || uri.rfind("file://", 0) != 0) continue;
        std::string rest = uri.substr(7);
        const size_t slash = rest.find('/');
        if (slash == std::string::npos) continue;
        rest = rest.substr(slash); // drop the host part
        if (out.size() == kMaxDroppedFiles) break;
        std::string path;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
                path += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
                i += 2;
            } else {
                path += rest[i];
            }
        }
        out.push_back(path);
    }
    return out;
}

} // namespace

X11DropTarget::X11DropTarget(Display* display, Window window, CFrame& frame)
    : display_(display), connection_(XGetXCBConnection(display)), window_(window), frame_(frame) {
    // In the order of AtomName.
    const char* names[kAtomCount] = {"XdndAware",    "XdndEnter",      "XdndPosition",  "XdndStatus",
                                     "XdndLeave",    "XdndDrop",       "XdndFinished",  "XdndSelection",
                                     "XdndTypeList", "XdndActionCopy", "text/uri-list", "QV_DROP"};
    XInternAtoms(display_, const_cast<char**>(names), kAtomCount, False, atoms_);
    const auto version = static_cast<uint32_t>(kXdndVersion);
    CheckedRequests requests(connection_);
    requests.add(xcb_change_property_checked(connection_, XCB_PROP_MODE_REPLACE, window_,
                                             static_cast<xcb_atom_t>(atoms_[kAware]), XCB_ATOM_ATOM,
                                             kXdndFormat, 1, &version));
}

void X11DropTarget::reset() {
    source_ = 0;
    uriList_ = false;
    data_ = Data::Unknown;
    paths_.clear();
    dropped_ = false;
}

void X11DropTarget::clientMessage(const XClientMessageEvent& m) {
    if (m.format != kXdndFormat) return;
    const auto source = static_cast<Window>(m.data.l[0]);
    if (m.message_type == atoms_[kEnter]) {
        enter(m);
        return;
    }
    if (source == 0 || source != source_) return; // a drag that did not enter here, or another one
    if (m.message_type == atoms_[kPosition])
        position(m);
    else if (m.message_type == atoms_[kDrop])
        drop(m);
    else if (m.message_type == atoms_[kLeave])
        reset();
}

void X11DropTarget::enter(const XClientMessageEvent& m) {
    reset();
    source_ = static_cast<Window>(m.data.l[0]);
    uriList_ = offers_uri_list(m);
}

bool X11DropTarget::offers_uri_list(const XClientMessageEvent& m) const {
    if (!(m.data.l[1] & kMoreThanThreeTypes))
        return std::any_of(m.data.l + 2, m.data.l + 5,
                           [this](long type) { return static_cast<Atom>(type) == atoms_[kUriList]; });
    // The list is a property of the source's window, which may be gone: a checked XCB request,
    // whose error comes back here instead of to the process-wide Xlib handler.
    xcb_connection_t* connection = connection_;
    const auto cookie =
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(source_),
                         static_cast<xcb_atom_t>(atoms_[kTypeList]), XCB_ATOM_ATOM, 0, kMaxOfferedTypes);
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, &error), &std::free);
    std::free(error);
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return false;
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::any_of(types, types + count,
                       [this](xcb_atom_t type) { return type == static_cast<xcb_atom_t>(atoms_[kUriList]); });
}

void X11DropTarget::request_data(XTime time) {
    data_ = Data::Requested;
    requestTime_ = time;
    CheckedRequests requests(connection_);
    requests.add(xcb_convert_selection_checked(
        connection_, static_cast<xcb_window_t>(window_), static_cast<xcb_atom_t>(atoms_[kSelection]),
        static_cast<xcb_atom_t>(atoms_[kUriList]), static_cast<xcb_atom_t>(atoms_[kProperty]), time));
    if (!requests.succeeded()) data_ = Data::Refused; // our window is gone
}

void X11DropTarget::position(const XClientMessageEvent& m) {
    const int rootX = static_cast<int>((m.data.l[2] >> 16) & 0xffff),
              rootY = static_cast<int>(m.data.l[2] & 0xffff);
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> where(
        xcb_translate_coordinates_reply(
            connection_,
            xcb_translate_coordinates(connection_, static_cast<xcb_window_t>(DefaultRootWindow(display_)),
                                      static_cast<xcb_window_t>(window_), static_cast<int16_t>(rootX),
                                      static_cast<int16_t>(rootY)),
            &error),
        &std::free);
    std::free(error);
    if (!where) return reset(); // our window is gone
    point_ = CPoint(where->dst_x, where->dst_y);
    // Whether the files suit the place under the pointer needs them: they are asked for once,
    // and the position is refused until they are here (their arrival answers it again).
    if (uriList_ && data_ == Data::Unknown) request_data(x_time(m.data.l[3]));
    answer_position();
}

void X11DropTarget::answer_position() {
    bool accept = false;
    if (data_ == Data::Ready) {
        CDragContainer drag(paths_);
        accept = frame_.acceptsDrop(&drag, point_);
    }
    // The answer may change with every move (the display takes a drop, the pages around it do
    // not), so every position is wanted.
    send_to_source(atoms_[kStatus], kStatusWantPositions | (accept ? kStatusAccept : 0), 0,
                   accept ? static_cast<long>(atoms_[kCopy]) : static_cast<long>(None));
}

void X11DropTarget::drop(const XClientMessageEvent& m) {
    switch (data_) {
    case Data::Ready: {
        CDragContainer drag(paths_);
        finish(frame_.onDrop(&drag, point_));
        return;
    }
    case Data::Requested:
        dropped_ = true; // finished when the data comes
        return;
    case Data::Unknown:
        if (uriList_) {
            dropped_ = true;
            request_data(x_time(m.data.l[2]));
            return;
        }
        finish(false);
        return;
    case Data::Refused:
        finish(false);
        return;
    }
}

void X11DropTarget::selectionNotify(const XSelectionEvent& s) {
    if (s.requestor != window_ || s.selection != atoms_[kSelection]) return;
    // Only the answer to this drag's own request: an earlier drag's late answer (its time is
    // that drag's) is no answer, and its property is left for this drag's answer to replace.
    // The request's time came sign-extended in a client message, the answer's does not.
    if (data_ != Data::Requested || !source_ || x_time(s.time) != requestTime_) return;
    paths_ = read_paths(s);
    data_ = paths_.empty() ? Data::Refused : Data::Ready;
    if (dropped_) {
        CDragContainer drag(paths_);
        finish(data_ == Data::Ready && frame_.onDrop(&drag, point_));
    } else {
        answer_position();
    }
}

// Only a URI list of bounded size on our own property is read; the property is removed in
// every case.
std::vector<std::string> X11DropTarget::read_paths(const XSelectionEvent& s) {
    std::vector<std::string> paths;
    if (s.property != atoms_[kProperty] || s.target != atoms_[kUriList]) return paths;
    constexpr uint32_t kLongs = kMaxUriListBytes / 4;
    const auto property = static_cast<xcb_atom_t>(s.property);
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 1, static_cast<xcb_window_t>(window_), property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kLongs),
                               &error),
        &std::free);
    std::free(error);
    if (!reply) return paths; // our window is gone
    if (reply->type == atoms_[kUriList] && reply->format == kUriListFormat && reply->bytes_after == 0)
        paths =
            paths_from_uri_list(std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                            static_cast<size_t>(xcb_get_property_value_length(reply.get()))));
    if (reply->bytes_after > 0) {
        // Read in part, so not deleted by the server.
        CheckedRequests requests(connection_);
        requests.add(xcb_delete_property_checked(connection_, static_cast<xcb_window_t>(window_), property));
    }
    return paths;
}

void X11DropTarget::finish(bool accepted) {
    if (source_)
        send_to_source(atoms_[kFinished], accepted ? 1 : 0, accepted ? static_cast<long>(atoms_[kCopy]) : 0,
                       0);
    reset();
}

// A source that is gone (or never existed) ends the drag. Sent as a checked XCB request: an
// error naming another client's window must not reach the process-wide Xlib handler, whose
// default ends the host.
void X11DropTarget::send_to_source(Atom type, long l1, long l2, long l4) {
    xcb_client_message_event_t reply{};
    reply.response_type = XCB_CLIENT_MESSAGE;
    reply.format = kXdndFormat;
    reply.window = static_cast<xcb_window_t>(source_);
    reply.type = static_cast<xcb_atom_t>(type);
    reply.data.data32[0] = static_cast<uint32_t>(window_);
    reply.data.data32[1] = static_cast<uint32_t>(l1);
    reply.data.data32[2] = static_cast<uint32_t>(l2);
    reply.data.data32[4] = static_cast<uint32_t>(l4);
    xcb_connection_t* connection = connection_;
    const auto cookie = xcb_send_event_checked(connection, 0, reply.window, XCB_EVENT_MASK_NO_EVENT,
                                               reinterpret_cast<const char*>(&reply));
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection, cookie),
                                                                     &std::free);
    if (error) reset();
}

} // namespace VSTGUI
