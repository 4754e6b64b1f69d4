// NendInterstitialModule: the interstitial module of the advertising SDK. On
// the desktop, loading takes loadDelaySec of game time and then posts
// LOAD_RESULT_NOTIFICATION; showing covers the screen with a house panel (in the
// director's overlay, modal) and posts SHOW_RESULT_NOTIFICATION; tapping the
// panel posts CLICK_RESULT_NOTIFICATION and closes it. Every notification
// carries a NendResult (status, spot id). Main thread only.
#pragma once

#include <string>

namespace engine {
class Node;
}

class NendInterstitialModule {
public:
    static constexpr const char* LOAD_RESULT_NOTIFICATION =
        "NEND_INTERSTITIAL_DELEGATE_LOAD_RESULT_WITH_SPOTID_NOTIFICATION";
    static constexpr const char* SHOW_RESULT_NOTIFICATION =
        "NEND_INTERSTITIAL_DELEGATE_SHOW_RESULT_WITH_SPOTID_NOTIFICATION";
    static constexpr const char* CLICK_RESULT_NOTIFICATION =
        "NEND_INTERSTITIAL_DELEGATE_CLICK_RESULT_WITH_SPOTID_NOTIFICATION";

    // Load statuses (0 = loaded).
    static constexpr int LOAD_SUCCESS = 0;
    static constexpr int LOAD_FAILED_AD_REQUEST = 1;
    static constexpr int LOAD_INVALID_RESPONSE_TYPE = 2;
    static constexpr int LOAD_FAILED_AD_INCOMPLETE = 3;
    static constexpr int LOAD_FAILED_AD_DOWNLOAD = 4;
    // Show statuses (0 = shown).
    static constexpr int SHOW_SUCCESS = 0;
    static constexpr int SHOW_LOAD_INCOMPLETE = 1;
    static constexpr int SHOW_REQUEST_INCOMPLETE = 2;
    static constexpr int SHOW_ALREADY = 3;
    // Click statuses.
    static constexpr int CLICK_DOWNLOAD = 0;
    static constexpr int CLICK_CLOSE = 1;

    // Starts loading an interstitial for spotId; the outcome is posted after the
    // load delay (LOAD_FAILED_AD_REQUEST for a null or empty key, or a spot id that
    // is not a number). A new request replaces one still loading.
    static void createNADInterstitial(const char* apiKey, const char* spotId);
    // Covers the screen with the loaded interstitial and posts the show result.
    static void showNADInterstitialView();

    // --- Desktop stand-in settings and inspection ---
    // Game time a load takes, in seconds (default 0.5). Negative: loads never
    // finish on their own (tests post the notifications themselves).
    static void setLoadDelay(float seconds);
    static bool isLoading();
    static bool isLoaded();
    static bool isShowing();
    // The covering panel, or null.
    static engine::Node* panelNode();
    // Closes the panel as its close button does (posts CLICK_CLOSE).
    static void close();
    // Drops any load, loaded ad and panel; the delay returns to its default.
    static void reset();
};
