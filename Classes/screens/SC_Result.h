// SC_Result: the screen after every run — straight from the stage after a game
// over, after the ending story on a clear. Built from "SC_Result.csb", it counts
// the run's krill up, saves the manta's high score, the play count and the krill
// purse, stamps a new overall record (the stamp may ask for a review or promote
// the sticker shop), may show the interstitial, and offers retry, ranking,
// title, share and promotion buttons. It keeps no state after it is built: the
// rest lives in the layout's nodes and their actions.
#pragma once

#include "app/LayoutChild.h"
#include "app/create_func.h"

#include <engine/scene/Layer.h>

#include <string>

namespace engine {
class Node;
class Scene;
}  // namespace engine

class SC_Result : public engine::Layer, public create_func<SC_Result> {
public:
    // The result type given to createScene.
    static constexpr int kGameOver = 0;
    static constexpr int kGameClear = 1;

    struct Layout {
        static constexpr const char* kFile = "SC_Result.csb";
        static constexpr LayoutChild<engine::Sprite> spStamp{kFile, "spStamp"};
        static constexpr LayoutChild<engine::Sprite> spStr{kFile, "spStamp/spStr"};
        static constexpr LayoutChild<engine::Sprite> spGameover{kFile, "spGameover"};
        static constexpr LayoutChild<engine::ui::Button> btnNextAndroid{kFile, "btnNextAndroid"};
        static constexpr LayoutChild<engine::ui::Button> btnNextIos{kFile, "btnNextIos"};
        static constexpr LayoutChild<engine::ui::Button> btnLond{kFile, "btnLond"};
        static constexpr LayoutChild<engine::ui::Button> btnVio{kFile, "btnVio"};
        static constexpr LayoutChild<engine::Node> spResult{kFile, "spResult"};
        static constexpr LayoutChild<engine::ui::Text> lbGameResult{kFile, "spResult/lbGameResult"};
        static constexpr LayoutChild<engine::ui::Button> btnRetry{kFile, "spResult/btnRetry"};
        static constexpr LayoutChild<engine::ui::Button> btnRanking{kFile, "spResult/btnRanking"};
        static constexpr LayoutChild<engine::ui::Button> btnTitle{kFile, "spResult/btnTitle"};
        static constexpr LayoutChild<engine::ui::Button> btnShare{kFile, "spResult/btnShare"};
        static constexpr LayoutChild<engine::ui::Button> btnApp{kFile, "spResult/btnApp"};
        static constexpr LayoutChild<engine::ui::Text> lbOkiami{kFile, "spResult/lbOkiami"};
        static constexpr LayoutChildName kChildren[] = {
            spStamp,    spStr,    spGameover, btnNextAndroid, btnNextIos,
            btnLond,    btnVio,   spResult,   lbGameResult,   btnRetry,
            btnRanking, btnTitle, btnShare,   btnApp,         lbOkiami};
    };
    // The stamp pictures, indexed by a draw modulo their count.
    static constexpr const char* kStampPictures[] = {"stamp_doumo.png", "stamp_hirani.png",
                                                     "stamp_onegai.png", "stamp_toberu.png",
                                                     "stamp_made.png"};
    static constexpr int kStampPictureCount = 5;
    static constexpr const char* kCaptionReview = "str_review2.png";
    static constexpr const char* kCaptionSticker = "str_stamp.png";
    static constexpr const char* kClearPicture = "lond_android.jpg";
    static constexpr const char* kClearPictureXmas = "clear_x.jpg";
    // Ranking board of the main game.
    static constexpr int kRankingBoard = 0;

    // Timings, in seconds.
    static constexpr float kStampWaitSec = 2.0f;
    static constexpr float kSlideSec = 0.3f;
    static constexpr float kCaptionWaitSec = 1.0f;
    static constexpr float kWobbleWaitSec = 3.0f;
    static constexpr float kWobbleStepSec = 0.05f;
    static constexpr float kPopSec = 0.3f;
    static constexpr float kPromotionWaitSec = 2.0f;
    static constexpr float kPanelWaitSec = 0.8f;
    static constexpr float kRetryTurnSec = 2.0f;
    // One krill of the count-up.
    static constexpr float kCountStepSec = 0.01f;

    // A physics-enabled scene holding one result layer of the type (kGameOver or
    // kGameClear). When the layer cannot be made the scene is returned empty.
    static engine::Scene* createScene(int type);
    // The layer alone, autoreleased; null when it cannot be made.
    using create_func<SC_Result>::create;
    // False only when the base layer's set-up fails.
    using engine::Layer::init;
    bool init(int type);

    // Captures the clear screenshot, stores its path in the run status ("" on
    // failure) and then shares text with it. No screen calls it.
    static void saveSCandTweet(const std::string& text);

    // The share text of the result type in the current language, krill filled in.
    static std::string shareText(int type, int krill);

private:
    friend class create_func<SC_Result>;
    SC_Result() = default;

    void buildStamp(engine::Node* layout, bool showReview, bool showSticker);
    void buildTitleAndPromotions(engine::Node* layout, int type);
    void buildButtons(engine::Node* layout, int type);
    void buildCount(engine::Node* layout, int krill);
};
