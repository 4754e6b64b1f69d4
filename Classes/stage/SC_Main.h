// SC_Main: the playable stage. It builds the header, status panel, fourteen
// parallax layers, the player and the controls from "SC_Main.csb"; steps the
// narration script that drives the whole course of the stage; runs the frame
// loop (flight physics, krill and clouds, the object layer's moves and hit
// tests, removal and the registry flush); and ends the run with a screenshot
// and a scene change (defeat → result, "ending" → ending story).
#pragma once

#include "app/LayoutChild.h"
#include "app/ScenePictures.h"
#include "app/create_func.h"
#include "enemies/EnemyEddie.h"
#include "enemies/EnemyLaser.h"
#include "enemies/EnemyRobot.h"
#include "enemies/EnemySalmon.h"
#include "enemies/EnemySatellite.h"
#include "enemies/EnemyShip.h"
#include "enemies/EnemySprite.h"
#include "stage/GameTags.h"
#include "stage/Player.h"

#include <engine/base/Types.h>
#include <engine/base/Vector.h>
#include <engine/scene/Layer.h>

#include <string>
#include <unordered_map>

namespace engine {
class EventListenerTouchOneByOne;
class Scene;
class Sprite;
class SpriteBatch;
namespace ui {
class Button;
class Slider;
class Text;
}  // namespace ui
}  // namespace engine

class BackGroundSprite;
class LayerManager;
class RefManta;

class SC_Main : public engine::Layer, public create_func<SC_Main> {
public:
    struct Layout {
        static constexpr const char* kFile = "SC_Main.csb";
        static constexpr LayoutChild<engine::Sprite> spHeader{kFile, "spHeader"};
        static constexpr LayoutChild<engine::ui::Text> lbEnglish{kFile, "spHeader/lbEnglish"};
        static constexpr LayoutChild<engine::ui::Text> lbJapanese{kFile, "spHeader/lbJapanese"};
        static constexpr LayoutChild<engine::Sprite> spIcon{kFile, "spHeader/spIcon"};
        static constexpr LayoutChild<engine::ui::Button> btnSkip{kFile, "spHeader/btnSkip"};
        static constexpr LayoutChild<engine::Sprite> spStatus{kFile, "spStatus"};
        static constexpr LayoutChild<engine::ui::Text> lbOkiamiNum{kFile, "spStatus/lbOkiamiNum"};
        static constexpr LayoutChild<engine::ui::Button> btnPause{kFile, "spStatus/btnPause"};
        static constexpr LayoutChild<engine::Node> spBgSky{kFile, "spBgSky"};
        static constexpr LayoutChild<engine::Sprite> spDown{kFile, "spDown"};
        static constexpr LayoutChild<engine::Sprite> spUp{kFile, "spUp"};
        static constexpr LayoutChild<engine::ui::Slider> slider{kFile, "slider"};
        static constexpr LayoutChildName kChildren[] = {spHeader, lbEnglish, lbJapanese,  spIcon,
                                                        btnSkip,  spStatus,  lbOkiamiNum, btnPause,
                                                        spBgSky,  spDown,    spUp,        slider};
    };
    // ---- tuning --------------------------------------------------------------------------
    // Layer tags of the stack (BgBase).
    static constexpr int kLayerBackSky = 8;
    static constexpr int kLayerEveningSky = 7;
    static constexpr int kLayerDaySky = 6;
    static constexpr int kLayerBgEnemy = 3;
    static constexpr int kLayerObject = 1;
    static constexpr int kLayerFollow = 2;
    static constexpr int kLayerMotherShip = 4;
    static constexpr int kLayerPlayer = 5;
    // Object tags of the object layer: ObjectKind (GameTags.h).
    // Diving at exactly this speed draws the high-speed remark (no manta in
    // manta.json reaches it: the fastest tops out at 36).
    static constexpr float kHighSpeed = 40.0f;
    // Where the player flies, in screen units.
    static constexpr float kPlayerX = 90.0f;
    static constexpr float kPlayerY = 480.0f;
    static constexpr float kMaxHeight = 2000.0f;
    // A full power bar, in design units.
    static constexpr double kPowerBarWidth = 250.0;
    static constexpr float kPowerBarHeight = 18.0f;
    // The header slides the status panel down by this much while it shows.
    static constexpr float kStatusShift = 150.0f;
    static constexpr const char* kHitParticle = "particle_texture.plist";
    static constexpr const char* kKrillSound = "se_maoudamashii_onepoint09.mp3";

    // A scene holding one stage. mantaId is accepted and not used: the manta
    // comes from the run status.
    static engine::Scene* createScene(const std::string& mantaId = "");
    // Null when the stage cannot be built.
    using create_func<SC_Main>::create;
    bool init() override;
    bool init(const std::string& mantaId);
    void onExit() override;

    // ---- properties --------------------------------------------------------------------
    virtual engine::Sprite* getSpHeader() const { return spHeader_; }
    virtual void setSpHeader(engine::Sprite* v) { spHeader_ = v; }
    virtual engine::Sprite* getSpUp() const { return spUp_; }
    virtual void setSpUp(engine::Sprite* v) { spUp_ = v; }
    virtual engine::Sprite* getSpDown() const { return spDown_; }
    virtual void setSpDown(engine::Sprite* v) { spDown_ = v; }
    virtual engine::Sprite* getSpIcon() const { return spIcon_; }
    virtual void setSpIcon(engine::Sprite* v) { spIcon_ = v; }
    virtual engine::Sprite* getSpPower() const { return spPower_; }
    virtual void setSpPower(engine::Sprite* v) { spPower_ = v; }
    virtual engine::Sprite* getSpStatus() const { return spStatus_; }
    virtual void setSpStatus(engine::Sprite* v) { spStatus_ = v; }
    virtual engine::ui::Text* getLbJp() const { return lbJp_; }
    virtual void setLbJp(engine::ui::Text* v) { lbJp_ = v; }
    virtual engine::ui::Text* getLbEg() const { return lbEg_; }
    virtual void setLbEg(engine::ui::Text* v) { lbEg_ = v; }
    virtual engine::ui::Button* getBtnSkip() const { return btnSkip_; }
    virtual void setBtnSkip(engine::ui::Button* v) { btnSkip_ = v; }
    virtual engine::ui::Text* getLbOkiamiNum() const { return lbOkiamiNum_; }
    virtual void setLbOkiamiNum(engine::ui::Text* v) { lbOkiamiNum_ = v; }
    virtual int getIdxStory() const { return idxStory_; }
    virtual void setIdxStory(int v) { idxStory_ = v; }
    virtual bool getUpdateFlag() const { return updateFlag_; }
    virtual void setUpdateFlag(bool v) { updateFlag_ = v; }
    virtual float getUpdateNaration() const { return updateNaration_; }
    virtual void setUpdateNaration(float v) { updateNaration_ = v; }
    virtual float getUpdateNarationMax() const { return updateNarationMax_; }
    virtual void setUpdateNarationMax(float v) { updateNarationMax_ = v; }
    virtual float getUpdateCloud() const { return updateCloud_; }
    virtual void setUpdateCloud(float v) { updateCloud_ = v; }
    virtual float getUpdateStr() const { return updateStr_; }
    virtual void setUpdateStr(float v) { updateStr_ = v; }
    virtual float getAccY() const { return accY_; }
    virtual void setAccY(float v) { accY_ = v; }
    virtual float getSpeedX() const { return speedX_; }
    virtual void setSpeedX(float v) { speedX_ = v; }
    virtual float get_TextSpeed() const { return textSpeed_; }
    virtual void set_TextSpeed(float v) { textSpeed_ = v; }
    virtual Player* getPlayer() const { return player_; }
    virtual void setPlayer(Player* v) { player_ = v; }
    virtual engine::Sprite* getEddie() const { return eddie_; }
    virtual void setEddie(engine::Sprite* v) { eddie_ = v; }
    virtual engine::Sprite* getMaxShip() const { return maxShip_; }
    virtual void setMaxShip(engine::Sprite* v) { maxShip_ = v; }
    // The enemy references belong to the node tree; an event that retires an
    // enemy forgets it here once the node goes.
    virtual EnemyEddie* getEnemyEddie() const { return enemyEddie_; }
    virtual void setEnemyEddie(EnemyEddie* v) { enemyEddie_ = v; }
    virtual EnemyLaser* getEnemyMax() const { return enemyMax_; }
    virtual void setEnemyMax(EnemyLaser* v) { enemyMax_ = v; }
    virtual EnemySalmon* getEnemySalmon() const { return enemySalmon_; }
    virtual void setEnemySalmon(EnemySalmon* v) { enemySalmon_ = v; }
    // Turrets and the emitter pictures of "MaxAppear" share this list.
    virtual engine::Vector<EnemySprite*>& getEnemyLasarList() { return enemyLasarList_; }
    virtual engine::Vector<EnemyShip*>& getEnemyShipList() { return enemyShipList_; }
    virtual engine::Vector<engine::Sprite*>& getEnemyShipDummyList() { return enemyShipDummyList_; }
    virtual EnemyRobot* getEnemyRobot() const { return enemyRobot_; }
    virtual void setEnemyRobot(EnemyRobot* v) { enemyRobot_ = v; }
    virtual LayerManager* getBgBase() const { return bgBase_; }
    virtual void setBgBase(LayerManager* v) { bgBase_ = v; }
    virtual float getOkiamiHeight() const { return okiamiHeight_; }
    virtual void setOkiamiHeight(float v) { okiamiHeight_ = v; }
    virtual bool getOkiamiEnabled() const { return okiamiEnabled_; }
    virtual void setOkiamiEnabled(bool v) { okiamiEnabled_ = v; }
    virtual float getMeterOkiami() const { return meterOkiami_; }
    virtual void setMeterOkiami(float v) { meterOkiami_ = v; }
    virtual float getMeterOkiamiMax() const { return meterOkiamiMax_; }
    virtual void setMeterOkiamiMax(float v) { meterOkiamiMax_ = v; }
    virtual engine::SpriteBatch* getBatchOkiami() const { return batchOkiami_; }
    virtual void setBatchOkiami(engine::SpriteBatch* v) { batchOkiami_ = v; }
    virtual BELLORY_FASE getFase() const { return fase_; }
    virtual void setFase(BELLORY_FASE v) { fase_ = v; }
    virtual RefManta* getMantaSelect() const { return mantaSelect_; }
    virtual void setMantaSelect(RefManta* v) { mantaSelect_ = v; }

    // ---- run -----------------------------------------------------------------------------
    // Resets the run properties to their start values and forgets the enemies.
    void gameStart();
    // The touch listener of one button zone: PlayerState::kUp (SpUp) or kDown (SpDown).
    engine::EventListenerTouchOneByOne* setCtrlListener(int type);
    // The slider's handler: percent 0..100 sets AccY, SpeedX and the tilt.
    void onSliderPercent(int percent);
    // The skip button's handler.
    void skipNaration();

    // ---- spawns (positions in screen units) ------------------------------------------
    void createOkiami(const engine::Vec2& pos);
    void createCloud(const engine::Vec2& pos, float scale);
    void createRasar(const engine::Vec2& pos, bool isMax);
    // The battleship of "AttackShip": its gunnery on the object layer and its
    // picture sliding up into the background layer.
    void createShip(const engine::Vec2& pos, float scale);
    // Tag-2 and tag-5 objects, the robot and the salmon.
    void startAttack();
    void stopAttack(const engine::Vec2& offset, float durationSec);
    void removeEnemy();

    // ---- frame loop ------------------------------------------------------------------------
    void update(float dtSec) override;
    void updatePower();
    void updateOkiami();
    void appendOkiami();
    bool doHitPlayer(EnemySprite* enemy);
    bool doOutLeftScreen(engine::Node* node);
    void deleteEnemyObjectByTag(int layerTag);
    bool isGameOver();

    // ---- narration -----------------------------------------------------------------------
    void updateNaration();
    // The altitude read when the current line started (enemy events place by it).
    float getLineHeight() const { return lineHeight_; }

    // ---- end of run ------------------------------------------------------------------------
    void gameOver();
    void gameClear();
    void saveSC();
    void saveSCwithClear();

    // ---- layers ----------------------------------------------------------------------------
    // A layer of the stack by tag (the first with that tag), or null.
    BackGroundSprite* getLayer(int tag) const;

    // The two ways out: the result screen after a defeat, the ending story
    // after a clear; each replaces the stage.
    static void openResultScene();
    static void openEndingStory();

protected:
    friend class create_func<SC_Main>;
    SC_Main() = default;

private:
    using EventHandler = void (SC_Main::*)();
    // Narration event ids → handlers. Stage events live here; the enemy
    // events of the battle join the same table.
    static const std::unordered_map<std::string, EventHandler>& narrationEvents();

    void eventOn();
    void eventOff();
    void eventOffNoAttack();
    void eventEddieAppear();
    void eventEddieSurprised();
    void eventEddieBellory();
    void eventEnding();
    // Enemy events of the battle.
    void eventAttackStart();
    void eventAttackStart2();
    void eventMaxAppear();
    void eventAttackLaser();
    void eventAttackLaser2();
    void eventAttackMax();
    void eventMaxDisappear();
    void eventAttackShip();
    void eventEddieRobot();
    void eventAttackRobot();
    void eventMaxRobot();
    void eventAttackRobot2();
    void eventShakeRobot();
    void eventSalmonAppear();
    void eventAttackSalmon();
    void eventAttackSatellite();
    // A turret on the object layer at (840, y), sliding in by (-250, 0).
    EnemyLaser* addTurret(float y, bool attack);
    // The first picture of a sky layer fades out in 0.3 s.
    void fadeSky(int layerTag);
    void endConversation(bool attack);
    // False (with a log line) when an event needs an object no earlier event made.
    bool requireMade(const void* object, const char* what, const char* eventId);

    void buildLayers();
    void buildControls();
    void flyControls(float& acc, float& speed, float& buoyancy);
    void moveObjects(float speed, float buoyancy);
    void showHitEffect();
    void flushRegistry();

    engine::Sprite* spHeader_ = nullptr;
    engine::Sprite* spUp_ = nullptr;
    engine::Sprite* spDown_ = nullptr;
    engine::Sprite* spIcon_ = nullptr;
    engine::Sprite* spPower_ = nullptr;
    engine::Sprite* spStatus_ = nullptr;
    engine::ui::Text* lbJp_ = nullptr;
    engine::ui::Text* lbEg_ = nullptr;
    engine::ui::Button* btnSkip_ = nullptr;
    engine::ui::Text* lbOkiamiNum_ = nullptr;
    int idxStory_ = 0;
    bool updateFlag_ = true;
    float updateNaration_ = 0.0f;
    float updateNarationMax_ = 0.0f;
    float updateCloud_ = 0.0f;
    float updateStr_ = 0.0f;
    float accY_ = 0.0f;
    float speedX_ = 0.0f;
    float textSpeed_ = 1.0f;
    Player* player_ = nullptr;
    engine::Sprite* eddie_ = nullptr;
    engine::Sprite* maxShip_ = nullptr;
    EnemyEddie* enemyEddie_ = nullptr;
    EnemyLaser* enemyMax_ = nullptr;
    EnemySalmon* enemySalmon_ = nullptr;
    engine::Vector<EnemySprite*> enemyLasarList_;
    engine::Vector<EnemyShip*> enemyShipList_;
    engine::Vector<engine::Sprite*> enemyShipDummyList_;
    EnemyRobot* enemyRobot_ = nullptr;
    LayerManager* bgBase_ = nullptr;
    float okiamiHeight_ = 480.0f;
    bool okiamiEnabled_ = true;
    float meterOkiami_ = 0.0f;
    float meterOkiamiMax_ = 1000.0f;
    engine::SpriteBatch* batchOkiami_ = nullptr;
    BELLORY_FASE fase_ = FASE_CALM;
    RefManta* mantaSelect_ = nullptr;
    PicturesAhead picturesAhead_;

    engine::ui::Slider* slider_ = nullptr;
    engine::Node* objectLayer_ = nullptr;
    float lineHeight_ = 0.0f;
    // The script ran out without an "ending": stepping stops (logged once).
    bool narrationExhausted_ = false;
    bool reportedPowerMax_ = false;
};
