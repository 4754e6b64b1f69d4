/*
 * Picks a height for the manta to fly to and the hand that steers it there, by flying candidate
 * heights through the flight model and costing what each would meet. plan() turns the delayed
 * sight into tracks, scores the candidates and stores the cheapest as the target, and act() steers
 * towards that target on the calls in between. Both first carry the old sight's flight state
 * forward through the hands already committed. Trial flights and real hands share steer(), so a
 * course is judged by the way it will be flown. One generator feeds both kinds of error, so the
 * order of draws shapes a seeded run.
 */
#include "FlightPlanner.h"

#include <algorithm>
#include <cmath>

namespace pilot {

namespace {

// 1 inside the hit reach, falling to 0 across the margin the pilot keeps.
float risk(float distance, float reach) {
    if (distance < reach) return 1.0f;
    const float outside = distance - reach;
    return outside < FlightPlanner::kMargin ? 1.0f - outside / FlightPlanner::kMargin : 0.0f;
}

// How far ahead the pilot trusts its guesses: fully for the first second.
float weightAt(int frame) {
    // Frame 75 weighs 0.75 and frame 90 weighs 0.5. The line reaches zero at frame 120, so a
    // horizon beyond that would turn costs into rewards.
    return frame < 60 ? 1.0f : 1.0f - 0.5f * static_cast<float>(frame - 60) / 30.0f;
}

// For these kinds cost() compares heights only and ignores x, so track() must keep them however
// far off they are.
bool isBand(SeenKind kind) {
    return kind == SeenKind::Band || kind == SeenKind::BeamLine || kind == SeenKind::Flash ||
           kind == SeenKind::Ram || kind == SeenKind::Ball;
}

// Energy balls stop just beside the manta.
constexpr float kBallStopX = kPlayerScreenX + 10.0f;
// A turret fires now and then: its height is worth keeping out of, not fleeing.
constexpr float kBeamLineWeight = 0.3f;
// Room to dodge either way is worth a little.
constexpr float kMiddleHeight = 1000.0f;
constexpr float kMiddlePull = 0.004f;
// Krill are worth the power they give back, and a little for the count.
constexpr float kKrillBonus = 4.0f;
// Shrinks the reach krill are planned with, so a course counts one only when it passes well inside
// the real reach.
constexpr float kKrillAim = 0.8f;
// Frames between two fresh draws of the aim's error.
constexpr int kAimHoldDecisions = 10;

}  // namespace

FlightPlanner::FlightPlanner(const MantaFeel& manta, bool slider, const SkillProfile& skill,
                             std::uint64_t seed)
    : manta_(manta), model_(slider, manta.speedMax), skill_(skill), rng_(seed) {}

// The shift leaves 53 random bits, divided by 2^53. The added half keeps u1 above zero, where the
// logarithm would be infinite. Each call takes two draws.
float FlightPlanner::gauss() {
    // Box-Muller on the 64-bit Mersenne Twister, whose sequence is fixed by the standard.
    const double u1 = (static_cast<double>(rng_() >> 11) + 0.5) / 9007199254740992.0;
    const double u2 = static_cast<double>(rng_() >> 11) / 9007199254740992.0;
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2));
}

// Rebuilds the tracks from the sight. Each object keeps one height error for as long as it stays
// in view, so a misjudged thing stays misjudged the same way instead of jittering from plan to
// plan.
void FlightPlanner::track(const Sight& seen, const Sight* before, int gap) {
    std::unordered_map<std::uint64_t, const SeenObject*> earlier;
    if (before && gap > 0)
        for (const SeenObject& o : before->objects) earlier.emplace(o.id, &o);

    std::unordered_map<std::uint64_t, float> kept;
    tracks_.clear();
    for (const SeenObject& o : seen.objects) {
        auto [it, fresh] = misjudged_.try_emplace(o.id, 0.0f);
        if (fresh) it->second = gauss() * skill_.aimNoise;
        kept.emplace(o.id, it->second);

        Track t{o.kind, o.x, o.worldY + it->second, 0, 0, o.radius * manta_.hit, o.damage};
        if (o.kind == SeenKind::Krill) t.reach = kKrillReach * manta_.hit * kKrillAim;
        // A first guess for things not in the earlier sight: at scroll speed 10 they move left 5 a
        // frame. A measured speed replaces it below.
        if (o.drifts) t.vx = -seen.self.speed / 2;
        if (auto e = earlier.find(o.id); e != earlier.end()) {
            // Both heights are the true ones, without the error, so the misjudgement shifts a
            // track but never bends its speed. With a gap of 3, a jump of 360 or more is not taken
            // as motion.
            const float vx = (o.x - e->second->x) / static_cast<float>(gap);
            const float vy = (o.worldY - e->second->worldY) / static_cast<float>(gap);
            if (std::fabs(vx) < 120 && std::fabs(vy) < 120) {
                t.vx = vx;
                t.vy = vy;
            }
        }
        // A thing that cannot come near in the time looked ahead is no concern.
        if (!isBand(o.kind) && o.kind != SeenKind::Flash) {
            // cost() looks as far as the committed frames plus the horizon, so the 60 spare frames
            // cover a reaction delay of up to 60.
            const float x0 = t.x, x1 = t.x + t.vx * (kHorizonFrames + 60);
            const float near = t.reach + kMargin;
            if (std::min(x0, x1) > kPlayerScreenX + near ||
                std::max(x0, x1) < kPlayerScreenX - near)
                continue;
        }
        tracks_.push_back(t);
    }
    // Drops the errors of objects no longer seen; one that comes back gets a new draw.
    misjudged_.swap(kept);
}

Hand FlightPlanner::steer(const FlightState& s, float target, Hand previous, int heldFrames) const {
    // Hands change only on a beat, when the hold's length is a multiple of kBeatFrames; between
    // beats the old hold goes on.
    if (heldFrames % kBeatFrames != 0) return previous;
    // The climb that arrives without overshooting, with what braking the hands can do;
    // the slider's pull still to come counts as climb already.
    const bool slider = model_.slider();
    const float brakeUp = slider ? 0.8f : 0.35f, brakeDown = slider ? 0.8f : 0.5f;
    const float momentum = slider ? 4.0f : 0.0f;
    Hand best = previous;
    float bestMiss = 0;
    bool first = true;
    for (Hand hand : {Hand::Up, Hand::None, Hand::Down}) {
        FlightState t = s;
        Hand held = previous;
        for (int i = 0; i < kBeatFrames; ++i) {
            model_.step(t, hand, held);
            held = hand;
        }
        const float error = target - t.height;
        // The fastest climb that can still be braked to nothing at the target, the square root of
        // 2 x braking x distance. With the buttons, 70 below the target asks for a climb of 7, and
        // 100 above it for a dive of 10; both stop at 20.
        const float wanted = error > 0 ? std::min(20.0f, std::sqrt(2.0f * brakeUp * error))
                                       : -std::min(20.0f, std::sqrt(2.0f * brakeDown * -error));
        const float miss = std::fabs(t.buoyancy + momentum * t.acc - wanted);
        if (first || miss < bestMiss) {
            first = false;
            best = hand;
            bestMiss = miss;
        }
    }
    return best;
}

// Flies one candidate over the horizon and sums what it meets; lower is better, and krill can take
// it below zero.
float FlightPlanner::cost(float target, const FlightState& start, Hand previous, int heldFrames,
                          int flown) const {
    FlightState s = start;
    Hand held = previous;
    int run = heldFrames;
    float total = 0;
    std::vector<float> worstShot(tracks_.size(), 0.0f);
    std::vector<char> taken(tracks_.size(), 0);
    // Power beyond the maximum is worth nothing: with a cure of 10 and 3 missing, a krill counts 3
    // plus the bonus.
    const float missing = std::max(0.0f, manta_.powerMax - power_);
    const float krillWorth = std::min(manta_.cure, missing) + kKrillBonus;

    for (int k = 0; k < kHorizonFrames; ++k) {
        if (k % kCheckStride == 0) {
            const int frame = flown + k + 1;
            // Each check stands for kCheckStride frames, so the sum keeps its scale if the stride
            // changes.
            const float w = weightAt(k) * kCheckStride;
            const float py = kPlayerScreenY + s.height;
            for (std::size_t i = 0; i < tracks_.size(); ++i) {
                const Track& t = tracks_[i];
                float x = t.x + t.vx * static_cast<float>(frame);
                float y = t.y + t.vy * static_cast<float>(frame);
                if (t.kind == SeenKind::Ball) {
                    // It flies to the manta's side and stops there.
                    const float flight =
                        t.vx < 0 && t.x > kBallStopX ? (kBallStopX - t.x) / t.vx : 0;
                    // A ball 200 right of its stopping point at 10 a frame flies for 20 frames,
                    // and its height is frozen after that.
                    y = t.y + t.vy * std::min(static_cast<float>(frame), flight);
                }
                if (isBand(t.kind)) {
                    float r = risk(std::fabs(y - py), t.reach) * t.damage * w;
                    if (t.kind == SeenKind::BeamLine) r *= kBeamLineWeight;
                    total += r;
                    continue;
                }
                const float dx = x - kPlayerScreenX, dy = y - py;
                const float near = t.reach + kMargin;
                if (dx * dx + dy * dy >= near * near) continue;
                const float d = std::sqrt(dx * dx + dy * dy);
                switch (t.kind) {
                    case SeenKind::Krill:
                        if (!taken[i] && d < t.reach) {
                            taken[i] = 1;
                            total -= krillWorth * weightAt(k);
                        }
                        break;
                    case SeenKind::Shot:
                        // A shot is charged once, at its closest moment, and not for every check
                        // it spends nearby.
                        worstShot[i] = std::max(worstShot[i], risk(d, t.reach) * weightAt(k));
                        break;
                    default:
                        total += risk(d, t.reach) * t.damage * w;
                        break;
                }
            }
        }
        const Hand hand = steer(s, target, held, run);
        model_.step(s, hand, held);
        run = hand == held ? run + 1 : 1;
        held = hand;
    }
    for (std::size_t i = 0; i < tracks_.size(); ++i) total += worstShot[i] * tracks_[i].damage;
    // Judged at the height where the flight ends: 1000 away from the middle costs 4.
    total += kMiddlePull * std::fabs(s.height - kMiddleHeight);
    return total;
}

// Replays the committed hands, oldest first, from the sight's moment to the present, and hands
// back the current hold and its length for steer().
FlightState FlightPlanner::now(const Sight& seen, const Hands& hands, Hand& held,
                               int& heldFrames) const {
    FlightState state = seen.self;
    held = hands.before;
    heldFrames = hands.beforeFrames;
    for (Hand hand : hands.committed) {
        model_.step(state, hand, held);
        heldFrames = hand == held ? heldFrames + 1 : 1;
        held = hand;
    }
    return state;
}

Hand FlightPlanner::act(const Sight& seen, const Hands& hands) const {
    Hand held = Hand::None;
    int heldFrames = 0;
    const FlightState state = now(seen, hands, held, heldFrames);
    // The aim error is added here only, so plans are costed for the clean target while the hands
    // fly slightly off it.
    return steer(state, std::clamp(target_ + aimError_, 0.0f, FlightModel::kMaxHeight), held,
                 heldFrames);
}

void FlightPlanner::plan(const Sight& seen, const Sight* before, int gap, const Hands& hands) {
    // Tracks and power must be fresh before any cost() call, which reads both.
    track(seen, before, gap);
    power_ = seen.power;
    Hand held = Hand::None;
    int heldFrames = 0;
    const FlightState state = now(seen, hands, held, heldFrames);
    const int flown = static_cast<int>(hands.committed.size());

    std::vector<float> targets = {0.0f, FlightModel::kMaxHeight, target_};
    for (float d : {-900.f, -550.f, -300.f, -150.f, -60.f, 0.f, 60.f, 150.f, 300.f, 550.f, 900.f})
        targets.push_back(state.height + d);
    // Krill that pass within the time looked ahead are worth a course of their own.
    for (const Track& t : tracks_) {
        // Only krill moving left qualify, which also rules out dividing by zero. One 300 to the
        // right at 5 a frame arrives in 60 frames.
        if (t.kind != SeenKind::Krill || t.vx >= 0) continue;
        const float arrives = (kPlayerScreenX - t.x) / t.vx;
        if (arrives > 0 && arrives < kHorizonFrames) targets.push_back(t.y - kPlayerScreenY);
    }
    for (float& t : targets) t = std::clamp(t, 0.0f, FlightModel::kMaxHeight);
    std::sort(targets.begin(), targets.end());
    // Needs the sorted order. Near twins are merged to save trial flights, and the old target may
    // itself be merged into a neighbour.
    targets.erase(
        std::unique(targets.begin(), targets.end(), [](float a, float b) { return b - a < 15.0f; }),
        targets.end());

    float best = target_, bestCost = 0;
    bool first = true;
    for (float t : targets) {
        float c = cost(t, state, held, heldFrames, flown);
        // Goes by nearness, since the old target may have been merged away. A rival must beat it
        // by more than 2.
        if (std::fabs(t - target_) < 30.0f) c -= 2.0f;  // no dithering between equals
        if (first || c < bestCost) {
            first = false;
            best = t;
            bestCost = c;
        }
    }
    target_ = best;
    // Counted in plans: at one plan every 4 frames, an error holds for 40 frames.
    if (++decisions_ % kAimHoldDecisions == 0) aimError_ = gauss() * skill_.aimNoise;
}

}  // namespace pilot
