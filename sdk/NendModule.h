// NendModule: the banner module of the advertising SDK. On the desktop there is
// no ad network: a banner is a house panel, a strip along the bottom edge of
// the screen drawn in the director's overlay (above every scene, across scene
// changes). Banner events are posted as NOTIFICATION with a NendResult.
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace engine {
class Node;
}

class NendModule {
public:
    // Custom event name of the banner notifications.
    static constexpr const char* NOTIFICATION = "NENDVIEW_DELEGATE_NOTIFICATION";
    // Statuses of the banner notification.
    static constexpr int STATUS_RECEIVED = 0;
    static constexpr int STATUS_FAILED = 1;
    static constexpr int STATUS_CLICKED = 2;
    // Height of the banner strip, in design units.
    static constexpr float kBannerHeight = 64.0f;

    // Creates the banner for spotId at the bottom edge (hidden until showNADView);
    // a second call for the same spot keeps one banner. adjustSize: scale to the
    // screen width (the desktop strip always spans it). A null or empty key or
    // spot id creates nothing and posts STATUS_FAILED.
    static void createNADViewBottom(const char* apiKey, const char* spotId, bool adjustSize);
    // Every created banner becomes visible.
    static void showNADView();
    // That spot's banner is hidden (it stays created).
    static void hideNADView(const char* spotId);
    // Every banner is hidden.
    static void hideNADView();

    // --- Inspection (desktop stand-in; tests and the host) ---
    static std::vector<std::string> bannerSpots();
    static bool isBannerVisible(const std::string& spotId);
    // The panel node of a spot's banner, or null.
    static engine::Node* bannerNode(const std::string& spotId);
    // Forgets every banner and removes the panels.
    static void reset();
};
