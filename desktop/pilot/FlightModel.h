// FlightModel: the pilot's feel for how the manta answers its hands, one game
// frame at a time: climb and dive under the two buttons, or the slider's knob
// moved by a held direction at the input map's steady rate. A player learns
// this by flying; here it is written down from the stage's flight rules, so
// the planner can try a course in its head before it commits to it. All
// inline: the planner flies thousands of frames of it for every decision.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace pilot {

// What the pilot holds during one frame.
enum class Hand { None, Up, Down };

struct FlightState {
    float height = 0;    // the camera's altitude, 0..2000
    float buoyancy = 0;  // climb per frame
    float acc = 0;       // change of the climb per frame
    float speed = 10;    // scroll per frame
    // The slider's knob as the hand holds it (percent, 0..100, not yet rounded).
    float knob = 50;
};

class FlightModel {
public:
    static constexpr float kMaxHeight = 2000.0f;
    static constexpr float kMinSpeed = 10.0f;
    // The input map moves the knob this far per frame while a direction is held.
    static constexpr float kKnobPerFrame = 100.0f / 60.0f;

    FlightModel(bool slider, float speedMax) : slider_(slider), speedMax_(speedMax) {}

    bool slider() const { return slider_; }
    // One frame: `hand` is what is held during it; `previous` what was held the
    // frame before (a new slider hold picks the knob up where it rests).
    void step(FlightState& s, Hand hand, Hand previous) const;

    // The slider's pull for a knob percent: climb change and speed change per frame.
    static float sliderAcc(int percent) {
        const int b = 50 - percent;
        return static_cast<float>(b * std::abs(b)) / 800.0f;
    }
    static float sliderSpeed(int percent) {
        const int b = 50 - percent;
        return -(static_cast<float>(b * std::abs(b)) / 10000.0f);
    }

private:
    // As the stage clamps: bounds in either order.
    static float clampf(float v, float a, float b) {
        if (a > b) std::swap(a, b);
        if (v < a) return a;
        if (v < b) return v;
        return b;
    }

    bool slider_;
    float speedMax_;
};

inline void FlightModel::step(FlightState& s, Hand hand, Hand previous) const {
    float acc = s.acc, speed = s.speed, buoyancy = s.buoyancy;
    if (slider_) {
        if (hand != Hand::None) {
            // A new hold starts from the percent the knob shows.
            if (previous == Hand::None) s.knob = std::round(s.knob);
            s.knob += hand == Hand::Up ? -kKnobPerFrame : kKnobPerFrame;
            s.knob = std::clamp(s.knob, 0.0f, 100.0f);
        }
        const int percent = static_cast<int>(std::lround(s.knob));
        acc = sliderAcc(percent);
        speed += sliderSpeed(percent);
        buoyancy = buoyancy + acc;
    } else if (hand == Hand::Up) {
        acc += 0.3f;
        speed -= 0.2f;
        if (acc > 1) acc = 1;
        buoyancy = clampf(buoyancy + acc, -5, 20);
        speed = clampf(speed, 3, speedMax_);
    } else if (hand == Hand::Down) {
        acc -= 0.3f;
        speed += 0.5f;
        buoyancy = clampf(buoyancy + acc, -20, 20);
        speed = clampf(speed, 3, speedMax_);
    } else {
        acc -= 0.1f;
        if (acc < -1) acc = -1;
        // The pull counts twice while nothing is held, as on the stage.
        buoyancy = buoyancy + acc;
        buoyancy = clampf(buoyancy + acc, -5, 20);
        speed = clampf(speed, 3, speedMax_);
    }
    speed = clampf(speed, kMinSpeed, speedMax_);
    buoyancy = clampf(buoyancy, -20, 30);
    float h = s.height + buoyancy;
    if (h > kMaxHeight) {
        buoyancy = kMaxHeight - s.height;
        h = kMaxHeight;
    } else if (h < 0) {
        buoyancy = -s.height;
        h = 0;
    }
    s.acc = acc;
    s.speed = speed;
    s.buoyancy = buoyancy;
    s.height = h;
}

}  // namespace pilot
