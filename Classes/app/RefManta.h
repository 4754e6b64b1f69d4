// RefManta: one manta of "manta.json" (name, description, id, picture stem,
// present code, price and tuning values). Made with create_func; the loader
// fills every field, the start-up's temporary record only the id.
#pragma once

#include "app/create_func.h"

#include <engine/base/Ref.h>

#include <string>

class RefManta : public engine::Ref, public create_func<RefManta> {
public:
    RefManta() = default;
    ~RefManta() override;
    bool init() { return true; }

    virtual const std::string& getName() const { return name_; }
    virtual void setName(const std::string& name) { name_ = name; }
    virtual const std::string& getDetail() const { return detail_; }
    virtual void setDetail(const std::string& detail) { detail_ = detail; }
    // Fills the saved keys "%s_released" and "%s_hiscore".
    virtual const std::string& getMantaId() const { return mantaId_; }
    virtual void setMantaId(const std::string& mantaId) { mantaId_ = mantaId; }
    // Picture stem: "%s.png" unlocked, "%s_shadow.png" locked.
    virtual const std::string& getImgId() const { return imgId_; }
    virtual void setImgId(const std::string& imgId) { imgId_ = imgId; }
    // Present code that unlocks without krill; empty = none.
    virtual const std::string& getCode() const { return code_; }
    virtual void setCode(const std::string& code) { code_ = code; }
    // Unlock price in krill.
    virtual int getOkiami() const { return okiami_; }
    virtual void setOkiami(int okiami) { okiami_ = okiami; }
    // Starting power of a run and its upper bound.
    virtual int getPowerMax() const { return powerMax_; }
    virtual void setPowerMax(int powerMax) { powerMax_ = powerMax; }
    // Factor on every hit distance of the stage.
    virtual float getHit() const { return hit_; }
    virtual void setHit(float hit) { hit_ = hit; }
    // Kept as read; nothing in the game uses it.
    virtual float getWeight() const { return weight_; }
    virtual void setWeight(float weight) { weight_ = weight; }
    // Upper bound of the run's forward speed.
    virtual float getSpeedMax() const { return speedMax_; }
    virtual void setSpeedMax(float speedMax) { speedMax_ = speedMax; }
    // Power regained per krill collected.
    virtual int getCure() const { return cure_; }
    virtual void setCure(int cure) { cure_ = cure; }

private:
    std::string name_;
    std::string detail_;
    std::string mantaId_;
    std::string imgId_;
    std::string code_;
    // The loader always sets the numbers; zero keeps a bare record harmless.
    int okiami_ = 0;
    int powerMax_ = 0;
    float hit_ = 0.0f;
    float weight_ = 0.0f;
    float speedMax_ = 0.0f;
    int cure_ = 0;
};
