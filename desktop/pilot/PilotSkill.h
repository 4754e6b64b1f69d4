// PilotSkill: how well the autopilot plays. A pilot sees the screen late (its
// reaction delay: it decides from what was shown that long ago) and aims with
// noise (a steady misjudgement of where each thing on screen is, and of where
// it means to fly). Everything else — what it knows of the game, how it plans —
// is the same at every level.
#pragma once

#include <optional>
#include <string>

namespace pilot {

enum class Skill { Novice, Good, Expert };

struct SkillProfile {
    // What the screen showed this long ago is what the pilot acts on, in ms.
    int reactionMs = 250;
    // Spread (one standard deviation, design units) of the pilot's misjudgement
    // of each object's height and of the height it aims for.
    float aimNoise = 25.0f;
};

SkillProfile profileOf(Skill skill);
// "novice", "good", "expert".
const char* skillName(Skill skill);
std::optional<Skill> parseSkill(const std::string& name);

// The reaction delay in whole game frames of 1/60 s.
int reactionFrames(const SkillProfile& profile);

}  // namespace pilot
