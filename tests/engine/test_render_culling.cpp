// Culling in the draw list: what cannot change a pixel is not drawn (transparent or
// off-screen geometry, everything under an opaque full-screen layer), a covering
// one-colour fan becomes one quad, and every frame's pixels equal the frame drawn
// with culling off.
#include "test_render_support.h"

#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/scene/DrawNode.h>
#include <engine/scene/Sprite.h>
#include <engine/ui/Panel.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace engine;
using namespace render_test;

// The bottom-left anchor makes x and y the picture's lower left corner, so a case can work out its
// reach by adding: 700 x 1000 placed at (-30, -20) ends at (670, 980), past every edge of the 640
// x 960 view.
Sprite* textured(Texture2D* texture, float x, float y) {
    Sprite* s = Sprite::createWithTexture(texture);
    s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    s->setPosition(x, y);
    return s;
}

// What one render leaves behind. Both parts are members of their own because the renderer and its
// back end end with render(), while the tests read list and image afterwards.
struct Frame {
    Image image;
    DrawList list;
    std::size_t vertexCount() const { return list.vertices().size(); }
};

// One frame of root through a SceneRenderer on a fresh offscreen back end.
Frame render(Node* root, bool culling, bool linear = false, int width = 640, int height = 960) {
    SceneRenderer renderer(OffscreenBackend::create(width, height));
    renderer.getBackend()->setLinearFiltering(linear);
    renderer.setCulling(culling);
    // None of the blocks drawn in these tests has this colour, so a pixel that culling wrongly
    // leaves undrawn differs from the frame drawn without culling.
    renderer.setClearColor(Color4B(20, 40, 60, 255));
    renderer.renderFrame(root, nullptr);
    Frame frame;
    renderer.getBackend()->readPixels(frame.image);
    frame.list = renderer.getLastDrawList();
    return frame;
}

// Differing pixels of two frames, and the largest channel difference, for messages.
::testing::AssertionResult samePixels(const Image& a, const Image& b) {
    // An empty image counts as a failure, or two reads that both gave nothing would pass as equal
    // frames.
    if (a.width != b.width || a.height != b.height || a.rgba.empty())
        return ::testing::AssertionFailure() << "sizes differ or nothing was read";
    long differing = 0;
    int worst = 0;
    // Four bytes to a pixel, alpha compared like the colours. d is the pixel's largest channel
    // difference: (10, 20, 30, 255) against (10, 23, 29, 255) gives 3 and adds one to differing,
    // however many of its channels are off.
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(a.rgba[i + k] - b.rgba[i + k]));
        if (d) ++differing;
        worst = std::max(worst, d);
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, by up to " << worst << " in a channel";
}

// build makes the scene only when its case runs, and the caller must add the node it returns to a
// root. The same root is then rendered twice, culled and unculled, so a case must not depend on
// being drawn once.
struct CullCase {
    std::string name;
    std::function<Node*()> build;
};

// Each case reaches nothing visible by another route: alpha 0 from the node, from the background,
// from a parent or from the colour itself, or a shape without area. The list must be empty, not
// merely harmless, and the unculled frame proves that the dropped geometry had no pixels to give.
TEST(DrawCulling, TransparentOrShrunkGeometryIssuesNoDrawCommand) {
    const CullCase cases[] = {
        {"panel layer at opacity 0",
         [] {
             auto* layer = ui::Panel::create();
             layer->setContentSize(Size(640, 960));
             layer->setBackGroundColorEnabled(true);
             layer->setBackGroundColor(Color3B::RED);
             layer->setOpacity(0);
             return static_cast<Node*>(layer);
         }},
        {"panel whose background is fully transparent",
         [] {
             auto* layer = ui::Panel::create();
             layer->setContentSize(Size(640, 960));
             layer->setBackGroundColorEnabled(true);
             layer->setBackGroundColorOpacity(0);
             return static_cast<Node*>(layer);
         }},
        {"sprite under a parent at opacity 0",
         [] {
             Node* parent = Node::create();
             parent->setOpacity(0);
             // The block keeps its own full opacity; only the value cascading from the parent
             // makes it invisible, so culling has to look at the combined alpha.
             parent->addChild(colourBlock(0, 0, 640, 960, Color3B::RED));
             return parent;
         }},
        {"drawing node of alpha-0 colour",
         [] {
             auto* fill = DrawNode::create();
             fill->drawSolidRect({0, 0}, {640, 960}, Color4F(1, 0, 0, 0));
             fill->drawDot({320, 480}, 200, Color4F(0, 1, 0, 0));
             return static_cast<Node*>(fill);
         }},
        {"picture scaled to nothing (a header folded away)",
         [] {
             Sprite* s = textured(redBlueTexture(64, 32), 320, 75);
             // The picture itself is not transparent; scale 0 brings its four corners together in
             // one point, so it is the missing area that must drop it.
             s->setScale(0);
             return static_cast<Node*>(s);
         }},
        {"block of no width", [] { return static_cast<Node*>(colourBlock(100, 100, 0, 300)); }},
        {"block of no height", [] { return static_cast<Node*>(colourBlock(100, 100, 300, 0)); }},
    };
    for (const CullCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        root->addChild(c.build());
        const Frame culled = render(root, true);
        EXPECT_TRUE(culled.list.commands().empty()) << culled.list.commands().size() << " commands";
        EXPECT_TRUE(samePixels(culled.image, render(root, false).image));
    }
}

TEST(DrawCulling, OffScreenSpritesIssueNoCommandPartlyVisibleOnesDraw) {
    // A 100 x 100 block is placed by its lower left corner in the 640 x 960 view. At x = -120 it
    // ends at -20 and is gone; at y = -99 it still reaches 1, so a single row shows and the
    // command must stay.
    struct Place {
        const char* name;
        float x, y;
        bool drawn;
    } places[] = {
        {"left", -120, 400, false},
        {"right", 650, 400, false},
        {"below", 300, -110, false},
        {"above", 300, 970, false},
        {"corner", -200, -200, false},
        {"over the left edge", -90, 400, true},
        {"over the right edge", 630, 400, true},
        {"over the bottom", 300, -99, true},
        {"over the top", 300, 955, true},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        Node* root = Node::create();
        root->addChild(colourBlock(p.x, p.y, 100, 100, Color3B::GREEN));
        const Frame culled = render(root, true);
        EXPECT_EQ(culled.list.commands().size(), p.drawn ? 1u : 0u);
        EXPECT_TRUE(samePixels(culled.image, render(root, false).image));
    }

    // Inside the view but outside the clip of a clipping panel.
    auto* panel = ui::Panel::create();
    // The clip reaches 100 units each way and the block spans 200 to 250, well within the 640 x
    // 960 view, so a test against the view alone would keep it.
    panel->setContentSize(Size(100, 100));
    panel->setClippingEnabled(true);
    panel->addChild(colourBlock(200, 200, 50, 50, Color3B::RED));
    Node* root = Node::create();
    root->addChild(panel);
    EXPECT_TRUE(render(root, true).list.commands().empty());
}

TEST(DrawCulling, OpaqueFullScreenLayerRemovesWhatLiesBelow) {
    // Larger than the view, with every texel at alpha 255: both are needed for a textured sprite
    // to count as a cover.
    Texture2D* opaque = solidTexture(700, 1000, Color4B(30, 200, 90, 255));
    const CullCase covers[] = {
        {"untinted colour block", [] { return static_cast<Node*>(colourBlock(-5, -5, 650, 970)); }},
        {"tinted colour block",
         [] { return static_cast<Node*>(colourBlock(-5, -5, 650, 970, Color3B(90, 10, 200))); }},
        {"opaque texture", [opaque] { return static_cast<Node*>(textured(opaque, -30, -20)); }},
        {"opaque panel layer",
         [] {
             auto* layer = ui::Panel::create();
             layer->setContentSize(Size(642, 962));
             layer->setPosition(-1, -1);
             layer->setBackGroundColorEnabled(true);
             layer->setBackGroundColor(Color3B(5, 5, 5));
             return static_cast<Node*>(layer);
         }},
        {"opaque dot",
         [] {
             auto* dot = DrawNode::create();
             // The farthest corner is about 577 from the centre, so radius 1700 covers the view.
             // For the count of 8 below, this opaque fan has to come out as a quad of four
             // vertices, not the five that a translucent one gets.
             dot->drawDot({320, 480}, 1700, Color4F(1, 1, 1, 1));
             return static_cast<Node*>(dot);
         }},
    };
    // Children are drawn in the order they are added, so the red and blue blocks lie under the
    // cover and the green one over it. Four quads would be 16 vertices; with the two lower ones
    // removed, 8 remain.
    for (const CullCase& c : covers) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        root->addChild(colourBlock(10, 10, 300, 300, Color3B::RED));
        root->addChild(colourBlock(100, 500, 200, 200, Color3B::BLUE));
        root->addChild(c.build());
        root->addChild(colourBlock(50, 50, 20, 20, Color3B::GREEN));  // above the cover: stays
        const Frame culled = render(root, true);
        EXPECT_TRUE(culled.list.coversView());
        // The cover and the block above it, nothing of what lies below.
        EXPECT_EQ(culled.vertexCount(), 8u);
        EXPECT_TRUE(samePixels(culled.image, render(root, false).image));
    }
}

TEST(DrawCulling, ALayerFromTheViewsEdgeCoversItWhereTheEdgeFallsOnAWholePixel) {
    // The design area is fitted by height into the square-like outputs: 600 / 960 = 0.625, so 640
    // units become 400 pixels and the rest is split between the side bars. That gives 100 each at
    // width 600 and 100.5 at width 601.
    struct Output {
        int width, height;
        bool covers;
    };
    // 640 x 960 and 600 x 600 (bars of 100 pixels) place the design area on whole
    // pixels; at 601 x 600 its left edge falls at 100.5, where rounding decides.
    for (const Output& o :
         {Output{640, 960, true}, Output{600, 600, true}, Output{601, 600, false}}) {
        SCOPED_TRACE(std::to_string(o.width) + "x" + std::to_string(o.height));
        Node* root = Node::create();
        root->addChild(colourBlock(10, 10, 300, 300, Color3B::RED));
        // Starts exactly on the left and bottom edges but passes the right and top by two units,
        // so only the first two depend on how an edge falls on the pixels.
        root->addChild(colourBlock(0, 0, 642, 962, Color3B(30, 120, 220)));  // a sky
        const Frame culled = render(root, true, false, o.width, o.height);
        EXPECT_EQ(culled.list.coversView(), o.covers);
        EXPECT_TRUE(samePixels(culled.image, render(root, false, false, o.width, o.height).image));
    }
}

TEST(DrawCulling, LayerThatLetsAnythingThroughRemovesNothing) {
    // One texel at alpha 254, the smallest step from opaque, placed so that it lands near the
    // middle of the view. It must keep the whole texture from counting as opaque.
    Texture2D* holed = makeTexture(700, 1000, [](int x, int y) {
        return x == 350 && y == 500 ? Color4B(0, 0, 0, 254) : Color4B(30, 200, 90, 255);
    });
    // Near misses, each failing one condition for a cover: full alpha, normal blending, full reach
    // or straight edges. The block short of the top ends at -5 + 964 = 959, one unit under the
    // view's 960.
    const CullCase layers[] = {
        {"semi-transparent block",
         [] {
             Sprite* s = colourBlock(-5, -5, 650, 970);
             s->setOpacity(254);
             return static_cast<Node*>(s);
         }},
        {"texture with one translucent pixel",
         [holed] { return static_cast<Node*>(textured(holed, -30, -20)); }},
        {"additive block",
         [] {
             Sprite* s = colourBlock(-5, -5, 650, 970, Color3B(40, 40, 40));
             // Additive blending adds to what is already there, so the blocks below show through
             // even though this one has full alpha.
             s->setBlendMode(BlendMode::Additive);
             return static_cast<Node*>(s);
         }},
        {"one unit short of the top",
         [] { return static_cast<Node*>(colourBlock(-5, -5, 650, 964)); }},
        {"turned off the axes",
         [] {
             // This one does hide the whole view: turned about its middle, its sides stay 1000
             // from the centre and the farthest corner is only 577 away. Culling still must not
             // claim it, since only edges along the axes count, and keeping the block below costs
             // nothing but drawing time.
             Sprite* s = colourBlock(0, 0, 2000, 2000);
             s->setAnchorPoint(Vec2(0.5f, 0.5f));
             s->setPosition(320, 480);
             s->setRotation(30);
             return static_cast<Node*>(s);
         }},
        {"semi-transparent dot",
         [] {
             auto* dot = DrawNode::create();
             dot->drawDot({320, 480}, 1700, Color4F(1, 1, 1, 0.9f));
             return static_cast<Node*>(dot);
         }},
    };
    for (const CullCase& c : layers) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        root->addChild(colourBlock(10, 10, 300, 300, Color3B::RED));
        root->addChild(c.build());
        const Frame culled = render(root, true);
        EXPECT_FALSE(culled.list.coversView());
        // At least four vertices for the red block and four for the layer. It is a lower bound
        // because the translucent dot, cut down to a quad with a centre, has five.
        EXPECT_GE(culled.vertexCount(), 8u) << "the block below was removed";
        EXPECT_TRUE(samePixels(culled.image, render(root, false).image));
    }
}

TEST(DrawCulling, CoveringFanOfOneColourBecomesOneQuadWithTheSamePixels) {
    // The quad is drawn as four triangles round its centre (SDL's triangle path), so
    // its blending rounds as the fan's did.
    constexpr std::size_t kQuadVertices = 5;
    // A fan collapses only if it holds all four corners of the view. From (320, -600) the far
    // corners are about 1593 away, inside 1700; from the middle they are 577 away, outside 500, so
    // that dot keeps its rim.
    struct FanCase {
        const char* name;
        Vec2 centre;
        float radius;
        bool collapsed;
    } cases[] = {
        {"flash centred on screen", {320, 480}, 1700, true},
        {"flash centred below the screen", {320, -600}, 1700, true},
        {"dot that leaves the corners", {320, 480}, 500, false},
        {"dot partly off screen", {600, 900}, 300, false},
    };
    for (const FanCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        root->addChild(colourBlock(10, 10, 300, 300, Color3B::RED));
        auto* dot = DrawNode::create();
        dot->drawDot(c.centre, c.radius, Color4F(1, 1, 1, 0.9f));
        root->addChild(dot);
        const Frame culled = render(root, true);
        if (c.collapsed)
            EXPECT_EQ(culled.vertexCount(), 4 + kQuadVertices);  // the block and one quad
        else
            EXPECT_GT(culled.vertexCount(), 4 + kQuadVertices);
        EXPECT_TRUE(samePixels(culled.image, render(root, false).image));
    }

    // Two translucent flashes over each other blend twice: each becomes its own quad,
    // never one for both.
    Node* root = Node::create();
    // At alpha 0.5 each flash lets half of what is below through, so the two together leave a
    // quarter. Folding them into one quad because node and colour are the same would leave a half.
    auto* flashes = DrawNode::create();
    flashes->drawDot({320, 480}, 1700, Color4F(1, 1, 1, 0.5f));
    flashes->drawDot({300, 400}, 1700, Color4F(1, 1, 1, 0.5f));
    root->addChild(flashes);
    const Frame culled = render(root, true);
    EXPECT_EQ(culled.vertexCount(), 2 * kQuadVertices);
    EXPECT_TRUE(samePixels(culled.image, render(root, false).image));
}

TEST(DrawCulling, AFanRoundACentreOffScreenBecomesAStripWithTheSamePixels) {
    // Each centre lies outside the view while part of the disc shows: the huge one has its top at
    // -29600 + 30000 = 400, and the one at x = -200 reaches 220. With alpha below 1, triangles of
    // a strip that overlapped would blend a pixel twice and show as a difference.
    struct StripCase {
        const char* name;
        Vec2 centre;
        float radius;
        float alpha;
    } cases[] = {
        {"the rim of a huge flash rising from below", {320, -29600}, 30000, 0.9f},
        {"a dot whose centre is off the left edge", {-200, 500}, 420, 0.6f},
        {"an opaque one above the screen", {320, 1500}, 900, 1.0f},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = Node::create();
        root->addChild(colourBlock(10, 10, 300, 300, Color3B::RED));
        auto* dot = DrawNode::create();
        dot->drawDot(c.centre, c.radius, Color4F(0.2f, 0.9f, 1, c.alpha));
        root->addChild(dot);
        const Frame culled = render(root, true);
        const Frame whole = render(root, false);
        // A strip has no triangle to the centre: none of its indices name it.
        const auto& indices = culled.list.indices();
        ASSERT_FALSE(culled.list.commands().empty());
        // The dot was added last, so its command is the last in both lists, which is what makes
        // the two index counts comparable.
        const DrawCommand& fan = culled.list.commands().back();
        // Indices count from the command's firstVertex, so they need that offset before they name
        // a vertex. The node is left untransformed, which lets a position be compared directly
        // with the centre given to drawDot.
        for (std::uint32_t i = fan.firstIndex; i < fan.firstIndex + fan.indexCount; ++i)
            EXPECT_NE(culled.list.vertices()[fan.firstVertex + indices[i]].position, c.centre);
        EXPECT_LT(fan.indexCount, whole.list.commands().back().indexCount);
        EXPECT_TRUE(samePixels(culled.image, whole.image));
    }
}

TEST(DrawCulling, OpaqueCommandsAreWrittenWithoutBlendingToTheSamePixels) {
    Texture2D* opaque = makeTexture(40, 30, [](int x, int y) {
        return Color4B(static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8), 90, 255);
    });
    // Alpha runs from 0 at the left to 39 * 6 = 234 at the right, so no texel is opaque.
    Texture2D* soft = makeTexture(
        40, 30, [](int x, int) { return Color4B(200, 100, 50, static_cast<std::uint8_t>(x * 6)); });
    Node* root = Node::create();
    root->addChild(colourBlock(0, 0, 640, 500, Color3B(90, 120, 30)));  // opaque: copied
    Sprite* turned = textured(opaque, 100, 100);                        // opaque, scaled and turned
    // Turning rules a sprite out as a cover of the view but not as opaque: every pixel it writes
    // still has full alpha. The tint below changes colours only.
    turned->setScale(3.3f);
    turned->setRotation(17);
    turned->setColor(Color3B(200, 255, 128));
    root->addChild(turned);
    root->addChild(textured(soft, 50, 600));     // translucent texels
    Sprite* faded = textured(opaque, 300, 600);  // opaque texels, faded
    faded->setOpacity(200);
    root->addChild(faded);
    // Full alpha as well, but adding needs the pixels below, so it may not be copied over them.
    Sprite* added = textured(opaque, 300, 300);
    added->setBlendMode(BlendMode::Additive);
    root->addChild(added);
    const bool want[] = {true, true, false, false, false};

    // Linear filtering mixes neighbouring texels, so both filters are checked; a mix of texels
    // that are all at alpha 255 must stay opaque.
    for (bool linear : {false, true}) {
        SCOPED_TRACE(linear ? "linear" : "nearest");
        const Frame culled = render(root, true, linear);
        // One command for each child, in the order of want. The loop below indexes the list by
        // that order, hence an assertion that stops the test.
        ASSERT_EQ(culled.list.commands().size(), std::size(want));
        for (std::size_t i = 0; i < std::size(want); ++i)
            EXPECT_EQ(culled.list.commands()[i].opaque, want[i]) << "command " << i;
        const Frame plain = render(root, false, linear);
        // With culling off no command carries the flag, so this frame is blended throughout and
        // serves as the reference.
        for (const DrawCommand& c : plain.list.commands()) EXPECT_FALSE(c.opaque);
        EXPECT_TRUE(samePixels(culled.image, plain.image));
    }
}

TEST(DrawCulling, TextureOpacityIsFoundFromItsPixels) {
    Texture2D* texture = solidTexture(4, 4, Color4B(1, 2, 3, 255));
    EXPECT_TRUE(texture->isOpaque());
    // Sixteen pixels of four bytes. Index 4 * 5 + 3 is the alpha byte of the sixth pixel, so a
    // single clear texel inside the picture has to be found.
    std::vector<std::uint8_t> px(4 * 4 * 4, 255);
    px[4 * 5 + 3] = 0;
    texture->updateRGBA(4, 4, px.data());
    EXPECT_FALSE(texture->isOpaque());
    // The answer must follow each upload in both directions; one kept from an earlier upload would
    // let a texture with holes remove what lies below it.
    px[4 * 5 + 3] = 255;
    texture->updateRGBA(4, 4, px.data());
    EXPECT_TRUE(texture->isOpaque());
    EXPECT_FALSE(Texture2D::createWithRGBA(4, 4, nullptr)->isOpaque());  // blank: clear
}

}  // namespace
