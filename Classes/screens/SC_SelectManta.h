// SC_SelectManta: the hub between runs. It lists every manta with its picture,
// price or high score, shows the krill purse, unlocks a locked manta for krill
// or a present code, and for an unlocked manta asks for the control type and
// starts the take-off. Its buttons replay the opening story, open ranking
// board 0 and lead to the side games once enough runs have been played. A
// sea-and-sky background scrolls behind everything; the back key returns to
// the title.
#pragma once

#include "app/LayoutChild.h"
#include "app/ScenePictures.h"
#include "app/create_func.h"

#include <engine/scene/Layer.h>

namespace engine {
class Node;
class Scene;
namespace ui {
class ListView;
class Text;
}  // namespace ui
}  // namespace engine

class LayerManager;
class RefManta;

class SC_SelectManta : public engine::Layer, public create_func<SC_SelectManta> {
public:
    struct Layout {
        static constexpr const char* kFile = "SC_SelectManta.csb";
        static constexpr LayoutChild<engine::Sprite> spBack{kFile, "spBack"};
        static constexpr LayoutChild<engine::ui::Text> lbTitle{kFile, "lbTitle"};
        static constexpr LayoutChild<engine::ui::Text> lbOkiamiNum{kFile, "lbOkiamiNum"};
        static constexpr LayoutChild<engine::ui::Button> btnStory{kFile, "btnStory"};
        static constexpr LayoutChild<engine::ui::Button> btnRanking{kFile, "btnRanking"};
        static constexpr LayoutChild<engine::ui::Button> btnMax{kFile, "btnMax"};
        static constexpr LayoutChild<engine::ui::Button> btnAlice{kFile, "btnAlice"};
        static constexpr LayoutChild<engine::ui::ListView> listView{kFile, "listView"};
        static constexpr LayoutChildName kChildren[] = {spBack,     lbTitle, lbOkiamiNum, btnStory,
                                                        btnRanking, btnMax,  btnAlice,    listView};
    };
    // One manta of the list.
    struct MantaItem {
        static constexpr const char* kFile = "LI_Manta.csb";
        static constexpr LayoutChild<engine::ui::Text> lbName{kFile, "lbName"};
        static constexpr LayoutChild<engine::ui::Text> lbDetail{kFile, "lbDetail"};
        static constexpr LayoutChild<engine::Sprite> spImg{kFile, "spImg"};
        static constexpr LayoutChild<engine::Sprite> spOkiami{kFile, "spOkiami"};
        static constexpr LayoutChild<engine::ui::Text> lbOkiami{kFile, "lbOkiami"};
        static constexpr LayoutChild<engine::ui::Text> lbHiscore{kFile, "lbHiscore"};
        static constexpr LayoutChildName kChildren[] = {lbName,   lbDetail, spImg,
                                                        spOkiami, lbOkiami, lbHiscore};
    };
    // Unlocking a manta for krill (or opening the present code entry).
    struct ReleaseDialog {
        static constexpr const char* kFile = "LA_ConfirmDialog.csb";
        static constexpr LayoutChild<engine::ui::Text> lbMsg{kFile, "lbMsg"};
        static constexpr LayoutChild<engine::ui::Button> btnOk{kFile, "btnOk"};
        static constexpr LayoutChild<engine::ui::Button> btnCancel{kFile, "btnCancel"};
        static constexpr LayoutChild<engine::ui::Button> btnPre{kFile, "btnPre"};
        static constexpr LayoutChildName kChildren[] = {lbMsg, btnOk, btnCancel, btnPre};
    };
    struct PresentDialog {
        static constexpr const char* kFile = "LA_InputCode.csb";
        static constexpr LayoutChild<engine::ui::Text> lbMsg{kFile, "lbMsg"};
        static constexpr LayoutChild<engine::ui::TextField> tfCode{kFile, "tfCode"};
        static constexpr LayoutChild<engine::ui::Button> btnOk{kFile, "btnOk"};
        static constexpr LayoutChild<engine::ui::Button> btnCancel{kFile, "btnCancel"};
        static constexpr LayoutChildName kChildren[] = {lbMsg, tfCode, btnOk, btnCancel};
    };
    struct ControlDialog {
        static constexpr const char* kFile = "LA_SelectControl.csb";
        static constexpr LayoutChild<engine::ui::Text> lbMsg{kFile, "lbMsg"};
        static constexpr LayoutChild<engine::ui::Button> btnButton{kFile, "btnButton"};
        static constexpr LayoutChild<engine::ui::Button> btnSlider{kFile, "btnSlider"};
        static constexpr LayoutChild<engine::ui::Button> btnClose{kFile, "btnClose"};
        static constexpr LayoutChildName kChildren[] = {lbMsg, btnButton, btnSlider, btnClose};
    };

    // The list item node inside its tappable panel.
    static constexpr int kItemTag = 1;
    // Scale of the manta picture in a list item.
    static constexpr float kImgScale = 0.4f;
    // Items slide in from the right, one after another.
    static constexpr float kItemStaggerSec = 0.1f;
    static constexpr float kItemSlideSec = 0.1f;
    static constexpr float kItemSlideDistance = 640.0f;
    // Background scroll per frame, whatever the frame time.
    static constexpr float kScrollPerFrame = -5.0f;
    // The side-game buttons show once the play count exceeds these.
    static constexpr int kMaxMinPlays = 2;
    static constexpr int kAliceMinPlays = 4;
    // The control dialog's place; the other dialogs sit at (0, 0).
    static constexpr float kControlDialogX = 20.0f;
    static constexpr float kControlDialogY = 180.0f;
    static constexpr const char* kNotEnoughMessage = "not enough krill!";
    static constexpr const char* kWrongCodeMessage = "not correct,please retry";
    static constexpr const char* kReleaseQuestion = "This Manta Release ?";

    // A plain scene holding the layer.
    static engine::Scene* createScene();
    // The layer alone, autoreleased; null when it cannot be made.
    using create_func<SC_SelectManta>::create;
    bool init() override;
    // Lets go of the pictures decoded ahead that were not taken.
    void onExit() override;

    // ---- properties --------------------------------------------------------------------
    // The scrolling background; a child of "spBack".
    virtual LayerManager* getBgBase() const { return bgBase_; }
    virtual void setBgBase(LayerManager* bgBase) { bgBase_ = bgBase; }
    // The krill purse label (the game-font copy).
    virtual engine::ui::Text* getLbOkiamiNum() const { return lbOkiamiNum_; }
    virtual void setLbOkiamiNum(engine::ui::Text* label) { lbOkiamiNum_ = label; }

    // Fills one list item from the manta and its saved state (unlock mark, high score).
    void updateItem(RefManta* manta, engine::Node* item);
    // The unlock question: pay the price, cancel, or enter a present code.
    void showReleaseDialog(RefManta* manta, engine::Node* item);
    // The present-code entry; a wrong code keeps it open.
    void showPresentDialog(RefManta* manta, engine::Node* item);
    // Two buttons or slider, then the take-off.
    void showControlDialog(RefManta* manta);
    // "x%d" with the purse.
    void updateOkiamiNum();

    // Called every frame: scrolls the background.
    void update(float dtSec) override;

    // The side games come in a later step; their buttons lead here until then.
    static void openMax();
    static void openAlice();

protected:
    friend class create_func<SC_SelectManta>;
    SC_SelectManta() = default;

private:
    void buildBackground(engine::Node* layout);
    void wireButtons(engine::Node* layout);
    void buildList(engine::Node* layout);
    // The list view's end-of-selection event.
    void onItemSelected(long index);

    LayerManager* bgBase_ = nullptr;
    engine::ui::Text* lbOkiamiNum_ = nullptr;
    engine::ui::ListView* listView_ = nullptr;
    PicturesAhead picturesAhead_;
};
