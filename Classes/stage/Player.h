// Player: the bear riding the run's manta. Two animated sprites (the bear
// under the manta) in a 700 x 700 box, a sea-spray effect for low flight and
// remark bubbles over the pair. The stage and the take-off scene place, scale
// and move it; the player picks its sheets and animations by manta, runs the
// posture actions, swaps flying and diving animations by tilt, and chooses
// the remark for each situation.
#pragma once

#include "app/create_func.h"
#include "stage/GameTags.h"

#include <engine/scene/Sprite.h>

#include <string>
#include <vector>

// The story phase the stage passes to the remark operations.
enum BELLORY_FASE {
    FASE_CALM = 0,    // before the first attack
    FASE_BATTLE = 1,  // from "AttackStart" / "AttackShip" on
};

class Player : public engine::Sprite, public create_func<Player> {
public:
    using StrList = std::vector<std::string>;

    // Animation names in the animation cache, shared by every player. The bear's
    // are empty until a player has been initialised.
    static std::string FrameWuzoFly;
    static std::string FrameWuzoRun;
    static std::string FrameWuzoDown;
    static std::string FrameMantaFly;   // "manta_fly" before the first player
    static std::string FrameMantaDown;  // "manta_down" before the first player
    static std::string FrameSeaSpeed;   // "sea_speed"

    // Tag of the bear's run-animation speed control (see actionRun).
    static constexpr int kRunSpeedTag = 100;
    // Tilt (degrees, clockwise) past which the diving animations play.
    static constexpr float kDownAngle = 30.0f;
    // Grow, hold and shrink of a remark bubble, seconds.
    static constexpr float kMsgGrowSec = 0.2f;
    static constexpr float kMsgHoldSec = 1.0f;
    // A remark bubble's place over the pair, in the player's 700 x 700 box, and its tag.
    static constexpr engine::Vec2 kBubblePlace{250, 600};
    static constexpr int kBubbleTag = 7100;
    // Least gap between a bubble and the screen's edges, design units.
    static constexpr float kScreenMargin = 6.0f;

    // The initialised, autoreleased node, or null when initialisation fails.
    using create_func<Player>::create;
    bool init() override;

    // ---- properties ------------------------------------------------------------------
    // Picture of the remark now showing; "" when none.
    virtual const std::string& getBelloryMsg() const { return belloryMsg_; }
    virtual void setBelloryMsg(const std::string& msg) { belloryMsg_ = msg; }
    // Control state set by the stage's buttons: a PlayerState (GameTags.h).
    virtual int getState() const { return state_; }
    virtual void setState(int state) { state_ = state; }
    virtual engine::Sprite* getSeaSpeed() const { return seaSpeed_; }
    virtual void setSeaSpeed(engine::Sprite* sprite) { seaSpeed_ = sprite; }
    // The bear.
    virtual engine::Sprite* getTrueForm() const { return trueForm_; }
    virtual void setTrueForm(engine::Sprite* sprite) { trueForm_ = sprite; }
    virtual engine::Sprite* getManta() const { return manta_; }
    virtual void setManta(engine::Sprite* sprite) { manta_ = sprite; }
    // True while the diving animations play because of the tilt.
    virtual bool getFlagDown() const { return flagDown_; }
    virtual void setFlagDown(bool flag) { flagDown_ = flag; }
    // The per-frame tilt check runs only while true.
    virtual bool getFlagUpdate() const { return flagUpdate_; }
    virtual void setFlagUpdate(bool flag) { flagUpdate_ = flag; }
    virtual const StrList& getStrPosiList() const { return strPosiList_; }
    virtual void setStrPosiList(const StrList& list) { strPosiList_ = list; }
    virtual const StrList& getStrNegaList() const { return strNegaList_; }
    virtual void setStrNegaList(const StrList& list) { strNegaList_ = list; }
    virtual const StrList& getStrDamageList() const { return strDamageList_; }
    virtual void setStrDamageList(const StrList& list) { strDamageList_ = list; }
    virtual const StrList& getStrRedMantaList() const { return strRedMantaList_; }
    virtual void setStrRedMantaList(const StrList& list) { strRedMantaList_ = list; }
    virtual const StrList& getStrBigMantaList() const { return strBigMantaList_; }
    virtual void setStrBigMantaList(const StrList& list) { strBigMantaList_ = list; }
    virtual const StrList& getStrBlackMantaList() const { return strBlackMantaList_; }
    virtual void setStrBlackMantaList(const StrList& list) { strBlackMantaList_ = list; }
    virtual const StrList& getStrGreenMantaList() const { return strGreenMantaList_; }
    virtual void setStrGreenMantaList(const StrList& list) { strGreenMantaList_ = list; }
    virtual const StrList& getStrXmasMantaList() const { return strXmasMantaList_; }
    virtual void setStrXmasMantaList(const StrList& list) { strXmasMantaList_ = list; }
    virtual const StrList& getStrNewYearMantaList() const { return strNewYearMantaList_; }
    virtual void setStrNewYearMantaList(const StrList& list) { strNewYearMantaList_ = list; }
    virtual const StrList& getStrOkiamiList() const { return strOkiamiList_; }
    virtual void setStrOkiamiList(const StrList& list) { strOkiamiList_ = list; }
    virtual const StrList& getStrOkiamiNegaList() const { return strOkiamiNegaList_; }
    virtual void setStrOkiamiNegaList(const StrList& list) { strOkiamiNegaList_ = list; }

    // ---- postures (each stops the bear's and the manta's actions first) --------------
    void actionNormal();
    void actionUp();
    void actionDown();
    // The bear's run sits in a speed control tagged kRunSpeedTag (speed 1).
    void actionRun();
    void actionDamage();

    // Shows or hides the sea spray.
    void setSeaSpeed(bool visible);

    // ---- remarks ---------------------------------------------------------------------
    // One random remark of list, unless a bubble is holding (then dropped).
    void showMsg(const StrList& list);
    void showMsgNormal(BELLORY_FASE fase);
    void showMsgUp(BELLORY_FASE fase);
    void showMsgDown(BELLORY_FASE fase);
    void showMsgHighSpeed(BELLORY_FASE fase);
    void showMsgDamage(BELLORY_FASE fase);
    void showMsgOkiami(BELLORY_FASE fase);
    // New Year manta only: cuts any bubble's hold and shows its greeting.
    void showMsgClear();

    // The tilt check (only while FlagUpdate).
    void update(float dtSec) override;

protected:
    friend class create_func<Player>;
    Player() = default;

private:
    // Stops both sprites and loops the two animations on them.
    void playLoop(const std::string& bearAnim, const std::string& mantaAnim);
    // The remark list of the run's manta ("" id or an ordinary manta: none).
    const StrList* mantaList() const;
    // Puts the bubble at its place over the pair, shifted as little as keeps its
    // full-size box inside the visible screen.
    void keepOnScreen(engine::Node* bubble) const;

    std::string belloryMsg_;
    int state_ = PlayerState::kNone;
    engine::Sprite* seaSpeed_ = nullptr;
    engine::Sprite* trueForm_ = nullptr;
    engine::Sprite* manta_ = nullptr;
    bool flagDown_ = false;
    bool flagUpdate_ = false;
    StrList strPosiList_;
    StrList strNegaList_;
    StrList strDamageList_;
    StrList strRedMantaList_;
    StrList strBigMantaList_;
    StrList strBlackMantaList_;
    StrList strGreenMantaList_;
    StrList strXmasMantaList_;
    StrList strNewYearMantaList_;
    StrList strOkiamiList_;
    StrList strOkiamiNegaList_;
};
