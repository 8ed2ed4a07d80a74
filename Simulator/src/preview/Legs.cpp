// The jump course's legs: a walking, a sneaking and a sprinting take-off, and a slide followed by a
// quick and by a later jump, each laid out in the plugin's frames at its pace and described in the
// seconds of that pace.

#include "Preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace Sim::Preview {

const std::vector<Leg>& Legs() {
    // The binding is pressed on frame 3; frame 1 is the first pass of play. The descriptions name
    // spans of the plan ({air}, {slide}, {after}) that Describe writes at the player's pace.
    static const std::vector<Leg> legs = {
        {"walking", "Walking take-off", "Switched on while walking, a jump of {air}, then standing.", 6, 16, 0, 0,
         {{1, "walking"}, {6, "walking+airborne"}, {16, "walking"}, {18, "standing"}}},
        {"sneaking", "Sneaking take-off", "Switched on while sneaking, a jump of {air}, then sneaking on.", 6, 16, 0, 0,
         {{1, "sneaking+walking"}, {6, "sneaking+walking+airborne"}, {16, "sneaking+walking"}, {18, "sneaking"}}},
        {"sprinting", "Sprinting take-off, long flight",
         "Switched on while sprinting, a flight of {air}, then standing.", 6, 36, 0, 0,
         {{1, "sprinting"}, {6, "sprinting+airborne"}, {36, "sprinting"}, {38, "standing"}}},
        {"slide-inside", "Slide, then a quick jump",
         "Sprinting, a slide of {slide}, walking, and a jump {after} after the slide ends.", 13, 23, 5, 8,
         {{1, "sprinting"}, {5, "sprinting+sliding"}, {9, "walking"}, {13, "walking+airborne"}, {23, "walking"},
          {25, "standing"}}},
        {"slide-outside", "Slide, then a later jump", "The same slide, then a jump {after} after it ends.", 33, 43, 5,
         8,
         {{1, "sprinting"}, {5, "sprinting+sliding"}, {9, "walking"}, {33, "walking+airborne"}, {43, "walking"},
          {45, "standing"}}},
    };
    return legs;
}

LegPlan PlanLeg(const Leg& leg, double millisecondsPerFrame) {
    const double scale = millisecondsPerFrame > 0 ? DefaultPace / millisecondsPerFrame : 1.0;
    std::set<int> keys{1, 3};
    for (const auto& [frame, movement] : leg.movement) {
        keys.insert(frame);
    }
    if (leg.slideFrom > 0) {
        keys.insert(leg.slideTo + 1);
    }
    // Each span between key frames lasts at least as long as at the default pace, in whole frames,
    // so that spans of different lengths stay different however slow the pace. The frame after
    // the press is the companion script's first: the state it reports (sneaking, say) reaches the
    // plugin there, so the next key moment comes a frame later.
    std::map<int, int> at;
    int previous = std::max(1, static_cast<int>(std::lround(*keys.begin() * scale)));
    int previousKey = *keys.begin();
    at[previousKey] = previous;
    for (int key : keys) {
        if (key == previousKey) {
            continue;
        }
        const int span = static_cast<int>(std::ceil((key - previousKey) * scale - 1e-9));
        previous += std::max(previousKey == 3 ? 2 : 1, span);
        at[key] = previous;
        previousKey = key;
    }
    LegPlan plan;
    plan.pace = millisecondsPerFrame;
    plan.press = at[3];
    plan.takeOff = at[leg.takeOff];
    plan.landing = at[leg.landing];
    if (leg.slideFrom > 0) {
        plan.slideFrom = at[leg.slideFrom];
        plan.slideTo = at[leg.slideTo + 1] - 1;
    }
    for (const auto& [frame, movement] : leg.movement) {
        plan.movement[at[frame]] = movement;
    }
    plan.frames = std::min(MostFrames, std::max(static_cast<int>(std::lround(LegFrames * scale)), previous + 40));
    return plan;
}

namespace {

// A span of frames at the plan's pace.
std::string Span(const LegPlan& plan, int frames) {
    if (plan.pace <= 0) {
        return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", frames * plan.pace / 1000.0);
    std::string seconds = text;
    seconds.erase(seconds.find_last_not_of('0') + 1);
    if (seconds.back() == '.') {
        seconds.pop_back();
    }
    return seconds + " s";
}

} // namespace

std::string Describe(const Leg& leg, const LegPlan& plan) {
    std::string text = leg.what;
    const std::pair<const char*, int> spans[] = {{"{air}", plan.landing - plan.takeOff},
                                                 {"{slide}", plan.slideTo - plan.slideFrom + 1},
                                                 {"{after}", plan.takeOff - plan.slideTo - 1}};
    for (const auto& [name, frames] : spans) {
        if (const auto at = text.find(name); at != std::string::npos) {
            text.replace(at, std::string(name).size(), Span(plan, frames));
        }
    }
    return text;
}

} // namespace Sim::Preview
