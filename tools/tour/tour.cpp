// screen_tour: walks headless through every screen and dialog of the game in English
// and in Japanese, the way a player reaches them, writes one PNG a shot, a contact
// sheet of them all, and checks every shot for overlapping texts, controls past the
// screen and buttons whose touch something else takes (engine/testing/OverlapCheck.h).
//
//   screen_tour OUT_DIR [--only PATTERN]
//
// Exit status: 0 when every finding is an allowed exception, 1 otherwise, 2 on a
// shot that could not be reached or written.
#include "Autopilot.h"
#include "GameSettings.h"
#include "HostActivity.h"
#include "InputRouter.h"
#include "app/AppDelegate.h"
#include "app/GameManager.h"
#include "app/RefManta.h"
#include "enemies/EnemySatellite.h"
#include "screens/SC_Bellory.h"
#include "screens/SC_Result.h"
#include "screens/SC_SelectManta.h"
#include "screens/SC_Splash.h"
#include "screens/SC_Story.h"
#include "screens/SC_Title.h"
#include "sidegames/SC_Alice.h"
#include "sidegames/SC_Max.h"
#include "stage/SC_Dash.h"
#include "stage/SC_Main.h"

#include <engine/base/Random.h>
#include <engine/core/Director.h>
#include <engine/layout/LayoutLoader.h>
#include <engine/platform/Capture.h>
#include <engine/render/Image.h>
#include <engine/scene/Label.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>
#include <engine/testing/OverlapCheck.h>
#include <engine/ui/ListView.h>
#include <engine/ui/Text.h>
#include <engine/ui/TextField.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::testing::Harness;
using engine::testing::HarnessOptions;
using engine::testing::OverlapException;
using engine::testing::OverlapFinding;

// Sends the game through six scripted walks per language, all reporting to one Tour, then turns
// what Tour gathered into a contact sheet and a findings report. A walk builds its own Harness and
// AppDelegate, directly or inside a Session, seeds the random generator with this constant before
// launching, and lets them go before the next harness is built. It then alternates between waiting
// for a screen, tapping controls by name and calling Tour::shot. A screen that never comes ends up
// in Tour::missed, which lets the remaining walks go on but marks the whole run as failed.
constexpr unsigned kSeed = 20261225;

// Overlaps the design keeps on purpose.
const std::vector<OverlapException> kAllowed = {
    {"*", "?/SC_*", "?/LA_*",
     "a dialog opens modal over its screen: its dim layer and opaque board hide that "
     "screen's texts, and its swallowing layer shields that screen's buttons while it is open"},
    {"*present_wrong_code", "?/LA_InputCode*", "?/LA_InfoDialog*",
     "the wrong-code message opens over the code entry, which stays open for the retry"},
    {"*ranking_overlay", "?/SC_Result*", "hostOverlay/rankingOverlay",
     "the host's ranking board covers the result until it is closed, as a modal dialog does"},
    {"*ad_interstitial", "?/SC_Result*", "overlay/nendInterstitial*",
     "the interstitial stand-in covers the whole screen, as the real one does, until closed"},
};

// Faults being fixed on another branch; emptied when those fixes merge. The check looks
// at texts, buttons and touches, so the ones between pictures never fire (the tour lists
// every entry that matched nothing).
const std::vector<OverlapException> kBeingFixed = {};

// The picture itself lives only on disk; the contact sheet loads it again by this name, so the
// name must stay equal to the PNG's file name without its extension.
struct Shot {
    std::string name;
    std::vector<OverlapFinding> findings;
};

// Shared by all walks and read by main at the end. Only captured shots enter shots_, in the order
// taken, and failed_ is set but never cleared, so one miss decides the exit status however well
// later walks go.
class Tour {
public:
    explicit Tour(std::string out) : out_(std::move(out)) {}

    // Settles, captures and checks the running screen as `lang_name`.
    bool shot(Harness& h, const std::string& lang, const std::string& name, float settle = 0) {
        // The settling time passes even for a shot the filter leaves out. Walks count on it to
        // move the game on, so a filtered run keeps the same timing as a full one.
        if (settle > 0) h.advance(settle);
        const std::string full = lang + "_" + name;
        // The pattern is matched against the full name with its language, such as "en_title", so
        // "ja_*" picks one language. A skipped shot counts as success.
        if (!only_.empty() && !engine::testing::globMatch(only_, full)) return true;
        const std::string path = out_ + "/" + full + ".png";
        // The walks ignore the returned bool and carry on; failed_ is what makes an unwritten
        // picture count. Such a shot gets no overlap check and no place on the contact sheet.
        if (!h.capture(path)) {
            std::fprintf(stderr, "tour: could not write %s\n", path.c_str());
            failed_ = true;
            return false;
        }
        engine::Director* d = engine::Director::getInstance();
        // The notification node is checked along with the scene, because what hangs there is drawn
        // over the scene without being part of its tree.
        shots_.push_back({full, engine::testing::checkOverlaps(
                                    {d->getRunningScene(), d->getNotificationNode()})});
        std::printf("shot %s\n", full.c_str());
        return true;
    }
    // Returns nothing so that a void walk can report and leave in one statement, "return
    // t.missed(...)". The --only pattern is not consulted here: a walk that breaks down fails the
    // run even when the shot it was heading for is filtered out.
    void missed(const std::string& lang, const std::string& name, const std::string& why) {
        std::fprintf(stderr, "tour: %s_%s not reached: %s\n", lang.c_str(), name.c_str(),
                     why.c_str());
        failed_ = true;
    }

    std::string only_;
    std::string out_;
    std::vector<Shot> shots_;
    bool failed_ = false;
};

// Steps the game until T is the running screen or maxSec has passed, and returns false on the
// timeout. A screen that comes and goes between two checks would not be noticed.
template <typename T>
bool waitFor(Harness& h, float maxSec) {
    return h.stepUntil([&] { return h.screen<T>() != nullptr; }, maxSec);
}

// Turns pages until the story screen is gone. The pause before each tap gives the page time to
// come up, and the limit of 40 pages (about 28 s of game time) keeps a story that never ends from
// hanging the tour. Nothing is returned, so callers check which screen followed.
void readStory(Harness& h) {
    for (int page = 0; page < 40 && h.screen<SC_Story>(); ++page) {
        h.advance(0.7f);
        h.tap("btnNext");
        h.step(1);
    }
}

// dataDir matters to firstAndLaterLaunch, whose two harnesses must share one directory to look
// like two launches of the same installation.
HarnessOptions options(const std::string& lang, const std::string& dataDir = "") {
    HarnessOptions o;
    o.language = lang;
    o.dataDir = dataDir;
    return o;
}

// The selection's helpers, as a finger reaches a manta in the list.
struct Selection {
    // Held by reference, so a Selection must not outlive its harness. Screen, list and dialogs are
    // looked up again on each call instead of being cached, since a tap may replace any of them.
    Harness& h;
    GameManager& gm = GameManager::getInstance();

    SC_SelectManta* layer() const { return h.screen<SC_SelectManta>(); }
    engine::ui::ListView* list() const {
        // Null when there is no such node or when it is not a ListView; tapManta turns both cases
        // into false.
        return dynamic_cast<engine::ui::ListView*>(h.find("listView"));
    }
    RefManta* manta(const std::string& id) const {
        for (RefManta* m : gm.getMantaList())
            if (m->getMantaId() == id) return m;
        return nullptr;
    }
    bool tapManta(const std::string& id) {
        RefManta* m = manta(id);
        engine::ui::ListView* l = list();
        if (!m || !l) return false;
        // The manta's place in the game's list is used as the cell's place in the view, so this
        // holds only while the screen fills its list in that same order, one cell per manta.
        const long index = gm.getMantaList().getIndex(m);
        engine::ui::Widget* cell = l->getItem(static_cast<std::size_t>(index));
        if (!cell) return false;
        // Takes every cell to be as tall as this one. With cells 100 high and a margin of 10, the
        // manta at index 3 wants offset 330; near the end of the list the offset is held at the
        // maximum, and the cell then sits lower in the view but still inside it.
        const float pitch = cell->getContentSize().height + l->getItemsMargin();
        l->setScrollOffset(std::min(l->getMaxScrollOffset(), pitch * index));
        // One step lets the new scroll offset reach the cells' positions before the tap aims at
        // one of them.
        h.step(1);
        if (!h.tap(cell)) return false;
        h.step(1);
        return true;
    }
    // Looks only at direct children of the selection screen, not deeper. If several share the
    // name, the last in child order wins. Null when the selection is not the running screen.
    engine::Node* dialog(const std::string& name) const {
        engine::Node* found = nullptr;
        if (SC_SelectManta* s = layer())
            for (engine::Node* child : s->getChildren())
                if (child->getName() == name) found = child;
        return found;
    }
    // The button is searched inside the named dialog because names repeat: both LA_ConfirmDialog
    // and LA_InputCode have a btnOk, and a search of the whole screen could hit the wrong one.
    bool tapIn(const std::string& name, const std::string& button) {
        engine::Node* d = dialog(name);
        if (!d || !h.tap(engine::layout::findChild(d, button))) return false;
        h.step(1);
        return true;
    }
    // Closes every open message, one per turn. When the close button cannot be tapped the dialog
    // is taken out of the tree directly; otherwise the loop would find the same one again and
    // never end.
    void closeInfos() {
        while (engine::Node* info = dialog("LA_InfoDialog")) {
            if (!h.tap(engine::layout::findChild(info, "btnClose"))) {
                info->removeFromParent();
            }
            h.step(1);
        }
    }
};

// Jumps straight to the selection without passing the title. Anything the screen should show, such
// as scores or play counts, has to be saved before this call, as the walks do.
void openSelection(Harness& h) {
    engine::Director::getInstance()->replaceScene(SC_SelectManta::createScene());
    // The replaced scene only becomes the running one on a later frame, hence a step before the
    // time for the animation.
    h.step(1);
    h.advance(1.5f);  // the items slide in
}

// ---- the walks -------------------------------------------------------------------------------

void firstAndLaterLaunch(Tour& t, const std::string& lang) {
    const std::string data =
        (std::filesystem::temp_directory_path() / ("bellory-tour-" + lang)).string();
    // A walk that returns early leaves its directory behind, and leftover saves would turn the
    // first launch into a later one. The language in the name keeps the two passes apart.
    std::filesystem::remove_all(data);
    {
        // The inner block ends this harness and app before the second launch opens the same data
        // directory.
        Harness h(options(lang, data));
        AppDelegate app;
        engine::Random::seed(kSeed);
        if (!h.launch(app)) return t.missed(lang, "splash", "launch failed");
        h.step(1);
        t.shot(h, lang, "first_splash", 0.3f);
        if (!waitFor<SC_Bellory>(h, 3)) return t.missed(lang, "intro", "no intro");
        t.shot(h, lang, "first_intro", 0.5f);
        if (!waitFor<SC_Story>(h, 4)) return t.missed(lang, "opening", "no opening story");
        t.shot(h, lang, "first_opening_story", 0.7f);
        readStory(h);
        if (!h.screen<SC_Title>()) return t.missed(lang, "title", "the story did not end");
        t.shot(h, lang, "first_title", 1.0f);
    }
    {
        // The same directory with a new harness: the state saved by the first launch is now there,
        // so the title is expected without the opening story.
        Harness h(options(lang, data));
        AppDelegate app;
        engine::Random::seed(kSeed);
        // The result is not looked at, because a failed launch shows up in the next line as a
        // title that never comes.
        h.launch(app);
        if (!waitFor<SC_Title>(h, 5)) return t.missed(lang, "title", "no title on a later launch");
        t.shot(h, lang, "title", 1.0f);
    }
    std::filesystem::remove_all(data);
}

void selection(Tour& t, const std::string& lang) {
    Harness h(options(lang));
    AppDelegate app;
    engine::Random::seed(kSeed);
    h.launch(app);
    GameManager& gm = GameManager::getInstance();
    gm.setAppFirst(false);
    gm.addAllOkiami(120);
    for (int i = 0; i < 6; ++i) gm.savePlayCnt();  // both side games show
    Selection s{h};
    // Gives the list some variety: an unlocked manta and one with a score. Both lookups tolerate a
    // missing id, in which case the shot merely lacks that detail.
    if (RefManta* green = s.manta("mantagreen")) gm.releaseManta(green);
    if (RefManta* basic = s.manta("manta")) gm.saveHiscore(basic, 321);
    openSelection(h);
    t.shot(h, lang, "select");

    if (!s.tapManta("mantared")) return t.missed(lang, "select_locked_manta", "no red manta");
    t.shot(h, lang, "select_locked_manta", 0.5f);
    // The outcome of this tap is not checked. The next shot is taken whatever it did, so a changed
    // price or balance shows in the picture and not as a miss.
    s.tapIn("LA_ConfirmDialog", "btnOk");
    t.shot(h, lang, "select_not_enough_krill", 0.5f);
    s.closeInfos();

    if (!s.tapManta("mantax")) return t.missed(lang, "select_present_code_manta", "no mantax");
    t.shot(h, lang, "select_present_code_manta", 0.5f);
    s.tapIn("LA_ConfirmDialog", "btnPre");
    engine::Node* input = s.dialog("LA_InputCode");
    if (!input) return t.missed(lang, "present_code_input", "no code entry");
    t.shot(h, lang, "present_code_input", 0.5f);
    // The tap puts the focus in the field; typeText needs a focused field to write to.
    h.tap(engine::layout::findChild(input, "tfCode"));
    h.typeText("SEAGULL");
    h.step(1);
    s.tapIn("LA_InputCode", "btnOk");
    t.shot(h, lang, "present_wrong_code", 0.5f);
    // Removes only the message. The code entry below stays open for a retry and has to be
    // cancelled separately, or it would lie over the list when the next manta is tapped.
    s.closeInfos();
    // The comma ties the step to the tap, so both happen only if the entry is still open.
    if (engine::Node* still = s.dialog("LA_InputCode"))
        h.tap(engine::layout::findChild(still, "btnCancel")), h.step(1);

    if (!s.tapManta("manta")) return t.missed(lang, "control_dialog", "no basic manta");
    t.shot(h, lang, "control_dialog", 0.5f);
    if (!h.tap("btnButton")) return t.missed(lang, "dash", "no button control");
    if (!waitFor<SC_Dash>(h, 2)) return t.missed(lang, "dash", "no take-off");
    t.shot(h, lang, "dash", 0.8f);
}

// A fresh launch with the desktop's own host (its ranking board and notices) and input
// door, as the window runs it; the autopilot flies when asked to.
struct Session {
    // Declared first, so it is built before and destroyed after the other members, which rely on
    // the running engine.
    Harness h;
    AppDelegate app;
    desktop::InputRouter router;
    std::unique_ptr<desktop::HostActivity> host;
    std::unique_ptr<pilot::Autopilot> autopilot;
    GameManager& gm = GameManager::getInstance();

    explicit Session(const std::string& lang, std::vector<std::string> searchPaths = {})
        : h([&] {
              HarnessOptions o = options(lang);
              o.searchPaths = std::move(searchPaths);
              return o;
          }()) {
        desktop::HostActivity::Settings settings;
        settings.classPath = BELLORY_HOST_ACTIVITY_CLASS;
        // Pages (sharing, links) are not opened by a tour.
        settings.opener = [](const std::vector<std::string>&) {
            // Reports a started process without starting one, so the game goes on as if the page
            // had opened.
            desktop::HostActivity::Spawn spawn;
            spawn.started = true;
            return spawn;
        };
        host = std::make_unique<desktop::HostActivity>(std::move(settings));
        host->registerMethods();
        // The autopilot goes first so that what it feeds the router can be pumped in the same
        // frame. The null test lets a walk hand over control or take it back at any time by
        // setting or resetting the pointer.
        engine::Director::getInstance()->setInputPump([this] {
            if (autopilot) autopilot->onFrame();
            router.pumpFrame();
        });
        // Seeding comes after the harness is built and right before launch, so that the game draws
        // the same numbers on each run.
        engine::Random::seed(kSeed);
        h.launch(app);
        gm.setAppFirst(false);
    }
    ~Session() {
        // The pump captures this and must go before the members it uses. The autopilot was built
        // on the router, so it is dropped before the router shuts down. The app and the harness
        // follow after this body, in reverse order of declaration.
        engine::Director::getInstance()->setInputPump(nullptr);
        autopilot.reset();
        router.shutdown();
        host.reset();
    }
    // The cast is needed only because Selection holds a non-const Harness; manta() reads the
    // game's list and does not touch the harness. Null if the id is unknown.
    RefManta* basic() const { return Selection{const_cast<Harness&>(h)}.manta("manta"); }
    // Selection → the basic manta → buttons → take-off → the stage.
    bool takeOff() {
        openSelection(h);
        Selection s{h};
        if (!s.tapManta("manta") || !h.tap("btnButton")) return false;
        // The take-off screen runs in between, so the wait covers both it and the loading of the
        // stage.
        return waitFor<SC_Main>(h, 6);
    }
    // From here on the autopilot flies the stage, as `bellory --autoplay` does.
    void fly() {
        // Takes effect from the next frame on, when the input pump finds the pointer set. It needs
        // no call to the game itself.
        pilot::AutopilotSettings settings;
        settings.seed = kSeed;
        settings.skill = pilot::Skill::Expert;
        autopilot = std::make_unique<pilot::Autopilot>(router, settings);
    }
};

// The satellite in the stage's tree, or null.
EnemySatellite* findSatellite(engine::Node* node) {
    // Depth first, returning the first match in child order. The stage walk calls this at every
    // step while it waits, so the whole tree is searched each time until the satellite exists.
    if (!node) return nullptr;
    if (auto* satellite = dynamic_cast<EnemySatellite*>(node)) return satellite;
    for (engine::Node* child : node->getChildren())
        if (EnemySatellite* found = findSatellite(child)) return found;
    return nullptr;
}

// The index of the stage script's first line with the event, or -1.
int lineOf(const std::string& event) {
    // Reads the script loaded at the time of the call, so it should be asked after take-off. A
    // repeated event yields its first line.
    const auto& list = GameManager::getInstance().getNarrationList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list.at(i)->getEventId() == event) return static_cast<int>(i);
    return -1;
}

// The whole stage flown by the autopilot, shot at each enemy's attack, through the
// ending story to the clear result.
void stage(Tour& t, const std::string& lang) {
    Session s(lang);
    if (!s.takeOff()) return t.missed(lang, "stage", "no stage");
    Harness& h = s.h;
    t.shot(h, lang, "stage_start", 1.0f);
    // The conversation shows in the header.
    h.stepUntil(
        [&] {
            // The label is fetched anew at each step, since the stage may not be the running
            // screen. If no text comes within 20 s the shot is taken anyway.
            auto* eg = h.screen<SC_Main>() ? h.screen<SC_Main>()->getLbEg() : nullptr;
            return eg && !eg->getString().empty();
        },
        20);
    t.shot(h, lang, "stage_conversation", 1.0f);
    if (h.tap("btnPause")) {
        h.step(1);
        t.shot(h, lang, "stage_pause_dialog", 0.5f);
        h.tap("btnClose");
        h.step(1);
    } else {
        // No return here: a missing pause button costs this one shot, and the stage can still be
        // flown.
        t.missed(lang, "stage_pause_dialog", "no pause button");
    }
    // Only now, so that the autopilot's input does not mix with the taps on the pause dialog.
    s.fly();
    // shows is called with a stage that is never null; after is the settling time handed to
    // Tour::shot once it has returned true.
    struct Moment {
        const char* name;
        std::function<bool(SC_Main*)> shows;
        float after;
    };
    auto past = [](const char* event) {
        const int line = lineOf(event);
        return [line](SC_Main* m) { return line >= 0 && m->getIdxStory() > line; };
    };
    // Must follow the order of the script, as each wait starts where the previous shot ended. The
    // flash has no condition of its own: it is taken 4.0 + 3.5 = 7.5 s after the satellite's
    // attack flag is seen, half a second into the growth that begins at 7 s.
    const Moment moments[] = {
        {"stage_fighter_pilot", past("AttackStart"), 2.0f},
        {"stage_laser_turrets", past("AttackLaser"), 2.0f},
        {"stage_laser_boss", past("AttackMax"), 2.0f},
        {"stage_battleship", past("AttackShip"), 2.0f},
        {"stage_robot", past("AttackRobot"), 2.0f},
        {"stage_salmon", past("AttackSalmon"), 1.5f},
        // Once in place it fires its beams after 3 s, and its flash grows 4 s later.
        {"stage_satellite",
         [](SC_Main* m) {
             EnemySatellite* sat = findSatellite(m);
             return sat && sat->getFlagAttack();
         },
         4.0f},
        {"stage_satellite_flash", [](SC_Main*) { return true; }, 3.5f},
    };
    for (const Moment& m : moments) {
        const bool came = h.stepUntil(
            [&] {
                SC_Main* main = h.screen<SC_Main>();
                // A stage that has ended also stops the wait, instead of running out the 200 s;
                // the test below then tells the two cases apart.
                return !main || m.shows(main);
            },
            200);
        if (!came || !h.screen<SC_Main>()) {
            t.missed(lang, m.name, h.screen<SC_Main>() ? "did not come" : "the run ended before");
            // Later moments depend on the same flight, so the walk ends here and only the first
            // missing one is reported.
            return;
        }
        t.shot(h, lang, m.name, m.after);
    }
    if (!waitFor<SC_Story>(h, 120)) return t.missed(lang, "ending_story", "no ending story");
    // Otherwise the autopilot would go on sending input while readStory taps through the pages.
    s.autopilot.reset();  // the story is read by hand
    t.shot(h, lang, "ending_story", 0.7f);
    readStory(h);
    if (!h.screen<SC_Result>()) return t.missed(lang, "result_clear_new_record", "no result");
    t.shot(h, lang, "result_clear_new_record", 8.0f);  // the krill count up
    // The first ranking asks for a name; the desktop host then shows its board.
    if (!h.tap("btnRanking")) return t.missed(lang, "ranking_signup_dialog", "no ranking button");
    h.step(1);
    t.shot(h, lang, "ranking_signup_dialog", 0.5f);
    // The path with the dialog's name picks the field inside this dialog and not another node
    // called tfCode.
    h.tap("LA_RankingDialog/tfCode");
    h.typeText("Bellory");
    h.step(1);
    h.tap("LA_RankingDialog/btnOk");
    h.step(2);
    // Signed up, the ranking button opens the host's board.
    if (!h.find("rankingOverlay")) h.tap("btnRanking");
    if (!h.stepUntil([&] { return h.find("rankingOverlay") != nullptr; }, 3))
        return t.missed(lang, "ranking_overlay", "the host showed no board");
    t.shot(h, lang, "ranking_overlay", 0.5f);
}

// Left alone, the run ends under the battle's fire.
void defeats(Tour& t, const std::string& lang) {
    // The first run has no saved score to beat and so sets a record; the second starts from a high
    // one. No autopilot is created in either.
    for (bool record : {true, false}) {
        Session s(lang);
        const char* name = record ? "result_gameover_new_record" : "result_gameover";
        if (!record) {
            // High enough that an unattended flight is expected to stay below it, which gives the
            // result without a new record.
            s.gm.saveHiscore(s.basic(), 9999);
            // From the third result on, a defeat brings the interstitial.
            s.gm.savePlayCnt();
            // Two plays saved here plus the one about to be flown make the third result, the first
            // to bring the interstitial.
            s.gm.savePlayCnt();
        }
        if (!s.takeOff()) return t.missed(lang, name, "no stage");
        if (!waitFor<SC_Result>(s.h, 400)) return t.missed(lang, name, "no defeat");
        if (!record) {
            if (!s.h.stepUntil([&] { return s.h.find("nendInterstitial") != nullptr; }, 5))
                return t.missed(lang, "ad_interstitial", "no interstitial");
            t.shot(s.h, lang, "ad_interstitial", 1.0f);
            // Must be closed before the result is shot, since it covers the whole screen.
            s.h.tap("nendInterstitial/btnClose");
            s.h.step(1);
        }
        t.shot(s.h, lang, name, 8.0f);
    }
}

// A clear without a new record, on the short stage of the test fixtures (its ending
// line comes at once).
void clearRuns(Tour& t, const std::string& lang) {
    // The extra search path puts the fixture's files in reach of the game, so this walk gets its
    // short stage without any change to the game's code.
    Session s(lang, {BELLORY_SHORT_STAGE});
    s.gm.saveHiscore(s.basic(), 9999);
    if (!s.takeOff()) return t.missed(lang, "result_clear", "no stage");
    Harness& h = s.h;
    if (!waitFor<SC_Story>(h, 30)) return t.missed(lang, "result_clear", "no ending");
    // Reading the ending leads to the result; the check that follows also catches a story that did
    // not finish within readStory's limit.
    readStory(h);
    if (!h.screen<SC_Result>()) return t.missed(lang, "result_clear", "no clear result");
    t.shot(h, lang, "result_clear", 8.0f);
}

void sideGames(Tour& t, const std::string& lang) {
    {
        Session s(lang);
        // The side games' buttons depend on the number of plays, so these are saved before the
        // selection is opened.
        for (int i = 0; i < 6; ++i) s.gm.savePlayCnt();
        openSelection(s.h);
        if (!s.h.tap("btnAlice") || !waitFor<SC_Alice>(s.h, 3))
            return t.missed(lang, "alice_explanation", "no Alice game");
        t.shot(s.h, lang, "alice_explanation", 0.8f);
        // Closes the explanation, which starts the game. The two shots that follow fall about 2 s
        // and 4 s into play.
        s.h.tap("btnOk");
        s.h.step(1);
        t.shot(s.h, lang, "alice_playing", 2.0f);
        t.shot(s.h, lang, "alice_playing_speech", 2.0f);
        if (!s.h.stepUntil([&] { return s.h.find("LA_AliceResult") != nullptr; }, 60))
            return t.missed(lang, "alice_result", "the game did not end");
        t.shot(s.h, lang, "alice_result", 2.0f);
    }
    {
        Session s(lang);
        for (int i = 0; i < 6; ++i) s.gm.savePlayCnt();
        openSelection(s.h);
        if (!s.h.tap("btnMax") || !waitFor<SC_Max>(s.h, 3))
            return t.missed(lang, "max", "no fortune");
        Harness& h = s.h;
        t.shot(h, lang, "max_greeting", 0.8f);
        // Each picture is taken once, at whatever turn it turns up; the flags also tell afterwards
        // which of the two never came.
        bool card = false, present = false;
        // The limit covers taps and waits alike. If the button never shows, 40 waits of 0.3 s give
        // up after about 12 s.
        for (int i = 0; i < 40 && h.screen<SC_Max>(); ++i) {
            SC_Max* max = h.screen<SC_Max>();
            if (!card && max->getCard() && max->getCard()->getLocalZOrder() == 2) {  // turned
                t.shot(h, lang, "max_card", 0.8f);
                card = true;
            }
            if (!present && h.find("LA_InfoDialog")) {
                t.shot(h, lang, "max_present", 0.5f);
                present = true;
                h.tap("btnClose");
                h.step(1);
                break;
            }
            engine::Node* next = h.find("btnNext");
            // While the button is hidden something is still playing, so time passes and the state
            // is looked at again without a tap.
            if (!next || !next->isVisible()) {
                h.advance(0.3f);
                continue;
            }
            h.tap("btnNext");
            h.advance(0.7f);
        }
        // Reported separately after the loop, as one may have been shot without the other.
        if (!card) t.missed(lang, "max_card", "no card was dealt");
        if (!present) t.missed(lang, "max_present", "no present");
    }
    {
        // Max rests an hour after a present.
        Session s(lang);
        for (int i = 0; i < 6; ++i) s.gm.savePlayCnt();
        // Stores the time of a present as if one had just been given, before the selection opens,
        // so the visit falls within the hour of rest.
        s.gm.saveMaxTime();
        openSelection(s.h);
        if (!s.h.tap("btnMax") || !waitFor<SC_Max>(s.h, 3))
            return t.missed(lang, "max_rest", "no fortune");
        s.h.advance(0.8f);
        s.h.tap("btnNext");
        t.shot(s.h, lang, "max_rest", 0.8f);
    }
}

// ---- the contact sheet ------------------------------------------------------------------------

constexpr int kThumbW = 160, kThumbH = 240, kCaptionH = 18, kColumns = 8, kGap = 6;

// The shot's name as pixels: a label drawn offscreen, large, then shrunk like the shots.
engine::Image caption(const std::string& text) {
    engine::Node* root = engine::Node::create();
    engine::Label* label = engine::Label::createWithTTF(text, GameManager::kFontFile, 44);
    label->setAnchorPoint({0, 0.5f});
    // Anchored at its left middle and placed at half the height of the 960-high picture, so the
    // text is centred on row 480, the row the band below is cut around.
    label->setPosition(8, 480);
    root->addChild(label);
    engine::Image full;
    engine::renderToImage(root, nullptr, engine::Size(640, 960), full);
    engine::Image band;
    // 640 × 72 shrinks to 160 × 18, the same quarter scale that takes a 640 × 960 shot to its 160
    // × 240 thumbnail. The 44-point text ends up about 11 pixels high.
    band.width = 640;
    band.height = 72;
    band.rgba.assign(640 * 72 * 4, 0);
    for (int y = 0; y < 72 && !full.empty(); ++y)
        for (int x = 0; x < 640; ++x) {
            // Copies rows 444 to 515, which is 36 either side of the label's middle. Should the
            // rendering come back empty, the loop is skipped and the band stays black.
            const engine::Color4B c = full.pixel(x, 480 - 36 + y);
            std::uint8_t* o = &band.rgba[(y * 640 + x) * 4];
            o[0] = c.r, o[1] = c.g, o[2] = c.b, o[3] = 255;
        }
    return band;
}

// Box-filters src (w × h) into dst at (dx, dy) with the given size.
void shrinkInto(const engine::Image& src, engine::Image& dst, int dx, int dy, int w, int h) {
    // An unreadable picture leaves its place in the sheet at the background colour. The target
    // rectangle is not checked against dst, so the caller must keep it inside.
    if (src.empty()) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Going from 640 to 160 columns, x = 1 averages source columns 4 to 7. When enlarging,
            // the range could be empty; the max keeps at least one pixel in it, so n is never 0 in
            // the division below.
            const int x0 = x * src.width / w, x1 = std::max(x0 + 1, (x + 1) * src.width / w);
            const int y0 = y * src.height / h, y1 = std::max(y0 + 1, (y + 1) * src.height / h);
            unsigned sum[3] = {0, 0, 0}, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const engine::Color4B c = src.pixel(sx, sy);
                    sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, ++n;
                }
            std::uint8_t* o = &dst.rgba[((dy + y) * dst.width + dx + x) * 4];
            for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(sum[k] / n);
            o[3] = 255;
        }
}

bool contactSheet(const std::string& out, const std::vector<std::string>& names) {
    Harness h;  // the game's font and a renderer
    // Rounds up, so 9 shots need (9 + 7) / 8 = 2 rows.
    const int rows = static_cast<int>((names.size() + kColumns - 1) / kColumns);
    engine::Image sheet;
    // One gap before each column and one after the last: 8 × 166 + 6 = 1334 pixels. Heights work
    // the same way, with 264 per row, so two rows make 534.
    sheet.width = kColumns * (kThumbW + kGap) + kGap;
    sheet.height = rows * (kThumbH + kCaptionH + kGap) + kGap;
    sheet.rgba.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 4, 0);
    for (std::size_t i = 0; i < sheet.rgba.size(); i += 4)
        sheet.rgba[i] = 0x1d, sheet.rgba[i + 1] = 0x2b, sheet.rgba[i + 2] = 0x53,
        sheet.rgba[i + 3] = 255;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Shot 9 lands in column 1 of row 1, at x = 6 + 166 = 172 and y = 6 + 264 = 270, with its
        // caption directly under the 240-high picture.
        const int x = kGap + static_cast<int>(i % kColumns) * (kThumbW + kGap);
        const int y = kGap + static_cast<int>(i / kColumns) * (kThumbH + kCaptionH + kGap);
        shrinkInto(engine::Image::load(out + "/" + names[i] + ".png"), sheet, x, y, kThumbW,
                   kThumbH);
        shrinkInto(caption(names[i]), sheet, x, y + kThumbH, kThumbW, kCaptionH);
    }
    return sheet.savePNG(out + "/contact_sheet.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: screen_tour OUT_DIR [--only PATTERN]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    Tour t(argv[1]);
    // Looks at pairs only, so i + 1 is always a valid argument. If the option is repeated, the
    // last pattern wins.
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--only") t.only_ = argv[++i];
    // Has to exist before the first capture writes into it.
    std::filesystem::create_directories(t.out_);

    for (const char* lang : {"en", "ja"}) {
        firstAndLaterLaunch(t, lang);
        selection(t, lang);
        stage(t, lang);
        defeats(t, lang);
        clearRuns(t, lang);
        sideGames(t, lang);
    }

    std::vector<std::string> names;
    // Captured shots only, so the sheet has no holes for missed or filtered ones.
    for (const Shot& s : t.shots_) names.push_back(s.name);
    if (!contactSheet(t.out_, names)) {
        std::fprintf(stderr, "tour: could not write the contact sheet\n");
        t.failed_ = true;
    }

    // Report: every finding, excepted or not.
    std::ofstream report(t.out_ + "/overlaps.txt");
    // used counts findings that were excused, not entries of the lists; one entry may excuse many.
    int violations = 0, used = 0;
    for (const Shot& s : t.shots_)
        for (const OverlapFinding& f : s.findings) {
            std::string line;
            // The allowed list is asked first, so a finding covered by both lists is reported as
            // allowed.
            if (const auto* e = engine::testing::excepted(kAllowed, s.name, f)) {
                line =
                    "allowed  " + s.name + ": " + engine::testing::describe(f) + " — " + e->reason;
                ++used;
            } else if (const auto* b = engine::testing::excepted(kBeingFixed, s.name, f)) {
                line =
                    "fixing   " + s.name + ": " + engine::testing::describe(f) + " — " + b->reason;
                ++used;
            } else {
                line = "VIOLATION " + s.name + ": " + engine::testing::describe(f);
                ++violations;
            }
            std::printf("%s\n", line.c_str());
            report << line << "\n";
        }
    // Entries that matched nothing: stale exceptions, or faults the check cannot see.
    auto unused = [&](const std::vector<OverlapException>& list, const char* what) {
        for (const OverlapException& e : list) {
            bool any = false;
            for (const Shot& s : t.shots_)
                for (const OverlapFinding& f : s.findings)
                    any = any || engine::testing::matches(e, s.name, f);
            // Tests each entry by itself with matches(), so an entry counts as used even where an
            // earlier one already excused the same finding. With --only, entries for shots left
            // out are listed too; the list has no effect on the exit status.
            if (any) continue;
            const std::string line = std::string("unused ") + what + ": " + e.shot + " " + e.first +
                                     " / " + e.second + " — " + e.reason;
            std::printf("%s\n", line.c_str());
            report << line << "\n";
        }
    };
    unused(kAllowed, "exception");
    unused(kBeingFixed, "being fixed");
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char summary[160];
    std::snprintf(summary, sizeof summary, "%zu shots, %d violations, %d exceptions used, %.1f s",
                  t.shots_.size(), violations, used, secs);
    std::printf("%s\n", summary);
    report << summary << "\n";
    // Comes before the violations: with shots missing, the count of findings is incomplete and a
    // status of 0 or 1 would mislead.
    if (t.failed_) return 2;
    return violations ? 1 : 0;
}
