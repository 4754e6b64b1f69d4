// DrawNode: dots and round-ended segments cover the pixels they should; the
// node's anchor places them and a faded parent fades them.
#include "test_render_support.h"

#include <engine/scene/DrawNode.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace engine;
using namespace render_test;

constexpr Color4F kRedF{1, 0, 0, 1};

TEST(SpriteDrawNode, DotCoversItsDiscAndNothingBeyond) {
    DrawNode* node = DrawNode::create();
    node->drawDot(Vec2(200, 300), 20, kRedF);
    const Image image = drawOffscreen(node);
    EXPECT_TRUE(pixelIs(image, 200, 300, kRed));
    // Pixel centres are at +0.5: (219, 300) has its centre 19.5 from the dot's centre.
    EXPECT_TRUE(pixelIs(image, 218, 300, kRed));
    EXPECT_TRUE(pixelIs(image, 181, 300, kRed));
    EXPECT_TRUE(pixelIs(image, 200, 318, kRed));
    EXPECT_TRUE(pixelIs(image, 213, 313, kRed));  // on the diagonal, 19.1 from the centre
    EXPECT_TRUE(pixelIs(image, 221, 300, kClear));
    EXPECT_TRUE(pixelIs(image, 200, 321, kClear));
    EXPECT_TRUE(pixelIs(image, 215, 315, kClear));  // a square would cover this corner
    const Coverage got = coverage(image);
    const double area = 3.14159265 * 20 * 20;
    EXPECT_NEAR(static_cast<double>(got.count), area, area * 0.03) << got.str();
}

TEST(SpriteDrawNode, SegmentIsTwiceTheRadiusThickWithRoundEnds) {
    DrawNode* node = DrawNode::create();
    node->drawSegment(Vec2(100, 100), Vec2(300, 100), 6, kRedF);
    const Image image = drawOffscreen(node);
    EXPECT_TRUE(pixelIs(image, 200, 100, kRed));
    EXPECT_TRUE(pixelIs(image, 200, 105, kRed));
    EXPECT_TRUE(pixelIs(image, 200, 94, kRed));
    EXPECT_TRUE(pixelIs(image, 200, 107, kClear));
    EXPECT_TRUE(pixelIs(image, 200, 92, kClear));
    // Past the ends by less than the radius: covered (round cap).
    EXPECT_TRUE(pixelIs(image, 95, 100, kRed));
    EXPECT_TRUE(pixelIs(image, 304, 100, kRed));
    EXPECT_TRUE(pixelIs(image, 307, 100, kClear));
    // Beyond the cap's arc at the corner: a square cap would cover it, a round one not.
    EXPECT_TRUE(pixelIs(image, 304, 104, kClear));
    EXPECT_TRUE(pixelIs(image, 95, 95, kClear));

    // A diagonal segment keeps its thickness across its direction.
    DrawNode* diagonal = DrawNode::create();
    diagonal->drawSegment(Vec2(100, 100), Vec2(200, 200), 5, kRedF);
    const Image d = drawOffscreen(diagonal);
    EXPECT_TRUE(pixelIs(d, 150, 150, kRed));
    EXPECT_TRUE(pixelIs(d, 152, 147, kRed));    // 3.5 units from the line
    EXPECT_TRUE(pixelIs(d, 155, 145, kClear));  // 7 units from the line
}

TEST(SpriteDrawNode, AnchorPlacesTheNodeAndFadingAParentFadesTheShapes) {
    Node* parent = Node::create();
    parent->setOpacity(128);
    DrawNode* node = DrawNode::create();
    node->setContentSize(Size(100, 60));
    node->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    node->setPosition(320, 480);
    node->drawDot(Vec2(50, 30), 5, Color4F(1, 1, 1, 1));  // the content box's centre
    parent->addChild(node);
    const Image image = drawOffscreen(parent);
    EXPECT_TRUE(pixelIs(image, 320, 480, Color4B(128, 128, 128, 255), 2));
    EXPECT_TRUE(pixelIs(image, 370, 510, kClear));

    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0u);
    EXPECT_EQ(coverage(drawOffscreen(parent)).count, 0);
}

}  // namespace
