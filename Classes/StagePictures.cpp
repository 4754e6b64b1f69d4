/*
 * Supplies one fixed, ordered list of picture names, built on the first call and shared by later
 * ones.
 */
#include "StagePictures.h"

// Returns a reference to a function-local static, so callers share one vector and need no copy.
// Order and repeats both carry meaning: "enemy_robot_side.png" stands twice because it is needed
// at two points, and sorting the list or removing duplicates would lose the second one.
const std::vector<std::string>& stagePictures() {
    static const std::vector<std::string> kPictures = {
        "icon_wuzo.png", "obj_cloud.png", "str_posi_hyuu.png", "icon_papa2.png",
        "str_posi_hajimari.png", "str_okiami.png", "str_posi_shisha.png", "icon_pilot.png",
        "enemy_fighter.png", "str_posi_ikari.png", "str_nega_yamete.png", "en_missile.png",
        "particle_misile5.png", "particle_texture.png", "str_nega_gaaaa.png", "str_nega_sos.png",
        "str_okiami_must.png", "str_nega_hirani.png", "str_nega_bacana.png", "str_nega_kaeru.png",
        "icon_max.png", "enemy_rasar.png", "enemy_max.png", "str_nega_nante.png",
        "str_nega_choushi.png", "str_nega_god.png", "str_nega_made.png", "enemy_ship.png",
        "target.png", "icon_robot.png", "enemy_robot.png", "enemy_robot_side.png",
        // Shown again after its first showing has been dropped as idle.
        "enemy_robot_side.png", "enemy_ship_max.png", "enemy_robot_max.png",
        "enemy_robot_max_side.png", "icon_salmon.png", "enemy_salmon.png",
        "enemy_salmon_red.png", "en_eddie.png", "enemy_salmon_dead.png",
        // The ending story, opened in the stage's last frame.
        "story_bg.png", "text_box.png", "btn_next.png", "btn_next_on.png", "btn_next_off.png",
        "story_end_01.png",
    };
    return kPictures;
}
