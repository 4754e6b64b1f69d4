// Reading a particle file: an XML property list whose top-level dictionary holds
// the emitter's settings under the key names docs/particles.md lists.
#pragma once

#include <engine/scene/ParticleSystem.h>

#include <string>

namespace engine {

struct ParticlePlistResult {
    bool ok = false;
    std::string error;              // why it failed, for the log line
    bool hasEmbeddedImage = false;  // a textureImageData entry (not decoded)
};

// Fills config from the file's text. Keys that are absent keep config's values; a
// value that is not a number where one is expected makes the file malformed.
ParticlePlistResult readParticlePlist(const std::string& xml, ParticleConfig& config);

}  // namespace engine
