// GameStatus: the run in progress — the chosen manta, the flight values the
// stage integrates every frame, power, krill, the last screenshot path — and
// the registry of nodes waiting to join the stage's object layer. One instance
// lives for the whole process (GameManager::getGameStatus).
#pragma once

#include "app/create_func.h"

#include <engine/base/Ref.h>
#include <engine/base/Vector.h>
#include <engine/scene/Node.h>

#include <string>

class RefManta;

class GameStatus : public engine::Ref, public create_func<GameStatus> {
public:
    // Power of a fresh run before the stage applies the manta's powerMax, and the
    // upper bound of addPower while no manta is set.
    static constexpr float kStartPower = 100.0f;

    GameStatus() = default;
    ~GameStatus() override;
    bool init() { return true; }
    // Called by the game manager after creation; the record keeps nothing saved.
    void loadPref() {}

    virtual int getDistance() const { return distance_; }
    virtual void setDistance(int distance) { distance_ = distance; }
    // The player's life; 0 ends the run.
    virtual float getPower() const { return power_; }
    virtual void setPower(float power) { power_ = power; }
    // Horizontal scroll per frame.
    virtual float getSpeed() const { return speed_; }
    virtual void setSpeed(float speed) { speed_ = speed; }
    // Vertical speed per frame, positive upwards.
    virtual float getBuoyancy() const { return buoyancy_; }
    virtual void setBuoyancy(float buoyancy) { buoyancy_ = buoyancy; }
    // Change of the buoyancy per frame.
    virtual float getAcc() const { return acc_; }
    virtual void setAcc(float acc) { acc_ = acc; }
    // Camera altitude above the sea, 0..2000.
    virtual float getHeight() const { return height_; }
    virtual void setHeight(float height) { height_ = height; }
    // Krill collected in this run.
    virtual int getOkiami() const { return okiami_; }
    virtual void setOkiami(int okiami) { okiami_ = okiami; }
    // The manta of the run; not owned (it belongs to the manager's manta list).
    virtual RefManta* getRefManta() const { return refManta_; }
    virtual void setRefManta(RefManta* manta) { refManta_ = manta; }
    // Nodes waiting to join the object layer, each retained while listed.
    virtual engine::Vector<engine::Node*>& getAddGameObjectList() { return addGameObjectList_; }
    virtual void setAddGameObjectList(const engine::Vector<engine::Node*>& list) {
        addGameObjectList_ = list;
    }
    // Full path of the last screenshot; "" when the last capture failed.
    virtual const std::string& getScPath() const { return scPath_; }
    virtual void setScPath(const std::string& path) { scPath_ = path; }

    // Zeroes the run's values, sets power to 100 and empties the registry; the
    // manta and the screenshot path stay.
    void startGame();
    void addAcc(float d) { acc_ += d; }
    void addSpeed(float d) { speed_ += d; }
    void addOkiami(int n) { okiami_ += n; }
    // power = clamp(power + n, 0, the manta's powerMax), in floating point
    // (0..100 while no manta is set).
    void addPower(int n);
    // Registers a node for the stage to add at the end of its frame.
    void addGameObjectList(engine::Node* node);
    void clearGameObjectList();

private:
    int distance_ = 0;
    float power_ = 0.0f;
    float speed_ = 0.0f;
    float buoyancy_ = 0.0f;
    float acc_ = 0.0f;
    float height_ = 0.0f;
    int okiami_ = 0;
    RefManta* refManta_ = nullptr;
    engine::Vector<engine::Node*> addGameObjectList_;
    std::string scPath_;
    // addPower without a manta is reported once, not every frame.
    bool reportedNoManta_ = false;
};
