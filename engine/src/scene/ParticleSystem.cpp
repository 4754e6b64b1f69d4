/*
 * Emits, moves and draws short-lived textured squares for a node. create gets its settings from a
 * parsed particle file kept in a shared map, createWithConfig takes them directly, and both go
 * through initWithConfig. While the node runs, the scheduler calls update, which emits from the
 * accumulated time, moves the living particles through stepParticles and may remove the node once
 * finished; draw turns particles into quads. The position type decides the units of what is
 * stored: FREE particles are kept in world units, others in the node's own, and emission,
 * stepping, queries and drawing must agree on it.
 */
#include "ParticlePlist.h"

#include <engine/base/Log.h>
#include <engine/core/Reset.h>
#include <engine/platform/FileUtils.h>
#include <engine/render/DrawList.h>
#include <engine/render/Texture2D.h>
#include <engine/scene/ParticleSystem.h>
#include <engine/scene/TextureCache.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

// More would stall a frame emitting them; no effect of the game needs it.
constexpr int kMaxParticles = 10000;
// A name for the cache, not a file to be opened.
constexpr const char* kDotTextureKey = "engine:particle-dot";
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// The default particle picture: a white disc with a soft rim, made once and kept
// in the texture cache.
Texture2D* dotTexture() {
    TextureCache& cache = TextureCache::getInstance();
    if (Texture2D* cached = cache.getTextureForKey(kDotTextureKey)) return cached;
    constexpr int kSize = 32;
    std::vector<std::uint8_t> pixels(kSize * kSize * 4);
    const float r = kSize * 0.5f;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Measures from the pixel's centre, hence the half, so the disc is symmetrical.
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            // With r = 16 the rim is 5.6 pixels wide: alpha is full up to a distance of 10.4,
            // about half at 13.2 and zero from 16 outwards.
            const float a = std::clamp((r - d) / (r * 0.35f), 0.0f, 1.0f);
            std::uint8_t* p = &pixels[(y * kSize + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
        }
    }
    Texture2D* texture = Texture2D::createWithRGBA(kSize, kSize, pixels.data());
    texture->setPath(kDotTextureKey);
    cache.addTexture(texture, kDotTextureKey);
    return texture;
}

// Leaves out the translation, as suits directions and differences such as velocity and gravity,
// which must turn and scale with the node but not shift with its position.
Vec2 applyLinear(const AffineTransform& t, Vec2 v) {
    return {t.a * v.x + t.c * v.y, t.b * v.x + t.d * v.y};
}

// How much the transform scales lengths (on average over both axes).
float uniformScale(const AffineTransform& t) { return std::sqrt(std::fabs(t.a * t.d - t.b * t.c)); }

Color4F clamp01(const Color4F& c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
            std::clamp(c.a, 0.0f, 1.0f)};
}

// Keeps the slash, so a file name can be appended directly: "fx/spark.plist" gives "fx/", and a
// path without a slash gives an empty string.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::uint32_t& seedCounter() {
    static std::uint32_t counter = 0;
    // A static initialiser runs once, so the hook is registered on the first call and not again.
    static const bool hooked = (addResetHook("ParticleSystem seeds", [] { counter = 0; }), true);
    (void)hooked;
    return counter;
}

// The arithmetic wraps at 32 bits. As the multiplier is odd, different counts give different seeds
// until the counter itself wraps.
std::uint32_t nextDefaultSeed() {
    // Distinct per system, the same from run to run (a reset starts the count again).
    return 0x9E3779B9u * ++seedCounter() + 12345u;
}

// A particle file as read once: a stage starts dozens of emitters of the same few files.
struct ParsedParticleFile {
    bool readable = false;  // false: missing by now, unreadable or over the size cap
    ParticlePlistResult read;
    ParticleConfig config;
};

// By resolved path, for the life of the process; a reset forgets them (a test may
// write another file under the same name).
std::unordered_map<std::string, ParsedParticleFile>& parsedParticleFiles() {
    static std::unordered_map<std::string, ParsedParticleFile> files;
    static const bool hooked = (addResetHook("ParticleSystem files", [] { files.clear(); }), true);
    (void)hooked;
    return files;
}

// Reads and parses on the first request for a path and returns the stored entry after that. The
// reference stays good while other files are added, because an unordered_map does not move its
// elements, but a reset clears the map and ends it.
const ParsedParticleFile& parsedParticleFile(const std::string& path) {
    auto& files = parsedParticleFiles();
    if (auto it = files.find(path); it != files.end()) return it->second;
    ParsedParticleFile file;
    std::string xml;
    // Over the cap or unreadable: FileUtils logs which, and this is remembered too, so
    // a broken file costs one read however many emitters ask for it.
    file.readable = FileUtils::getInstance().readString(path, xml, FileUtils::kMaxDataFileBytes);
    // The parser fills the cached config in place, starting from the defaults of ParticleConfig.
    if (file.readable) file.read = readParticlePlist(xml, file.config);
    return files.emplace(path, std::move(file)).first->second;
}

}  // namespace

// ---- creation ------------------------------------------------------------------------

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    // A system is returned whatever happens to the file: when it is missing, unreadable or
    // malformed, the result is an inactive system that emits nothing, so callers need no null
    // check.
    auto* system = new ParticleSystem();
    ParticleConfig config;
    Texture2D* texture = nullptr;
    const FileUtils& files = FileUtils::getInstance();
    const std::string path = files.fullPathForFilename(plistFile);
    bool loaded = false;
    if (path.empty()) {
        log("ParticleSystem: particle file '%s' not found; the system is empty", plistFile.c_str());
    } else if (const ParsedParticleFile& file = parsedParticleFile(path); !file.readable) {
        log("ParticleSystem: particle file '%s' could not be read; the system is empty",
            plistFile.c_str());
    } else if (!file.read.ok) {
        log("ParticleSystem: particle file '%s' is malformed (%s); the system is empty",
            plistFile.c_str(), file.read.error.c_str());
    } else {
        loaded = true;
        // A copy, so that the particle cap and later changes to this system do not reach the
        // cached entry shared with others.
        config = file.config;
        system->filePath_ = path;
        if (!config.textureFileName.empty()) {
            // Relative to the particle file's folder first, then the search paths.
            std::string picture = folderOf(path) + config.textureFileName;
            TextureCache& textures = TextureCache::getInstance();
            // Sparks are made many times a second: a picture loaded before needs no look.
            if (!textures.hasImageNamed(picture) && !files.isFileExist(picture) &&
                files.isFileExist(config.textureFileName))
                picture = files.fullPathForFilename(config.textureFileName);
            texture = textures.addImage(picture);
        } else if (file.read.hasEmbeddedImage) {
            log("ParticleSystem: '%s' embeds its picture (textureImageData), which is not "
                "read; drawing round dots",
                plistFile.c_str());
        }
    }
    if (!loaded) {
        // Finished from the start: nothing to emit, no time to run.
        config = ParticleConfig();
        config.duration = 0.0f;
    }
    system->initWithConfig(config, texture);
    // Has to come after initWithConfig, which sets active_ to true.
    if (!loaded) system->active_ = false;
    system->autorelease();
    return system;
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config, Texture2D* texture) {
    auto* system = new ParticleSystem();
    system->initWithConfig(config, texture);
    system->autorelease();
    return system;
}

// Common to both ways of creating a system. config_ is stored first because setTotalParticles then
// overwrites its count with the capped one.
bool ParticleSystem::initWithConfig(const ParticleConfig& config, Texture2D* texture) {
    if (!Node::init()) return false;
    config_ = config;
    setTotalParticles(config.totalParticles);
    // Uses the capped count, so that a steady stream just fills the system: 200 particles living 2
    // seconds give 100 per second. A life of zero gives rate 0, and update then emits nothing. A
    // later setTotalParticles does not recalculate this.
    emissionRate_ =
        config_.life > 0.0f ? static_cast<float>(config_.totalParticles) / config_.life : 0.0f;
    random_.seed(nextDefaultSeed());
    setTexture(texture);
    active_ = true;
    return true;
}

ParticleSystem::~ParticleSystem() {
    // Gives back the reference that setTexture took.
    if (texture_) texture_->release();
}

// ---- emission ------------------------------------------------------------------------

void ParticleSystem::resetSystem() {
    // Restarts the emission with no living particles. The random sequence is not reseeded, so the
    // second run differs from the first.
    active_ = true;
    elapsed_ = 0.0f;
    emitCounter_ = 0.0f;
    particles_.clear();
}

// Ends the emission only: living particles go on until their time is up. Clearing the counter
// drops the unspent fraction of an interval.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0.0f;
}

void ParticleSystem::setTotalParticles(int count) {
    if (count > kMaxParticles) {
        log("ParticleSystem: %d particles asked for, capped at %d", count, kMaxParticles);
        count = kMaxParticles;
    }
    // A negative count becomes zero.
    config_.totalParticles = std::max(0, count);
    // Particles are stored oldest first, so lowering the limit drops the newest.
    if (particles_.size() > static_cast<std::size_t>(config_.totalParticles))
        particles_.resize(static_cast<std::size_t>(config_.totalParticles));
    // Room for the full count is taken now, so that emitting up to the limit does not reallocate.
    particles_.reserve(static_cast<std::size_t>(config_.totalParticles));
}

void ParticleSystem::setPositionType(PositionType type) {
    if (type == positionType_) return;
    // Living particles keep where they are on screen.
    const AffineTransform toWorld = getNodeToWorldTransform();
    const AffineTransform toNode = toWorld.inverse();
    // The square root of the determinant: scales of 2 and 8 give 4, and a turn alone gives 1.
    const float scale = uniformScale(toWorld);
    for (Particle& p : particles_) {
        // Origin and full position are both converted as points and the offset is taken again as
        // their difference, which cancels the translation. With the node at (100, 0) and scale 2,
        // origin (0, 0) and offset (5, 0) become (100, 0) and (10, 0).
        const Vec2 at = p.origin + p.offset;
        if (type == PositionType::FREE) {
            p.origin = toWorld.apply(p.origin);
            p.offset = toWorld.apply(at) - p.origin;
            p.velocity = applyLinear(toWorld, p.velocity);
        } else {
            p.origin = toNode.apply(p.origin);
            p.offset = toNode.apply(at) - p.origin;
            p.velocity = applyLinear(toNode, p.velocity);
        }
        // Lengths are multiplied by the scale on the way to world units and divided by it on the
        // way back; a scale of zero falls back to 1 to avoid dividing by zero.
        const float f = type == PositionType::FREE ? scale : (scale > 0.0f ? 1.0f / scale : 1.0f);
        p.size *= f;
        p.deltaSize *= f;
        p.radius *= f;
        p.deltaRadius *= f;
        p.radialAccel *= f;
        p.tangentialAccel *= f;
    }
    positionType_ = type;
}

// Returns a value from -1 to 1, both ends included, which is multiplied by a variance to spread a
// setting to either side. Every call advances the generator, so adding or dropping one changes all
// values that follow for the same seed.
float ParticleSystem::random11() {
    const auto span = static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min());
    return static_cast<float>(random_() - std::minstd_rand::min()) / span * 2.0f - 1.0f;
}

void ParticleSystem::emitParticle(const AffineTransform& nodeToWorld) {
    const ParticleConfig& c = config_;
    const bool free = positionType_ == PositionType::FREE;
    // Free particles live in world units, so the emitter's scale is baked in now.
    const float scale = free ? uniformScale(nodeToWorld) : 1.0f;
    Particle p;
    // A large variance can push the life below zero; it is held at 0, and such a particle goes in
    // the next step.
    p.timeToLive = std::max(0.0f, c.life + c.lifeVariance * random11());

    const Vec2 start(c.sourcePositionVariance.x * random11(),
                     c.sourcePositionVariance.y * random11());
    if (free) {
        // Where the emitter is now. The particle keeps it, so moving the node later does not drag
        // the particle along.
        p.origin = nodeToWorld.apply(Vec2::ZERO);
        p.offset = applyLinear(nodeToWorld, start);
    } else {
        p.offset = start;
    }

    const float life = p.timeToLive;
    // Spreads a change over the life so that the end value is reached as the particle dies: from
    // 10 to 30 in 2 seconds is 10 per second. A zero life gives 0 instead of a division by zero.
    auto perSecond = [life](float change) { return life > 0.0f ? change / life : 0.0f; };

    // Both colours are limited before the rate is taken. With a start of 0.8, an end of 1.4 and a
    // life of 2, the end counts as 1 and the rate is 0.1 per second.
    const Color4F startColor = clamp01({c.startColor.r + c.startColorVariance.r * random11(),
                                        c.startColor.g + c.startColorVariance.g * random11(),
                                        c.startColor.b + c.startColorVariance.b * random11(),
                                        c.startColor.a + c.startColorVariance.a * random11()});
    const Color4F endColor = clamp01({c.endColor.r + c.endColorVariance.r * random11(),
                                      c.endColor.g + c.endColorVariance.g * random11(),
                                      c.endColor.b + c.endColorVariance.b * random11(),
                                      c.endColor.a + c.endColorVariance.a * random11()});
    p.color = startColor;
    p.deltaColor = {perSecond(endColor.r - startColor.r), perSecond(endColor.g - startColor.g),
                    perSecond(endColor.b - startColor.b), perSecond(endColor.a - startColor.a)};

    p.size = std::max(0.0f, c.startSize + c.startSizeVariance * random11()) * scale;
    // SAME_AS_START is a marker, not a size: no rate is calculated and no random value is drawn.
    if (c.endSize != ParticleConfig::SAME_AS_START) {
        const float endSize = std::max(0.0f, c.endSize + c.endSizeVariance * random11()) * scale;
        p.deltaSize = perSecond(endSize - p.size);
    }

    p.rotation = c.startSpin + c.startSpinVariance * random11();
    p.deltaRotation = perSecond(c.endSpin + c.endSpinVariance * random11() - p.rotation);

    const float angle = (c.angle + c.angleVariance * random11()) * kDegToRad;
    if (c.mode == ParticleConfig::Mode::GRAVITY) {
        const float speed = c.speed + c.speedVariance * random11();
        // Angles run anticlockwise from the right in a y-up space: 90 degrees at speed 100 is (0,
        // 100), straight up.
        const Vec2 velocity(std::cos(angle) * speed, std::sin(angle) * speed);
        p.velocity = free ? applyLinear(nodeToWorld, velocity) : velocity;
        p.radialAccel = (c.radialAccel + c.radialAccelVariance * random11()) * scale;
        p.tangentialAccel = (c.tangentialAccel + c.tangentialAccelVariance * random11()) * scale;
    } else {
        p.angle = angle;
        p.radius = (c.startRadius + c.startRadiusVariance * random11()) * scale;
        if (c.endRadius != ParticleConfig::SAME_AS_START) {
            const float endRadius = (c.endRadius + c.endRadiusVariance * random11()) * scale;
            p.deltaRadius = perSecond(endRadius - p.radius);
        }
        p.degreesPerSecond = c.rotatePerSecond + c.rotatePerSecondVariance * random11();
        // Replaces the offset chosen from the source variance above, so that variance has no
        // effect in this mode.
        p.offset = Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
    }
    particles_.push_back(p);
}

// ---- simulation ----------------------------------------------------------------------

void ParticleSystem::onEnter() {
    // The base class goes first, because update does nothing until the node is running.
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() {
    // The reverse of onEnter: the updates end before the node stops running.
    unscheduleUpdate();
    Node::onExit();
}

// Emits, checks the duration, then steps. Particles emitted in this call are therefore also moved
// by the full dtSec, and one emitted just before the duration ends still lives out its time.
void ParticleSystem::update(float dtSec) {
    if (!isRunning()) return;
    const AffineTransform nodeToWorld = getNodeToWorldTransform();
    if (active_) {
        if (emissionRate_ > 0.0f) {
            const float interval = 1.0f / emissionRate_;
            // Time is not collected while the system is full; otherwise it would pile up and come
            // out as a burst as soon as particles died.
            if (!isFull()) emitCounter_ += dtSec;
            // The remainder carries over: at 100 per second the interval is 0.01, so a counter of
            // 0.025 emits two and keeps 0.005.
            while (!isFull() && emitCounter_ >= interval) {
                emitParticle(nodeToWorld);
                emitCounter_ -= interval;
            }
        }
        elapsed_ += dtSec;
        // A negative duration never ends the emission; a duration of 0 ends it in the first
        // update.
        if (config_.duration >= 0.0f && elapsed_ >= config_.duration) stopSystem();
    }
    stepParticles(dtSec, nodeToWorld);

    // Kept last, because the removal runs this node's exit and cleanup.
    if (autoRemoveOnFinish_ && isFinished() && getParent()) {
        // The scheduler keeps this node alive until update returns.
        removeFromParentAndCleanup(true);
    }
}

// Ages and moves the particles in place. Survivors are copied down over the dead ones, with alive
// as the next free slot: if B dies in A, B, C, D, then C and D move to slots 1 and 2 and the list
// is cut to three.
void ParticleSystem::stepParticles(float dtSec, const AffineTransform& nodeToWorld) {
    const bool free = positionType_ == PositionType::FREE;
    // Gravity is set in the node's axes, so for free particles it is turned and scaled into world
    // units at each step.
    const Vec2 gravity = free ? applyLinear(nodeToWorld, config_.gravity) : config_.gravity;
    const bool radiusMode = config_.mode == ParticleConfig::Mode::RADIUS;
    std::size_t alive = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle& p = particles_[i];
        p.timeToLive -= dtSec;
        if (p.timeToLive <= 0.0f) continue;
        if (radiusMode) {
            p.angle += p.degreesPerSecond * kDegToRad * dtSec;
            p.radius += p.deltaRadius * dtSec;
            // The position is worked out afresh from angle and radius; velocity and gravity play
            // no part in this mode.
            p.offset = Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
        } else {
            const float distance = p.offset.length();
            // A particle at its origin has no outward direction. Using zero avoids the division
            // and leaves gravity alone to move it.
            const Vec2 radial = distance > 1e-6f ? p.offset / distance : Vec2::ZERO;
            // The outward direction turned a quarter anticlockwise: (1, 0) gives (0, 1).
            const Vec2 tangential(-radial.y, radial.x);
            const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + gravity;
            p.velocity += accel * dtSec;
            // Uses the velocity just updated, so swapping these two steps would change the paths.
            p.offset += p.velocity * dtSec;
        }
        // Rounding may carry the stored colour slightly out of range; getParticleColor and draw
        // limit it when they read it.
        p.color = {p.color.r + p.deltaColor.r * dtSec, p.color.g + p.deltaColor.g * dtSec,
                   p.color.b + p.deltaColor.b * dtSec, p.color.a + p.deltaColor.a * dtSec};
        p.size = std::max(0.0f, p.size + p.deltaSize * dtSec);
        p.rotation += p.deltaRotation * dtSec;
        // Keeps the oldest first, so the drawing order does not flicker.
        if (alive != i) particles_[alive] = p;
        ++alive;
    }
    particles_.resize(alive);
}

// ---- look and inspection -------------------------------------------------------------

void ParticleSystem::setTexture(Texture2D* texture) {
    // With null the round dot is used, so passing null restores the default picture.
    Texture2D* next = texture ? texture : dotTexture();
    // Taking the new reference before dropping the old one keeps a texture alive when it is set
    // again.
    if (next) next->retain();
    if (texture_) texture_->release();
    texture_ = next;
}

void ParticleSystem::setBlendAdditive(bool additive) {
    // draw reads the blend choice on each call, so particles already living change with it.
    config_.blendFuncSource = 770;  // SRC_ALPHA
    config_.blendFuncDestination = additive ? 1 : 771;
}

// An index is a place in the present list, not a lasting identity: it shifts when an older
// particle dies. Out of range gives ZERO, which a real particle may also return.
Vec2 ParticleSystem::getParticleWorldPosition(int index) const {
    if (index < 0 || index >= getParticleCount()) return Vec2::ZERO;
    const Particle& p = particles_[static_cast<std::size_t>(index)];
    const Vec2 at = p.origin + p.offset;
    return positionType_ == PositionType::FREE ? at : getNodeToWorldTransform().apply(at);
}

float ParticleSystem::getParticleSize(int index) const {
    if (index < 0 || index >= getParticleCount()) return 0.0f;
    // In world units for free particles and in the node's own units otherwise.
    return particles_[static_cast<std::size_t>(index)].size;
}

Color4F ParticleSystem::getParticleColor(int index) const {
    if (index < 0 || index >= getParticleCount()) return {};
    return clamp01(particles_[static_cast<std::size_t>(index)].color);
}

// ---- drawing -------------------------------------------------------------------------

void ParticleSystem::draw(DrawList& list, const AffineTransform& worldTransform) {
    if (particles_.empty() || !texture_) return;
    AffineTransform toDrawing = worldTransform;
    if (positionType_ == PositionType::FREE) {
        // Free particles are kept in world units: undo the node's own transform.
        const AffineTransform nodeToWorld = getNodeToWorldTransform();
        // A determinant near zero, as with a scale of 0, means the node's transform cannot be
        // undone, so nothing is drawn.
        if (std::fabs(nodeToWorld.a * nodeToWorld.d - nodeToWorld.b * nodeToWorld.c) < 1e-12f)
            return;
        // Cancelling the node's transform leaves whatever visit was given on top of the tree's own
        // transforms, such as an outer scale.
        toDrawing = worldTransform * nodeToWorld.inverse();
    }
    const Color3B tint = getDisplayedColor();
    const float opacity = getDisplayedOpacity();
    // Matches kCorner index by index: lower left, lower right, upper left, upper right. The lower
    // corners take v = 1, as v runs downwards in the picture.
    static constexpr Vec2 kUv[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    static constexpr Vec2 kCorner[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};

    // Remembered and restored at the end, so that the mode does not leak into what is drawn next.
    const BlendMode previous = list.getBlendMode();
    list.setBlendMode(config_.isAdditive() ? BlendMode::Additive : BlendMode::Normal);
    for (const Particle& p : particles_) {
        if (p.size <= 0.0f) continue;
        const float turn = p.rotation * kDegToRad;
        const float cs = std::cos(turn);
        const float sn = std::sin(turn);
        const Vec2 centre = p.origin + p.offset;
        Vec2 corners[4];
        for (int k = 0; k < 4; ++k) {
            // The offset from the centre before turning. With a turn of 90 degrees, (0, 1) becomes
            // (1, 0).
            const Vec2 v = kCorner[k] * p.size;
            // Clockwise by `turn` in a y-up space.
            corners[k] = toDrawing.apply(centre + Vec2(v.x * cs + v.y * sn, -v.x * sn + v.y * cs));
        }
        const Color4F c = clamp01(p.color);
        // The tint and the opacity already run from 0 to 255, so multiplying by a colour from 0 to
        // 1 gives the byte directly: alpha 0.5 at opacity 255 is 127.5, rounded to 128.
        const Color4B color(static_cast<std::uint8_t>(std::lround(c.r * tint.r)),
                            static_cast<std::uint8_t>(std::lround(c.g * tint.g)),
                            static_cast<std::uint8_t>(std::lround(c.b * tint.b)),
                            static_cast<std::uint8_t>(std::lround(c.a * opacity)));
        list.addQuad(texture_, corners, kUv, color);
    }
    list.setBlendMode(previous);
}

}  // namespace engine
