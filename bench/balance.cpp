// Balance report: the autopilot plays the whole game, launch to result, for
// many seeds and every cell of manta x control x skill, one run after another
// in this process (the harness resets the game between runs). Per cell it
// prints the clear rate, the median survival time on the stage, the median
// krill and the narration line on which most lost runs ended.
//
//   bench_balance [--seeds N] [--first-seed S] [--manta ID,...] [--control buttons|slider]
//                 [--skill novice|good|expert,...] [--runs] [--phases]
//
// Defaults: 6 seeds (1..6), every manta of manta.json, both controls, the three
// skills. --runs prints one run line per run as well; --phases adds, per cell,
// the power lost on each narration line (summed over the seeds), hardest first. Every manta is unlocked
// through GameManager before launch (the pilot does not buy or unlock).
#include "AppDelegate.h"
#include "Autopilot.h"
#include "GameManager.h"
#include "InputRouter.h"
#include "PilotSkill.h"
#include "RefManta.h"
#include "RunWatch.h"
#include "SC_Main.h"
#include "BackGroundSprite.h"
#include "GameStatus.h"
#include "EnemySprite.h"
#include <engine/scene/Scene.h>
#include <engine/render/Texture2D.h>
#include <cmath>

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/testing/Harness.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    int seeds = 6;
    long firstSeed = 1;
    std::vector<std::string> mantas;  // empty: all of manta.json
    std::vector<int> controls = {0, 1};
    std::vector<pilot::Skill> skills = {pilot::Skill::Novice, pilot::Skill::Good,
                                        pilot::Skill::Expert};
    bool runs = false;
    bool phases = false;
};

// Power lost per narration line label, over the runs of a cell.
using PhaseLoss = std::map<std::string, double>;

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) out.push_back(part);
    return out;
}

// The manta ids of the shipped manta.json, in file order.
std::vector<std::string> shippedMantas() {
    std::ifstream file(std::string(BELLORY_SOURCE_RESOURCES) + "manta.json");
    std::stringstream text;
    text << file.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    std::vector<std::string> ids;
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("mantaList")) return ids;
    for (const auto& m : doc["mantaList"].GetArray())
        if (m.HasMember("mantaId") && m["mantaId"].IsString()) ids.push_back(m["mantaId"].GetString());
    return ids;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (flag == "--seeds") {
            o.seeds = std::max(1, std::atoi(value().c_str()));
        } else if (flag == "--first-seed") {
            o.firstSeed = std::atol(value().c_str());
        } else if (flag == "--manta") {
            o.mantas = split(value());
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
        } else if (flag == "--runs") {
            o.runs = true;
        } else if (flag == "--phases") {
            o.phases = true;
        } else {
            return false;
        }
    }
    return !o.controls.empty() && !o.skills.empty();
}

// "#47 (Survive the Max Robot's onslaught!)": the script's line by number and label.
std::string label(const pilot::RunOutcome& r) {
    return "#" + std::to_string(r.lineNumber) + " " + r.line;
}

// TEMP debug: what is near the player when power drops.
void traceHit(int lost, const std::string& line) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    SC_Main* stage = nullptr;
    for (engine::Node* c : scene->getChildren()) if ((stage = dynamic_cast<SC_Main*>(c))) break;
    if (!stage) return;
    GameStatus* st = GameManager::getInstance().getGameStatus();
    std::fprintf(stderr, "HIT -%d [%s] h=%.0f b=%.1f acc=%.1f sp=%.1f state=%d:", lost, line.c_str(), st->getHeight(), st->getBuoyancy(), st->getAcc(), st->getSpeed(), stage->getPlayer()->getState());
    for (engine::Node* n : stage->getLayer(SC_Main::kLayerObject)->getChildren()) {
        auto* e = dynamic_cast<EnemySprite*>(n);
        if (!e) continue;
        const int tag = n->getTag();
        if (tag != 2 && tag != 200 && tag != 300) continue;
        const float d = n->getPosition().distance({90, 480});
        if (tag != 200 && d > e->getHitR() * 1.6f + 40) continue;
        if (tag == 200 && std::fabs(n->getPositionY() - 480) > e->getHitR() * 1.6f + 40) continue;
        const auto* sp = dynamic_cast<engine::Sprite*>(n);
        std::fprintf(stderr, " {t%d r%d d%d (%.0f,%.0f) %s}", tag, e->getHitR(), e->getDamage(), n->getPositionX(), n->getPositionY(), sp && sp->getTexture() ? sp->getTexture()->getPath().c_str() : "-");
    }
    std::fprintf(stderr, "\n");
}

// A sane cap: the stage is under six minutes; menus, the ending and the result add little.
constexpr int kCapFrames = 60 * 60 * 12;

pilot::RunOutcome playOnce(const pilot::AutopilotSettings& settings, long seed,
                           const std::vector<std::string>& unlock, PhaseLoss& loss) {
    engine::testing::Harness h;
    desktop::InputRouter router;
    // Unlocked as a player who bought them would have them (a stub record with the id).
    for (const std::string& id : unlock) {
        RefManta* manta = RefManta::create();
        manta->setMantaId(id);
        GameManager::getInstance().releaseManta(manta);
    }
    engine::Random::seed(seed);
    AppDelegate app;
    pilot::RunOutcome outcome;
    {
        pilot::Autopilot autopilot(router, settings);
        engine::Director::getInstance()->setInputPump([&] {
            autopilot.onFrame();
            router.pumpFrame();
        });
        if (!h.launch(app)) return outcome;
        int power = -1;
        for (int frame = 0; frame < kCapFrames && !autopilot.finished(); ++frame) {
            h.step(1);
            const pilot::RunOutcome& now = autopilot.watch().outcome();
            if (!now.stageSeen || now.ended) continue;
            if (power >= 0 && now.power < power) {
                loss[label(now)] += power - now.power;
                if (std::getenv("BALANCE_TRACE")) traceHit(power - now.power, label(now));
            }
            power = now.power;
        }
        if (!autopilot.trouble().empty())
            std::fprintf(stderr, "balance: %s\n", autopilot.trouble().c_str());
        outcome = autopilot.watch().outcome();
        engine::Director::getInstance()->setInputPump(nullptr);
    }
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
                     "                     [--control buttons|slider] "
                     "[--skill novice|good|expert,...] [--runs]\n");
        return 2;
    }
    const std::vector<std::string> all = shippedMantas();
    if (all.empty()) {
        std::fprintf(stderr, "balance: no mantas in %smanta.json\n", BELLORY_SOURCE_RESOURCES);
        return 1;
    }
    if (o.mantas.empty()) o.mantas = all;

    const auto started = std::chrono::steady_clock::now();
    std::printf("| manta | control | skill | clear | survival (median s) | krill (median) | "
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
                    const pilot::RunOutcome r = playOnce(settings, seed, all, loss);
                    ++totalRuns;
                    if (o.runs)
                        std::fprintf(stderr, "%s skill=%s line=\"%s\"\n",
                                     pilot::runLine(r, manta, control, seed).c_str(),
                                     pilot::skillName(skill), r.line.c_str());
                    if (r.ended && r.clear) ++clears;
                    if (r.ended && !r.clear) ++deaths[label(r)];
                    survival.push_back(r.stageFrames / 60.0);
                    krill.push_back(r.krill);
                }
                std::string worst = "-";
                int worstCount = 0;
                for (const auto& [line, count] : deaths)
                    if (count > worstCount) worst = line, worstCount = count;
                if (worstCount > 0)
                    worst += ": " + std::to_string(worstCount) + " of " + std::to_string(o.seeds);
                std::printf("| %s | %s | %s | %d %% | %.0f | %d | %s |\n", manta.c_str(),
                            control == 0 ? "buttons" : "slider", pilot::skillName(skill),
                            100 * clears / o.seeds, median(survival), median(krill),
                            worst.c_str());
                if (o.phases) {
                    std::vector<std::pair<double, std::string>> hardest;
                    for (const auto& [line, lost] : loss) hardest.emplace_back(lost, line);
                    std::sort(hardest.rbegin(), hardest.rend());
                    for (std::size_t k = 0; k < hardest.size() && k < 8; ++k)
                        std::printf("|   | | | | | -%.0f power per run | %s |\n",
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
