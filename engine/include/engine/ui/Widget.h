// Widget: the base of every interactive control. It owns the control's
// one-by-one touch listener (scene-graph priority, swallowing by default) and
// turns raw touches into BEGAN / MOVED / ENDED / CANCELED events.
//
// A widget takes no touch while it or an ancestor is hidden, while it is
// disabled, or while it is not touch-enabled; a touch must begin inside its
// content rectangle (node space) and inside every clipping ancestor. ENDED is
// fired only when the touch that began on the widget is released on it;
// released elsewhere it is CANCELED. While a touch is held, its phases are also
// offered to the nearest ancestor widget (interceptTouchEvent), which is how a
// list view scrolls when a drag starts on one of its items.
#pragma once

#include <engine/base/RefPtr.h>
#include <engine/base/Types.h>
#include <engine/event/EventListener.h>
#include <engine/scene/Node.h>

#include <functional>
#include <string>

namespace engine {
class Sprite;
class Touch;
}  // namespace engine

namespace engine::ui {

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    // Where a widget's picture comes from: a file through the texture cache, or a
    // frame name in the sprite frame cache.
    enum class TextureResType { LOCAL, PLIST };
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    static Widget* create();
    bool init() override;
    ~Widget() override;

    // ---- touch rules ---------------------------------------------------------
    // Registers (or removes) the widget's touch listener.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // A disabled widget takes no touch and shows its disabled look.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Only the look: a widget that is not bright shows its disabled pictures.
    virtual void setBright(bool bright);
    bool isBright() const { return bright_; }
    // On by default: a claimed touch is heard by no listener beneath.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }
    // On by default: held touches are offered to the nearest ancestor widget.
    void setPropagateTouchEvents(bool propagate) { propagateTouchEvents_ = propagate; }
    bool isPropagateTouchEvents() const { return propagateTouchEvents_; }

    // True while a touch that began on the widget is held over it.
    bool isHighlighted() const { return highlighted_; }

    // The content rectangle in node space contains the world point.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // Every clipping ancestor contains the world point.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;
    // This widget and each of its ancestors are visible.
    bool isAncestorsVisible() const;
    // Whether a touch at the world point may begin on this widget now.
    bool canTakeTouchAt(const Vec2& worldPoint) const;

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    // Called after ENDED.
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // World positions of the current (or last) touch.
    Vec2 getTouchBeganPosition() const { return touchBeganPosition_; }
    Vec2 getTouchMovePosition() const { return touchMovePosition_; }
    Vec2 getTouchEndPosition() const { return touchEndPosition_; }

    // Ends the held touch for this widget as CANCELED; the rest of that touch is
    // still offered to ancestors but fires nothing here. A list view calls it
    // when a drag that began on an item turns into scrolling.
    void cancelHeldTouch();

    // Clipping widgets (panels with clipping, list views) also bound hit tests.
    virtual bool isClippingEnabled() const { return false; }

    // The nearest ancestor that is a widget, or null.
    Widget* getWidgetParent() const;

    // An ancestor is told about the touch phases of a descendant widget's held
    // touch; the base passes them on to its own widget parent.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    Widget() = default;

    // Touch phases; subclasses extend them and call the base.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // Pressed feedback and the bright / disabled look.
    virtual void onPressStateChanged() {}
    virtual void onLookChanged() {}
    // After ENDED, before the user's callbacks (a check box toggles here).
    virtual void releaseUpEvent() {}

    // Disabled in either sense.
    bool showsDisabledLook() const { return !enabled_ || !bright_; }
    // Points picture at the named file or frame, creating it as a child (at z) when
    // null; an empty name removes it. Returns the picture (null when removed).
    Sprite* loadPicture(Sprite* picture, const std::string& name, TextureResType type, int z);
    void setHighlighted(bool highlighted);
    void fireTouchEvent(TouchEventType type);
    void propagateTouchEvent(TouchEventType type, Touch* touch);

private:
    void registerListener();
    void unregisterListener();

    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool bright_ = true;
    bool swallowTouches_ = true;
    bool propagateTouchEvents_ = true;
    bool highlighted_ = false;
    bool touchHeld_ = false;
    bool touchCanceled_ = false;

    Vec2 touchBeganPosition_;
    Vec2 touchMovePosition_;
    Vec2 touchEndPosition_;

    RefPtr<EventListenerTouchOneByOne> listener_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
};

}  // namespace engine::ui
