// The layout loader: a fixture with every node type and property loads with
// those values; missing and malformed files give an empty node and one log
// line naming the file; unknown types and wrong-typed fields are tolerated;
// children are found by name at any depth.
#include "test_ui_support.h"

#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Sprite.h>
#include <engine/scene/SpriteFrame.h>
#include <engine/scene/SpriteFrameCache.h>
#include <engine/ui/Button.h>
#include <engine/ui/CheckBox.h>
#include <engine/ui/ListView.h>
#include <engine/ui/Panel.h>
#include <engine/ui/Slider.h>
#include <engine/ui/Text.h>
#include <engine/ui/TextField.h>

#include <gmock/gmock.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <fstream>

using namespace engine;
using namespace uitest;
using layout::findChild;

namespace {

class Layouts : public UiTest {
protected:
    void SetUp() override {
        // The base class prepares the harness and the scene that these tests use as h and scene,
        // so its SetUp has to run as well.
        UiTest::SetUp();
        // With this search path the tests can name a fixture by its file name alone. The macro
        // must be a string literal, since it is joined to "/layouts" at compile time.
        FileUtils::getInstance().addSearchPath(BELLORY_TEST_FIXTURES "/layouts");
    }
    // Log lines that mention text.
    long linesWith(const std::string& text) const {
        // Both ends of the range come from separate calls to logLines(), so it has to keep
        // returning a reference to the same container. A line that holds the text twice counts
        // once.
        return std::count_if(h.logLines().begin(), h.logLines().end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        });
    }
};

}  // namespace

TEST_F(Layouts, EveryNodeTypeAndPropertyLoadsWithItsValues) {
    Texture2D* frameTexture = solidPicture("frame_sheet.png", 90, 30);
    // The frame has to be in the cache before the layout is loaded, because the button btnWide
    // takes its picture from there.
    SpriteFrameCache::getInstance().addSpriteFrame(SpriteFrame::createWithTexture(frameTexture),
                                                   "frame_normal");
    // Drops whatever the preparation above has logged, so that the check for an empty log concerns
    // the load alone.
    h.clearLog();
    Node* root = layout::load("LA_Every.csb");
    scene->addChild(root);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getContentSize(), Size(640, 960));
    EXPECT_EQ(h.logLines(), std::vector<std::string>{}) << "a clean layout logs nothing";

    auto* header = findChild<Sprite>(root, "spHeader");
    ASSERT_NE(header, nullptr);
    // The content size is the picture's own size; the scale checked below does not change it.
    EXPECT_EQ(header->getContentSize(), Size(600, 120)) << "the picture file was loaded";
    EXPECT_EQ(header->getPosition(), Vec2(320, 900));
    EXPECT_EQ(header->getAnchorPoint(), Vec2(0.5f, 1));
    // The two scales differ, so a loader that swapped the axes or used one for both would be
    // caught.
    EXPECT_FLOAT_EQ(header->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(header->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(header->getRotation(), 15);
    EXPECT_EQ(header->getOpacity(), 128);
    EXPECT_EQ(header->getColor(), (Color3B{255, 128, 0}));
    EXPECT_EQ(header->getLocalZOrder(), 3);
    EXPECT_EQ(header->getTag(), 7);
    EXPECT_TRUE(header->isFlippedX());

    // The slash makes this a path: the title is looked for below spHeader, and the parent check
    // confirms that it was attached there and not to the root.
    auto* title = findChild<ui::Text>(root, "spHeader/lbTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getParent(), header);
    EXPECT_EQ(title->getString(), "クマとマンタ");
    EXPECT_EQ(title->getFontName(), "fonts/JKG-M_3.ttf");
    EXPECT_FLOAT_EQ(title->getFontSize(), 28);
    EXPECT_EQ(title->getTextColor(), Color4B(10, 20, 30, 255));
    EXPECT_EQ(title->getTextHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(title->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(title->getContentSize(), Size(300, 60)) << "the text area";
    EXPECT_EQ(title->getVirtualRenderer()->getOutlineSize(), 2);
    EXPECT_EQ(title->getAnchorPoint(), Vec2(0, 0.5f));

    auto* skip = findChild<ui::Button>(root, "btnSkip");
    ASSERT_NE(skip, nullptr);
    // The button is hidden and disabled, and is found all the same: the search goes by name and
    // type, not by state.
    EXPECT_FALSE(skip->isVisible());
    EXPECT_FALSE(skip->isEnabled());
    EXPECT_EQ(skip->getContentSize(), Size(120, 50));
    EXPECT_EQ(skip->getPressedFile(), "pictures/btn_pressed.png");
    // A disabled button shows its disabled picture, even though its normal and pressed pictures
    // are loaded too.
    EXPECT_EQ(skip->getShownPicture(), skip->getDisabledPicture());
    EXPECT_EQ(skip->getTitleText(), "Skip");
    EXPECT_EQ(skip->getTitleColor(), Color3B::RED);
    EXPECT_FLOAT_EQ(skip->getTitleFontSize(), 20);

    auto* back = findChild<Sprite>(root, "spBack");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getContentSize(), Size(640, 400)) << "a sprite without a picture takes a size";
    EXPECT_EQ(back->getTexture(), nullptr);

    auto* wide = findChild<ui::Button>(root, "btnWide");
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(wide->isScale9Enabled());
    // The registered frame comes from a 90 by 30 picture. With nine-part scaling on, the button
    // takes the size given in the layout instead.
    EXPECT_EQ(wide->getContentSize(), Size(240, 60));
    // Comparing texture pointers proves that the cached frame was used and no second picture of
    // the same look was loaded.
    EXPECT_EQ(wide->getNormalPicture()->getTexture(), frameTexture) << "from the frame cache";

    auto* bgm = findChild<ui::CheckBox>(root, "cbBgm");
    ASSERT_NE(bgm, nullptr);
    EXPECT_TRUE(bgm->isSelected());
    EXPECT_EQ(bgm->getContentSize(), Size(44, 44));
    EXPECT_TRUE(bgm->getCrossPicture()->isVisible());

    auto* code = findChild<ui::TextField>(root, "tfCode");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->getPlaceHolder(), "8 characters");
    EXPECT_TRUE(code->isMaxLengthEnabled());
    EXPECT_EQ(code->getMaxLength(), 8u);
    EXPECT_EQ(code->getString(), "abcdefgh") << "the text is cut to the maximum length";
    EXPECT_FLOAT_EQ(code->getFontSize(), 26);
    EXPECT_EQ(code->getTextColor(), Color4B(0x10, 0x20, 0x30, 0xff));
    EXPECT_EQ(code->getPlaceHolderColor(), Color4B(200, 200, 200, 255));
    EXPECT_EQ(code->getTextHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(code->getContentSize(), Size(300, 50));

    auto* slider = findChild<ui::Slider>(root, "slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 30);
    EXPECT_TRUE(slider->isScale9Enabled());
    EXPECT_EQ(slider->getContentSize(), Size(500, 24));
    EXPECT_EQ(slider->getBallPicture()->getContentSize(), Size(40, 40));
    ASSERT_NE(slider->getProgressBarPicture(), nullptr);

    auto* dim = findChild<ui::Panel>(root, "plDim");
    ASSERT_NE(dim, nullptr);
    EXPECT_TRUE(dim->isBackGroundColorEnabled());
    EXPECT_EQ(dim->getBackGroundColor(), Color3B::BLACK);
    EXPECT_EQ(dim->getBackGroundColorOpacity(), 153);
    EXPECT_EQ(dim->getBackGroundImageFile(), "pictures/panel_back.png");
    EXPECT_TRUE(dim->isClippingEnabled());
    EXPECT_TRUE(dim->isTouchEnabled());
    EXPECT_EQ(dim->getLocalZOrder(), -5);

    auto* list = findChild<ui::ListView>(root, "listView");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getContentSize(), Size(600, 250));
    EXPECT_FLOAT_EQ(list->getItemsMargin(), 12);
    EXPECT_EQ(list->getDirection(), ui::ListView::Direction::VERTICAL);
    EXPECT_EQ(list->getBackGroundColor(), (Color3B{0x20, 0x30, 0x40}));
    // Stops the test if the count is wrong, because the items are fetched by index below.
    ASSERT_EQ(list->getItems().size(), 2u);
    EXPECT_EQ(list->getItem(0)->getName(), "item0");
    // The first item carries its own name. The second has to be looked for below what getItem
    // returns, since its name belongs to the plain node inside the wrapping panel, and both have
    // the same size.
    EXPECT_EQ(findChild(list->getItem(1), "item1")->getContentSize(), Size(600, 80))
        << "a plain node item is wrapped in a panel of its size";
    EXPECT_EQ(list->getItem(1)->getContentSize(), Size(600, 80));
}

TEST_F(Layouts, MissingAndMalformedFilesGiveAnEmptyNodeAndOneLogLine) {
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"LA_Nowhere.csb", "not found"},
        {"LA_Malformed.csb", "malformed JSON at line 3, column 36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        h.clearLog();
        Node* root = layout::load(c.file);
        // A failed load still returns a node, so callers can add it to a scene or search it
        // without a null check.
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getChildrenCount(), 0u);
        // With one line in the whole log, the two counts below must both refer to it: the same
        // line names the file and gives the reason.
        EXPECT_EQ(h.logLines().size(), 1u) << ::testing::PrintToString(h.logLines());
        EXPECT_EQ(linesWith(c.file), 1);
        EXPECT_EQ(linesWith(c.reason), 1) << ::testing::PrintToString(h.logLines());
    }
}

TEST_F(Layouts, RootThatIsNotAnObjectGivesAnEmptyNode) {
    // The first two texts are valid JSON with the wrong kind of root; the other three do not
    // parse. Both kinds must end in an empty node and a line with the given source name.
    for (const char* json : {"[1, 2]", "\"text\"", "", "{", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}) {
        SCOPED_TRACE(json);
        h.clearLog();
        Node* root = layout::loadFromString(json, "inline.csb");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getChildrenCount(), 0u);
        EXPECT_EQ(linesWith("inline.csb"), 1);
    }
}

TEST_F(Layouts, HostileNestingNeitherCrashesNorRecursesWithoutEnd) {
    std::string deep;
    // Every step opens an object and an array, so 5000 nodes make about 10000 JSON levels. The
    // tree is built as text in loops, so the test itself does not recurse.
    for (int i = 0; i < 5000; ++i) deep += "{\"children\":[";
    deep += "{}";
    for (int i = 0; i < 5000; ++i) deep += "]}";
    Node* root = layout::loadFromString(deep, "deep.csb");
    ASSERT_NE(root, nullptr);
    int depth = 0;
    for (Node* n = root; !n->getChildren().empty(); n = n->getChildren().front()) ++depth;
    // The check holds for either way of stopping: a text refused whole leaves an empty root and a
    // depth of 0, a tree cut short has at most 64 levels below the root.
    EXPECT_LE(depth, 64);
    EXPECT_TRUE(h.logged("deep.csb")) << "the cut is logged";
}

// A node is two JSON levels: a tree past the node limit, but parsable, keeps its top 64
// levels rather than being refused whole.
TEST_F(Layouts, DeepButParsableTreeIsCutAtTheNodeLimit) {
    std::string deep;
    // 100 nodes take 200 JSON levels, plus one for the innermost object. That is past the 64
    // levels json::parse allows by default, so the loader has to parse with a higher limit for its
    // own node limit to matter.
    for (int i = 0; i < 100; ++i) deep += "{\"position\": [1, 2], \"children\": [";
    deep += "{}";
    for (int i = 0; i < 100; ++i) deep += "]}";
    Node* root = layout::loadFromString(deep, "deep.csb");
    int depth = 0;
    for (Node* n = root; !n->getChildren().empty(); n = n->getChildren().front()) ++depth;
    // Counted in steps below the root, so 65 of the 101 nodes are kept.
    EXPECT_EQ(depth, 64);
    // 36 nodes are dropped, yet there is one line: the log tells of the cut, not of each node
    // lost.
    EXPECT_EQ(linesWith("nested deeper than 64 levels; skipped"), 1);
}

TEST_F(Layouts, FileOverTheSizeCapGivesAnEmptyNodeAndOneLogLine) {
    // Valid but for its size: read whole, it would give its child.
    const std::string path = h.dataDir() + "LA_Padded.csb";
    const std::string tree = R"({"name": "root", "children": [{"name": "kept"}]})";
    // Spaces after the closing brace are valid JSON, so nothing but the size can be the reason for
    // refusing this file.
    std::ofstream(path, std::ios::binary) << tree << std::string(FileUtils::kMaxDataFileBytes, ' ');
    const std::size_t size = tree.size() + FileUtils::kMaxDataFileBytes;
    h.clearLog();
    Node* root = layout::load(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 0u);
    EXPECT_EQ(h.logLines().size(), 1u) << ::testing::PrintToString(h.logLines());
    // The cap is written out as a number in the expected text, so changing kMaxDataFileBytes also
    // means changing this line.
    EXPECT_EQ(linesWith("LA_Padded.csb' is " + std::to_string(size) +
                        " bytes, more than the 4194304 allowed"),
              1);
}

TEST_F(Layouts, UnknownTypesAndWrongTypedFieldsAreToleratedWithLogLines) {
    h.clearLog();
    Node* root = layout::load("LA_Tolerant.csb");

    Node* unknown = findChild(root, "unknownType");
    ASSERT_NE(unknown, nullptr);
    // typeid compares the exact dynamic type, so a widget or a sprite would fail here although it
    // is a Node too.
    EXPECT_EQ(typeid(*unknown), typeid(Node)) << "a plain node";
    EXPECT_EQ(unknown->getPosition(), Vec2(10, 20));
    EXPECT_NE(findChild<ui::Text>(unknown, "lbInside"), nullptr) << "its children still load";
    EXPECT_EQ(linesWith("unknown type \"Gizmo\""), 1);

    auto* wrong = findChild<Sprite>(root, "wrongTypes");
    ASSERT_NE(wrong, nullptr);
    // A field of the wrong type is skipped and the node keeps its default: position zero, scale 1,
    // visible, white and no tag.
    EXPECT_EQ(wrong->getPosition(), Vec2::ZERO);
    EXPECT_FLOAT_EQ(wrong->getScale(), 1);
    EXPECT_TRUE(wrong->isVisible());
    EXPECT_EQ(wrong->getColor(), Color3B::WHITE);
    EXPECT_EQ(wrong->getTag(), Node::INVALID_TAG);
    // Opacity differs from the fields above: its value is brought into range rather than dropped,
    // but it is logged like them, as the loop below checks.
    EXPECT_EQ(wrong->getOpacity(), 255) << "clamped";
    EXPECT_FLOAT_EQ(wrong->getRotation(), 30) << "the good fields beside the bad ones apply";
    for (const char* field :
         {"\"position\"", "\"scale\"", "\"visible\"", "\"color\"", "\"tag\"", "\"opacity\""}) {
        SCOPED_TRACE(field);
        // The fragment starts with the node's name, so a complaint about the same field on another
        // node is not counted.
        EXPECT_EQ(linesWith(std::string("wrongTypes\": field ") + field), 1)
            << ::testing::PrintToString(h.logLines());
    }

    Node* typo = findChild(root, "typo");
    // The misspelt field is reported and ignored, while the correctly spelt position beside it
    // still applies.
    EXPECT_EQ(typo->getPosition(), Vec2(5, 6));
    EXPECT_EQ(linesWith("unknown field \"positon\""), 1);

    auto* badAlign = findChild<ui::Text>(root, "badAlign");
    ASSERT_NE(badAlign, nullptr);
    EXPECT_EQ(badAlign->getTextHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(badAlign->getString(), "");
    EXPECT_FLOAT_EQ(badAlign->getFontSize(), 18);

    EXPECT_EQ(linesWith("must be a JSON object"), 1) << "the bare 42 is skipped";
    EXPECT_NE(findChild<ui::Button>(root, "noPictures"), nullptr);
    EXPECT_NE(findChild<ui::Panel>(root, "notAList"), nullptr);
    EXPECT_EQ(findChild(root, "stray"), nullptr) << "items outside a list view are not built";
    EXPECT_EQ(linesWith("\"items\" belong to a ListView"), 1);
    for (const std::string& line : h.logLines())
        EXPECT_NE(line.find("LA_Tolerant.csb"), std::string::npos) << line;
}

TEST_F(Layouts, FindChildSearchesEveryDepthAndFollowsPaths) {
    Node* root = layout::loadFromString(R"({"name": "root", "children": [
        {"name": "a", "children": [{"name": "deep", "children": [{"name": "x", "tag": 1}]}]},
        {"name": "x", "tag": 2},
        {"name": "b", "children": [{"name": "x", "tag": 3}]}]})",
                                        "find.csb");
    // Three nodes are called x: tag 2 directly below the root, tag 3 one level further down and
    // tag 1 deeper still. A depth-first search would meet tag 1 first, because "a" is the first
    // child.
    EXPECT_EQ(findChild(root, "x")->getTag(), 2) << "breadth first: the shallowest wins";
    // A step in a path may skip levels: x is not a direct child of "a" but lies below "deep".
    EXPECT_EQ(findChild(root, "a/x")->getTag(), 1);
    EXPECT_EQ(findChild(root, "b/x")->getTag(), 3);
    EXPECT_EQ(findChild(root, "root"), nullptr) << "the root itself is not below the root";
    // A node called "deep" exists, but under "a". Each step searches below the node found by the
    // step before, so it is not found from "b".
    EXPECT_EQ(findChild(root, "b/deep"), nullptr);
    EXPECT_EQ(findChild(root, "missing"), nullptr);
    // A node called x exists, but the typed form gives null when the node it finds is not of the
    // type asked for.
    EXPECT_EQ(findChild<ui::Button>(root, "x"), nullptr) << "wrong type";
    EXPECT_EQ(findChild(nullptr, "x"), nullptr);
}

// Every field of every node in the full fixture, swapped in turn for a value of
// each JSON type, and every truncation of the file: all load without a crash.
TEST_F(Layouts, NoFieldValueOrTruncationCrashesTheLoader) {
    const std::string text =
        FileUtils::getInstance().getStringFromFile(BELLORY_TEST_FIXTURES "/layouts/LA_Every.csb");
    ASSERT_FALSE(text.empty());
    rapidjson::Document doc;
    // Plain RapidJSON parsing refuses comments, so the flag is needed for any the fixture may
    // hold; json::parse accepts them as well.
    doc.Parse<rapidjson::kParseCommentsFlag>(text.c_str());
    ASSERT_FALSE(doc.HasParseError());

    std::vector<rapidjson::Value*> objects;
    std::vector<rapidjson::Value*> pending{&doc};
    // The walk keeps its own stack of values still to visit instead of recursing: objects are
    // noted and their members pushed, array elements are pushed, and other values are dropped.
    while (!pending.empty()) {
        rapidjson::Value* v = pending.back();
        pending.pop_back();
        if (v->IsObject()) {
            objects.push_back(v);
            for (auto& m : v->GetObject()) pending.push_back(&m.value);
        } else if (v->IsArray()) {
            for (auto& e : v->GetArray()) pending.push_back(&e);
        }
    }
    const char* replacements[] = {"null",  "true", "-7",  "1e300",           "\"\"",
                                  "\"x\"", "[]",   "[1]", "[1, 2, 3, 4, 5]", "{}"};
    int loads = 0;
    for (rapidjson::Value* object : objects) {
        for (auto& member : object->GetObject()) {
            rapidjson::Value saved;
            // Assignment in RapidJSON moves a value and leaves null behind, so a deep copy is
            // needed to keep the original while others take its place.
            saved.CopyFrom(member.value, doc.GetAllocator());
            for (const char* replacement : replacements) {
                rapidjson::Document value;
                value.Parse(replacement);
                member.value.CopyFrom(value, doc.GetAllocator());
                rapidjson::StringBuffer out;
                rapidjson::Writer<rapidjson::StringBuffer> writer(out);
                // The document is written back to text for each replacement, so the loader goes
                // through its whole path, parsing included.
                doc.Accept(writer);
                ASSERT_NE(layout::loadFromString(out.GetString(), "swapped.csb"), nullptr);
                ++loads;
            }
            // This moves the copy back and leaves saved null, which does no harm because every
            // member gets a new one.
            member.value = saved;
        }
    }
    // Cuts fall after 0, 7, 14 and so on bytes, the first giving an empty text. They pay no heed
    // to the syntax and may end inside a name, a number or a multi-byte character.
    for (std::size_t cut = 0; cut < text.size(); cut += 7)
        ASSERT_NE(layout::loadFromString(text.substr(0, cut), "cut.csb"), nullptr);
    EXPECT_GT(loads, 500) << "the walk reached the nested nodes";
    h.step();  // drains every tree built here
}
