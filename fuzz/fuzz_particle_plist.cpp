// The particle-file reader on arbitrary text, and a second of simulation of what
// it accepted: a file the reader calls good must make a system that runs.
#include "FuzzSupport.h"
#include "scene/ParticlePlist.h"

#include <engine/scene/ParticleSystem.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::ParticleConfig config;
    const engine::ParticlePlistResult read = engine::readParticlePlist(text, config);
    if (read.ok) {
        engine::ParticleSystem* system = engine::ParticleSystem::createWithConfig(config);
        system->setRandomSeed(1);
        for (int frame = 0; frame < 60; ++frame) system->update(1.0f / 60.0f);
        for (int i = 0; i < system->getParticleCount(); ++i) {
            system->getParticleWorldPosition(i);
            system->getParticleSize(i);
        }
    }
    fuzz::endInput();
    return 0;
}
