// List views: items laid out top to bottom, a tap selects (START then END), a
// drag scrolls instead and selects nothing, items outside the list take no
// touch, interactive items keep their own touches until a drag cancels them,
// and the list clips its items when drawn.
#include "test_ui_support.h"

#include <engine/scene/Sprite.h>
#include <engine/ui/Button.h>
#include <engine/ui/ListView.h>
#include <engine/ui/Panel.h>

#include <gmock/gmock.h>

using namespace engine;
using namespace uitest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A 300 x 300 list with its bottom-left corner at (100, 100), so its top edge is
// y 400; five 300 x 100 items: item i spans y 300 - 100 i .. 400 - 100 i before
// scrolling (items 3 and 4 start below the list).
class ListViews : public UiTest {
protected:
    // One kind takes touches itself, the other is a bare widget on which touch is not switched on
    // here. Tests that loop over both show that selecting and scrolling do not depend on the item.
    enum class ItemKind { TouchEnabledPanel, PlainWidget };

    // Also points `list` at the new list, which the helpers below read, so a test calls this
    // before itemBottom().
    ui::ListView* makeList(ItemKind kind = ItemKind::TouchEnabledPanel, float margin = 0) {
        list = ui::ListView::create();
        list->setContentSize({300, 300});
        list->setPosition(100, 100);
        list->setItemsMargin(margin);
        scene->addChild(list);
        for (int i = 0; i < 5; ++i) {
            ui::Widget* item = nullptr;
            if (kind == ItemKind::TouchEnabledPanel) {
                // As the game wraps each item: an empty touch-enabled panel.
                ui::Panel* panel = ui::Panel::create();
                panel->setTouchEnabled(true);
                item = panel;
            } else {
                item = ui::Widget::create();
            }
            item->setContentSize({300, 100});
            item->setName("item" + std::to_string(i));
            list->pushBackCustomItem(item);
        }
        list->addEventListener([this](Ref*, ui::ListView::EventType t) {
            log.push_back(t == ui::ListView::EventType::ON_SELECTED_ITEM_START ? "start" : "end");
        });
        return list;
    }
    // Bottom edge of an item in the world.
    float itemBottom(std::size_t i) const {
        ui::Widget* item = list->getItem(i);
        return item->convertToWorldSpace(Vec2::ZERO).y;
    }
    void drag(Vec2 from, Vec2 to) {
        h.touchBegin(from);
        // Stops half way first, so the list sees two moves before the release, the second at the
        // release point itself.
        h.touchMove((from + to) * 0.5f);
        h.touchMove(to);
        h.touchEnd(to);
    }

    // Set by makeList(). After scene->removeAllChildren() it must not be used until makeList() has
    // run again.
    ui::ListView* list = nullptr;
};

}  // namespace

TEST_F(ListViews, ItemsAreLaidOutTopToBottomWithTheMargin) {
    makeList(ItemKind::PlainWidget, 10);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The step of 110 is the item's 100 plus the margin of 10: item 0 has its bottom at 400 -
        // 100 = 300, item 2 at 300 - 220 = 80.
        EXPECT_FLOAT_EQ(itemBottom(i), 300 - 110.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(list->getItem(i)->convertToWorldSpace(Vec2::ZERO).x, 100);
    }
    // Length of the content less the height of the list: 500 + 40 - 300 = 240.
    EXPECT_FLOAT_EQ(list->getMaxScrollOffset(), 5 * 100 + 4 * 10 - 300);
    EXPECT_EQ(list->getItems().size(), 5u);
    // One past the last item gives null, so callers can test the result.
    EXPECT_EQ(list->getItem(5), nullptr);
}

TEST_F(ListViews, TapOnTheThirdItemSelectsItWithStartAndEnd) {
    for (ItemKind kind : {ItemKind::TouchEnabledPanel, ItemKind::PlainWidget}) {
        SCOPED_TRACE(kind == ItemKind::TouchEnabledPanel ? "touch-enabled panels" : "plain items");
        scene->removeAllChildren();
        log.clear();
        makeList(kind);
        EXPECT_EQ(list->getCurSelectedIndex(), -1);
        // Neither an item's index nor the -1 for "none", so a start event that does not come can't
        // pass unnoticed.
        long pressedDuringStart = -2;
        // Takes the place of the listener from makeList(). If both ran, each event would be logged
        // twice and the check below would fail.
        list->addEventListener([&](Ref*, ui::ListView::EventType t) {
            const bool start = t == ui::ListView::EventType::ON_SELECTED_ITEM_START;
            // Read inside the callback, because the pressed item must already be known when the
            // start event fires.
            if (start) pressedDuringStart = list->getPressedIndex();
            log.push_back(start ? "start" : "end");
        });
        // y 150 is in item 2, which spans y 100..200.
        tapAt({250, 150});
        EXPECT_THAT(log, ElementsAre("start", "end"));
        EXPECT_EQ(list->getCurSelectedIndex(), 2);
        EXPECT_EQ(pressedDuringStart, 2);
    }
}

TEST_F(ListViews, DragScrollsWithoutEndOrSelectionChange) {
    for (ItemKind kind : {ItemKind::TouchEnabledPanel, ItemKind::PlainWidget}) {
        SCOPED_TRACE(kind == ItemKind::TouchEnabledPanel ? "touch-enabled panels" : "plain items");
        scene->removeAllChildren();
        makeList(kind);
        // Selects item 0 first, so that a drag starting on item 2 would show up if it changed the
        // selection.
        tapAt({250, 350});
        ASSERT_EQ(list->getCurSelectedIndex(), 0);
        log.clear();

        // Moves 60 up from inside item 2: the offset becomes 60 and the item's bottom goes from
        // 100 to 160.
        drag({250, 150}, {250, 210});
        EXPECT_THAT(log, ElementsAre("start")) << "no END after a drag";
        EXPECT_EQ(list->getCurSelectedIndex(), 0);
        EXPECT_FLOAT_EQ(list->getScrollOffset(), 60);
        EXPECT_FLOAT_EQ(itemBottom(2), 100 + 60) << "the items follow the finger";
    }
}

TEST_F(ListViews, SmallWobbleIsStillATap) {
    makeList();
    h.touchBegin({250, 150});
    // 3 across and 5 up, a little under 6 units in all: the list still treats it as a tap and does
    // not scroll.
    h.touchMove({253, 155});
    h.touchEnd({253, 155});
    EXPECT_THAT(log, ElementsAre("start", "end"));
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);
}

TEST_F(ListViews, ScrollingStopsAtBothEnds) {
    makeList();
    // Drags 780 up, far more than the 500 - 300 = 200 there is to scroll, so the offset stops at
    // 200 and item 4 goes from y -100 to 100.
    drag({250, 120}, {250, 900});
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 200);
    EXPECT_FLOAT_EQ(itemBottom(4), 100) << "the last item rests on the bottom edge";
    // 380 down from an offset of 200 would give -180; it stops at 0. The drag goes on although the
    // finger has left the list.
    drag({250, 380}, {250, 0});
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 0);
    EXPECT_FLOAT_EQ(itemBottom(0), 300);
}

TEST_F(ListViews, ItemsOutsideTheListTakeNoTouch) {
    makeList();
    // Covers y 0..100 under the list, at order -1, so it gets the touch only if the list and its
    // overhanging item 3 let it through.
    ui::Button* below = ui::Button::create();
    below->setContentSize({640, 100});
    below->setPosition(320, 50);
    scene->addChild(below, -1);
    below->setName("below");
    recordTouches(below, log);
    tapAt({250, 50});  // where item 3 lies, below the list's rectangle
    EXPECT_THAT(log, ElementsAre("below:began", "below:ended"));
    EXPECT_EQ(list->getCurSelectedIndex(), -1);

    drag({250, 120}, {250, 400});  // scrolls to the end: item 3 now spans y 200..300
    log.clear();
    tapAt({250, 250});
    EXPECT_THAT(log, ElementsAre("start", "end"));
    EXPECT_EQ(list->getCurSelectedIndex(), 3);
}

TEST_F(ListViews, ButtonInAnItemKeepsItsTapButADragScrollsAndCancelsIt) {
    makeList(ItemKind::PlainWidget);
    solidPicture("btn.png", 100, 60);
    ui::Button* buy = ui::Button::create("btn.png");
    buy->setName("buy");
    buy->setPosition(150, 50);
    list->getItem(1)->addChild(buy);  // centred on (250, 250) in the world
    recordTouches(buy, log);

    tapAt({250, 250});
    // The list hears both the press and the release before the button does, and the button still
    // gets its full tap.
    EXPECT_THAT(log, ElementsAre("start", "buy:began", "end", "buy:ended"));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);

    log.clear();
    // The button logs no "moved": the list has taken the touch over by the first move, at y 290,
    // and the button gets a cancel in place of it. The offset is the full 80 of the drag.
    drag({250, 250}, {250, 330});
    EXPECT_THAT(log, ElementsAre("start", "buy:began", "buy:canceled"));
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 80);
}

TEST_F(ListViews, RemovingItemsKeepsTheSelectionOnTheSameItem) {
    makeList(ItemKind::PlainWidget);
    tapAt({250, 150});
    ASSERT_EQ(list->getCurSelectedIndex(), 2);
    // Takes away an item in front of the selected one, so "item2" moves from index 2 to 1 and the
    // selected index has to move with it.
    list->removeItem(0);
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    EXPECT_EQ(list->getItem(1)->getName(), "item2");
    EXPECT_FLOAT_EQ(itemBottom(0), 300) << "the rest move up";
    // With the selected item gone, the index must fall back to -1 and not name a place in an empty
    // list.
    list->removeAllItems();
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
    EXPECT_TRUE(list->getItems().empty());
    log.clear();
    tapAt({250, 150});
    EXPECT_THAT(log, IsEmpty()) << "an empty list selects nothing";
}

TEST_F(ListViews, ListClipsItsItemsToItsRectangle) {
    makeList(ItemKind::PlainWidget);
    solidPicture("red.png", 300, 100, Color4B(255, 0, 0, 255));
    for (ui::Widget* item : list->getItems()) {
        Sprite* fill = Sprite::create("red.png");
        // Lines the picture's corner up with the item's origin, so the 300 x 100 fill covers the
        // item exactly.
        fill->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        item->addChild(fill);
    }
    const Image image = render();
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(at(image, 250, 150), Color4B(255, 0, 0, 255)) << "item 2, inside the list";
    EXPECT_EQ(at(image, 250, 398), Color4B(255, 0, 0, 255)) << "item 0, at the top edge";
    EXPECT_EQ(at(image, 250, 50), Color4B::BLACK) << "item 3 lies here but is cut off";
    // This pixel and the next lie on either side of the list's bottom edge at y 100, while item
    // 3's fill starts right below it.
    EXPECT_EQ(at(image, 250, 101), Color4B(255, 0, 0, 255));
    EXPECT_EQ(at(image, 250, 98), Color4B::BLACK);

    // Items move up by 150: item 1 from y 200..300 to 350..450, item 4 from -100..0 to 50..150.
    // The list cuts both, at 400 and at 100.
    list->setScrollOffset(150);  // item 0 now spans y 450..550, above the list
    const Image scrolled = render();
    EXPECT_EQ(at(scrolled, 250, 450), Color4B::BLACK);
    EXPECT_EQ(at(scrolled, 250, 398), Color4B(255, 0, 0, 255)) << "item 1 moved up to here";
    EXPECT_EQ(at(scrolled, 250, 102), Color4B(255, 0, 0, 255)) << "item 4's top part";
}

TEST_F(ListViews, HorizontalListRunsLeftToRightAndScrollsWithALeftwardDrag) {
    makeList(ItemKind::PlainWidget, 10);
    list->setDirection(ui::ListView::Direction::HORIZONTAL);
    for (ui::Widget* item : list->getItems()) item->setContentSize({100, 300});
    // Lays the items out again with their new sizes, before the positions are read below.
    list->refreshView();
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Vec2 corner = list->getItem(i)->convertToWorldSpace(Vec2::ZERO);
        // Item 0 starts at the list's left edge and each next one is 100 + 10 further right, so
        // item 4 starts at x 540, beyond the right edge at 400.
        EXPECT_FLOAT_EQ(corner.x, 100 + 110.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(corner.y, 100);
    }
    // 100 to the left gives an offset of 100, well short of the limit of 540 - 300 = 240, so
    // nothing is clamped here.
    drag({350, 250}, {250, 250});
    EXPECT_FLOAT_EQ(list->getScrollOffset(), 100);
    EXPECT_FLOAT_EQ(list->getItem(0)->convertToWorldSpace(Vec2::ZERO).x, 0);
    EXPECT_THAT(log, ElementsAre("start"));
}
