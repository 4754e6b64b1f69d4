// Balance report: the autopilot plays the whole game, launch to result, for
// many seeds and every cell of manta x control x skill, one run after another
// in this process (the harness resets the game between runs). Per cell it
// prints the clear rate, the median survival time on the stage, the median
// krill and the narration line on which most lost runs ended.
//
//   bench_balance [--seeds N] [--first-seed S] [--manta ID,...] [--control buttons|slider,...]
//                 [--skill novice|good|expert,...] [--resources DIR]
//                 [--runs] [--phases] [--hits]
//
// Defaults: 5 seeds (1..5), every manta of manta.json, both controls, the three
// skills: 210 runs, about three minutes on one core. Every manta is unlocked
// before launch (the pilot neither buys nor unlocks). --resources plays another
// asset tree (a tuning to try before it goes into Resources/). --runs prints
// each run's line, --phases the power lost on each narration line (per run of
// the cell, hardest first), --hits one line per hit on the manta with what was
// in reach of it (all three to the error output but --phases).
#include "Autopilot.h"
#include "InputRouter.h"
#include "PilotSkill.h"
#include "RunWatch.h"
#include "Screens.h"
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/GameStatus.h"
#include "app/RefManta.h"
#include "enemies/EnemySprite.h"
#include "stage/BackGroundSprite.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/render/Texture2D.h>
#include <engine/testing/Harness.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    int seeds = 5;
    long firstSeed = 1;
    std::vector<std::string> mantas;  // empty: all of manta.json
    std::vector<int> controls = {0, 1};
    std::vector<pilot::Skill> skills = {pilot::Skill::Novice, pilot::Skill::Good,
                                        pilot::Skill::Expert};
    std::string resources = BELLORY_SOURCE_RESOURCES;
    bool runs = false;
    bool phases = false;
    bool hits = false;
};

// Power lost per narration line, over the runs of a cell.
using PhaseLoss = std::map<std::string, double>;

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) out.push_back(part);
    return out;
}

// The manta ids of the tree's manta.json, in file order.
std::vector<std::string> mantaIds(const std::string& resources) {
    std::ifstream file(resources + "manta.json");
    std::stringstream text;
    text << file.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    std::vector<std::string> ids;
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("mantaList") ||
        !doc["mantaList"].IsArray())
        return ids;
    for (const auto& m : doc["mantaList"].GetArray())
        if (m.IsObject() && m.HasMember("mantaId") && m["mantaId"].IsString())
            ids.push_back(m["mantaId"].GetString());
    return ids;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (flag == "--seeds") {
            o.seeds = std::atoi(value().c_str());
            if (o.seeds < 1) return false;
        } else if (flag == "--first-seed") {
            o.firstSeed = std::atol(value().c_str());
        } else if (flag == "--manta") {
            o.mantas = split(value());
            if (o.mantas.empty()) return false;
        } else if (flag == "--control") {
            o.controls.clear();
            for (const std::string& c : split(value())) {
                if (c != "buttons" && c != "slider") return false;
                o.controls.push_back(c == "slider" ? 1 : 0);
            }
        } else if (flag == "--skill") {
            o.skills.clear();
            for (const std::string& s : split(value())) {
                const auto skill = pilot::parseSkill(s);
                if (!skill) return false;
                o.skills.push_back(*skill);
            }
        } else if (flag == "--resources") {
            o.resources = value();
            if (o.resources.empty()) return false;
            if (o.resources.back() != '/') o.resources += '/';
        } else if (flag == "--runs") {
            o.runs = true;
        } else if (flag == "--phases") {
            o.phases = true;
        } else if (flag == "--hits") {
            o.hits = true;
        } else {
            return false;
        }
    }
    return !o.controls.empty() && !o.skills.empty();
}

// "#48 (Survive the Max Robot's onslaught!)": the script's line by number and label.
std::string label(const pilot::RunOutcome& r) {
    return "#" + std::to_string(r.lineNumber) + " " + r.line;
}

// One hit: the power lost, the line, the flight, and every armed thing in reach.
void printHit(int lost, const std::string& line) {
    SC_Main* stage = pilot::showing<SC_Main>();
    GameStatus* s = GameManager::getInstance().getGameStatus();
    if (!stage || !s) return;
    const float hit = stage->getMantaSelect() ? stage->getMantaSelect()->getHit() : 1.0f;
    std::fprintf(stderr, "hit: -%d on %s at height %.0f climb %.1f speed %.1f:", lost, line.c_str(),
                 s->getHeight(), s->getBuoyancy(), s->getSpeed());
    const engine::Vec2 player(SC_Main::kPlayerX, SC_Main::kPlayerY);
    for (engine::Node* n : stage->getLayer(SC_Main::kLayerObject)->getChildren()) {
        const auto* e = dynamic_cast<const EnemySprite*>(n);
        const int tag = n->getTag();
        if (!e || (tag != ObjectKind::kProjectile && tag != ObjectKind::kBand &&
                   tag != ObjectKind::kLasting))
            continue;
        const float reach = static_cast<float>(e->getHitR()) * hit;
        const float d = tag == ObjectKind::kBand ? std::fabs(n->getPositionY() - player.y)
                                                 : n->getPosition().distance(player);
        if (d > reach) continue;
        const char* picture = e->getTexture() ? e->getTexture()->getPath().c_str() : "(drawn)";
        std::fprintf(stderr, " [tag %d r %d dmg %d at %.0f,%.0f %s]", tag, e->getHitR(),
                     e->getDamage(), n->getPositionX(), n->getPositionY(), picture);
    }
    std::fprintf(stderr, "\n");
}

// A sane cap: the stage is under six minutes; menus, the ending and the result add little.
constexpr int kCapFrames = 60 * 60 * 12;

pilot::RunOutcome playOnce(const Options& o, const pilot::AutopilotSettings& settings, long seed,
                           const std::vector<std::string>& unlock, PhaseLoss& loss) {
    engine::testing::HarnessOptions harnessOptions;
    harnessOptions.resourcesDir = o.resources;
    engine::testing::Harness h(harnessOptions);
    desktop::InputRouter router;
    // As a player who bought them would have them: the saved mark, by id.
    for (const std::string& id : unlock) {
        engine::RefPtr<RefManta> manta(RefManta::create());
        manta->setMantaId(id);
        GameManager::getInstance().releaseManta(manta.get());
    }
    engine::Random::seed(seed);
    AppDelegate app;
    pilot::Autopilot autopilot(router, settings);
    engine::Director::getInstance()->setInputPump([&] {
        autopilot.onFrame();
        router.pumpFrame();
    });
    if (h.launch(app)) {
        int power = -1;
        for (int frame = 0; frame < kCapFrames && !autopilot.finished(); ++frame) {
            h.step(1);
            const pilot::RunOutcome& now = autopilot.watch().outcome();
            if (!now.stageSeen || now.ended) continue;
            if (power >= 0 && now.power < power) {
                loss[label(now)] += power - now.power;
                if (o.hits) printHit(power - now.power, label(now));
            }
            power = now.power;
        }
        if (!autopilot.trouble().empty())
            std::fprintf(stderr, "balance: %s\n", autopilot.trouble().c_str());
    } else {
        std::fprintf(stderr, "balance: the game did not start\n");
    }
    const pilot::RunOutcome outcome = autopilot.watch().outcome();
    engine::Director::getInstance()->setInputPump(nullptr);
    router.shutdown();
    return outcome;
}

template <typename T>
T median(std::vector<T> v) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: bench_balance [--seeds N] [--first-seed S] [--manta ID,...]\n"
                     "                     [--control buttons|slider,...] "
                     "[--skill novice|good|expert,...]\n"
                     "                     [--resources DIR] [--runs] [--phases] [--hits]\n");
        return 2;
    }
    const std::vector<std::string> all = mantaIds(o.resources);
    if (all.empty()) {
        std::fprintf(stderr, "balance: no mantas in %smanta.json\n", o.resources.c_str());
        return 1;
    }
    if (o.mantas.empty()) o.mantas = all;
    for (const std::string& id : o.mantas) {
        if (std::find(all.begin(), all.end(), id) == all.end()) {
            std::fprintf(stderr, "balance: no manta '%s' in %smanta.json\n", id.c_str(),
                         o.resources.c_str());
            return 2;
        }
    }

    const auto started = std::chrono::steady_clock::now();
    std::printf(
        "| manta | control | skill | clear | survival (median s) | krill (median) | "
        "most runs die at |\n|---|---|---|---|---|---|---|\n");
    int totalRuns = 0;
    for (const std::string& manta : o.mantas) {
        for (int control : o.controls) {
            for (pilot::Skill skill : o.skills) {
                pilot::AutopilotSettings settings;
                settings.mantaId = manta;
                settings.controlType = control;
                settings.skill = skill;
                int clears = 0;
                std::vector<double> survival;
                std::vector<int> krill;
                std::map<std::string, int> deaths;
                PhaseLoss loss;
                for (int i = 0; i < o.seeds; ++i) {
                    const long seed = o.firstSeed + i;
                    settings.seed = static_cast<std::uint64_t>(seed);
                    const pilot::RunOutcome r = playOnce(o, settings, seed, all, loss);
                    ++totalRuns;
                    if (o.runs)
                        std::fprintf(stderr, "%s skill=%s line=\"%s\"\n",
                                     pilot::runLine(r, manta, control, seed).c_str(),
                                     pilot::skillName(skill), label(r).c_str());
                    if (r.ended && r.clear) ++clears;
                    if (r.ended && !r.clear) ++deaths[label(r)];
                    survival.push_back(r.stageFrames / 60.0);
                    krill.push_back(r.krill);
                }
                std::string worst = "-";
                int worstCount = 0;
                for (const auto& [line, count] : deaths) {
                    if (count > worstCount) {
                        worst = line;
                        worstCount = count;
                    }
                }
                if (worstCount > 0)
                    worst += ": " + std::to_string(worstCount) + " of " + std::to_string(o.seeds);
                std::printf("| %s | %s | %s | %d %% | %.0f | %d | %s |\n", manta.c_str(),
                            control == 0 ? "buttons" : "slider", pilot::skillName(skill),
                            100 * clears / o.seeds, median(survival), median(krill), worst.c_str());
                if (o.phases) {
                    std::vector<std::pair<double, std::string>> hardest;
                    for (const auto& [line, lost] : loss) hardest.emplace_back(lost, line);
                    std::sort(hardest.rbegin(), hardest.rend());
                    for (std::size_t k = 0; k < hardest.size() && k < 8; ++k)
                        std::printf("| | | | | | -%.0f power per run | %s |\n",
                                    hardest[k].first / o.seeds, hardest[k].second.c_str());
                }
                std::fflush(stdout);
            }
        }
    }
    const double sec =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("\n%d runs (%d seeds from %ld) in %.1f s, %.2f s per run\n", totalRuns, o.seeds,
                o.firstSeed, sec, sec / std::max(1, totalRuns));
    return 0;
}
