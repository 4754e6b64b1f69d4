// StageFixture: runs the main stage in the harness with a chosen manta, a
// control type and, when given, a narration script of the test's own (written
// as "narration.json" and "narration_x.json" into a folder searched first).
#pragma once

#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "app/RefStory.h"
#include "stage/BackGroundSprite.h"
#include "stage/SC_Main.h"

#include <engine/base/RefPtr.h>
#include <engine/core/Director.h>
#include <engine/platform/FileUtils.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace stage_test {

// No PlayerState at all: the flight keeps its speed and buoyancy as they are.
inline constexpr int kNoControl = -1;

// One narration line; fields as in the data file.
struct Line {
    Line(std::string event = "", float timeSec = 1, std::string eg = "", std::string img = "",
         std::string music = "", std::string jp = "")
        : eventId(std::move(event)),
          time(timeSec),
          textEg(std::move(eg)),
          imgId(std::move(img)),
          bgm(std::move(music)),
          textJp(std::move(jp)) {}
    std::string eventId;
    float time;
    std::string textEg;
    std::string imgId;
    std::string bgm;
    std::string textJp;
};

inline std::string scriptJson(const std::vector<Line>& lines) {
    std::string out = "{ \"narrationList\": [\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        out += "{ \"imgId\": \"" + l.imgId + "\", \"bgm\": \"" + l.bgm + "\", \"textJp\": \"" +
               l.textJp + "\", \"textEg\": \"" + l.textEg + "\", \"eventId\": \"" + l.eventId +
               "\", \"time\": " + std::to_string(l.time) + " }";
        out += i + 1 < lines.size() ? ",\n" : "\n";
    }
    return out + "] }\n";
}

class StageFixture : public ::testing::Test {
protected:
    explicit StageFixture(engine::testing::HarnessOptions options = {}) : h_(std::move(options)) {
        GameManager::getInstance().load();
    }

    // A manta of the game's list by id, with its record's values.
    RefManta* mantaById(const std::string& id) {
        for (RefManta* m : GameManager::getInstance().getMantaList())
            if (m->getMantaId() == id) return m;
        ADD_FAILURE() << "no manta " << id << " in manta.json";
        return nullptr;
    }
    // A manta made by the test (kept alive by the fixture).
    RefManta* customManta(const std::string& id, int powerMax, float hit, float speedMax,
                          int cure) {
        RefManta* m = create_func<RefManta>::create();
        m->setMantaId(id);
        m->setPowerMax(powerMax);
        m->setHit(hit);
        m->setSpeedMax(speedMax);
        m->setCure(cure);
        own_.push_back(m);
        return m;
    }
    // The stage's script for this test: "narration.json", and "narration_x.json"
    // (the Christmas script) from xmasLines, or the same lines when none are given.
    void useScript(const std::vector<Line>& lines, const std::vector<Line>& xmasLines = {}) {
        const std::filesystem::path dir = std::filesystem::path(h_.dataDir()) / "script";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "narration.json") << scriptJson(lines);
        std::ofstream(dir / "narration_x.json")
            << scriptJson(xmasLines.empty() ? lines : xmasLines);
        engine::FileUtils::getInstance().addSearchPath(dir.string(), true);
    }
    // A fixture script of tests/fixtures/game/ as the stage's script.
    void useFixtureScript(const std::string& file) {
        const std::filesystem::path dir = std::filesystem::path(h_.dataDir()) / "script";
        std::filesystem::create_directories(dir);
        const std::filesystem::path from =
            std::filesystem::path(BELLORY_TEST_FIXTURES) / "game" / file;
        for (const char* name : {"narration.json", "narration_x.json"})
            std::filesystem::copy_file(from, dir / name,
                                       std::filesystem::copy_options::overwrite_existing);
        engine::FileUtils::getInstance().addSearchPath(dir.string(), true);
    }
    // Builds the stage and makes it the running scene (no frame stepped yet).
    SC_Main* start(RefManta* manta, int controlType = 0) {
        GameManager::getInstance().getGameStatus()->setRefManta(manta);
        GameManager::getInstance().setControlType(controlType);
        engine::Scene* scene = SC_Main::createScene("");
        engine::Director::getInstance()->runWithScene(scene);
        stage_ = scene->getChildrenCount() ? dynamic_cast<SC_Main*>(scene->getChildren().at(0))
                                           : nullptr;
        return stage_;
    }
    SC_Main* start(const std::string& mantaId, int controlType = 0) {
        return start(mantaById(mantaId), controlType);
    }

    GameStatus* status() const { return GameManager::getInstance().getGameStatus(); }
    engine::Node* objectLayer() const { return stage_->getLayer(SC_Main::kLayerObject); }
    // Adds a node straight to the object layer (as the registry flush would).
    void putObject(engine::Node* node) { objectLayer()->addChild(node); }

    engine::testing::Harness h_;
    SC_Main* stage_ = nullptr;
    std::vector<engine::RefPtr<RefManta>> own_;
};

}  // namespace stage_test
