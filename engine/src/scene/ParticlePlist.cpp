/*
 * Parses the XML into a map from key to text, then copies the known keys into the caller's
 * ParticleConfig. Collecting first makes the order of keys in the file irrelevant and lets absent
 * keys leave the caller's values alone. Reader remembers the first bad number and ignores numeric
 * reads after it, so readParticlePlist can list its settings without testing each one and check
 * for an error once at the end.
 */
#include "ParticlePlist.h"

#include <engine/base/Numeric.h>

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>

namespace engine {

namespace {

struct Value {
    std::string text;
    bool isNumber = false;  // <real>, <integer>, <true/>, <false/>
};

// Accepts the text only if, apart from surrounding white space, all of it is one finite number: "
// 12 " gives 12, while "1.5x", "nan" and an empty text fail. On failure out keeps its value.
bool parseNumber(std::string_view text, float& out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty()) return false;
    // strtof needs a terminated string, which a string_view does not promise.
    const std::string owned(text);
    char* end = nullptr;
    const float v = std::strtof(owned.c_str(), &end);
    if (end != owned.c_str() + owned.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

class Reader {
public:
    explicit Reader(std::map<std::string, Value> values) : values_(std::move(values)) {}

    // Once an error is stored, later calls do nothing, so the message names the first bad key in
    // reading order, not in file order.
    void number(const char* key, float& out) {
        auto it = values_.find(key);
        if (it == values_.end() || !error_.empty()) return;
        if (!parseNumber(it->second.text, out))
            error_ = std::string("'") + key + "' is not a number: '" + it->second.text + "'";
    }
    void integer(const char* key, int& out) {
        // Starting from the current value means an absent or bad key writes the old setting back.
        // Reading as a float also lets "32.0" serve as an integer.
        float v = static_cast<float>(out);
        number(key, v);
        // Any finite float may be written here (maxParticles 1e30); the users clamp further.
        out = clampToInt(v);
    }
    void string(const char* key, std::string& out) {
        if (auto it = values_.find(key); it != values_.end()) out = it->second.text;
    }
    bool has(const char* key) const { return values_.count(key) > 0; }
    const std::string& error() const { return error_; }

private:
    std::map<std::string, Value> values_;
    std::string error_;
};

}  // namespace

// On a bad number, config may already hold the settings read before it, so the caller must look at
// ok before using it.
ParticlePlistResult readParticlePlist(const std::string& xml, ParticleConfig& config) {
    ParticlePlistResult result;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        result.error = std::string("not valid XML (") + parsed.description() + " at byte " +
                       std::to_string(parsed.offset) + ")";
        return result;
    }
    pugi::xml_node dict = doc.child("plist").child("dict");
    // A bare dict at the root is accepted too.
    if (!dict) dict = doc.child("dict");
    if (!dict) {
        result.error = "no <plist><dict> at the top";
        return result;
    }

    std::map<std::string, Value> values;
    // Each round takes one key and its value; node is then moved to the value, and the loop's own
    // step goes on to the next key. Comments and white space between elements are passed over.
    for (pugi::xml_node node = dict.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        if (std::string_view(node.name()) != "key") {
            result.error = std::string("expected <key>, found <") + node.name() + ">";
            return result;
        }
        pugi::xml_node value = node.next_sibling();
        while (value && value.type() != pugi::node_element) value = value.next_sibling();
        if (!value) {
            result.error = std::string("key '") + node.child_value() + "' has no value";
            return result;
        }
        const std::string_view type = value.name();
        Value v;
        if (type == "real" || type == "integer") {
            v = {value.child_value(), true};
        } else if (type == "true" || type == "false") {
            // Booleans become "1" or "0", so the numeric reads can take them.
            v = {type == "true" ? "1" : "0", true};
        } else {
            v = {value.child_value(), false};  // string, data, nested containers
        }
        // If a key occurs twice, the later value wins.
        values[node.child_value()] = std::move(v);
        node = value;
    }

    Reader r(std::move(values));
    ParticleConfig& c = config;
    r.integer("maxParticles", c.totalParticles);
    r.number("duration", c.duration);
    // Starting from the mode already in config keeps it when the key is absent. A value of 1
    // selects RADIUS and any other selects GRAVITY.
    int emitterType = c.mode == ParticleConfig::Mode::RADIUS ? 1 : 0;
    r.integer("emitterType", emitterType);
    c.mode = emitterType == 1 ? ParticleConfig::Mode::RADIUS : ParticleConfig::Mode::GRAVITY;

    r.number("angle", c.angle);
    r.number("angleVariance", c.angleVariance);
    r.number("particleLifespan", c.life);
    r.number("particleLifespanVariance", c.lifeVariance);
    r.number("startParticleSize", c.startSize);
    r.number("startParticleSizeVariance", c.startSizeVariance);
    r.number("finishParticleSize", c.endSize);
    r.number("finishParticleSizeVariance", c.endSizeVariance);
    r.number("rotationStart", c.startSpin);
    r.number("rotationStartVariance", c.startSpinVariance);
    r.number("rotationEnd", c.endSpin);
    r.number("rotationEndVariance", c.endSpinVariance);
    r.number("sourcePositionVariancex", c.sourcePositionVariance.x);
    r.number("sourcePositionVariancey", c.sourcePositionVariance.y);

    struct ColorKeys {
        const char* prefix;
        Color4F* color;
    };
    for (const ColorKeys& k : {ColorKeys{"startColor", &c.startColor},
                               ColorKeys{"startColorVariance", &c.startColorVariance},
                               ColorKeys{"finishColor", &c.endColor},
                               ColorKeys{"finishColorVariance", &c.endColorVariance}}) {
        // Joins prefix and channel into the key name, such as "startColorVariance" and "Red" into
        // "startColorVarianceRed".
        const std::string p = k.prefix;
        r.number((p + "Red").c_str(), k.color->r);
        r.number((p + "Green").c_str(), k.color->g);
        r.number((p + "Blue").c_str(), k.color->b);
        r.number((p + "Alpha").c_str(), k.color->a);
    }

    r.number("gravityx", c.gravity.x);
    r.number("gravityy", c.gravity.y);
    r.number("speed", c.speed);
    r.number("speedVariance", c.speedVariance);
    r.number("radialAcceleration", c.radialAccel);
    r.number("radialAccelVariance", c.radialAccelVariance);
    r.number("tangentialAcceleration", c.tangentialAccel);
    r.number("tangentialAccelVariance", c.tangentialAccelVariance);

    // The maximum is where a particle starts and the minimum where it ends, so with the usual
    // values particles move inward.
    r.number("maxRadius", c.startRadius);
    r.number("maxRadiusVariance", c.startRadiusVariance);
    r.number("minRadius", c.endRadius);
    r.number("minRadiusVariance", c.endRadiusVariance);
    r.number("rotatePerSecond", c.rotatePerSecond);
    r.number("rotatePerSecondVariance", c.rotatePerSecondVariance);

    r.integer("blendFuncSource", c.blendFuncSource);
    r.integer("blendFuncDestination", c.blendFuncDestination);
    r.string("textureFileName", c.textureFileName);
    result.hasEmbeddedImage = r.has("textureImageData");

    // One check is enough for all the numeric reads above, since the first error is kept.
    if (!r.error().empty()) {
        result.error = r.error();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace engine
