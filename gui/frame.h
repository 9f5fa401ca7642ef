// The frame: the root view of an editor window. It owns the window image (an off-screen
// ARGB image of its size), collects dirty rectangles, and repaints them only in idle();
// with a host window it also owns the X11 child window that shows the image.
#pragma once

#include "gui/draw_context.h"
#include "gui/view.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VSTGUI {

class COptionMenu;
class PlatformWindow;
class PopupMenu;

// What the toolkit asks of the editor that owns the frame.
class VSTGUIEditorInterface {
  public:
    virtual ~VSTGUIEditorInterface() = default;
    virtual void doIdleStuff() {}
    virtual long getKnobMode() const { return 0; }
    // A control's edit gesture starts or ends (reported to the host).
    virtual void beginEdit(long index) { (void)index; }
    virtual void endEdit(long index) { (void)index; }
};

// [UI] for every member unless marked.
class CFrame : public CViewContainer {
  public:
    // `systemWindow` is the host's parent window (an X11 Window id) or null for a frame that
    // only draws off-screen. Without a display the frame also works off-screen.
    CFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    // Pumps window events, repaints the dirty rectangles and shows them. Returns true when
    // something was painted.
    bool idle();
    // Marks a rectangle (frame coordinates) for the next idle.
    void invalidRect(const CRect& rect);
    void invalid() override { invalidRect(size); }
    // Paints everything now (demo, tests, snapshots): invalid() then idle().
    void render();

    bool setSize(long width, long height);
    void setViewSize(CRect& rect, bool invalidate = true) override;
    void useOffscreen(bool state) { offscreen_ = state; }
    bool isOffscreen() const { return offscreen_; }
    void* getSystemWindow() const;
    void* getParentSystemWindow() const { return parentWindow_; }
    bool hasWindow() const { return window_ != nullptr; }

    VSTGUIEditorInterface* getEditor() const { return editor_; }
    void beginEdit(long index);
    void endEdit(long index);
    long getKnobMode() const;

    // A modal view lies above everything and takes every mouse event; null removes it.
    bool setModalView(CView* view);
    CView* getModalView() const { return modalView_; }
    // The view that receives keys (a text field being edited).
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView_; }

    // Popup menus: opened by an option menu under `anchor` (frame coordinates).
    void openPopup(COptionMenu* menu, const CRect& anchor);
    void closePopup();
    PopupMenu* getPopup() const { return popup_.get(); }
    // Where popup menus must fit, in frame coordinates: the screen with a window, else the frame.
    CRect popupArea() const;
    // Whether a Control key is down on the keyboard, as the window's server knows it; nothing
    // off-screen or when the server cannot tell.
    std::optional<bool> isControlKeyDown() const;

    // Events in frame coordinates: the window back end and tests call these.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    long onKeyDown(VstKeyCode& key) override;
    long onKeyUp(VstKeyCode& key) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    bool acceptsDrop(CDragContainer* drag, const CPoint& where) override;
    // The view that receives moved and up events until the button is released.
    bool hasMouseCapture() const { return mouseDownView_ != nullptr; }

    // The window image and what the last idle painted.
    COffscreenContext* getImage() const { return image_; }
    const std::vector<CRect>& lastPaintedRects() const { return lastPainted_; }
    const std::vector<CRect>& pendingRects() const { return dirty_; }
    bool writePng(const std::string& path);
    CColor getPixel(long x, long y) const;

    // Called by views when they leave the frame (or are destroyed).
    void viewRemoved(CView* view);
    bool isTypeOf(const char* name) const override;

  private:
    void collect_dirty(CView* view);
    void paint(const CRect& rect);
    void draw_popups(const CRect& rect);

    VSTGUIEditorInterface* editor_;
    void* parentWindow_;
    COffscreenContext* image_ = nullptr;
    std::unique_ptr<PlatformWindow> window_;
    std::unique_ptr<PopupMenu> popup_;
    std::vector<CRect> dirty_;
    std::vector<CRect> lastPainted_;
    CView* modalView_ = nullptr;
    CView* focusView_ = nullptr;
    bool offscreen_ = true;
    bool inIdle_ = false;
};

} // namespace VSTGUI
