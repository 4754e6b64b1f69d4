/*
 * Gives a scene node touch handling, enabled and pressed states, and helpers for picture children.
 * Enabling touch registers a listener whose handlers forward to the onTouch methods; these track
 * one held touch, tell the parent widgets through interceptTouchEvent, and then run the widget's
 * own callbacks. A parent that takes a gesture over can call cancelHeldTouch, after which the
 * child's callbacks stay silent until its next touch. The listener is created again when the
 * widget enters a scene after a clean-up.
 */
#include <engine/event/EventDispatcher.h>
#include <engine/event/EventListener.h>
#include <engine/event/Touch.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Widget.h>

namespace engine::ui {

Widget* Widget::create() {
    auto* widget = new Widget();
    return finishCreate(widget, widget->init());
}

bool Widget::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

// The listener's handlers hold a raw pointer to this widget, so they must be cut off before it
// dies.
Widget::~Widget() { unregisterListener(); }

// ---- touch rules -------------------------------------------------------------

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    if (enabled) {
        registerListener();
    } else {
        unregisterListener();
        highlighted_ = false;
        touchHeld_ = false;
    }
}

void Widget::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // A held touch stays held here; onTouchEnded then finds enabled_ false and reports CANCELED in
    // place of ENDED.
    if (!enabled) highlighted_ = false;
    onLookChanged();
}

void Widget::setBright(bool bright) {
    if (bright == bright_) return;
    bright_ = bright;
    onLookChanged();
}

void Widget::setSwallowTouches(bool swallow) {
    // Stored as well as applied, because registerListener reads it for each new listener.
    swallowTouches_ = swallow;
    if (listener_) listener_->setSwallowTouches(swallow);
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    onPressStateChanged();
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    // Scaled to nothing (itself or an ancestor): nothing shows, so nothing is hit.
    // The inverse of such a transform is no mapping at all.
    const AffineTransform toWorld = getNodeToWorldTransform();
    if (toWorld.a * toWorld.d - toWorld.b * toWorld.c == 0.0f) return false;
    // Testing in the widget's own space handles rotation and scale: for a 100x50 widget at the
    // origin scaled by 2, world point (150, 80) maps to (75, 40), which is inside.
    const Vec2 p = toWorld.inverse().apply(worldPoint);
    const Size& size = getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(p);
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    // Each clipping ancestor must contain the point, so a button scrolled out of its panel's view
    // takes no touch even though its own hitTest passes. The widget's own clipping flag is not
    // asked.
    for (Node* p = getParent(); p; p = p->getParent()) {
        auto* widget = dynamic_cast<Widget*>(p);
        if (widget && widget->isClippingEnabled() && !widget->hitTest(worldPoint)) return false;
    }
    return true;
}

bool Widget::isAncestorsVisible() const {
    // The walk starts at the widget itself, so one hidden node anywhere up to the root is enough
    // to fail.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool Widget::canTakeTouchAt(const Vec2& worldPoint) const {
    // The cheap flags are tested first, the walks through the tree only when they pass.
    return touchEnabled_ && enabled_ && isAncestorsVisible() && hitTest(worldPoint) &&
           isClippingParentContainsPoint(worldPoint);
}

Widget* Widget::getWidgetParent() const {
    // Plain nodes in between are skipped, so the result need not be the direct parent.
    for (Node* p = getParent(); p; p = p->getParent())
        if (auto* widget = dynamic_cast<Widget*>(p)) return widget;
    return nullptr;
}

void Widget::cancelHeldTouch() {
    if (!touchHeld_ || touchCanceled_) return;
    // touchHeld_ stays true, so no second touch can start before this one ends. The flag also
    // makes CANCELED go out only once per touch.
    touchCanceled_ = true;
    setHighlighted(false);
    fireTouchEvent(TouchEventType::CANCELED);
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    // The default hands the event on up the chain with the original sender; an override decides
    // whether it goes further.
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, sender, touch);
}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch) {
    // Only the touched widget's flag is asked; once sent, the event climbs regardless of the
    // ancestors' flags.
    if (!propagateTouchEvents_) return;
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, this, touch);
}

void Widget::fireTouchEvent(TouchEventType type) {
    // Copies: a callback may replace the callbacks or remove this widget.
    RefPtr<Widget> hold(this);
    if (touchCallback_) {
        TouchCallback callback = touchCallback_;
        callback(this, type);
    }
    // The click comes after the ENDED callback and is read only then, so a click handler set or
    // cleared by that callback already counts.
    if (type == TouchEventType::ENDED && clickCallback_) {
        ClickCallback callback = clickCallback_;
        callback(this);
    }
}

Sprite* Widget::loadPicture(Sprite* picture, const std::string& name, TextureResType type, int z) {
    // The result replaces the caller's pointer: an empty name removes the sprite and gives null,
    // so the caller must store it.
    if (name.empty()) {
        if (picture) picture->removeFromParent();
        return nullptr;
    }
    // An existing sprite is reused and keeps its place among the children; z matters only when one
    // is created.
    if (!picture) {
        picture = Sprite::create();
        addChild(picture, z);
    }
    if (type == TextureResType::PLIST) {
        picture->setSpriteFrame(name);
    } else {
        picture->setTexture(name);
    }
    return picture;
}

// ---- touch phases --------------------------------------------------------------

bool Widget::onTouchBegan(Touch* touch, Event*) {
    const Vec2 p = touch->getLocation();
    // A second finger is refused while the first is held.
    if (touchHeld_ || !canTakeTouchAt(p)) return false;
    touchBeganPosition_ = touchMovePosition_ = touchEndPosition_ = p;
    touchHeld_ = true;
    touchCanceled_ = false;
    setHighlighted(true);
    propagateTouchEvent(TouchEventType::BEGAN, touch);
    // A parent told on the line above may already have called cancelHeldTouch. The touch is still
    // claimed, so its end arrives and clears the flags.
    if (!touchCanceled_) fireTouchEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    touchMovePosition_ = touch->getLocation();
    // Parents hear about moves even after a cancel, since the one that took the gesture over still
    // needs them.
    propagateTouchEvent(TouchEventType::MOVED, touch);
    if (touchCanceled_) return;
    // The pressed look follows the finger: it goes when the finger slides off and returns when it
    // slides back.
    setHighlighted(hitTest(touchMovePosition_) &&
                   isClippingParentContainsPoint(touchMovePosition_));
    fireTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    touchEndPosition_ = touch->getLocation();
    propagateTouchEvent(TouchEventType::ENDED, touch);
    // Read after the parents were told, as they may cancel at this last moment, and saved before
    // the reset. The flags are cleared ahead of the callbacks, so the widget is ready for a new
    // touch when they run.
    const bool canceled = touchCanceled_;
    touchHeld_ = false;
    touchCanceled_ = false;
    if (canceled) return;
    // Enabled state and visibility are asked again because either may have changed during the
    // touch.
    const bool inside = enabled_ && isAncestorsVisible() && hitTest(touchEndPosition_) &&
                        isClippingParentContainsPoint(touchEndPosition_);
    setHighlighted(false);
    if (inside) {
        // releaseUpEvent can run user callbacks (a text field fires its attach event there), so
        // the widget must be kept alive before fireTouchEvent takes its own hold.
        RefPtr<Widget> hold(this);
        releaseUpEvent();
        fireTouchEvent(TouchEventType::ENDED);
    } else {
        fireTouchEvent(TouchEventType::CANCELED);
    }
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    touchEndPosition_ = touch->getLocation();
    propagateTouchEvent(TouchEventType::CANCELED, touch);
    const bool canceled = touchCanceled_;
    touchHeld_ = false;
    touchCanceled_ = false;
    // After cancelHeldTouch the widget has already sent its CANCELED.
    if (canceled) return;
    setHighlighted(false);
    fireTouchEvent(TouchEventType::CANCELED);
}

// ---- listener lifetime -----------------------------------------------------------

void Widget::registerListener() {
    // Ensures the widget never has two listeners, which would deliver each touch twice.
    unregisterListener();
    // A fresh listener each time: the dispatcher drops the old one at clean-up.
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallowTouches_);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    listener_ = listener;
}

void Widget::unregisterListener() {
    if (!listener_) return;
    if (listener_->isRegistered()) getEventDispatcher()->removeEventListener(listener_);
    // The handlers capture this widget; make sure nothing can call them any more.
    listener_->onTouchBegan = nullptr;
    listener_->onTouchMoved = nullptr;
    listener_->onTouchEnded = nullptr;
    listener_->onTouchCancelled = nullptr;
    listener_.reset();
}

void Widget::onEnter() {
    // A clean-up (remove with clean-up, then added again) dropped the listener.
    if (touchEnabled_ && (!listener_ || !listener_->isRegistered())) registerListener();
    Node::onEnter();
}

void Widget::onExit() {
    // A touch held while the widget leaves the scene never ends here.
    touchHeld_ = false;
    touchCanceled_ = false;
    // Goes through setHighlighted so that onPressStateChanged runs if the widget was pressed.
    setHighlighted(false);
    Node::onExit();
}

void Widget::cleanup() {
    Node::cleanup();
    // Checked after the base clean-up, which may have dropped the listener. touchEnabled_ keeps
    // its value, so onEnter knows to register again.
    if (listener_ && !listener_->isRegistered()) listener_.reset();
}

}  // namespace engine::ui
