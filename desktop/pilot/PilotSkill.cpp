/*
 * Maps each skill level to its numbers and its name, and turns the reaction delay into game
 * frames.
 */
#include "PilotSkill.h"

#include <cmath>

namespace pilot {

SkillProfile profileOf(Skill skill) {
    switch (skill) {
        case Skill::Novice:
            return {400, 45.0f};
        case Skill::Expert:
            return {150, 12.0f};
        case Skill::Good:
            break;
    }
    return {250, 25.0f};
}

const char* skillName(Skill skill) {
    switch (skill) {
        case Skill::Novice:
            return "novice";
        case Skill::Expert:
            return "expert";
        case Skill::Good:
            break;
    }
    return "good";
}

// Compares with skillName exactly, case included; any other text gives nullopt.
std::optional<Skill> parseSkill(const std::string& name) {
    for (Skill s : {Skill::Novice, Skill::Good, Skill::Expert})
        if (name == skillName(s)) return s;
    return std::nullopt;
}

int reactionFrames(const SkillProfile& profile) {
    // 400 ms gives 24 frames, 250 ms gives 15 and 150 ms gives 9.
    return static_cast<int>(std::lround(profile.reactionMs * 60.0 / 1000.0));
}

}  // namespace pilot
