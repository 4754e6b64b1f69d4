// CustomEvent: the names of the game's own custom events, raised and heard
// through the engine's event dispatcher.
#pragma once

class CustomEvent {
public:
    // Raised by the satellite's beams as they end; every live salmon dies on it.
    // No payload.
    static const char* const SALMON_DEAD;
};
