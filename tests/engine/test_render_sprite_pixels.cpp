// Pixel tests of sprites on the offscreen software back end: placement by
// anchor, scale, rotation, flipping and parent transforms; cascaded opacity;
// colour tint; texture-less colour bars.
#include "test_render_support.h"

#include <engine/base/AutoreleasePool.h>
#include <engine/scene/Node.h>
#include <engine/scene/Sprite.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace engine;
using namespace render_test;

// A pixel and the colour it must have, with y counted upwards from the bottom as in the scene.
struct Probe {
    int x, y;
    Color4B color;
};

// build hangs the case's nodes on the root it is given. probes may be empty where the box alone
// settles the matter; they are needed where a wrong result would fill the same box.
struct PlacementCase {
    std::string name;
    std::function<void(Node* root)> build;
    Coverage want;  // only minX, maxX, minY, maxY and count are compared
    std::vector<Probe> probes;
};

// Bounds are half open: the max values are one past the last pixel, so box(95, 105, 95, 105) is 10
// x 10 with a count of 100. The count takes the area as solid, so a hole inside right bounds still
// fails.
Coverage box(int minX, int maxX, int minY, int maxY) {
    Coverage c;
    c.minX = minX, c.maxX = maxX, c.minY = minY, c.maxY = maxY;
    c.count = static_cast<long>(maxX - minX) * (maxY - minY);
    return c;
}

// Leaves the anchor at its default, the middle, which the first case checks and the scaling and
// parent rotation cases rely on.
Sprite* redSquare() { return Sprite::createWithTexture(solidTexture(10, 10, kRed)); }

TEST(RenderSpritePixels, SpriteLandsOnThePixelsItsTransformNames) {
    const std::vector<PlacementCase> cases = {
        {"anchor middle (default)",
         [](Node* root) {
             // Ten wide about 100 gives 95 to 105, so the probes at 95 and 104 are the first and
             // last pixels of the diagonal.
             Sprite* s = redSquare();
             s->setPosition(100, 100);
             root->addChild(s);
         },
         box(95, 105, 95, 105),
         {{95, 95, kRed}, {104, 104, kRed}}},
        {"anchor bottom left",
         [](Node* root) {
             Sprite* s = redSquare();
             s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
             s->setPosition(100, 100);
             root->addChild(s);
         },
         box(100, 110, 100, 110),
         {}},
        {"anchor top right",
         [](Node* root) {
             Sprite* s = redSquare();
             s->setAnchorPoint(Vec2(1, 1));
             s->setPosition(100, 100);
             root->addChild(s);
         },
         box(90, 100, 90, 100),
         {}},
        {"scale 2 about the anchor",
         [](Node* root) {
             Sprite* s = redSquare();
             s->setPosition(100, 100);
             // Grows about the middle: 20 wide, so 90 to 110. From a corner it would have been 100
             // to 120.
             s->setScale(2);
             root->addChild(s);
         },
         box(90, 110, 90, 110),
         {}},
        {"scale 3 x 1 from the corner",
         [](Node* root) {
             Sprite* s = redSquare();
             s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
             s->setPosition(100, 100);
             s->setScale(3, 1);
             root->addChild(s);
         },
         box(100, 130, 100, 110),
         {}},
        // Clockwise: the picture's left (red) half ends up on top, its right (blue) below.
        {"rotation 90 turns clockwise",
         [](Node* root) {
             Sprite* s = Sprite::createWithTexture(redBlueTexture(20, 10));
             s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
             s->setPosition(100, 100);
             // Turned about its lower left corner, the picture's width of 20 runs down from y =
             // 100 to 80 and its height of 10 runs right from x = 100 to 110. Turning the other
             // way would put the box above and to the left.
             s->setRotation(90);
             root->addChild(s);
         },
         box(100, 110, 80, 100),
         {{105, 95, kRed}, {105, 84, kBlue}}},
        {"unflipped two-colour picture",
         [](Node* root) {
             Sprite* s = Sprite::createWithTexture(redBlueTexture(20, 10));
             s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
             s->setPosition(100, 100);
             root->addChild(s);
         },
         box(100, 120, 100, 110),
         {{100, 105, kRed}, {119, 105, kBlue}}},
        {"flipped X mirrors in place",
         [](Node* root) {
             Sprite* s = Sprite::createWithTexture(redBlueTexture(20, 10));
             s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
             s->setPosition(100, 100);
             // The box is the same as for the unflipped picture, so only the swapped probe colours
             // can tell whether the flip happened.
             s->setFlippedX(true);
             root->addChild(s);
         },
         box(100, 120, 100, 110),
         {{100, 105, kBlue}, {119, 105, kRed}}},
        {"parent position and scale apply",
         [](Node* root) {
             Node* parent = Node::create();
             // The parent's scale applies to the child's offset as well as its size: 200 + 2 * 10
             // = 220, and 10 * 2 = 20 wide, ending at 240.
             parent->setPosition(200, 200);
             parent->setScale(2);
             Sprite* s = redSquare();
             s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
             s->setPosition(10, 10);
             parent->addChild(s);
             root->addChild(parent);
         },
         box(220, 240, 220, 240),
         {}},
        {"parent rotation carries the child around the parent",
         [](Node* root) {
             Node* parent = Node::create();
             parent->setPosition(300, 300);
             // A clockwise quarter turn takes the offset (50, 0) to (0, -50), so the child's
             // middle lands at (300, 250) and its box is 5 to each side of that.
             parent->setRotation(90);
             Sprite* s = redSquare();
             s->setPosition(50, 0);  // 50 to the parent's right, before turning
             parent->addChild(s);
             root->addChild(parent);
         },
         box(295, 305, 245, 255),
         {}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        c.build(root);
        const Image image = drawOffscreen(root);
        const Coverage got = coverage(image);
        EXPECT_EQ(got.minX, c.want.minX) << "expected " << c.want.str() << " got " << got.str();
        EXPECT_EQ(got.maxX, c.want.maxX) << "expected " << c.want.str() << " got " << got.str();
        EXPECT_EQ(got.minY, c.want.minY) << "expected " << c.want.str() << " got " << got.str();
        EXPECT_EQ(got.maxY, c.want.maxY) << "expected " << c.want.str() << " got " << got.str();
        EXPECT_EQ(got.count, c.want.count) << "expected " << c.want.str() << " got " << got.str();
        for (const Probe& p : c.probes) EXPECT_TRUE(pixelIs(image, p.x, p.y, p.color));
        // Empties the pool between cases so that their nodes do not pile up. It comes after the
        // last use of root, which must not be touched from here on; the image and coverage are the
        // test's own values.
        AutoreleasePool::current().clear();
    }
}

TEST(RenderSpritePixels, ChildOfHalfTransparentParentIsDrawnHalfTransparent) {
    Node* parent = Node::create();
    // Set on the parent only, so the child can come out half transparent only if opacity cascades.
    parent->setOpacity(128);
    Sprite* s = Sprite::createWithTexture(solidTexture(10, 10, kWhite));
    s->setPosition(100, 100);
    parent->addChild(s);
    const Image image = drawOffscreen(parent);
    // White at alpha 128/255 over the black clear colour.
    EXPECT_TRUE(pixelIs(image, 100, 100, Color4B(128, 128, 128, 255), 2));
}

TEST(RenderSpritePixels, NodeColourTintsTheTexture) {
    Node* parent = Node::create();
    parent->setColor(Color3B(255, 255, 0));  // cascades: yellow x cyan = green
    Sprite* s = Sprite::createWithTexture(solidTexture(10, 10, kWhite));
    s->setColor(Color3B(0, 255, 255));
    s->setPosition(100, 100);
    parent->addChild(s);
    Sprite* red = Sprite::createWithTexture(solidTexture(10, 10, kRed));
    // Tints multiply channel by channel: the texture's 255 red times 128 / 255 leaves 128, and the
    // parent's full red keeps it. Green and blue are 0 in the texture, so no tint can bring them
    // up.
    red->setColor(Color3B(128, 255, 255));
    red->setPosition(200, 100);
    parent->addChild(red);
    const Image image = drawOffscreen(parent);
    EXPECT_TRUE(pixelIs(image, 100, 100, kGreen, 1));
    EXPECT_TRUE(pixelIs(image, 200, 100, Color4B(128, 0, 0, 255), 2));
}

TEST(RenderSpritePixels, TexturelessSpriteDrawsAColourBarOfExactlyItsRect) {
    Sprite* bar = Sprite::create();
    bar->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    bar->setPosition(50, 40);
    bar->setColor(Color3B::YELLOW);
    // Without a texture the rect alone gives the size. The bar then spans 50 to 50 + 137 = 187 and
    // 40 to 40 + 18 = 58, which makes (186, 57) its last pixel.
    bar->setTextureRect(Rect(0, 0, 137, 18));
    EXPECT_EQ(bar->getContentSize(), Size(137, 18));

    const Image image = drawOffscreen(bar);
    const Coverage got = coverage(image);
    const Coverage want = box(50, 187, 40, 58);
    // Compared as text, so a failure prints both coverages in full.
    EXPECT_EQ(got.str(), want.str());
    EXPECT_TRUE(pixelIs(image, 50, 40, kYellow));
    EXPECT_TRUE(pixelIs(image, 186, 57, kYellow));
}

TEST(RenderSpritePixels, BlankSpriteDrawsNothingUntilItHasARect) {
    Sprite* s = Sprite::create("");
    s->setPosition(100, 100);
    EXPECT_EQ(s->getTexture(), nullptr);
    // With neither texture nor rect there is no area to fill, and drawing must cope with the null
    // texture.
    EXPECT_EQ(coverage(drawOffscreen(s)).count, 0);

    // A picture, then "" again: blank.
    Sprite* t = Sprite::createWithTexture(solidTexture(10, 10, kRed));
    t->setPosition(100, 100);
    t->setTexture("");
    EXPECT_EQ(t->getTexture(), nullptr);
    // The size has to go back to zero with the texture. A sprite without a texture draws its rect
    // as a colour bar, so a 10 x 10 rect left over from the picture would show as a block.
    EXPECT_EQ(t->getContentSize(), Size(0, 0));
    EXPECT_EQ(coverage(drawOffscreen(t)).count, 0);
}

}  // namespace
