// SC_Alice: the Alice tapping game. Characters pop up or fly across; a tap
// sends one away, adds to the combo and gives back time; tapping Papa or
// running out of time ends the game. The combo is the score: a new Alice high
// score when it beats the saved one, ranking board 1, the share text and the
// krill paid out. Keys do nothing here.
#pragma once

#include "app/LayoutChild.h"
#include "app/create_func.h"

#include <engine/base/Types.h>
#include <engine/scene/Layer.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Node;
class Scene;
class Sprite;
namespace ui {
class Text;
}
}  // namespace engine

class SC_Alice : public engine::Layer, public create_func<SC_Alice> {
public:
    struct Layout {
        static constexpr const char* kFile = "SC_Alice.csb";
        static constexpr LayoutChild<engine::ui::Text> lbAlice{kFile, "lbAlice"};
        static constexpr LayoutChild<engine::ui::Text> lbScore{kFile, "lbScore"};
        static constexpr LayoutChild<engine::ui::Button> btnPause{kFile, "btnPause"};
        static constexpr LayoutChildName kChildren[] = {lbAlice, lbScore, btnPause};
    };
    struct ExplainDialog {
        static constexpr const char* kFile = "LA_AliceExplain.csb";
        static constexpr LayoutChild<engine::ui::Button> btnOk{kFile, "btnOk"};
        static constexpr LayoutChildName kChildren[] = {btnOk};
    };
    struct ResultDialog {
        static constexpr const char* kFile = "LA_AliceResult.csb";
        static constexpr LayoutChild<engine::Node> spResult{kFile, "spResult"};
        static constexpr LayoutChild<engine::ui::Text> lbGameResult{kFile, "spResult/lbGameResult"};
        static constexpr LayoutChild<engine::ui::Button> btnRetry{kFile, "spResult/btnRetry"};
        static constexpr LayoutChild<engine::ui::Button> btnShare{kFile, "spResult/btnShare"};
        static constexpr LayoutChild<engine::ui::Button> btnExit{kFile, "spResult/btnExit"};
        static constexpr LayoutChild<engine::ui::Button> btnRanking{kFile, "spResult/btnRanking"};
        static constexpr LayoutChild<engine::ui::Button> btnApp{kFile, "spResult/btnApp"};
        static constexpr LayoutChild<engine::ui::Text> lbOkiami{kFile, "spResult/lbOkiami"};
        static constexpr LayoutChildName kChildren[] = {spResult, lbGameResult, btnRetry, btnShare,
                                                        btnExit,  btnRanking,   btnApp,   lbOkiami};
    };
    static constexpr int kRankingBoard = 1;
    // Remaining time in ticks of kTickSec.
    static constexpr int kTimeMax = 30;
    static constexpr float kTickSec = 0.3f;
    static constexpr int kDialogZOrder = 6000000;
    static constexpr int kEnemyZOrder = 2000;

    // Character types (createEnemy's type; the node's tag is the time bonus).
    enum Type { kPapa = 0, kMax = 1, kStamp = 2, kLaser = 3, kPilot = 4 };

    // A plain scene holding one layer from create().
    static engine::Scene* createScene();
    // The layer, autoreleased; null when it cannot be built.
    using create_func<SC_Alice>::create;
    bool init() override;

    // Test seam: the source of random draws (default engine::Random); empty restores it.
    static void setRandom(std::function<int()> random);

    // ---- properties ------------------------------------------------------------------
    virtual float getUpdateEnemyMax() const { return updateEnemyMax_; }
    virtual void setUpdateEnemyMax(float v) { updateEnemyMax_ = v; }
    virtual float getUpdateEnemyCnt() const { return updateEnemyCnt_; }
    virtual void setUpdateEnemyCnt(float v) { updateEnemyCnt_ = v; }
    virtual float getUpdateTimeCnt() const { return updateTimeCnt_; }
    virtual void setUpdateTimeCnt(float v) { updateTimeCnt_ = v; }
    virtual int getPapaCnt() const { return papaCnt_; }
    virtual void setPapaCnt(int v) { papaCnt_ = v; }
    virtual int getPapaMax() const { return papaMax_; }
    virtual void setPapaMax(int v) { papaMax_ = v; }
    virtual int getPapaMaxBase() const { return papaMaxBase_; }
    virtual void setPapaMaxBase(int v) { papaMaxBase_ = v; }
    virtual int getTime() const { return time_; }
    virtual void setTime(int v) { time_ = v; }
    virtual int getCombo() const { return combo_; }
    virtual void setCombo(int v) { combo_ = v; }
    virtual engine::ui::Text* getLbAlice() const { return lbAlice_; }
    virtual void setLbAlice(engine::ui::Text* label) { lbAlice_ = label; }
    virtual engine::ui::Text* getLbScore() const { return lbScore_; }
    virtual void setLbScore(engine::ui::Text* label) { lbScore_ = label; }
    virtual engine::Sprite* getSpPower() const { return spPower_; }
    virtual void setSpPower(engine::Sprite* sprite) { spPower_ = sprite; }
    virtual const std::vector<std::string>& getStampList() const { return stampList_; }
    virtual void setStampList(const std::vector<std::string>& list) { stampList_ = list; }

    // 1..5 from the current combo.
    int level() const;

    void startGame();
    void update(float dt) override;
    // extra is unused (kept for callers that pass 0).
    engine::Sprite* createEnemy(const engine::Vec2& position, int type, int extra);
    void updatePower();
    void gameOver();
    // Captures the screen, stores the path in the run status, then showResult().
    void saveSC();
    void showExplain();
    void showResult();

protected:
    friend class create_func<SC_Alice>;
    SC_Alice() = default;

private:
    static int draw();
    bool onEnemyTouch(engine::Sprite* enemy, const engine::Vec2& location);
    void setMessage(const std::string& text);

    float updateEnemyMax_ = 0.5f;
    float updateEnemyCnt_ = 0;
    float updateTimeCnt_ = 0;
    int papaCnt_ = 0;
    int papaMax_ = 10;
    int papaMaxBase_ = 8;
    int time_ = 0;
    int combo_ = 0;
    // Children of the layout / layer, which hold them.
    engine::ui::Text* lbAlice_ = nullptr;
    engine::ui::Text* lbScore_ = nullptr;
    engine::Sprite* spPower_ = nullptr;
    std::vector<std::string> stampList_;
};
