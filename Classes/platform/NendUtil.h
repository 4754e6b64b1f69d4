// NendUtil: the game's one place for advertisements. A banner at the bottom of
// the Alice game, an interstitial on the result screen; removeAd clears both
// when the player reaches the manta selection or the main stage. Keys and spot
// ids are build settings (GameSettings.h).
#pragma once

class NendUtil {
public:
    // Banner: create at the bottom edge, show, and add one more (idle) listener
    // for the banner notification.
    static void show_bn(const char* apiKey, const char* spotId);
    static void stop_bn(const char* spotId);
    static void show_bn_main();
    static void stop_bn_main();

    // Interstitial: start loading, and add a load-result listener (shows the
    // interstitial on status 0) and a show-result listener (on status 0 drops
    // every load-result and click-result listener).
    static void show_is(const char* apiKey, const char* spotId);
    static void show_is_title();
    static void show_is_result();

    // Hides every banner and drops every load-result and click-result listener,
    // so an interstitial still loading is never shown.
    static void removeAd();
};
