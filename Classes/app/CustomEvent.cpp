/*
 * Defines the event name once, so sender and listener cannot differ.
 */
#include "app/CustomEvent.h"

const char* const CustomEvent::SALMON_DEAD = "SalmonDead";
