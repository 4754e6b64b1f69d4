// NendOverlay: what the two ad module stand-ins share: the overlay their panels
// live in (the director's notification node, made when the host has none), the
// spot id as a number, and posting a notification with its NendResult.
#pragma once

#include <string>

namespace engine {
class Node;
}

class NendOverlay {
public:
    // The director's notification node; a plain full-screen node is installed
    // when there is none yet (other overlay users add to the same node).
    static engine::Node* root();
    // The spot id's decimal value, or 0 when it is not a plain decimal number.
    static int spotNumber(const std::string& spotId);
    // Dispatches name with a NendResult{status, spotId} as its user data.
    static void post(const char* name, int status, int spotId);
    // Calls fn once, delaySec of game time from now (0: the next frame); a new
    // call with the same key replaces the waiting one.
    static void later(const std::string& key, float delaySec, void (*fn)());
    static void cancel(const std::string& key);
};
