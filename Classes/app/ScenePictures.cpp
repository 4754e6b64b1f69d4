/*
 * Asks the texture cache to load pictures ahead of their use, and holds the fixed lists of names
 * for it. Each list has the type fetch takes, so it can be passed on as it stands; fetch keeps the
 * batch the cache returns, and release cancels the batches kept so far. The lists overlap in
 * places, so a renamed picture may have to be changed in more than one.
 */
#include "app/ScenePictures.h"

// Calls add up: each one appends its own batch, and none replaces or cancels an earlier one. The
// byte figure goes to the cache unchanged.
void PicturesAhead::fetch(const std::vector<std::string>& names, std::size_t aheadBytes) {
    batches_.push_back(engine::TextureCache::getInstance().prefetch(names, aheadBytes));
}

void PicturesAhead::release() {
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    for (engine::TextureCache::PrefetchBatch batch : batches_) cache.cancelPrefetch(batch);
    // Forgetting the batches after cancelling them makes a second release do nothing and leaves
    // the object ready for another fetch.
    batches_.clear();
}

// The list does not follow the story file: a picture that a line names through its imgId is
// fetched with this list only if it is also written here.
const std::vector<std::string>& openingStoryPictures() {
    // Built on the first call, which the language makes thread-safe, and shared by later calls;
    // the returned reference therefore stays valid after the call.
    static const std::vector<std::string> kPictures = {
        "story_bg.png",    "text_box.png",     "btn_skip.png",
        "btn_skip_on.png", "btn_skip_off.png", "btn_next.png",
        "btn_next_on.png", "btn_next_off.png", "story_op_01.png",
    };
    return kPictures;
}

const std::vector<std::string>& titlePictures() {
    static const std::vector<std::string> kPictures = {
        "title_bg.png",      "title_logo.png", "btn_start.png",   "btn_start_on.png",
        "btn_start_off.png", "btn_lond.png",   "btn_lond_on.png", "btn_lond_off.png",
        "btn_vio.png",       "btn_vio_on.png", "btn_vio_off.png",
    };
    return kPictures;
}

// Holds manta.png in its unlocked form and six other mantas as "_shadow" pictures, whatever the
// player has released. The unlocked picture of those six is not in the list.
const std::vector<std::string>& selectionPictures() {
    static const std::vector<std::string> kPictures = {
        "select_header.png",        "btn_menu_story.png",
        "btn_menu_story_on.png",    "btn_menu_story_off.png",
        "btn_menu_ranking.png",     "btn_menu_ranking_on.png",
        "btn_menu_ranking_off.png", "btn_menu_max.png",
        "btn_menu_max_on.png",      "btn_menu_max_off.png",
        "btn_menu_alice.png",       "btn_menu_alice_on.png",
        "btn_menu_alice_off.png",   "bg_sky.png",
        "bg_cloud_00.png",          "bg_sea_s_03.png",
        "bg_sea_s_02.png",          "bg_sea_s_01.png",
        "bg_sea_s_00.png",          "item_frame.png",
        "icon_okiami.png",          "manta.png",
        "mantared_shadow.png",      "mantabig_shadow.png",
        "mantagreen_shadow.png",    "mantablack_shadow.png",
        "mantax_shadow.png",        "mantany_shadow.png",
    };
    return kPictures;
}

const std::vector<std::string>& controlDialogPictures() {
    static const std::vector<std::string> kPictures = {
        "dialog_l.png",
        "btn_ctrl_button.png",
        "btn_ctrl_button_on.png",
        "btn_ctrl_button_off.png",
        "btn_ctrl_slider.png",
        "btn_ctrl_slider_on.png",
        "btn_ctrl_slider_off.png",
        "btn_x.png",
        "btn_x_on.png",
        "btn_x_off.png",
    };
    return kPictures;
}

// None of these names is in stageStartPictures, so fetching one list does not cover the other.
const std::vector<std::string>& takeOffPictures() {
    static const std::vector<std::string> kPictures = {
        "bg_ground.png",     "bg_grass.png",          "sprites_wuzo_s.png",
        "sprites_manta.png", "sprites_sea_speed.png",
    };
    return kPictures;
}

// Names the pictures of both controls, the up and down buttons and the slider, because the list
// does not look at the chosen control type.
const std::vector<std::string>& stageStartPictures() {
    static const std::vector<std::string> kPictures = {
        "ctrl_up.png",     "ctrl_down.png",      "slider_bar.png",      "slider_progress.png",
        "slider_ball.png", "slider_ball_on.png", "slider_ball_off.png", "status.png",
        "btn_pause.png",   "btn_pause_on.png",   "btn_pause_off.png",   "header.png",
        "btn_skip.png",    "btn_skip_on.png",    "btn_skip_off.png",    "bg_sky_blue.png",
        "bg_sky_red.png",  "bg_sky.png",         "bg_cloud_00.png",     "bg_sea_s_03.png",
        "bg_sea_s_02.png", "bg_enemy_00.png",    "bg_sea_s_01.png",     "bg_sea_s_00.png",
        "okiami.png",
    };
    return kPictures;
}

// Do not sort this list or strip its duplicates: enemy_robot_side.png stands in it twice on
// purpose, and the ending story's pictures come last because they are needed last.
const std::vector<std::string>& stagePictures() {
    static const std::vector<std::string> kPictures = {
        "icon_wuzo.png",
        "obj_cloud.png",
        "str_posi_hyuu.png",
        "icon_papa2.png",
        "str_posi_hajimari.png",
        "str_okiami.png",
        "str_posi_shisha.png",
        "icon_pilot.png",
        "enemy_fighter.png",
        "str_posi_ikari.png",
        "str_nega_yamete.png",
        "en_missile.png",
        "particle_misile5.png",
        "particle_texture.png",
        "str_nega_gaaaa.png",
        "str_nega_sos.png",
        "str_okiami_must.png",
        "str_nega_hirani.png",
        "str_nega_bacana.png",
        "str_nega_kaeru.png",
        "icon_max.png",
        "enemy_rasar.png",
        "enemy_max.png",
        "str_nega_nante.png",
        "str_nega_choushi.png",
        "str_nega_god.png",
        "str_nega_made.png",
        "enemy_ship.png",
        "target.png",
        "icon_robot.png",
        "enemy_robot.png",
        "enemy_robot_side.png",
        // Shown again after its first showing has been dropped as idle.
        "enemy_robot_side.png",
        "enemy_ship_max.png",
        "enemy_robot_max.png",
        "enemy_robot_max_side.png",
        "icon_salmon.png",
        "enemy_salmon.png",
        "enemy_salmon_red.png",
        "en_eddie.png",
        "enemy_salmon_dead.png",
        // The ending story, opened in the stage's last frame.
        "story_bg.png",
        "text_box.png",
        "btn_next.png",
        "btn_next_on.png",
        "btn_next_off.png",
        "story_end_01.png",
    };
    return kPictures;
}

// The btn_lond and btn_vio pictures are also in titlePictures, and icon_okiami.png is in
// selectionPictures. The last entry is a .jpg, so the extension cannot be assumed and has to be
// written out with each name.
const std::vector<std::string>& resultPictures() {
    static const std::vector<std::string> kPictures = {
        "result_bg.png",
        "result_gameover.png",
        "result_board.png",
        "icon_okiami.png",
        "btn_retry.png",
        "btn_retry_on.png",
        "btn_retry_off.png",
        "btn_ranking.png",
        "btn_ranking_on.png",
        "btn_ranking_off.png",
        "btn_share.png",
        "btn_share_on.png",
        "btn_share_off.png",
        "btn_title.png",
        "btn_title_on.png",
        "btn_title_off.png",
        "btn_app.png",
        "btn_app_on.png",
        "btn_app_off.png",
        "stamp_toberu.png",
        "str_newrecord.png",
        "btn_lond.png",
        "btn_lond_on.png",
        "btn_lond_off.png",
        "btn_vio.png",
        "btn_vio_on.png",
        "btn_vio_off.png",
        "btn_next_android.png",
        "btn_next_android_on.png",
        "btn_next_android_off.png",
        "lond_android.jpg",
    };
    return kPictures;
}
