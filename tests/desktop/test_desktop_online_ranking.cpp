// The host's ranking methods with an online service set: the board shown is the
// service's top ten with the player's own online rank, fetched while a short loading
// board is up; a service that cannot be reached gives this computer's board marked
// offline; the local board records every score either way.
#include "FakeRankingService.h"
#include "GameSettings.h"
#include "HostActivity.h"
#include "RankingOverlay.h"

#include <engine/core/Application.h>
#include <engine/core/Director.h>
#include <engine/scene/Label.h>
#include <engine/scene/Scene.h>
#include <engine/testing/Harness.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using desktop::HostActivity;
using desktop::RankingOverlay;
using desktop::RankingSource;
using desktop_test::FakeRankingService;
using engine::testing::Harness;

// Compared with the whole text of the source line, so a change to its wording or its dash in the
// overlay must be made here as well.
constexpr const char* kOfflineLine = "Offline \u2014 showing this computer's scores";

// A test gives startHost() the URL of a fake service or of a closed one, calls a ranking method on
// the host, runs settle() until the worker is idle, and then reads the overlay's labels by their
// path in the scene.
class DesktopOnlineRanking : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        h_.step(1);
    }

    // Returns void because the fatal ASSERT macros can only be used in a function that returns
    // nothing. The tests call it first, since settle() and the checks use host_ without looking
    // for null.
    void startHost(const std::string& url) {
        HostActivity::Settings settings;
        settings.classPath = BELLORY_HOST_ACTIVITY_CLASS;
        // The stub ignores its arguments and answers Spawn{true}, so no test opens anything
        // outside the process.
        settings.opener = [](const std::vector<std::string>&) { return HostActivity::Spawn{true}; };
        settings.rankingServer = url;
        // Short timeouts let an unanswered request be given up well before settle() runs out of
        // passes.
        settings.rankingTimeouts = {0.5, 0.5, 0.5};
        host_ = std::make_unique<HostActivity>(std::move(settings));
        ASSERT_TRUE(host_->registerMethods());
        ASSERT_NE(host_->onlineRanking(), nullptr);
    }
    // Frames of 1/60 s, as the desktop loop runs them, until the worker is done.
    void settle() {
        // Each pass moves the host and the scene by one frame before asking busy(), so at least
        // one frame runs even with an idle worker. The loop gives up after 2000 passes, which is
        // at least ten seconds of sleeping, and reports a failure instead of hanging.
        for (int i = 0; i < 2000; ++i) {
            host_->update(Harness::kFrameSec);
            h_.step(1);
            if (!host_->onlineRanking()->busy()) return;
            // The worker runs in real time while the frames only advance game time, so without
            // this pause the passes could be used up before a reply arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the online ranking's worker did not finish";
    }
    // A missing node, or one that is not a label, gives a text that holds the path, so a failed
    // comparison shows which label was absent and nothing dereferences null.
    std::string text(const std::string& path) const {
        auto* label = dynamic_cast<engine::Label*>(h_.find(path));
        return label ? label->getString() : "<no label " + path + ">";
    }
    // The service is destroyed on return, after its URL has been copied into the result, which
    // leaves an address where nothing answers any more.
    static std::string closedUrl() {
        FakeRankingService gone;
        return gone.url();
    }

    // Declared before host_, so the host is destroyed first, while the harness still exists.
    Harness h_;
    std::unique_ptr<HostActivity> host_;
};

TEST_F(DesktopOnlineRanking, TheBoardShownIsTheServicesTopTenWithThePlayersOnlineRank) {
    FakeRankingService service;
    const int others[] = {900, 700, 400, 300, 250, 200, 150, 100, 90, 80, 70};
    // Eleven players and the namesake are more than the ten rows of a board, so the test also
    // shows where the list is cut off.
    for (int i = 0; i < 11; ++i) service.addScore("player" + std::to_string(i), 0, others[i]);
    service.addScore("くま", 0, 800);  // someone else of the same name
    startHost(service.url());

    host_->signupAndSendRanking("くま", 500, 0);
    // A single frame, before settle(), catches the board while it is still loading: a status text
    // and no rows yet.
    h_.step(1);
    EXPECT_EQ(text("rankingOverlay/lbRankingEmpty"), "Loading…") << "a loading board at once";
    EXPECT_EQ(text("rankingOverlay/lbRankingSource"), "Connecting to the online ranking…");
    EXPECT_EQ(h_.find("rankingOverlay/lbName1"), nullptr);

    settle();
    EXPECT_EQ(text("rankingOverlay/lbRankingSource"), "Online ranking: every player");
    EXPECT_EQ(text("rankingOverlay/lbRankingTitle"), "Ranking");
    // Above 500 stand 900, the namesake's 800 and 700, which makes the player fourth.
    EXPECT_EQ(text("rankingOverlay/lbRankingYou"), "Your rank: 4");
    EXPECT_EQ(text("rankingOverlay/lbName2"), "くま");
    EXPECT_EQ(text("rankingOverlay/lbScore2"), "800");
    EXPECT_EQ(text("rankingOverlay/lbName4"), "くま");
    EXPECT_EQ(text("rankingOverlay/lbScore4"), "500");
    // The order is 900, 800, 700, 500, 400, 300, 250, 200, 150, 100, so the tenth row belongs to
    // player7 with 100, and the 90, 80 and 70 below it get no row.
    EXPECT_EQ(text("rankingOverlay/lbName10"), "player7");
    EXPECT_EQ(h_.find("rankingOverlay/lbName11"), nullptr);
    EXPECT_EQ(h_.find("rankingOverlay/lbRankingEmpty"), nullptr);
    // Rows 2 and 4 carry the same name, so the colour can only differ if the overlay tells the
    // player's row by something other than the name.
    auto* mine = dynamic_cast<engine::Label*>(h_.find("rankingOverlay/lbName4"));
    auto* namesake = dynamic_cast<engine::Label*>(h_.find("rankingOverlay/lbName2"));
    ASSERT_TRUE(mine && namesake);
    EXPECT_NE(mine->getColor(), namesake->getColor())
        << "only the player's own row is drawn as theirs, not a namesake's";

    EXPECT_EQ(host_->board().standing(0, "くま")->score, 500) << "the local board records too";
    // Nothing is left in the outbox once the service has taken the score.
    EXPECT_EQ(host_->onlineRanking()->waiting(), 0);
    EXPECT_EQ(service.signUps(), 1);

    // sendRanking queues for the signed-up name; presentRanking shows board 0 again.
    host_->sendRanking(950, 0);
    // The new 950 beats the 900 at the top. Rank 1 on the fetched board shows that the queued
    // score reached the service before the board was read.
    host_->presentRanking();
    settle();
    EXPECT_EQ(text("rankingOverlay/lbRankingYou"), "Your rank: 1");
    EXPECT_EQ(text("rankingOverlay/lbName1"), "くま");
    EXPECT_EQ(text("rankingOverlay/lbScore1"), "950");
}

TEST_F(DesktopOnlineRanking, AServiceThatCannotBeReachedShowsTheLocalBoardMarkedOffline) {
    startHost(closedUrl());
    // A second local score gives the offline board something to rank against: 500 beats 300, hence
    // "1 of 2". The offline line carries this total, while the online one shows the rank alone.
    host_->board().submit(0, "ika", 300);
    host_->signupAndSendRanking("kuma", 500, 0);
    settle();
    EXPECT_EQ(text("rankingOverlay/lbRankingSource"), kOfflineLine);
    EXPECT_EQ(text("rankingOverlay/lbName1"), "kuma");
    EXPECT_EQ(text("rankingOverlay/lbName2"), "ika");
    EXPECT_EQ(text("rankingOverlay/lbRankingYou"), "Your rank: 1 of 2");
    EXPECT_EQ(host_->onlineRanking()->waiting(), 1) << "the score waits in the outbox";
    EXPECT_FALSE(host_->onlineRanking()->reachable());
}

TEST_F(DesktopOnlineRanking, ABoardClosedWhileLoadingStaysClosed) {
    FakeRankingService service;
    // The stall keeps the fetch under way while the test steps a frame and closes the board.
    service.stall(200);
    startHost(service.url());
    host_->presentRanking();
    h_.step(1);
    ASSERT_NE(RankingOverlay::current(), nullptr);
    // Closes the loading board as a player would, with the reply still to come. When it arrives
    // during settle(), it must not bring up a new overlay.
    RankingOverlay::current()->close();
    settle();
    EXPECT_EQ(RankingOverlay::current(), nullptr) << "the fetched board reopened a closed one";

    // Two calls in a row: only the board of the last is filled in.
    host_->presentRanking();
    // The first call asks for board 0, titled "Ranking", and this one for board 1. The title and
    // the score of 10 checked below belong to board 1, so the reply for board 0 must not overwrite
    // them.
    host_->signupAndSendRanking("kuma", 10, 1);
    settle();
    EXPECT_EQ(text("rankingOverlay/lbRankingTitle"), "Alice game ranking");
    EXPECT_EQ(text("rankingOverlay/lbScore1"), "10");
}

// Shows the overlay directly, without a host or a service, once for each pair of language and
// source.
TEST_F(DesktopOnlineRanking, EveryLineOfTheOnlineBoardsHasItsGlyphsInBothLanguages) {
    for (const auto language : {engine::LanguageType::ENGLISH, engine::LanguageType::JAPANESE}) {
        engine::Application::setCurrentLanguage(language);
        for (const RankingSource source :
             {RankingSource::Loading, RankingSource::Online, RankingSource::Offline}) {
            desktop::RankingView view;
            view.source = source;
            view.top = {{1, "kuma", 10}};
            // The middle value is the number of ranked players. It is 0 here, with rank 1 and a
            // score of 10.
            view.player = desktop::RankingStanding{1, 0, 10};
            RankingOverlay* overlay = RankingOverlay::show(view);
            ASSERT_NE(overlay, nullptr);
            for (const char* name : {"lbRankingSource", "lbRankingYou", "lbRankingTitle"}) {
                auto* label = dynamic_cast<engine::Label*>(overlay->getChildByName(name));
                ASSERT_NE(label, nullptr) << name;
                // The rank line may be empty, so only the other two must hold text, but its glyphs
                // are checked as well. The std::string makes this a comparison of contents, not of
                // pointers.
                if (name != std::string("lbRankingYou")) {
                    EXPECT_FALSE(label->getString().empty()) << name;
                }
                EXPECT_TRUE(label->findMissingGlyphs().empty())
                    << name << " '" << label->getString() << "'";
            }
            // Closed before the next pass, so that each view gets an overlay of its own.
            overlay->close();
        }
    }
    // The language is set for the whole application, so it goes back to English for later tests
    // that compare English texts.
    engine::Application::setCurrentLanguage(engine::LanguageType::ENGLISH);
}

}  // namespace
