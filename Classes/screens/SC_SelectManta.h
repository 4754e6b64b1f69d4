// SC_SelectManta: the hub between runs. It lists every manta with its picture,
// price or high score, shows the krill purse, unlocks a locked manta for krill
// or a present code, and for an unlocked manta asks for the control type and
// starts the take-off. Its buttons replay the opening story, open ranking
// board 0 and lead to the side games once enough runs have been played. A
// sea-and-sky background scrolls behind everything; the back key returns to
// the title.
#pragma once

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
