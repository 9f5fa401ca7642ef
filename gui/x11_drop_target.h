// The editor window as an XDND drop target: it answers a drag source's positions with whether
// the frame would take the drop there, and hands a drop's files to the frame. Only the source
// that entered is heard; what it offers is read once per drag, bounded, and never waited for.
// Requests go through checked XCB requests (gui/x11_requests.h): a source's window, and ours,
// may be gone. Used by the X11 back end only. [UI]
#pragma once

#include "gui/geometry.h"
#include "gui/x11_time.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;

class X11DropTarget {
  public:
    // Marks `window` (ours) as XDND-aware.
    X11DropTarget(Display* display, Window window, CFrame& frame);

    // XDND client messages sent to our window.
    void clientMessage(const XClientMessageEvent& message);
    // The answer to a conversion of the drag's selection.
    void selectionNotify(const XSelectionEvent& event);

  private:
    enum class Data { Unknown, Requested, Ready, Refused };

    void enter(const XClientMessageEvent& message);
    void position(const XClientMessageEvent& message);
    void drop(const XClientMessageEvent& message);
    void request_data(XTime time);
    // Whether the drag's source offers its files as a URI list (its XdndTypeList when it
    // offers more than three types).
    bool offers_uri_list(const XClientMessageEvent& enter) const;
    // The files of the URI list on our property; empty when it is not one, or too long.
    std::vector<std::string> read_paths(const XSelectionEvent& event);
    // XdndStatus for the last position: accept and copy when the frame would take the drop.
    void answer_position();
    void finish(bool accepted);
    void send_to_source(Atom type, long l1, long l2, long l4);
    void reset();

    // The atoms the protocol names, interned in one request.
    enum AtomName {
        kAware,
        kEnter,
        kPosition,
        kStatus,
        kLeave,
        kDrop,
        kFinished,
        kSelection,
        kTypeList,
        kCopy,
        kUriList,
        kProperty,
        kAtomCount
    };

    Display* display_;
    xcb_connection_t* connection_; // the display's, for checked requests
    Window window_;
    CFrame& frame_;
    Atom atoms_[kAtomCount] = {};
    // The drag under way: its source, what it offers, and where it is.
    Window source_ = 0;
    bool uriList_ = false;
    Data data_ = Data::Unknown;
    XTime requestTime_ = 0; // of the request for the drag's data
    std::vector<std::string> paths_;
    bool dropped_ = false; // the drop came before the data
    CPoint point_;
};

} // namespace VSTGUI
