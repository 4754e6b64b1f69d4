// ParticleSystem: a node that emits and simulates textured particles (sparks,
// bubbles, explosions) described by a particle file (XML plist, see
// docs/particles.md). The node's position is the emitter. Particles are emitted at
// totalParticles / life per second while the system is active, move under gravity
// plus radial and tangential acceleration (or circle the emitter in radius mode),
// and change size, spin and colour over their life. The simulation runs in update(),
// scheduled while the node is running, so nothing moves while it is not.
//
// Units: design units, seconds, degrees (angles: 0 points right, 90 up; spins turn
// clockwise like node rotation). Randomness comes from a generator owned by the
// system, never from the process-wide rand().
#pragma once

#include <engine/base/Types.h>
#include <engine/scene/Node.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace engine {

class Texture2D;

// What a particle file describes. Variances spread a value uniformly over
// [value - variance, value + variance].
struct ParticleConfig {
    enum class Mode { GRAVITY, RADIUS };

    static constexpr float DURATION_INFINITY = -1.0f;
    // endSize / endRadius: keep the start value for the whole life.
    static constexpr float SAME_AS_START = -1.0f;

    int totalParticles = 0;              // maxParticles
    float duration = DURATION_INFINITY;  // seconds of emission
    Mode mode = Mode::GRAVITY;

    float angle = 0.0f, angleVariance = 0.0f;
    float life = 0.0f, lifeVariance = 0.0f;  // seconds
    float startSize = 0.0f, startSizeVariance = 0.0f;
    float endSize = SAME_AS_START, endSizeVariance = 0.0f;
    float startSpin = 0.0f, startSpinVariance = 0.0f;  // degrees
    float endSpin = 0.0f, endSpinVariance = 0.0f;
    Color4F startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 0}, endColorVariance{0, 0, 0, 0};
    // Particles start within +/- this of the emitter.
    Vec2 sourcePositionVariance;

    // Gravity mode.
    Vec2 gravity;                              // units / s^2
    float speed = 0.0f, speedVariance = 0.0f;  // units / s
    float radialAccel = 0.0f, radialAccelVariance = 0.0f;
    float tangentialAccel = 0.0f, tangentialAccelVariance = 0.0f;

    // Radius mode: particles circle the emitter at a radius going from start to end.
    float startRadius = 0.0f, startRadiusVariance = 0.0f;
    float endRadius = SAME_AS_START, endRadiusVariance = 0.0f;
    float rotatePerSecond = 0.0f, rotatePerSecondVariance = 0.0f;  // degrees / s

    // GL blend factors as the file gives them; additive when the destination is ONE.
    int blendFuncSource = 770;       // SRC_ALPHA
    int blendFuncDestination = 771;  // ONE_MINUS_SRC_ALPHA
    bool isAdditive() const { return blendFuncDestination == 1; }

    // As written in the file (relative to the file's folder); empty: a round white dot.
    std::string textureFileName;
};

class ParticleSystem : public Node {
public:
    // FREE: a particle stays where it was emitted in the world when the emitter
    // moves. RELATIVE: particles move with the emitter (and its parents).
    enum class PositionType { FREE, RELATIVE };

    // A missing, over-size or malformed file gives an empty system that is finished at
    // once (with a log line), so auto-remove still takes it away. Each file is read and
    // parsed once, by resolved path; later systems copy its settings (a reset forgets).
    static ParticleSystem* create(const std::string& plistFile);
    // texture: null for the round white dot.
    static ParticleSystem* createWithConfig(const ParticleConfig& config,
                                            Texture2D* texture = nullptr);
    ~ParticleSystem() override;

    const ParticleConfig& getConfig() const { return config_; }
    // The file as resolved ("" when made from a config or not found).
    const std::string& getFilePath() const { return filePath_; }

    // ---- emission ------------------------------------------------------------------------
    // Clears every particle and starts emitting again from the beginning.
    void resetSystem();
    // Stops emitting; living particles play out their life.
    void stopSystem();
    // True while emitting.
    bool isActive() const { return active_; }
    // No particles alive and no more to come.
    bool isFinished() const { return !active_ && particles_.empty(); }
    int getParticleCount() const { return static_cast<int>(particles_.size()); }
    bool isFull() const { return getParticleCount() >= config_.totalParticles; }

    void setTotalParticles(int count);
    int getTotalParticles() const { return config_.totalParticles; }
    // Seconds; ParticleConfig::DURATION_INFINITY emits for ever.
    void setDuration(float seconds) { config_.duration = seconds; }
    float getDuration() const { return config_.duration; }
    // Particles per second (totalParticles / life unless set).
    void setEmissionRate(float perSecond) { emissionRate_ = perSecond; }
    float getEmissionRate() const { return emissionRate_; }

    // Removes the node from its parent once emission is over and the last particle died.
    void setAutoRemoveOnFinish(bool autoRemove) { autoRemoveOnFinish_ = autoRemove; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }

    void setPositionType(PositionType type);
    PositionType getPositionType() const { return positionType_; }

    // Makes the random draws repeatable (each system is seeded differently by default).
    void setRandomSeed(std::uint32_t seed) { random_.seed(seed); }

    // ---- look ----------------------------------------------------------------------------
    // Retained; null goes back to the round white dot.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return texture_; }
    void setBlendAdditive(bool additive);
    bool isBlendAdditive() const { return config_.isAdditive(); }

    // ---- inspection ----------------------------------------------------------------------
    // Particle i (0 = oldest alive) where it is now, in world design units.
    Vec2 getParticleWorldPosition(int index) const;
    // Its size (a square's side, design units) and colour.
    float getParticleSize(int index) const;
    Color4F getParticleColor(int index) const;

    // ---- node ----------------------------------------------------------------------------
    void onEnter() override;
    void onExit() override;
    // dtSec: the frame's elapsed time in seconds.
    void update(float dtSec) override;
    // One textured quad per particle.
    void draw(DrawList& list, const AffineTransform& worldTransform) override;

protected:
    ParticleSystem() = default;
    bool initWithConfig(const ParticleConfig& config, Texture2D* texture);

private:
    struct Particle {
        // Where it was emitted and how far it has gone from there: world units for
        // FREE, node space for RELATIVE.
        Vec2 origin;
        Vec2 offset;
        Color4F color;
        Color4F deltaColor;  // per second
        float size = 0.0f;
        float deltaSize = 0.0f;
        float rotation = 0.0f;  // degrees, clockwise
        float deltaRotation = 0.0f;
        float timeToLive = 0.0f;  // seconds
        // Gravity mode.
        Vec2 velocity;
        float radialAccel = 0.0f;
        float tangentialAccel = 0.0f;
        // Radius mode.
        float angle = 0.0f;  // radians
        float degreesPerSecond = 0.0f;
        float radius = 0.0f;
        float deltaRadius = 0.0f;
    };

    void emitParticle(const AffineTransform& nodeToWorld);
    void stepParticles(float dtSec, const AffineTransform& nodeToWorld);
    // Uniform in [-1, 1].
    float random11();

    ParticleConfig config_;
    std::string filePath_;
    Texture2D* texture_ = nullptr;  // retained
    std::vector<Particle> particles_;
    PositionType positionType_ = PositionType::FREE;
    float emissionRate_ = 0.0f;
    float emitCounter_ = 0.0f;
    float elapsed_ = 0.0f;
    bool active_ = false;
    bool autoRemoveOnFinish_ = false;
    std::minstd_rand random_;
};

}  // namespace engine
