/*
 * A clipped panel that lays its items out in a column or row inside an inner container and scrolls
 * by moving that container. refreshView is the one place that computes positions; changes to
 * items, size, margin, direction or offset all lead there, and so does each visit. Touches come in
 * directly or through interceptTouchEvent from widgets inside items, and both ways feed the same
 * track methods. These follow one touch at a time and decide whether it is a tap, which selects an
 * item, or a drag, which scrolls.
 */
#include <engine/event/Touch.h>
#include <engine/ui/ListView.h>

#include <algorithm>
#include <cmath>

namespace engine::ui {

ListView* ListView::create() {
    auto* list = new ListView();
    return finishCreate(list, list->init());
}

bool ListView::init() {
    if (!Panel::init()) return false;
    setClippingEnabled(true);
    innerContainer_ = Node::create();
    addChild(innerContainer_);
    setTouchEnabled(true);
    return true;
}

// ---- items -----------------------------------------------------------------------

void ListView::pushBackCustomItem(Widget* item) { insertCustomItem(item, items_.size()); }

void ListView::insertCustomItem(Widget* item, std::size_t index) {
    // A null item, or one already in the list, is ignored.
    if (!item || items_.contains(item)) return;
    if (item->getParent()) item->removeFromParent();
    // An index past the end appends.
    index = std::min(index, items_.size());
    items_.insert(index, item);
    innerContainer_->addChild(item);
    // Keeps the selection on the same item: with item 2 selected, an insertion at 1 or 2 makes it
    // 3.
    if (curSelectedIndex_ >= static_cast<long>(index)) ++curSelectedIndex_;
    refreshView();
}

void ListView::removeItem(std::size_t index) {
    if (index >= items_.size()) return;
    Widget* item = items_.at(index);
    // The item may already have been moved to another parent, which must then keep it.
    if (item->getParent() == innerContainer_) innerContainer_->removeChild(item);
    items_.erase(index);
    const long removed = static_cast<long>(index);
    // Removing the selected item clears the selection; removing an earlier one moves the index
    // down with its item.
    if (curSelectedIndex_ == removed)
        curSelectedIndex_ = -1;
    else if (curSelectedIndex_ > removed)
        --curSelectedIndex_;
    refreshView();
}

void ListView::removeAllItems() {
    while (!items_.empty()) removeItem(items_.size() - 1);
    curSelectedIndex_ = -1;
    scrollOffset_ = 0;
    refreshView();
}

Widget* ListView::getItem(std::size_t index) const {
    return index < items_.size() ? items_.at(index) : nullptr;
}

void ListView::setItemsMargin(float margin) {
    itemsMargin_ = margin;
    refreshView();
}

void ListView::setDirection(Direction direction) {
    direction_ = direction;
    // The old offset was measured along the other axis, so scrolling starts again.
    scrollOffset_ = 0;
    refreshView();
}

// ---- layout ------------------------------------------------------------------------

namespace {

// A negative scale mirrors a node but does not make its extent negative, hence the absolute
// values.
Size scaledSize(const Node* node) {
    const Size& size = node->getContentSize();
    return {size.width * std::fabs(node->getScaleX()), size.height * std::fabs(node->getScaleY())};
}

// Places the node so that its (unrotated) bounding box starts at origin.
void placeAt(Node* node, Vec2 origin) {
    // Position refers to the anchor point, so the scaled anchor is added: a 40x20 item anchored at
    // its middle, with origin (0,100), is put at (20,110).
    const Vec2 anchor = node->getAnchorPointInPoints();
    node->setPosition(origin.x + anchor.x * node->getScaleX(),
                      origin.y + anchor.y * node->getScaleY());
}

}  // namespace

float ListView::contentLength() const {
    float length = 0;
    for (const Widget* item : items_) {
        const Size size = scaledSize(item);
        length += direction_ == Direction::VERTICAL ? size.height : size.width;
    }
    // The margin lies between items only: three items of 30 with a margin of 5 take 90 + 10 = 100.
    if (items_.size() > 1) length += itemsMargin_ * static_cast<float>(items_.size() - 1);
    return length;
}

float ListView::getMaxScrollOffset() const {
    const Size& view = getContentSize();
    const float viewLength = direction_ == Direction::VERTICAL ? view.height : view.width;
    // Content of 100 in a view of 60 can scroll by 40; content that fits cannot scroll.
    return std::max(0.0f, contentLength() - viewLength);
}

void ListView::setScrollOffset(float offset) {
    scrollOffset_ = std::clamp(offset, 0.0f, getMaxScrollOffset());
    refreshView();
}

void ListView::refreshView() {
    // The size can be set before init has created the container.
    if (!innerContainer_) return;
    // Items taken out of the list behind its back are no longer items.
    for (std::size_t i = items_.size(); i-- > 0;) {
        // Going from the back, an erase shifts only entries that were already checked.
        if (items_.at(i)->getParent() != innerContainer_) {
            items_.erase(i);
            if (curSelectedIndex_ == static_cast<long>(i))
                curSelectedIndex_ = -1;
            else if (curSelectedIndex_ > static_cast<long>(i))
                --curSelectedIndex_;
        }
    }
    // Items may have gone or shrunk since the offset was set, so it is brought back into range
    // first.
    scrollOffset_ = std::clamp(scrollOffset_, 0.0f, getMaxScrollOffset());

    const Size& view = getContentSize();
    const float length = contentLength();
    if (direction_ == Direction::VERTICAL) {
        // Y points up, so items are stacked downwards from the container's top. In a view of 60,
        // three items of 30 with a margin of 5 start at 70, 35 and 0 in a container of 100.
        // Content shorter than the view still begins at the top, since the container is at least
        // as high as the view.
        const float innerHeight = std::max(length, view.height);
        innerContainer_->setContentSize({view.width, innerHeight});
        float top = innerHeight;
        for (Widget* item : items_) {
            const Size size = scaledSize(item);
            top -= size.height;
            placeAt(item, {0, top});
            top -= itemsMargin_;
        }
        // Offset 0 lines up the tops and the largest offset the bottoms: with 60 and 100, y runs
        // from -40 to 0.
        innerContainer_->setPosition(0, view.height - innerHeight + scrollOffset_);
    } else {
        const float innerWidth = std::max(length, view.width);
        innerContainer_->setContentSize({innerWidth, view.height});
        float left = 0;
        for (Widget* item : items_) {
            const Size size = scaledSize(item);
            // In a row, items of different heights are aligned at the top edge.
            placeAt(item, {left, view.height - size.height});
            left += size.width + itemsMargin_;
        }
        innerContainer_->setPosition(-scrollOffset_, 0);
    }
}

void ListView::setContentSize(const Size& size) {
    Panel::setContentSize(size);
    refreshView();
}

void ListView::visit(DrawList& list, const AffineTransform& parentTransform) {
    // Items can change size or leave the container without telling the list, so the layout is
    // renewed before drawing.
    refreshView();
    Panel::visit(list, parentTransform);
}

// ---- selection and dragging ------------------------------------------------------------

long ListView::itemIndexAt(const Vec2& worldPoint) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Widget* item = items_.at(i);
        if (item->isVisible() && item->hitTest(worldPoint)) return static_cast<long>(i);
    }
    return -1;
}

long ListView::itemIndexOf(const Widget* sender) const {
    // The sender may sit deep inside an item, so this climbs until it reaches a direct child of
    // the inner container.
    for (const Node* n = sender; n; n = n->getParent()) {
        if (n->getParent() != innerContainer_) continue;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_.at(i) == n) return static_cast<long>(i);
        return -1;
    }
    return -1;
}

void ListView::fireEvent(EventType type) {
    if (!callback_) return;
    // The handler may release the list or replace the callback while it runs; the reference and
    // the copy outlast the call.
    RefPtr<ListView> hold(this);
    Callback callback = callback_;
    callback(this, type);
}

void ListView::trackBegan(Touch* touch, long itemIndex) {
    // While one touch is followed, a second one is ignored.
    if (tracking_) return;
    refreshView();
    tracking_ = true;
    dragging_ = false;
    trackedTouch_ = touch;
    touchStart_ = lastTouch_ = touch->getLocation();
    pressedIndex_ = itemIndex;
    // A touch beside the items has index -1: it can still drag, but it raises no event.
    if (pressedIndex_ >= 0) fireEvent(EventType::ON_SELECTED_ITEM_START);
}

// Returns true only for the move that turns the touch into a drag, so the caller can call off the
// sender's press once.
bool ListView::trackMoved(Touch* touch) {
    if (!tracking_ || touch != trackedTouch_) return false;
    const Vec2 p = touch->getLocation();
    bool started = false;
    if (!dragging_ && p.distance(touchStart_) > kDragThreshold) {
        dragging_ = true;
        // A drag can no longer end as a tap, even if the finger returns to the item.
        pressedIndex_ = -1;
        started = true;
    }
    if (dragging_) {
        // In list space, so a scaled list scrolls exactly under the finger.
        const Vec2 delta = convertToNodeSpace(p) - convertToNodeSpace(lastTouch_);
        // Updated only while dragging, so the first step also covers the distance moved before the
        // threshold was passed.
        lastTouch_ = p;
        // The content follows the finger: moving up by 10 raises a vertical offset by 10, and
        // moving left by 10 does the same for a horizontal one.
        setScrollOffset(direction_ == Direction::VERTICAL ? scrollOffset_ + delta.y
                                                          : scrollOffset_ - delta.x);
    }
    return started;
}

void ListView::trackEnded(Touch* touch) {
    if (!tracking_ || touch != trackedTouch_) return;
    const Vec2 p = touch->getLocation();
    // A tap must end on the item where it began and inside the list itself, as an item can reach
    // beyond the clipped area.
    const bool tapped =
        !dragging_ && pressedIndex_ >= 0 && hitTest(p) && itemIndexAt(p) == pressedIndex_;
    if (tapped) {
        // Set before the event, so the handler can read the new selection.
        curSelectedIndex_ = pressedIndex_;
        fireEvent(EventType::ON_SELECTED_ITEM_END);
    }
    trackCancelled();
}

// Forgets the touch without raising an event; the selection stays as it was.
void ListView::trackCancelled() {
    tracking_ = false;
    dragging_ = false;
    trackedTouch_ = nullptr;
    pressedIndex_ = -1;
}

void ListView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    switch (type) {
        case TouchEventType::BEGAN:
            trackBegan(touch, itemIndexOf(sender));
            break;
        case TouchEventType::MOVED:
            // Once scrolling takes over, the widget that was pressed inside the item lets go of
            // the touch.
            if (trackMoved(touch)) sender->cancelHeldTouch();
            break;
        case TouchEventType::ENDED:
            trackEnded(touch);
            break;
        case TouchEventType::CANCELED:
            // The end of some other touch must not stop the one being followed.
            if (touch == trackedTouch_) trackCancelled();
            break;
    }
    Widget::interceptTouchEvent(type, sender, touch);
}

bool ListView::onTouchBegan(Touch* touch, Event* event) {
    if (!Widget::onTouchBegan(touch, event)) return false;
    // Here the list itself was touched, so the item is found by position and not through a sender.
    trackBegan(touch, itemIndexAt(touch->getLocation()));
    return true;
}

void ListView::onTouchMoved(Touch* touch, Event* event) {
    Widget::onTouchMoved(touch, event);
    trackMoved(touch);
}

void ListView::onTouchEnded(Touch* touch, Event* event) {
    trackEnded(touch);
    Widget::onTouchEnded(touch, event);
}

void ListView::onTouchCancelled(Touch* touch, Event* event) {
    if (touch == trackedTouch_) trackCancelled();
    Widget::onTouchCancelled(touch, event);
}

void ListView::onExit() {
    // The end of the touch may not arrive once the list has left the scene. If tracking_ stayed
    // set, trackBegan would refuse later touches.
    trackCancelled();
    Panel::onExit();
}

}  // namespace engine::ui
