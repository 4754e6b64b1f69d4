// The whole screen tour, run as the script runs it, into a temporary folder: every
// screen the game has is shot in both languages, and no shot has an overlap that is
// neither an allowed exception nor a fault being fixed.
#include <engine/render/Image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#ifdef BELLORY_SCREEN_TOUR

namespace {

// What a player meets; the tour must reach every one of these in each language.
const char* const kShots[] = {
    "first_splash",
    "first_intro",
    "first_opening_story",
    "first_title",
    "title",
    "select",
    "select_locked_manta",
    "select_not_enough_krill",
    "select_present_code_manta",
    "present_code_input",
    "present_wrong_code",
    "control_dialog",
    "dash",
    "stage_start",
    "stage_conversation",
    "stage_pause_dialog",
    "stage_fighter_pilot",
    "stage_laser_turrets",
    "stage_laser_boss",
    "stage_battleship",
    "stage_robot",
    "stage_salmon",
    "stage_satellite",
    "stage_satellite_flash",
    "ending_story",
    "result_clear_new_record",
    "result_clear",
    "result_gameover_new_record",
    "result_gameover",
    "ranking_signup_dialog",
    "ranking_overlay",
    "ad_interstitial",
    "alice_explanation",
    "alice_playing",
    "alice_playing_speech",
    "alice_result",
    "max_greeting",
    "max_card",
    "max_present",
    "max_rest",
};

// The loop starts at the second pixel and compares the four bytes of each with the first, so an
// image of one pixel or none counts as flat.
bool flat(const engine::Image& image) {
    for (std::size_t i = 4; i < image.rgba.size(); i += 4)
        if (std::memcmp(&image.rgba[i], &image.rgba[0], 4) != 0) return false;
    return true;
}

TEST(ScreenTour, ShootsEveryScreenInBothLanguagesWithNoUnexceptedOverlap) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("bellory-tour-" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would let old shots pass for new ones.
    std::filesystem::remove_all(out);
    // The dummy drivers let the tour run without a display or sound device. The log lies beside
    // the folder, not in it, because the shell opens the log before the tour starts, when the
    // folder does not exist.
    const std::string command = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") +
                                BELLORY_SCREEN_TOUR + "' '" + out.string() + "' > '" +
                                out.string() + ".log' 2>&1";
    // system() returns a wait status, so the exit code has a meaning just when the process exited
    // normally.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see " << out.string() << ".log";

    for (const char* lang : {"en", "ja"})
        for (const char* shot : kShots) {
            const std::string name = std::string(lang) + "_" + shot;
            SCOPED_TRACE(name);
            const engine::Image image = engine::Image::load((out / (name + ".png")).string());
            // Fatal, so the size and pixel checks below have an image to read.
            ASSERT_FALSE(image.empty()) << "missing or undecodable";
            EXPECT_EQ(image.width, 640);
            EXPECT_EQ(image.height, 960);
            EXPECT_FALSE(flat(image)) << "one flat colour";
        }
    EXPECT_FALSE(engine::Image::load((out / "contact_sheet.png").string()).empty());

    std::ifstream report(out / "overlaps.txt");
    std::stringstream text;
    text << report.rdbuf();
    // A missing report gives empty text, which passes this check; the next one catches it. The
    // leading space there keeps "10 violations" from passing as "0 violations".
    EXPECT_EQ(text.str().find("VIOLATION"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(" 0 violations"), std::string::npos) << text.str();

    std::filesystem::remove_all(out);
    // The log is outside the folder, so removing the folder does not take it along.
    std::filesystem::remove(out.string() + ".log");
}

}  // namespace

#endif
