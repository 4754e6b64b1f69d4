// SC_Story: tells a story one page at a time. Each page is a RefStory line: an
// optional new picture (faded in first), optional music ("stop" pauses it) and
// the Japanese and English texts (faded in after the picture). "btnNext" turns
// the page; the release after the last page leaves: the opening (mode 1) for
// the title, the ending (mode 2) for the result of a cleared game. The story
// cannot be skipped and keys do nothing here.
#pragma once

#include "app/LayoutChild.h"
#include "app/RefStory.h"
#include "app/ScenePictures.h"
#include "app/create_func.h"
#include "screens/StoryPage.h"

#include <engine/base/Vector.h>
#include <engine/scene/Layer.h>

namespace engine {
class Scene;
class Sprite;
namespace ui {
class Text;
}
}  // namespace engine

class SC_Story : public engine::Layer, public create_func<SC_Story>, public StoryPage::Pages {
public:
    static constexpr int kModeOpening = 1;
    static constexpr int kModeEnding = 2;
    struct Layout {
        static constexpr const char* kFile = "SC_Story.csb";
        static constexpr LayoutChild<engine::Sprite> spImg{kFile, "spImg"};
        static constexpr LayoutChild<engine::ui::Text> lbJp{kFile, "lbJp"};
        static constexpr LayoutChild<engine::ui::Text> lbEg{kFile, "lbEg"};
        static constexpr LayoutChild<engine::ui::Button> btnSkip{kFile, "btnSkip"};
        static constexpr LayoutChild<engine::ui::Button> btnNext{kFile, "btnNext"};
        static constexpr LayoutChildName kChildren[] = {spImg, lbJp, lbEg, btnSkip, btnNext};
    };
    static constexpr const char* kEndingFile = "ending.json";
    static constexpr const char* kXmasEndingFile = "ending_x.json";

    // A scene with a physics world holding the layer made with mode
    // (1 = opening, 2 = ending).
    static engine::Scene* createScene(int mode);
    // The layer alone, autoreleased; null when it cannot be made.
    using create_func<SC_Story>::create;
    using engine::Layer::init;
    bool init(int mode);
    // Lets go of the pictures decoded ahead that were not taken.
    void onExit() override;

    // ---- properties: the script, the page index, the picture ("spImg") and the
    // texts are StoryPage::Pages ----------------------------------------------------

    // Shows the line at IdxStory and advances the index; a line past the end is
    // refused with a log line.
    void showStory();
    // Leaves the story: mode 1 for the title, mode 2 for the result of a clear;
    // any other mode stays. A second call while the first change waits for the
    // frame's switch does nothing.
    void goScene(int mode);

protected:
    friend class create_func<SC_Story>;
    SC_Story() = default;

private:
    PicturesAhead picturesAhead_;
};
