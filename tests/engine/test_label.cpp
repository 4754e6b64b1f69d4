// Label: glyph coverage of the game font, rendering, outline, wrapping, line
// breaks, alignment, tinting and the fallback for fonts that cannot be opened.
#include <engine/core/Director.h>
#include <engine/render/DrawList.h>
#include <engine/render/Image.h>
#include <engine/render/OffscreenBackend.h>
#include <engine/render/SceneRenderer.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/Label.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::Label;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;
using engine::Vec2;

constexpr const char* kGameFont = "fonts/JKG-M_3.ttf";

// Ink of the frame: the bounding box (design units) of pixels brighter than the
// threshold on any channel, and how many there are.
struct Ink {
    // The bounds start inside out, so the first ink pixel sets both ends. With a count of 0 they
    // stay at 1e9 and -1e9 and mean nothing; check the count before relying on them.
    int count = 0;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    // The brightest value of each channel over the whole image, which may come from three
    // different pixels.
    int maxRed = 0, maxGreen = 0, maxBlue = 0;
};

Ink inkOf(const engine::Image& image, int threshold = 100) {
    Ink ink;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Color4B p = image.pixel(x, y);
            // The maxima are taken before the threshold test, so they also cover pixels too dim to
            // count as ink.
            ink.maxRed = std::max<int>(ink.maxRed, p.r);
            ink.maxGreen = std::max<int>(ink.maxGreen, p.g);
            ink.maxBlue = std::max<int>(ink.maxBlue, p.b);
            // A pixel exactly at the threshold is not ink; one channel above it is enough to make
            // it so.
            if (std::max({p.r, p.g, p.b}) <= threshold) continue;
            ++ink.count;
            // Pixel rows run top down; design y runs bottom up (960 high).
            const float dx = x + 0.5f;
            // Bounds are taken at pixel centres. In a frame 960 high, the top row, y = 0, gives
            // 959.5 and the bottom row, y = 959, gives 0.5.
            const float dy = static_cast<float>(image.height - y) - 0.5f;
            ink.minX = std::min(ink.minX, dx);
            ink.maxX = std::max(ink.maxX, dx);
            ink.minY = std::min(ink.minY, dy);
            ink.maxY = std::max(ink.maxY, dy);
        }
    }
    return ink;
}

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The harness is a member, so it is already built when SetUp creates the scene and hands
        // it to the Director.
        scene_ = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene_);
    }

    // Draws the running scene into a 640 x 960 offscreen frame (black background).
    engine::Image render() {
        // Every call makes its own backend and renderer, so a frame holds nothing drawn by an
        // earlier call. Tests can therefore change a label and call render again to compare the
        // two.
        engine::SceneRenderer renderer(engine::OffscreenBackend::create(640, 960));
        EXPECT_NE(renderer.getBackend(), nullptr);
        engine::Image image;
        // EXPECT_NE records a failure but lets the function run on, so this return is what keeps a
        // null backend from being used below.
        if (!renderer.getBackend()) return image;
        renderer.renderFrame(scene_, nullptr);
        EXPECT_TRUE(renderer.getBackend()->readPixels(image));
        return image;
    }

    // A label in the scene with its bottom-left corner at `at`.
    Label* place(Label* label, Vec2 at = {100, 300}) {
        // With the anchor in that corner, the label's rectangle runs from its position to its
        // position plus its content size, so ink bounds can be compared with those numbers
        // directly.
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        label->setPosition(at);
        scene_->addChild(label);
        return label;
    }

    engine::testing::Harness harness_;
    engine::Scene* scene_ = nullptr;
};

std::string codePoint(char32_t c) {
    // The longest result is "U+", eight hex digits and the closing null, 11 bytes in all. The
    // format pads to at least four digits, so 0x41 becomes U+0041 and 0xF0000 keeps its five.
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

std::string describe(const std::vector<char32_t>& codes) {
    std::string out;
    // A space follows every code, the last one included, so expected strings must end in one.
    for (char32_t c : codes) out += codePoint(c) + " ";
    return out.empty() ? "none" : out;
}

// ---- the game font ---------------------------------------------------------------------

TEST_F(LabelTest, GameFontHasAGlyphForEveryCharacterOfJapaneseAndEnglishTexts) {
    const char* texts[] = {
        "クリルを集めろ！",  "Collect krill!",
        "ゲームオーバー",    "ステージクリア",
        "ハイスコア：12345", "マンタに乗って、海をすすめ。",
        "Tap to start",      "GAME OVER / Score: 0123456789",
    };
    for (const char* text : texts) {
        // These labels are not put in the scene: the resolved path and the glyph check need no
        // drawing.
        Label* label = Label::createWithTTF(text, kGameFont, 32);
        EXPECT_TRUE(label->getResolvedFontPath().ends_with("Resources/fonts/JKG-M_3.ttf"))
            << "expected the game font, got '" << label->getResolvedFontPath() << "'";
        // Comparing the printed codes rather than the vectors makes a failure name the missing
        // characters.
        EXPECT_EQ(describe(label->findMissingGlyphs()), "none") << "text: " << text;
    }
}

TEST_F(LabelTest, MissingGlyphCheckReportsCharactersTheFontLacks) {
    // Private-use and unassigned code points have no glyph in any ordinary font, so
    // the check must flag them (each once) and nothing else.
    Label* label = Label::createWithTTF(
        "A\xEE\x80\x80"
        "B\xEE\x80\x80\xF3\xB0\x80\x80",
        kGameFont, 24);
    // U+E000 stands twice in the text and is listed once, in order of first appearance; A and B
    // are not listed. The literal is split before the B because B is a hex digit and would
    // otherwise be read as part of the escape in front of it.
    const std::vector<char32_t> missing = label->findMissingGlyphs();
    EXPECT_EQ(describe(missing), "U+E000 U+F0000 ");
}

// ---- rendering ---------------------------------------------------------------------------

TEST_F(LabelTest, RenderedTextHasSizeAndOpaquePixelsInBothLanguages) {
    for (const char* text : {"クリルを集めろ！", "Collect krill!"}) {
        // Without this the ink of the first text would still be in the frame and be measured
        // together with the second.
        scene_->removeAllChildren();
        Label* label = place(Label::createWithTTF(text, kGameFont, 32));
        const Size size = label->getContentSize();
        EXPECT_GT(size.width, 100.0f) << text;
        EXPECT_GT(size.height, 20.0f) << text;
        ASSERT_NE(label->getTexture(), nullptr) << text;
        // A texture has whole pixels, so a fractional width is rounded up: a label 150.2 wide
        // needs 151.
        EXPECT_EQ(label->getTexture()->getPixelsWide(), static_cast<int>(std::ceil(size.width)));

        const Ink ink = inkOf(render());
        EXPECT_GT(ink.count, 200) << "bright pixels drawn for '" << text << "'";
        // Ink stays inside the label's rectangle.
        EXPECT_GE(ink.minX, 100.0f);
        EXPECT_LE(ink.maxX, 100.0f + size.width);
        EXPECT_GE(ink.minY, 300.0f);
        EXPECT_LE(ink.maxY, 300.0f + size.height);
    }
}

// Code beside the labels (tools, checks) may start and stop SDL_ttf itself: its
// last TTF_Quit must not take the fonts the labels keep open with it.
TEST_F(LabelTest, SomeoneElsesTtfQuitLeavesTheLabelsFontsOpen) {
    // SDL_ttf counts its initialisations, and TTF_Quit shuts the library down when the count
    // reaches zero. The call below gives back the one taken here, so the labels need a count of
    // their own for their fonts to survive it.
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    Label* before = place(Label::createWithTTF("Collect krill!", kGameFont, 30));
    ASSERT_NE(before->getTexture(), nullptr);
    TTF_Quit();

    scene_->removeAllChildren();
    Label* after = place(Label::createWithTTF("Collect krill!", kGameFont, 30));
    // An empty log means the font was neither reopened with an error nor replaced by a fallback;
    // the equal width below backs that up.
    EXPECT_EQ(harness_.logLines(), std::vector<std::string>{}) << "the font was lost";
    ASSERT_NE(after->getTexture(), nullptr);
    EXPECT_EQ(after->getContentSize().width, before->getContentSize().width);
    EXPECT_GT(inkOf(render()).count, 200);
}

TEST_F(LabelTest, EmptyOrMalformedTextNeverCrashes) {
    Label* empty = place(Label::createWithTTF("", kGameFont, 24));
    EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    EXPECT_EQ(empty->getTexture(), nullptr);
    // The node is visited straight into a draw list, without a backend, so the test can see that
    // an empty label adds no command at all instead of one that happens to draw nothing.
    engine::DrawList list;
    empty->visit(list, engine::AffineTransform::IDENTITY);
    EXPECT_TRUE(list.commands().empty());

    // Stray continuation bytes and a cut-off sequence, then a line break only.
    Label* broken = place(Label::createWithTTF("ok\x80\xFF \xE3\x81", kGameFont, 24), {100, 600});
    EXPECT_GT(broken->getContentSize().width, 0.0f);
    EXPECT_NE(broken->getTexture(), nullptr);
    broken->setString("\n");
    // One line break separates two lines, both empty here, so the count is 2 although there is no
    // texture.
    EXPECT_EQ(broken->getStringNumLines(), 2);
    EXPECT_EQ(broken->getTexture(), nullptr) << "blank lines draw nothing";
}

TEST_F(LabelTest, NodeColourAndCascadedOpacityTintTheText) {
    // The label hangs under a plain node instead of the scene, so that the opacity set on that
    // node has to come down to the label to be seen.
    engine::Node* parent = engine::Node::create();
    scene_->addChild(parent);
    Label* label = Label::createWithTTF("Krill", kGameFont, 48);
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    label->setPosition(100, 300);
    parent->addChild(label);

    // The node colour multiplies the white text: red stays at full strength while green and blue
    // drop to zero.
    label->setColor(Color3B::RED);
    Ink ink = inkOf(render());
    EXPECT_GT(ink.maxRed, 240);
    EXPECT_LT(ink.maxGreen, 10);
    EXPECT_LT(ink.maxBlue, 10);

    label->setColor(Color3B::WHITE);
    parent->setOpacity(128);
    // The lower threshold also counts the dim edge pixels of the faded glyphs. The maxima do not
    // depend on it.
    ink = inkOf(render(), 10);
    EXPECT_GT(ink.count, 0);
    // White at an opacity of 128 over black comes out near 255 * 128 / 255 = 128; the margin of 6
    // leaves room for rounding in the blend.
    EXPECT_NEAR(ink.maxGreen, 128, 6) << "white text under a half-faded parent";
}

TEST_F(LabelTest, TextColourIsBakedIntoTheTexture) {
    Label* label = place(Label::createWithTTF("Krill", kGameFont, 48));
    // This sets the text colour and leaves the node colour alone, the opposite of the tinting test
    // above.
    label->setTextColor(Color4B(0, 255, 0, 255));
    const Ink ink = inkOf(render());
    EXPECT_GT(ink.maxGreen, 240);
    EXPECT_LT(ink.maxRed, 10);
}

// ---- outline -------------------------------------------------------------------------------

TEST_F(LabelTest, OutlineWidensTheLabelByTwiceItsSize) {
    Label* label = place(Label::createWithTTF("Collect krill!", kGameFont, 32));
    // The plain size is kept by value because the outline changes the size of this same label.
    const Size plain = label->getContentSize();

    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    const Size outlined = label->getContentSize();
    // An outline of 2 adds 2 on the left and 2 on the right, so the width grows by 4, and so does
    // the height.
    EXPECT_NEAR(outlined.width - plain.width, 4.0f, 1.0f)
        << "expected +4, got " << plain.width << " -> " << outlined.width;
    EXPECT_NEAR(outlined.height - plain.height, 4.0f, 1.0f);

    // The outline colour shows around the white fill.
    const Ink ink = inkOf(render());
    EXPECT_GT(ink.maxRed, 240);
    // The outline is pure red, so bright green can only come from the white fill.
    EXPECT_GT(ink.maxGreen, 240);

    label->disableEffect();
    // Compared exactly, not within a margin: switching the effect off must bring back the very
    // size measured before.
    EXPECT_EQ(label->getContentSize(), plain);
    EXPECT_EQ(label->getOutlineSize(), 0);
}

// ---- layout ------------------------------------------------------------------------------------

TEST_F(LabelTest, WidthWrapsALongLineAtWordsAndTheHeightGrows) {
    Label* oneLine = Label::createWithTTF("Collect krill", kGameFont, 32);
    // The measured width of the first two words becomes the wrapping width, which puts the first
    // break right after "krill" whatever the metrics of the font are.
    const float fitsTwoWords = oneLine->getContentSize().width;

    Label* label = Label::createWithTTF("Collect krill and dodge the jellyfish", kGameFont, 32);
    const float singleHeight = label->getContentSize().height;
    // A height of 0 leaves the height free, so it follows the number of lines, as the check
    // further down expects.
    label->setDimensions(fitsTwoWords, 0);

    ASSERT_GE(label->getStringNumLines(), 3);
    EXPECT_EQ(label->getLine(0), "Collect krill");
    EXPECT_EQ(label->getContentSize().width, fitsTwoWords);
    // The first line contributes the full height of a single-line label and each further line one
    // line height. With 4 lines that is the single height plus 3 steps.
    EXPECT_NEAR(label->getContentSize().height,
                singleHeight + (label->getStringNumLines() - 1) * label->getLineHeight(), 0.5f);

    // Every line fits: measured alone, none is wider than the area.
    for (int i = 0; i < label->getStringNumLines(); ++i) {
        Label* line = Label::createWithTTF(label->getLine(i), kGameFont, 32);
        EXPECT_LE(line->getContentSize().width, fitsTwoWords)
            << "line " << i << ": " << label->getLine(i);
    }
}

TEST_F(LabelTest, JapaneseWrapsBetweenCharactersButNeverBeforeClosingMarks) {
    // Five characters per line; the sixth would start the next line with "！".
    Label* five = Label::createWithTTF("クリルを集", kGameFont, 32);
    Label* label = Label::createWithTTF("クリルを集！クリルを集めろ！", kGameFont, 32,
                                        Size(five->getContentSize().width + 1, 0));
    // Five characters fit, and the one unit of slack keeps rounding from pushing the fifth out.
    // The sixth is the closing mark, which may not open a line, so the fifth moves down with it
    // and the first line keeps four.
    ASSERT_GE(label->getStringNumLines(), 3);
    EXPECT_EQ(label->getLine(0), "クリルを") << "the last character moves down with the mark";
    std::string joined;
    for (int i = 0; i < label->getStringNumLines(); ++i) {
        const std::string line = label->getLine(i);
        EXPECT_FALSE(line.starts_with("！"))
            << "line " << i << " starts with a closing mark: " << line;
        joined += line;
    }
    // The text has no spaces that a break could swallow, so joining the lines must give it back
    // exactly.
    EXPECT_EQ(joined, "クリルを集！クリルを集めろ！") << "no character lost or repeated";
}

TEST_F(LabelTest, WordLongerThanTheWidthIsSplitBetweenCharacters) {
    // The text has no space to break at and is wider than 80 at this size, so breaks have to fall
    // inside the word.
    Label* label = Label::createWithTTF("Supercalifragilistic", kGameFont, 32, Size(80, 0));
    EXPECT_GE(label->getStringNumLines(), 3);
    std::string joined;
    for (int i = 0; i < label->getStringNumLines(); ++i) joined += label->getLine(i);
    // The lines join to the word itself, so no hyphen is added at a break.
    EXPECT_EQ(joined, "Supercalifragilistic");
}

TEST_F(LabelTest, ExplicitLineBreaksAndLineHeightSetTheHeight) {
    Label* one = Label::createWithTTF("Krill", kGameFont, 32);
    Label* three = Label::createWithTTF("Krill\nManta\r\nBear", kGameFont, 32);
    EXPECT_EQ(three->getStringNumLines(), 3);
    // A carriage return followed by a line feed counts as one break, and neither character stays
    // in the line.
    EXPECT_EQ(three->getLine(1), "Manta");
    const float step = three->getLineHeight();
    EXPECT_GT(step, 0.0f);
    EXPECT_NEAR(three->getContentSize().height, one->getContentSize().height + 2 * step, 0.5f);

    three->setLineHeight(step + 20);
    // Three lines have two steps between them, so 20 more per step makes the label 40 taller; the
    // height of the first line is not affected.
    EXPECT_NEAR(three->getContentSize().height, one->getContentSize().height + 2 * (step + 20),
                0.5f);
}

TEST_F(LabelTest, AlignmentMovesTheTextInsideItsArea) {
    const Label* natural = Label::createWithTTF("Hi", kGameFont, 40);
    // The size of the text on its own tells how much room is left in the area, and so how far each
    // alignment has to move it.
    const Size text = natural->getContentSize();
    const Size area(400, 200);

    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float dx, dy;  // expected ink shift from the top-left placement, design units
    };
    const float spareX = area.width - text.width;
    const float spareY = area.height - text.height;
    // For a text 60 by 50 the spare room would be 340 by 150: centring moves it 170 to the right,
    // or 75 down, and bottom alignment 150 down. Moves down are negative because design y grows
    // upwards.
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0, 0},
        {TextHAlignment::CENTER, TextVAlignment::TOP, spareX / 2, 0},
        {TextHAlignment::RIGHT, TextVAlignment::TOP, spareX, 0},
        {TextHAlignment::LEFT, TextVAlignment::CENTER, 0, -spareY / 2},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, spareX, -spareY},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, spareX / 2, -spareY / 2},
    };

    Label* label = place(Label::createWithTTF("Hi", kGameFont, 40, area));
    EXPECT_EQ(label->getContentSize(), area);
    // Taken before any alignment is set. The first case expects no shift from it, so it also
    // checks that labels start out aligned left and top.
    const Ink reference = inkOf(render());
    ASSERT_GT(reference.count, 0);
    for (const Case& c : cases) {
        label->setAlignment(c.h, c.v);
        const Ink ink = inkOf(render());
        // The glyphs stay the same, so the shift of one edge is the shift of the whole text. The
        // left edge serves for the horizontal move and the top edge for the vertical one; the
        // margin covers placement on whole pixels.
        EXPECT_NEAR(ink.minX - reference.minX, c.dx, 1.5f)
            << "h " << static_cast<int>(c.h) << " v " << static_cast<int>(c.v);
        EXPECT_NEAR(ink.maxY - reference.maxY, c.dy, 1.5f)
            << "h " << static_cast<int>(c.h) << " v " << static_cast<int>(c.v);
    }
}

TEST_F(LabelTest, FixedHeightCutsTextThatDoesNotFit) {
    Label* label =
        place(Label::createWithTTF("one\ntwo\nthree\nfour", kGameFont, 32, Size(300, 50)));
    // Four lines at size 32 need far more than 50, yet the label keeps the size it was given. It
    // stands at y = 300, so ink may reach from 300 to 350 and no further.
    EXPECT_EQ(label->getContentSize(), Size(300, 50));
    const Ink ink = inkOf(render());
    EXPECT_GT(ink.count, 0);
    EXPECT_GE(ink.minY, 300.0f);
    EXPECT_LE(ink.maxY, 350.0f);
}

// ---- fonts -------------------------------------------------------------------------------------

TEST_F(LabelTest, MissingFontFallsBackToTheGameFontWithOneLogLine) {
    const std::string fixtures = BELLORY_TEST_FIXTURES;
    struct Case {
        std::string font;
        std::string logged;
    };
    const Case cases[] = {
        {"fonts/NoSuchFont.ttf", "NoSuchFont.ttf"},
        {fixtures + "/text/not_a_font.ttf", "not_a_font.ttf"},
    };
    for (const Case& c : cases) {
        // The log is emptied for each font so that the count below covers this font's three labels
        // and nothing earlier.
        harness_.clearLog();
        Label* first = Label::createWithTTF("Collect krill!", c.font, 32);
        Label* second = Label::createWithTTF("クリルを集めろ！", c.font, 32);
        Label* third = Label::create();
        // The call reports false because the requested font was not opened, yet the label is still
        // usable: the loop below finds it on the game font.
        EXPECT_FALSE(third->setTTFConfig({c.font, 20}));

        for (Label* label : {first, second, third}) {
            EXPECT_TRUE(label->getResolvedFontPath().ends_with("fonts/JKG-M_3.ttf"))
                << c.font << " resolved to '" << label->getResolvedFontPath() << "'";
            EXPECT_EQ(label->getFontFile(), c.font) << "the asked-for name is kept";
        }
        EXPECT_GT(first->getContentSize().width, 0.0f);
        EXPECT_EQ(describe(second->findMissingGlyphs()), "none");

        int lines = 0;
        for (const std::string& line : harness_.logLines())
            lines += line.find(c.logged) != std::string::npos ? 1 : 0;
        // Three labels, made in two ways and at two sizes, add one line between them, so the
        // message must come once per font name and not once per label or size.
        EXPECT_EQ(lines, 1) << "log lines naming " << c.logged;
    }
}

TEST_F(LabelTest, SystemFontNamesMeanTheGameFont) {
    Label* label = Label::createWithSystemFont("Score", "Arial", 30);
    EXPECT_TRUE(label->getResolvedFontPath().ends_with("fonts/JKG-M_3.ttf"));
    EXPECT_FALSE(harness_.logged("Arial")) << "a system font name is not an error";
    EXPECT_GT(label->getContentSize().width, 0.0f);
}

TEST_F(LabelTest, FontSizeScalesTheText) {
    Label* label = Label::createWithTTF("Krill", kGameFont, 20);
    const Size small = label->getContentSize();
    label->setFontSize(40);
    EXPECT_EQ(label->getFontSize(), 40.0f);
    // Twice the font size should give about twice the width and height. The ratio is not exact
    // because glyph measures are rounded at each size, hence the margin of 0.15.
    EXPECT_NEAR(label->getContentSize().width / small.width, 2.0f, 0.15f);
    EXPECT_NEAR(label->getContentSize().height / small.height, 2.0f, 0.15f);
}

// Sizes a layout may give: a text box 1e10 wide, a font of 1e30. Neither fits an int.
TEST_F(LabelTest, HugeSizesAreHeldToWhatCanBeDrawn) {
    const Label* plain = Label::createWithTTF("Collect krill", kGameFont, 32);
    Label* wide = place(Label::createWithTTF("Collect krill", kGameFont, 32));
    // Converting 1e10 to an int is undefined behaviour in C++, so the width has to be limited
    // before it is used as a pixel count.
    wide->setDimensions(1e10f, 0);
    EXPECT_EQ(wide->getStringNumLines(), 1) << "a width that wide wraps nothing";
    EXPECT_EQ(wide->getContentSize().height, plain->getContentSize().height);
    ASSERT_NE(wide->getTexture(), nullptr);
    // The texture is held to 4096 pixels however wide the label's area is.
    EXPECT_LE(wide->getTexture()->getPixelsWide(), 4096);
    const Ink ink = inkOf(render());
    EXPECT_GT(ink.count, 0) << "the part the texture holds is drawn";
    // The text is aligned left, so its ink starts next to the label's position at x = 100; the
    // margin leaves room for the blank space before the first glyph.
    EXPECT_NEAR(ink.minX, 100, 4);
    EXPECT_LE(ink.maxX, 100 + plain->getContentSize().width + 1);

    Label* huge = Label::createWithTTF("A", kGameFont, 1e30f);
    const Label* largest = Label::createWithTTF("A", kGameFont, 1024);
    // A size beyond the limit is treated as 1024, so both labels must come out exactly the same
    // size.
    EXPECT_EQ(huge->getContentSize(), largest->getContentSize());
    EXPECT_TRUE(harness_.logged("font size 1e+30 is over 1024 px"));
}

}  // namespace

TEST_F(LabelTest, DescendersAreNotCutOffAtTheBottomOfAnAutoSizedLabel) {
    // The same glyphs in an area far taller than they need show their full height;
    // a label that sizes itself must show exactly as much ink.
    Label* roomy = place(Label::createWithTTF("gjpqy", kGameFont, 40), {100, 500});
    // Centred in an area 200 high, the glyphs are well clear of both edges, so this ink height is
    // that of the uncut text.
    roomy->setDimensions(300, 200);
    roomy->setVerticalAlignment(TextVAlignment::CENTER);
    const Ink inRoom = inkOf(render());
    scene_->removeAllChildren();

    // The second label is left to size itself. Its ink lies at another height on the screen, which
    // is why ink heights are compared below and not positions.
    place(Label::createWithTTF("gjpqy", kGameFont, 40), {100, 500});
    const Ink autoSized = inkOf(render());
    EXPECT_NEAR(autoSized.maxY - autoSized.minY, inRoom.maxY - inRoom.minY, 1.0f)
        << "ink height of the self-sized label against the same text with room to spare";
}
