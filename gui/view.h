// Views: the rectangle, drawing, mouse, wheel, key and drop entry points every toolkit
// object shares, and the container that nests them. A view's `size` is in its parent's
// coordinates, and so is every point handed to its mouse entry points.
#pragma once

#include "gui/draw_context.h"
#include "gui/geometry.h"
#include "gui/reference_counter.h"

#include <atomic>
#include <string>
#include <vector>

namespace VSTGUI {

class CBitmap;
class CFrame;
class CViewContainer;

// Mouse button and modifier flags.
enum {
    kLButton = 2,
    kMButton = 4,
    kRButton = 8,
    kShift = 16,
    kControl = 32,
    kAlt = 64,
    kApple = 128,
    kDoubleClick = 1024,
};

enum CMouseEventResult {
    kMouseEventNotImplementedYet = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

// Virtual key codes of the keys the toolkit acts on.
enum VirtualKey {
    VKEY_BACK = 1,
    VKEY_TAB = 2,
    VKEY_RETURN = 4,
    VKEY_ESCAPE = 6,
    VKEY_END = 9,
    VKEY_HOME = 10,
    VKEY_LEFT = 11,
    VKEY_UP = 12,
    VKEY_RIGHT = 13,
    VKEY_DOWN = 14,
    VKEY_ENTER = 19,
    VKEY_DELETE = 22,
    // A modifier key's own press and release, as some hosts hand them over.
    VKEY_SHIFT = 54,
    VKEY_CONTROL = 55,
    VKEY_ALT = 56,
};
enum KeyModifier { MODIFIER_SHIFT = 1, MODIFIER_ALTERNATE = 2, MODIFIER_COMMAND = 4, MODIFIER_CONTROL = 8 };

struct VstKeyCode {
    long character = 0;     // ASCII character, or 0
    unsigned char virt = 0; // VirtualKey, or 0
    unsigned char modifier = 0;
};

// Files (or texts) dropped on the editor. [UI]
class CDragContainer : public CReferenceCounter {
  public:
    enum { kFile = 0, kText, kUnknown = -1 };
    explicit CDragContainer(std::vector<std::string> items, long type = kFile)
        : items_(std::move(items)), type_(type) {}

    long getCount() const { return static_cast<long>(items_.size()); }
    long getType(long index) const {
        return index >= 0 && index < getCount() ? type_ : static_cast<long>(kUnknown);
    }
    // The first or next item as a zero-terminated text; null after the last.
    const void* first(long& size, long& type);
    const void* next(long& size, long& type);
    const std::string& item(long index) const { return items_.at(static_cast<size_t>(index)); }

  private:
    std::vector<std::string> items_;
    long type_;
    long iterator_ = 0;
};

// [UI] for every member unless marked.
class CView : public CReferenceCounter {
  public:
    explicit CView(const CRect& size);
    ~CView() override;

    virtual void draw(CDrawContext* context);
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);

    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    // The key's handling: 1 when used, -1 when not.
    virtual long onKeyDown(VstKeyCode& key);
    virtual long onKeyUp(VstKeyCode& key);
    virtual bool onDrop(CDragContainer* drag, const CPoint& where);
    // Whether onDrop would take `drag` at `where`: asked, without side effects, while a drag
    // moves over the view, so that the drag source can show whether a drop is possible.
    virtual bool acceptsDrop(CDragContainer* drag, const CPoint& where);

    // Dirty views are repainted by the frame's next idle. [any thread]
    virtual void setDirty(bool state = true) { dirty_ = state; }
    virtual bool isDirty() const { return dirty_; }
    // Marks the view's rectangle for repainting at the next idle.
    virtual void invalid();
    void invalidRect(CRect rect);
    // Repainting now is the idle's job: this only marks the rectangle.
    void redraw() { invalid(); }

    virtual void setVisible(bool state);
    bool isVisible() const { return visible_; }
    void setMouseEnabled(bool state) { mouseEnabled_ = state; }
    bool getMouseEnabled() const { return mouseEnabled_; }
    void setTransparency(bool state) { transparent_ = state; }
    bool getTransparency() const { return transparent_; }
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background_; }

    virtual void setViewSize(CRect& rect, bool invalidate = true);
    CRect& getViewSize(CRect& rect) const {
        rect = size;
        return rect;
    }
    void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    CRect& getMouseableArea(CRect& rect) const {
        rect = mouseableArea;
        return rect;
    }
    virtual bool hitTest(const CPoint& where, const long buttons = -1) const;

    // Called when the view is added to or removed from a container.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return parent_ != nullptr; }
    CView* getParentView() const { return parent_; }
    CFrame* getFrame() const { return frame_; }
    virtual void setFrame(CFrame* frame) { frame_ = frame; }

    virtual void takeFocus() {}
    virtual void looseFocus() {}

    // The view's rectangle and points in frame coordinates.
    CRect frameRect() const;
    CPoint& localToFrame(CPoint& point) const;
    CPoint& frameToLocal(CPoint& point) const;

    virtual bool isTypeOf(const char* name) const;
    virtual CView* newCopy() const { return nullptr; }
    virtual bool isContainer() const { return false; }

    CRect size;
    CRect mouseableArea;

  protected:
    CView(const CView& other);

  private:
    friend class CViewContainer;
    CView* parent_ = nullptr;
    CFrame* frame_ = nullptr;
    CBitmap* background_ = nullptr;
    std::atomic<bool> dirty_{false};
    bool visible_ = true;
    bool mouseEnabled_ = true;
    bool transparent_ = false;
};

// A view that holds views, drawn in their order (later views lie above earlier ones).
// It owns the views added to it and forgets them when removed or destroyed.
class CViewContainer : public CView {
  public:
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    ~CViewContainer() override;

    virtual bool addView(CView* view);
    // Removes the view; forgets it when withForget.
    virtual bool removeView(CView* view, const bool& withForget = true);
    virtual bool removeAll(const bool& withForget = true);
    bool isChild(CView* view) const;
    long getNbViews() const { return static_cast<long>(children_.size()); }
    CView* getView(long index) const;
    const std::vector<CView*>& children() const { return children_; }

    void setBackgroundColor(CColor colour) { backgroundColor_ = colour; }
    CColor getBackgroundColor() const { return backgroundColor_; }
    // Background image offset (the part of the image the container shows).
    void setBackgroundOffset(const CPoint& offset) { backgroundOffset_ = offset; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    bool acceptsDrop(CDragContainer* drag, const CPoint& where) override;
    void setFrame(CFrame* frame) override;
    void setVisible(bool state) override;
    bool isContainer() const override { return true; }
    bool isTypeOf(const char* name) const override;

    // The deepest visible view under `where` (in this container's parent's coordinates).
    CView* getViewAt(const CPoint& where, bool deep = false) const;
    // Forgets the view that receives moved and up events (it is being removed).
    void forgetMouseView(CView* view);

  protected:
    std::vector<CView*> children_;
    CView* mouseDownView_ = nullptr;
    CColor backgroundColor_ = kTransparentCColor;
    CPoint backgroundOffset_;
};

} // namespace VSTGUI
