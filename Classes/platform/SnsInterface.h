// SnsInterface: sharing a message with a screenshot, and opening web or store
// pages, through the host activity (class path: BELLORY_HOST_ACTIVITY_CLASS).
#pragma once

#include <string>

class SnsInterface {
public:
    // The share message for text: "<text> #BELLORY <maker's page>" and six blanks.
    static std::string shareMessage(const char* text);

    // Drops the texture cached under imagePath (the file is rewritten by every
    // capture), then hands the share message and imagePath to the host's "tweet".
    // False when either argument is null or the host has no "tweet"; no caller
    // needs the result.
    static bool tweet(const char* text, const char* imagePath);
    // Asks the host to open url outside the game; nothing when the host has no
    // "openBrowser" or url is null.
    static void openBrowser(const char* url);
};
