// The nineteen layout files in Resources/layouts/: each loads with the engine's layout loader
// without a complaint and holds, with the right widget type and under the right parent, every
// child its scene or dialog looks up; they name only pictures that are shipped (a button's
// states all of one size); the ranking name field stops at 8 characters; a manta item fits the
// list; and the game font has a glyph for every character any layout shows.
#include "app/GameManager.h"
#include "screens/SC_Bellory.h"
#include "screens/SC_Result.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Splash.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"
#include "sidegames/SC_Alice.h"
#include "sidegames/SC_Max.h"
#include "stage/SC_Dash.h"
#include "stage/SC_Main.h"

#include <engine/layout/LayoutLoader.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Sprite.h>
#include <engine/testing/Harness.h>
#include <engine/ui/Button.h>
#include <engine/ui/CheckBox.h>
#include <engine/ui/ListView.h>
#include <engine/ui/Slider.h>
#include <engine/ui/Text.h>
#include <engine/ui/TextField.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the layouts from two sides. The Layouts fixture starts a test engine and inspects the
// nodes the loader builds, while the LayoutFiles tests work on the files themselves, parsing them
// as JSON and walking them with eachNode to collect pictures and texts. Both sides loop over
// kLayouts, whose entries come from the screens' own types, so a layout added there is picked up
// by those loops with no further edits. missingPictures and GameFont::missing return what they
// find instead of asserting, which lets the last test run them on a broken fixture and expect
// exact findings.
const fs::path kResources = BELLORY_RESOURCES;
// Test-only layouts live outside Resources/, so the deliberately broken one never enters the
// comparison of shipped with declared files.
const fs::path kFixtures = fs::path(BELLORY_TEST_FIXTURES) / "assets" / "ui";

// Wording for failure messages. A new WidgetKind needs a case both here and in isKind; until then
// it reads as "?" and matches no node.
const char* kindName(WidgetKind kind) {
    switch (kind) {
        case WidgetKind::Node:
            return "node";
        case WidgetKind::Sprite:
            return "sprite";
        case WidgetKind::Text:
            return "text";
        case WidgetKind::Button:
            return "button";
        case WidgetKind::CheckBox:
            return "check box";
        case WidgetKind::TextField:
            return "text field";
        case WidgetKind::Slider:
            return "slider";
        case WidgetKind::ListView:
            return "list view";
    }
    return "?";
}

// Tests the dynamic type, so a class derived from the named widget passes too. A null node fails
// every kind, because dynamic_cast of null gives null, so the result of findChild can be handed in
// unchecked. WidgetKind::Node accepts any node that exists.
bool isKind(engine::Node* node, WidgetKind kind) {
    switch (kind) {
        case WidgetKind::Node:
            return node != nullptr;
        case WidgetKind::Sprite:
            return dynamic_cast<engine::Sprite*>(node) != nullptr;
        case WidgetKind::Text:
            return dynamic_cast<engine::ui::Text*>(node) != nullptr;
        case WidgetKind::Button:
            return dynamic_cast<engine::ui::Button*>(node) != nullptr;
        case WidgetKind::CheckBox:
            return dynamic_cast<engine::ui::CheckBox*>(node) != nullptr;
        case WidgetKind::TextField:
            return dynamic_cast<engine::ui::TextField*>(node) != nullptr;
        case WidgetKind::Slider:
            return dynamic_cast<engine::ui::Slider*>(node) != nullptr;
        case WidgetKind::ListView:
            return dynamic_cast<engine::ui::ListView*>(node) != nullptr;
    }
    return false;
}

// Every layout the game loads, with the children its screen or dialog looks up, as the
// game's own headers declare them.
const LayoutFileChildren kLayouts[] = {
    childrenOf<SC_Splash::Layout>(),
    childrenOf<SC_Bellory::Layout>(),
    childrenOf<SC_Title::Layout>(),
    childrenOf<SC_SelectManta::Layout>(),
    childrenOf<SC_SelectManta::MantaItem>(),
    childrenOf<SC_SelectManta::ReleaseDialog>(),
    childrenOf<SC_SelectManta::PresentDialog>(),
    childrenOf<SC_SelectManta::ControlDialog>(),
    childrenOf<SC_Story::Layout>(),
    childrenOf<SC_Dash::Layout>(),
    childrenOf<SC_Main::Layout>(),
    childrenOf<SC_Result::Layout>(),
    childrenOf<SC_Alice::Layout>(),
    childrenOf<SC_Alice::ExplainDialog>(),
    childrenOf<SC_Alice::ResultDialog>(),
    childrenOf<SC_Max::Layout>(),
    childrenOf<GameManager::MessageDialog>(),
    childrenOf<GameManager::SettingDialog>(),
    childrenOf<GameManager::RankingDialog>(),
};

// Texts the game writes into layout labels (shown in the same font).
const std::vector<std::string> kTextsTheGameShows = {
    "GAME OVER",
    "GAME CLEAR!!",
    "This Manta Release ?",
    "not enough krill!",
    "not correct,please retry",
    "Please input name 1-8 chara.",
    "Go to hell!! x0...\nPapa-!!!",
    "Hiscore 0123456789",
    "x+%",
    "krill(okiami) get!!",
    "released!",
    "選んだカードはハートの13か・・・\n・・・",
    "Card number is Heart 7...\numm...",
    "また来いよマイフレンド！",
    "Good bye! my friend!!",
    "今はアリスの相手で忙しいんだ！\nあと60分待っててくれ！",
    "I'm busy with Alice now!\nPlease come 60 minutes later.",
};

// ---- the layout files as JSON -------------------------------------------------------------

rapidjson::Document readLayoutJson(const fs::path& path) {
    // A file that cannot be opened leaves the text empty, which is itself a parse error, so a
    // missing layout is reported below just like a malformed one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    // Layout files may carry C-style comments, which RapidJSON rejects without this flag.
    doc.Parse<rapidjson::kParseCommentsFlag>(text.str().c_str());
    if (doc.HasParseError())
        ADD_FAILURE() << path << ": " << rapidjson::GetParseError_En(doc.GetParseError())
                      << " at byte " << doc.GetErrorOffset();
    // After a parse error the document is still null. eachNode ignores whatever is not an object,
    // so the caller goes on with no pictures or texts, and the failure is already recorded.
    return doc;
}

using Json = rapidjson::Value;

// Calls visit on every node object of the tree.
void eachNode(const Json& node, const std::function<void(const Json&)>& visit) {
    // The walk is depth first, a node before its descendants; a value that is not an object ends
    // its branch without a complaint.
    if (!node.IsObject()) return;
    visit(node);
    if (node.HasMember("children") && node["children"].IsArray())
        for (const Json& child : node["children"].GetArray()) eachNode(child, visit);
    // Nodes under "items" are walked like those under "children", so their pictures and texts are
    // checked as well.
    if (node.HasMember("items") && node["items"].IsArray())
        for (const Json& item : node["items"].GetArray()) eachNode(item, visit);
}

// Serves only to label messages; a node without a string name shows as "?".
std::string nodeName(const Json& node) {
    return node.HasMember("name") && node["name"].IsString() ? node["name"].GetString() : "?";
}

// Picture files a layout names: node -> picture.
std::vector<std::pair<std::string, std::string>> picturesOf(const Json& root) {
    // Repeats are kept: a button that names one file for two states gives two entries under the
    // same node name.
    std::vector<std::pair<std::string, std::string>> out;
    eachNode(root, [&](const Json& node) {
        for (const char* key : {"image", "backgroundImage"})
            if (node.HasMember(key) && node[key].IsString())
                out.emplace_back(nodeName(node), node[key].GetString());
        // The "images" object maps a state to a file. On a node btnX with "normal" as a.png and
        // "pressed" as b.png it adds (btnX, a.png) and (btnX, b.png); the state's own name is
        // dropped.
        if (node.HasMember("images") && node["images"].IsObject())
            for (const auto& state : node["images"].GetObject())
                if (state.value.IsString())
                    out.emplace_back(nodeName(node), state.value.GetString());
    });
    return out;
}

// Every text a layout shows: texts, placeholders, button titles.
std::vector<std::string> textsOf(const Json& root) {
    std::vector<std::string> out;
    eachNode(root, [&](const Json& node) {
        for (const char* key : {"text", "placeholder"})
            if (node.HasMember(key) && node[key].IsString())
                out.emplace_back(node[key].GetString());
        // A title is an object with its string one level down. eachNode descends only into
        // "children" and "items", so the title has to be opened here or its text would be missed.
        if (node.HasMember("title") && node["title"].IsObject() &&
            node["title"].HasMember("text") && node["title"]["text"].IsString())
            out.emplace_back(node["title"]["text"].GetString());
    });
    return out;
}

// ---- pictures and glyphs ------------------------------------------------------------------

// The size of a picture of Resources/, or {0, 0} when it does not decode.
std::pair<int, int> pictureSize(const std::string& name) {
    // Names are resolved against Resources/, also for pictures named by the test fixture. The file
    // is really decoded, so a damaged picture counts the same as an absent one.
    SDL_Surface* surface = IMG_Load((kResources / name).c_str());
    if (!surface) return {0, 0};
    std::pair<int, int> size{surface->w, surface->h};
    SDL_FreeSurface(surface);
    return size;
}

// "node: picture" for every picture of the layout that is missing or does not decode.
std::vector<std::string> missingPictures(const Json& root) {
    std::vector<std::string> missing;
    // Width 0 is the mark pictureSize leaves for a picture that did not decode.
    for (const auto& [node, picture] : picturesOf(root))
        if (pictureSize(picture).first == 0) missing.push_back(node + ": " + picture);
    return missing;
}

// Decodes UTF-8 and expects valid input: the lead byte tells how many continuation bytes follow,
// and each of those adds six bits. The font lookup takes whole code points, so the bytes of a text
// cannot be looked up one by one.
std::vector<char32_t> codePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The mask strips the length bits from the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes. For マ, bytes E3 83 9E, extra is 2, so cp starts as 0x3,
        // becomes 0xC3 and ends as 0x30DE.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        // The size check keeps a sequence cut off at the end of the string from being read past
        // that end.
        for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Holds the font open for the life of the object and ties the start and stop of SDL_ttf to it.
// Call ok() before missing(), which passes font_ on without a test of its own.
class GameFont {
public:
    // If SDL_ttf does not start or the font does not open, font_ stays null and ok() tells. The
    // point size has no bearing on which characters the font covers.
    GameFont() {
        if (TTF_Init() == 0) font_ = TTF_OpenFont((kResources / "fonts/JKG-M_3.ttf").c_str(), 24);
    }
    // The font has to be closed before TTF_Quit shuts down the library it belongs to.
    ~GameFont() {
        if (font_) TTF_CloseFont(font_);
        TTF_Quit();
    }
    bool ok() const { return font_ != nullptr; }
    // Characters of text (line breaks aside) the font has no glyph for.
    std::set<char32_t> missing(const std::string& text) const {
        std::set<char32_t> out;
        for (char32_t cp : codePoints(text))
            if (cp != '\n' && !TTF_GlyphIsProvided32(font_, static_cast<Uint32>(cp)))
                out.insert(cp);
        return out;
    }

private:
    TTF_Font* font_ = nullptr;
};

// An empty set gives an empty string, which is what the glyph test compares against. The set is
// ordered, so the output is stable: U+1F980 and U+30DE together read " U+30de U+1f980".
std::string describe(const std::set<char32_t>& cps) {
    std::ostringstream out;
    for (char32_t cp : cps) out << " U+" << std::hex << static_cast<unsigned>(cp);
    return out.str();
}

// Every value of one field of a data file's list ("narrationList" or "mantaList").
std::vector<std::string> dataTexts(const char* file, const char* list, const char* field) {
    std::vector<std::string> out;
    std::ifstream in(kResources / file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    // A file that is absent or does not parse ends up here too, since the document is then null.
    // Unlike the layouts, data files are parsed without the comment flag.
    if (!doc.IsObject() || !doc.HasMember(list) || !doc[list].IsArray()) {
        ADD_FAILURE() << file << " has no " << list;
        return out;
    }
    // Each entry must be an object. One that lacks the field, or holds something other than a
    // string there, is passed over silently.
    for (const Json& entry : doc[list].GetArray())
        if (entry.HasMember(field) && entry[field].IsString())
            out.emplace_back(entry[field].GetString());
    return out;
}

// ---- the engine ---------------------------------------------------------------------------

class Layouts : public ::testing::Test {
protected:
    // h is initialised before this body runs, so the resource folder is set first. The added
    // search path lets the tests load a layout by its bare name, such as "LI_Manta.csb".
    Layouts() : h(options()) { engine::FileUtils::getInstance().addSearchPath("layouts"); }

    // Static because it runs while h is still being initialised, before the fixture is complete.
    static engine::testing::HarnessOptions options() {
        engine::testing::HarnessOptions o;
        o.resourcesDir = kResources.string();
        return o;
    }

    // Google Test builds a new fixture for each TEST_F, so every engine test starts with its own
    // harness and log.
    engine::testing::Harness h;
};

// How many nodes below root carry the name.
int countNamed(engine::Node* root, const std::string& name) {
    int n = 0;
    // The comparison adds 0 or 1 and the recursion adds the matches further down, so two nodes of
    // one name at different depths give 2. The root's own name is not counted.
    for (engine::Node* child : root->getChildren())
        n += (child->getName() == name) + countNamed(child, name);
    return n;
}

}  // namespace

TEST_F(Layouts, EveryLayoutLoadsCleanlyWithEveryChildItsSceneLooksUp) {
    for (const LayoutFileChildren& layout : kLayouts) {
        SCOPED_TRACE(layout.file);
        // Cleared for each layout, so that the log compared below holds the complaints of this
        // load alone.
        h.clearLog();
        engine::Node* root = engine::layout::load(layout.file);
        // Fatal, because the checks below dereference root; the layouts after this one are then
        // not tried.
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(root->getChildren().empty()) << "loaded as an empty node";
        EXPECT_EQ(h.logLines(), std::vector<std::string>{}) << "the loader complained";
        for (const LayoutChildName& child : layout.children) {
            // A path may name parents, as "spHeader/lbJapanese" does, and that is how the right
            // parent gets checked.
            engine::Node* node = engine::layout::findChild(root, child.path);
            EXPECT_TRUE(isKind(node, child.kind))
                << child.path << ": expected a " << kindName(child.kind) << ", got "
                << (node ? "another type" : "nothing");
            // The game finds children by name, shallowest first: a second node of the same
            // name would be a trap.
            const std::string name = fs::path(child.path).filename().string();
            // Counts the last path segment over the whole tree: for "spHeader/lbJapanese", another
            // lbJapanese under a different parent makes this 2. A name found nowhere gives 0 and
            // fails here as well.
            EXPECT_EQ(countNamed(root, name), 1) << "nodes named " << name;
        }
    }
}

TEST(LayoutFiles, EveryShippedLayoutIsOneTheGameDeclares) {
    // insert reports false for a name it already holds, which exposes two entries of kLayouts that
    // declare the same file.
    std::set<std::string> declared;
    for (const LayoutFileChildren& layout : kLayouts)
        EXPECT_TRUE(declared.insert(layout.file).second) << layout.file << " declared twice";
    std::set<std::string> shipped;
    // Looks at the folder itself and not at subfolders, and keeps bare file names, the form in
    // which layout.file is declared.
    for (const auto& entry : fs::directory_iterator(kResources / "layouts"))
        if (entry.path().extension() == ".csb") shipped.insert(entry.path().filename().string());
    EXPECT_EQ(shipped, declared) << "a layout is shipped that no screen declares, or the other way";
}

TEST(LayoutFiles, NameOnlyPicturesThatAreShipped) {
    for (const LayoutFileChildren& layout : kLayouts) {
        SCOPED_TRACE(layout.file);
        const rapidjson::Document doc = readLayoutJson(kResources / "layouts" / layout.file);
        // Comparing with an empty list instead of checking a count makes the failure print every
        // "node: picture" concerned.
        EXPECT_EQ(missingPictures(doc), std::vector<std::string>{});
    }
}

TEST(LayoutFiles, EveryWidgetStatePictureIsTheSizeOfItsBasePicture) {
    // A pressed, selected or disabled picture of another size would make the widget jump.
    const std::pair<const char*, const char*> kStates[] = {
        {"normal", "pressed"},
        {"normal", "disabled"},
        {"background", "backgroundSelected"},
        {"background", "backgroundDisabled"},
        {"cross", "crossDisabled"},
        {"ball", "ballPressed"},
        {"ball", "ballDisabled"},
        {"bar", "progress"},
    };
    for (const LayoutFileChildren& layout : kLayouts) {
        SCOPED_TRACE(layout.file);
        const rapidjson::Document doc = readLayoutJson(kResources / "layouts" / layout.file);
        eachNode(doc, [&](const Json& node) {
            // Returns from the visit of this node only; eachNode still goes on to its children.
            if (!node.HasMember("images") || !node["images"].IsObject()) return;
            const Json& images = node["images"];
            for (const auto& [base, state] : kStates) {
                // A widget need not name every state, so a pair is compared only when both of its
                // pictures are given.
                if (!images.HasMember(base) || !images.HasMember(state)) continue;
                // Two pictures that both fail to decode are equal here at {0, 0}; missingPictures
                // reports them in the test above.
                EXPECT_EQ(pictureSize(images[state].GetString()),
                          pictureSize(images[base].GetString()))
                    << nodeName(node) << ": " << state << " " << images[state].GetString()
                    << " against " << base << " " << images[base].GetString();
            }
        });
    }
}

TEST_F(Layouts, TheRankingNameFieldTakesAtMostEightCharacters) {
    auto* field = engine::layout::findChild<engine::ui::TextField>(
        engine::layout::load("LA_RankingDialog.csb"), "tfCode");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 8u);
    // Eleven characters go in and the first eight stay. Each takes three bytes in UTF-8, so the 24
    // bytes kept show that the limit counts characters and not bytes.
    field->setString("ウーゾとマンタの大冒険");
    EXPECT_EQ(field->getString(), "ウーゾとマンタの");
}

TEST_F(Layouts, AMantaItemFitsTheListItIsShownIn) {
    // The selection wraps each LI_Manta in a panel of the item's content size.
    engine::Node* item = engine::layout::load("LI_Manta.csb");
    auto* list = engine::layout::findChild<engine::ui::ListView>(
        engine::layout::load("SC_SelectManta.csb"), "listView");
    ASSERT_NE(list, nullptr);
    const auto itemSize = item->getContentSize();
    // An item of size zero would pass both comparisons below, so a real size is required first.
    EXPECT_GT(itemSize.height, 0);
    EXPECT_GT(itemSize.width, 0);
    // The item may be exactly as wide as the list, but it has to be less tall.
    EXPECT_LE(itemSize.width, list->getContentSize().width);
    EXPECT_LT(itemSize.height, list->getContentSize().height) << "not even one item would show";
}

TEST_F(Layouts, EveryTextTheDataPutsInALabelFitsItsBox) {
    // The labels do not wrap (the game rebuilds them in its font without an area), so each line
    // must fit between the label's position and the edge of the box it sits in.
    struct Fit {
        const char* layout;
        const char* label;  // a Text node
        const char* box;    // the node whose width bounds it
        std::vector<std::string> texts;
        float margin = 8;  // least gap to the box's edges
    };
    // Strings for SC_Max.csb given here directly, next to those read from its data files; each is
    // measured as two lines because of its line break.
    const std::vector<std::string> kFortunes = {
        "おいおいおいおい、ハートキングだぜ！\n一体何人の女を泣かす気だマイフレンド!?",
        "今はアリスの相手で忙しいんだ！\nあと60分待っててくれ！",
    };
    const std::vector<std::string> kFortunesEg = {
        "Oh Ye--s!!, King of heart!\nThey seem to fall in a lot of love!",
        "Yes, Queen of heart!\nThere may be a good thing today!",
        "I'm busy with Alice now!\nPlease come 60 minutes later.",
    };
    // The first list is taken by value and extended, so the caller's list stays as it was. Nesting
    // the call joins three lists.
    auto both = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Each row ties a label to its bounding box and to the strings gathered for it, so a new data
    // file that feeds a label must be joined into that label's row. Rows that leave out the margin
    // get 8; only the last sets its own.
    const std::vector<Fit> fits = {
        {"SC_Main.csb", "spHeader/lbJapanese", "spHeader",
         both(dataTexts("narration.json", "narrationList", "textJp"),
              dataTexts("narration_x.json", "narrationList", "textJp"))},
        {"SC_Main.csb", "spHeader/lbEnglish", "spHeader",
         both(dataTexts("narration.json", "narrationList", "textEg"),
              dataTexts("narration_x.json", "narrationList", "textEg"))},
        {"SC_Story.csb", "lbJp", "spText",
         both(both(dataTexts("op.json", "narrationList", "textJp"),
                   dataTexts("ending.json", "narrationList", "textJp")),
              dataTexts("ending_x.json", "narrationList", "textJp"))},
        {"SC_Story.csb", "lbEg", "spText",
         both(both(dataTexts("op.json", "narrationList", "textEg"),
                   dataTexts("ending.json", "narrationList", "textEg")),
              dataTexts("ending_x.json", "narrationList", "textEg"))},
        {"SC_Max.csb", "lbJp", "spText",
         both(both(dataTexts("max.json", "narrationList", "textJp"),
                   dataTexts("max_retry.json", "narrationList", "textJp")),
              kFortunes)},
        {"SC_Max.csb", "lbEg", "spText",
         both(both(dataTexts("max.json", "narrationList", "textEg"),
                   dataTexts("max_retry.json", "narrationList", "textEg")),
              kFortunesEg)},
        {"LI_Manta.csb", "lbName", "spFrame", dataTexts("manta.json", "mantaList", "name")},
        // The card's border and its drop shadow take the frame's outer 14 units.
        {"LI_Manta.csb", "lbDetail", "spFrame", dataTexts("manta.json", "mantaList", "detail"), 30},
    };
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    for (const Fit& fit : fits) {
        SCOPED_TRACE(std::string(fit.layout) + " " + fit.label);
        engine::Node* root = engine::layout::load(fit.layout);
        auto* label = engine::layout::findChild<engine::ui::Text>(root, fit.label);
        engine::Node* box = engine::layout::findChild(root, fit.box);
        // A child's position is measured within its parent, while a sibling's is measured within
        // the parent both share. The two cases therefore need different arithmetic for x below.
        ASSERT_TRUE(label && box);
        // The label lies in the box or beside it (same parent, drawn over it).
        const bool inside = label->getParent() == box;
        // With any other parent the two positions would not belong to one coordinate system and
        // could not be compared.
        ASSERT_TRUE(inside || label->getParent() == box->getParent());
        const float boxWidth = box->getContentSize().width;
        // A position is that of the anchor point. A box 800 wide at x 480 with anchor 0.5 has its
        // left edge at 80, so a sibling label at x 110 lies at 30 inside it.
        const float boxLeft = box->getPosition().x - box->getAnchorPoint().x * boxWidth;
        const float x = inside ? label->getPosition().x : label->getPosition().x - boxLeft;
        const float anchor = label->getAnchorPoint().x;
        // Widths depend on both font file and size, so the label's own are used; the conversion to
        // int drops any fraction of the size.
        TTF_Font* font =
            TTF_OpenFont((kResources / label->getFontName()).c_str(), int(label->getFontSize()));
        ASSERT_NE(font, nullptr) << TTF_GetError();
        // Without this, a row with no texts would run no checks and pass.
        EXPECT_FALSE(fit.texts.empty());
        for (const std::string& text : fit.texts) {
            std::istringstream lines(text);
            // The width that counts is that of each line, so the text is split at its line breaks
            // before it is measured.
            for (std::string line; std::getline(lines, line);) {
                int w = 0, hgt = 0;
                TTF_SizeUTF8(font, line.c_str(), &w, &hgt);
                // Its ends in the box's coordinates, to stay the margin inside the box.
                const float left = x - anchor * w, right = x + (1 - anchor) * w;
                EXPECT_TRUE(left >= fit.margin && right <= boxWidth - fit.margin)
                    << "\"" << line << "\" is " << w << " wide: from " << left << " to " << right
                    << " in a box of " << boxWidth;
            }
        }
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

TEST(LayoutFiles, TheGameFontCoversEveryTextTheLayoutsShow) {
    const GameFont font;
    ASSERT_TRUE(font.ok()) << TTF_GetError();
    for (const LayoutFileChildren& layout : kLayouts) {
        SCOPED_TRACE(layout.file);
        const rapidjson::Document doc = readLayoutJson(kResources / "layouts" / layout.file);
        // Texts are checked one at a time so that the message can quote the one concerned.
        for (const std::string& text : textsOf(doc))
            EXPECT_EQ(describe(font.missing(text)), "") << "no glyph in \"" << text << "\"";
    }
    // These strings are not in the layout files, so textsOf cannot find them; a new one has to be
    // added to kTextsTheGameShows by hand.
    for (const std::string& text : kTextsTheGameShows)
        EXPECT_EQ(describe(font.missing(text)), "") << "no glyph in \"" << text << "\"";
}

TEST(LayoutFiles, TheChecksFindAMissingPictureAndAMissingGlyph) {
    // A broken fixture proves the two checks above can fail.
    const rapidjson::Document doc = readLayoutJson(kFixtures / "LA_Broken.csb");
    // The match is exact, so the fixture's other pictures must decode from Resources/: a false
    // alarm fails this test just as a missed picture does.
    EXPECT_EQ(missingPictures(doc), (std::vector<std::string>{"btnGone: no_such_button.png"}));
    const GameFont font;
    ASSERT_TRUE(font.ok()) << TTF_GetError();
    std::set<char32_t> missing;
    for (const std::string& text : textsOf(doc)) missing.merge(font.missing(text));
    // U+1F980 takes four bytes in UTF-8, so this also runs the longest case of codePoints.
    EXPECT_EQ(missing, (std::set<char32_t>{U'\U0001F980'}));
}
