// SC_Max: Max's heart-card fortune. A script ("max.json", or "max_retry.json"
// within an hour of the last present) is played one entry per "btnNext" tap;
// its events deal five cards, turn the middle one, read it, show the fortune
// with a screenshot for sharing, pay the krill present, answer that Max is busy,
// and leave for the manta selection. Keys do nothing here.
#pragma once

#include "app/LayoutChild.h"
#include "app/RefStory.h"
#include "app/create_func.h"
#include "screens/StoryPage.h"

#include <engine/base/Types.h>
#include <engine/base/Vector.h>
#include <engine/scene/Layer.h>

#include <functional>
#include <string>

namespace engine {
class Scene;
class Sprite;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

class SC_Max : public engine::Layer, public create_func<SC_Max>, public StoryPage::Pages {
public:
    struct Layout {
        static constexpr const char* kFile = "SC_Max.csb";
        static constexpr LayoutChild<engine::Sprite> spMax{kFile, "spMax"};
        static constexpr LayoutChild<engine::ui::Text> lbJp{kFile, "lbJp"};
        static constexpr LayoutChild<engine::ui::Text> lbEg{kFile, "lbEg"};
        static constexpr LayoutChild<engine::ui::Button> btnSkip{kFile, "btnSkip"};
        static constexpr LayoutChild<engine::ui::Button> btnNext{kFile, "btnNext"};
        static constexpr LayoutChild<engine::ui::Button> btnExit{kFile, "btnExit"};
        static constexpr LayoutChild<engine::ui::Button> btnShare{kFile, "btnShare"};
        static constexpr LayoutChildName kChildren[] = {spMax,   lbJp,    lbEg,    btnSkip,
                                                        btnNext, btnExit, btnShare};
    };
    static constexpr const char* kScriptFile = "max.json";
    static constexpr const char* kRetryScriptFile = "max_retry.json";
    // Seconds after a present during which Max is busy: less than this many
    // seconds since "maxTime" plays the retry script.
    static constexpr int kRestSec = 3601;
    // Seconds between showing the fortune and capturing it.
    static constexpr float kCaptureDelaySec = 0.3f;

    // A plain scene holding one layer from create().
    static engine::Scene* createScene();
    // The layer, autoreleased; null when it cannot be built.
    using create_func<SC_Max>::create;
    bool init() override;

    // Test seams: the clock (seconds since the epoch; default
    // GameManager::getNowTime) and the source of random draws (default engine::Random).
    // An empty function restores the default.
    static void setClock(std::function<int()> clock);
    static void setRandom(std::function<int()> random);

    // ---- properties ------------------------------------------------------------------
    // The script, the page index and the texts: StoryPage::Pages; its picture is
    // Max ("spMax").
    virtual engine::ui::Button* getBtnExit() const { return btnExit_; }
    virtual void setBtnExit(engine::ui::Button* button) { btnExit_ = button; }
    virtual engine::ui::Button* getBtnShare() const { return btnShare_; }
    virtual void setBtnShare(engine::ui::Button* button) { btnShare_ = button; }
    virtual engine::ui::Button* getBtnNext() const { return btnNext_; }
    virtual void setBtnNext(engine::ui::Button* button) { btnNext_ = button; }
    // The drawn heart card, 1..13 (0 before the deal).
    virtual int getCardNum() const { return cardNum_; }
    virtual void setCardNum(int cardNum) { cardNum_ = cardNum; }
    // The middle card, the one that is turned.
    virtual engine::Sprite* getCard() const { return card_; }
    virtual void setCard(engine::Sprite* card) { card_ = card; }
    virtual const std::string& getResMsgJp() const { return resMsgJp_; }
    virtual void setResMsgJp(const std::string& msg) { resMsgJp_ = msg; }
    virtual const std::string& getResMsgEg() const { return resMsgEg_; }
    virtual void setResMsgEg(const std::string& msg) { resMsgEg_ = msg; }
    // Krill paid by the fortune.
    virtual int getPresentOkiami() const { return presentOkiami_; }
    virtual void setPresentOkiami(int okiami) { presentOkiami_ = okiami; }
    // Whether "btnNext" is accepted.
    virtual bool getTapEnable() const { return tapEnable_; }
    virtual void setTapEnable(bool enable) { tapEnable_ = enable; }

    // Runs the entry at IdxStory and advances it; an index outside the script
    // is refused with a log line.
    void step();
    // A card back dealt from Max's position to target (design units).
    engine::Sprite* sendCard(const engine::Vec2& target);
    // Fills ResMsgJp, ResMsgEg and PresentOkiami for cardNum (1..13) and keeps
    // the count of sevens in a row; any other number is refused with a log line.
    void createResult(int cardNum);
    // Captures the fortune, stores the path in the run status, then shows "btnNext".
    void saveSC();

protected:
    friend class create_func<SC_Max>;
    SC_Max() = default;

private:
    static int now();
    static int draw();
    void openSelectManta();

    // Children of the layout, which the layer holds.
    engine::ui::Button* btnExit_ = nullptr;
    engine::ui::Button* btnShare_ = nullptr;
    engine::ui::Button* btnNext_ = nullptr;
    int cardNum_ = 0;
    // A child of the layer.
    engine::Sprite* card_ = nullptr;
    std::string resMsgJp_;
    std::string resMsgEg_;
    int presentOkiami_ = 0;
    bool tapEnable_ = true;
};
