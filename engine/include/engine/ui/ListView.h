// ListView: a scrolling list of item widgets, laid out one after another
// (top to bottom, or left to right) with a margin between them, clipped to the
// list's own rectangle.
//
// A touch that begins on an item fires ON_SELECTED_ITEM_START; released on the
// same item without a drag it fires ON_SELECTED_ITEM_END and that item becomes
// the selected one. A move of more than kDragThreshold design units from where
// the touch began makes it a drag instead: the items scroll with the finger,
// no END is fired and the selection stays as it was. Items that are touch-
// enabled widgets keep their own touches (a drag cancels theirs); others take
// no tap of their own.
#pragma once

#include <engine/ui/Panel.h>

#include <functional>

namespace engine::ui {

class ListView : public Panel {
public:
    enum class EventType { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    enum class Direction { VERTICAL, HORIZONTAL };
    using Callback = std::function<void(Ref* sender, EventType type)>;

    // Design units a touch may wander before it counts as a drag.
    static constexpr float kDragThreshold = 8.0f;

    static ListView* create();
    bool init() override;

    // ---- items -----------------------------------------------------------------
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, std::size_t index);
    void removeItem(std::size_t index);
    void removeAllItems();
    const Vector<Widget*>& getItems() const { return items_; }
    // Null when out of range.
    Widget* getItem(std::size_t index) const;
    // -1 when the widget is not an item.
    long getIndex(Widget* item) const { return items_.getIndex(item); }

    // Design units between neighbouring items.
    void setItemsMargin(float margin);
    float getItemsMargin() const { return itemsMargin_; }
    void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }

    // ---- selection -------------------------------------------------------------
    void addEventListener(Callback callback) { callback_ = std::move(callback); }
    // The item of the last completed tap, -1 before any.
    long getCurSelectedIndex() const { return curSelectedIndex_; }
    // The item the held touch began on (during ON_SELECTED_ITEM_START), else -1.
    long getPressedIndex() const { return pressedIndex_; }

    // ---- scrolling -------------------------------------------------------------
    // Design units scrolled from the start (the top, or the left end).
    float getScrollOffset() const { return scrollOffset_; }
    void setScrollOffset(float offset);
    float getMaxScrollOffset() const;
    void jumpToTop() { setScrollOffset(0); }
    void jumpToBottom() { setScrollOffset(getMaxScrollOffset()); }
    // The node that holds the items and moves when scrolling.
    Node* getInnerContainer() const { return innerContainer_; }
    // Lays the items out again (after an item changed its size).
    void refreshView();

    void setContentSize(const Size& size) override;
    void visit(DrawList& list, const AffineTransform& parentTransform) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;
    void onExit() override;

protected:
    ListView() = default;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

private:
    // The item whose rectangle holds the world point, or -1.
    long itemIndexAt(const Vec2& worldPoint) const;
    // The item that is sender or one of its ancestors, or -1.
    long itemIndexOf(const Widget* sender) const;
    float contentLength() const;

    void trackBegan(Touch* touch, long itemIndex);
    // Returns true when this move turned the touch into a drag.
    bool trackMoved(Touch* touch);
    void trackEnded(Touch* touch);
    void trackCancelled();
    void fireEvent(EventType type);

    Node* innerContainer_ = nullptr;  // a child; holds the items
    Vector<Widget*> items_;
    float itemsMargin_ = 0.0f;
    Direction direction_ = Direction::VERTICAL;
    float scrollOffset_ = 0.0f;

    Callback callback_;
    long curSelectedIndex_ = -1;
    long pressedIndex_ = -1;
    bool tracking_ = false;
    bool dragging_ = false;
    const Touch* trackedTouch_ = nullptr;
    Vec2 touchStart_;
    Vec2 lastTouch_;
};

}  // namespace engine::ui
