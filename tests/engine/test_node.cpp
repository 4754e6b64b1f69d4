// Node geometry and look: opacity and colour cascade, node-space conversion
// with anchor, scale and rotation (positive = clockwise), bounding boxes, and
// drawing order (z, then arrival; negative z under the parent).
#include "EngineSpies.h"

#include <engine/action/Actions.h>
#include <engine/base/AutoreleasePool.h>
#include <engine/core/Director.h>
#include <engine/scene/Layer.h>
#include <engine/scene/Node.h>
#include <engine/scene/Scene.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using namespace enginetest;
using ::testing::ElementsAre;

namespace {

// Frees whatever a case made, so nothing outlives the test.
class Look : public ::testing::Test {
protected:
    // Many cases build nodes without running a frame, so nothing else would drain the pool for
    // them. Destroying the director gives the next case a fresh one.
    void TearDown() override {
        AutoreleasePool::current().clear();
        Director::destroyInstance();
    }
};
using Geometry = Look;
using DrawingOrder = Look;

// A failure is reported at the lines in this helper and not at the caller's, so the label is what
// tells which check failed. The tolerance of 1e-3 absorbs the float rounding of sines and cosines.
void expectNear(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

// Takes no label; callers that loop over cases name them with SCOPED_TRACE.
void expectRectNear(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.origin.x, want.origin.x, 1e-3f);
    EXPECT_NEAR(got.origin.y, want.origin.y, 1e-3f);
    EXPECT_NEAR(got.size.width, want.size.width, 1e-3f);
    EXPECT_NEAR(got.size.height, want.size.height, 1e-3f);
}

}  // namespace

TEST_F(Look, OpacityCascadesThroughEveryAncestor) {
    Node* root = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    root->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);
    // Set after the tree is built, so the change has to reach nodes that are already attached. The
    // child shows 255 * 128 / 255 = 128.
    parent->setOpacity(128);
    EXPECT_NEAR(child->getDisplayedOpacity(), 128, 1) << "a child of a half-transparent parent";
    EXPECT_EQ(child->getOpacity(), 255) << "its own opacity is untouched";
    grandchild->setOpacity(128);
    // Half of a half: 128 * 128 / 255 is about 64.25. The tolerance of 1 leaves the way of
    // rounding open.
    EXPECT_NEAR(grandchild->getDisplayedOpacity(), 64, 1);
    // A product with zero is zero, however many levels lie between, so no tolerance is needed.
    root->setOpacity(0);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 0);
}

TEST_F(Look, FadingAParentFadesItsChildren) {
    Scene* scene = runEmptyScene();
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    parent->runAction(FadeOut::create(0.5f));
    // The first step counts no time, so 16 frames are 15 of the fade's 30. The parent stands near
    // 127.5, which may round either way.
    frame(16);
    EXPECT_NEAR(child->getDisplayedOpacity(), 128, 1);
    frame(15);
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
}

TEST_F(Look, ColourCascadesAsAProductOfComponents) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setColor({255, 128, 0});
    child->setColor({128, 255, 255});
    // Each component is multiplied on its own: red 255 * 128 / 255 = 128, green 128 * 255 / 255 =
    // 128, blue 0 * 255 / 255 = 0.
    const Color3B shown = child->getDisplayedColor();
    EXPECT_EQ(shown.r, 128);
    EXPECT_NEAR(shown.g, 128, 1);
    EXPECT_EQ(shown.b, 0);
}

TEST_F(Geometry, PositiveRotationTurnsClockwise) {
    Node* node = Node::create();
    node->setRotation(90);
    // With y pointing up, a clockwise quarter turn maps (x, y) to (y, -x). Turning the other way
    // would give (0, 1) and (-1, 0), so both checks would fail on a wrong sign.
    expectNear(node->getNodeToParentTransform().apply({1, 0}), {0, -1}, "(1,0) turned by 90");
    expectNear(node->getNodeToParentTransform().apply({0, 1}), {1, 0}, "(0,1) turned by 90");
}

TEST_F(Geometry, NodeSpaceConversionHonoursAnchorScaleAndRotation) {
    // One node placement and a pair of points that must convert into each other. Each node is 100
    // by 50, and the anchor is a fraction of that size.
    struct Case {
        const char* name;
        Vec2 position, anchor;
        Vec2 scale;
        float rotation;
        Vec2 nodePoint, worldPoint;
    };
    // A point is taken relative to the anchor, scaled, turned and then moved to the position.
    // Rotated case: (100, 50) - (50, 25) = (50, 25), turned to (25, -50), plus (200, 300) gives
    // (225, 250). The last case fixes the order: (1, 1) scales to (2, 3) and turns to (-3, 2),
    // while turning first would give (-2, 3).
    const Case cases[] = {
        {"anchor point sits at the position",
         {200, 300},
         {0.5f, 0.5f},
         {1, 1},
         0,
         {50, 25},
         {200, 300}},
        {"bottom-left anchor", {200, 300}, {0, 0}, {1, 1}, 0, {10, 20}, {210, 320}},
        {"scaled about the anchor", {200, 300}, {0.5f, 0.5f}, {2, 2}, 0, {100, 50}, {300, 350}},
        {"mirrored", {200, 300}, {0.5f, 0.5f}, {-1, 1}, 0, {100, 50}, {150, 325}},
        {"rotated about the anchor", {200, 300}, {0.5f, 0.5f}, {1, 1}, 90, {100, 50}, {225, 250}},
        {"rotated and scaled", {0, 0}, {0, 0}, {2, 3}, -90, {1, 1}, {-3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The node has no parent, so its parent's space and world space are the same and each case
        // tests one transform alone.
        Node* node = Node::create();
        node->setContentSize({100, 50});
        node->setPosition(c.position);
        node->setAnchorPoint(c.anchor);
        node->setScale(c.scale.x, c.scale.y);
        node->setRotation(c.rotation);
        expectNear(node->convertToWorldSpace(c.nodePoint), c.worldPoint, "to world");
        expectNear(node->convertToNodeSpace(c.worldPoint), c.nodePoint, "back to node");
        // The second point lies outside the content rectangle; the conversion is a plain mapping
        // of the plane and must not clamp to the node.
        for (Vec2 p : {Vec2(0, 0), Vec2(-7, 13), Vec2(100, 50)})
            expectNear(node->convertToNodeSpace(node->convertToWorldSpace(p)), p, "round trip");
    }
}

TEST_F(Geometry, ConversionComposesThroughParentsAndIgnoresAnchorForLayers) {
    Layer* layer = Layer::create();
    layer->setPosition(100, 0);
    Node* parent = Node::create();
    parent->setScale(2);
    parent->setRotation(90);
    Node* child = Node::create();
    child->setPosition(10, 0);
    layer->addChild(parent);
    parent->addChild(child);
    expectNear(layer->convertToWorldSpace({0, 0}), {100, 0}, "layers place their corner");
    // From the inside out: the child's (10, 0) is doubled to (20, 0), turned clockwise to (0, -20)
    // and shifted by the layer to (100, -20).
    expectNear(child->convertToWorldSpace({0, 0}), {100, -20}, "child in a turned, scaled parent");
    expectNear(child->convertToNodeSpace({100, -20}), {0, 0}, "and back");

    child->setContentSize({40, 40});
    // The anchor point is now (20, 20) in the child's own space, and that point still sits at the
    // child's position. The plain conversion of (100, -20) would now give (20, 20); the AR form
    // subtracts the anchor and gives (0, 0).
    child->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    expectNear(child->convertToNodeSpaceAR({100, -20}), {0, 0}, "AR is relative to the anchor");
    expectNear(child->convertToWorldSpaceAR({0, 0}), {100, -20}, "AR back to world");
}

TEST_F(Geometry, BoundingBoxIsTheContentRectangleInTheParentsSpace) {
    struct Case {
        const char* name;
        Vec2 scale;
        float rotation;
        Rect box;
    };
    // The box has upright sides and a positive size, also for a mirrored node. In the turned case,
    // 100 by 50 around (200, 300) becomes 50 by 100, so the corner is (200 - 25, 300 - 50) = (175,
    // 250).
    const Case cases[] = {
        {"plain", {1, 1}, 0, {150, 275, 100, 50}},
        {"scaled", {2, 2}, 0, {100, 250, 200, 100}},
        {"mirrored", {-1, 1}, 0, {150, 275, 100, 50}},
        {"turned", {1, 1}, 90, {175, 250, 50, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        node->setContentSize({100, 50});
        node->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        node->setPosition(200, 300);
        node->setScale(c.scale.x, c.scale.y);
        node->setRotation(c.rotation);
        expectRectNear(node->getBoundingBox(), c.box);
    }
}

TEST_F(DrawingOrder, ZOrderThenArrivalWithNegativeZBeneathTheParent) {
    Node* root = Node::create();
    root->setName("root");
    // Returns the node so that the test can change its z later; nodes whose z stays put ignore the
    // result.
    auto add = [](Node* parent, const char* name, int z) {
        Node* n = Node::create();
        n->setName(name);
        parent->addChild(n, z);
        return n;
    };
    Node* a = add(root, "a", 0);
    add(a, "a-under", -1);
    add(a, "a-over", 0);
    Node* b = add(root, "b", 0);
    add(root, "under", -1);
    add(root, "top", 5);
    Node* c = add(root, "c", 0);
    c->setVisible(false);  // hidden nodes keep their place in the order

    // Walks the tree afresh on each call, so it sees z changes made since the last one.
    auto order = [&] {
        std::vector<std::string> names;
        root->walkInDrawOrder([&](Node* n) { names.push_back(n->getName()); });
        return names;
    };
    // "top" was added before "c" but has the higher z, so it comes later; a, b and c share z 0 and
    // follow arrival. The children of a stay next to it, because z is compared among siblings
    // only.
    EXPECT_THAT(order(), ElementsAre("under", "root", "a-under", "a", "a-over", "b", "c", "top"));

    // With 6 against top's 5, b moves to the very end.
    b->setLocalZOrder(6);
    a->setLocalZOrder(0);  // unchanged: a keeps its place before c
    EXPECT_THAT(order(), ElementsAre("under", "root", "a-under", "a", "a-over", "c", "top", "b"));
    // At -2, a sorts before "under" at -1 and both come before the root. The whole subtree of a
    // moves with it, and "a-under" still precedes a.
    root->reorderChild(a, -2);
    EXPECT_THAT(order(), ElementsAre("a-under", "a", "a-over", "under", "root", "c", "top", "b"));
}
