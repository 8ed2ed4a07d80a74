// The ramp's step, case by case: growth and the cap in the air, the first step, decay and the
// minimum on the ground, and when the first-step ratio is asked for.
#include "SpeedManager/RampStep.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SpeedManager::RampSettings;

// In order: the cap, the minimum, the up rate and the down rate.
constexpr RampSettings defaults{400.0, 0.1, 1.05, 0.8};

struct Case {
    std::string what;
    double value;
    RampSettings settings;
    bool airborne;
    double expected;
    bool asksRatio;
};

TEST(RampStep, Cases) {
    constexpr double ratio = 0.4;
    // A first step is one from 0 in the air and gives ratio times cap, 0.4 * 400 = 160. Later ones
    // multiply: 390 * 1.05 = 409.5 passes the cap, since the cap is tested on the value before the
    // step, and the next step returns 400. On the ground 0.12 * 0.8 = 0.096 falls under the
    // minimum of 0.1 but is dropped to 0 one step later.
    const Case cases[] = {
        {"first airborne step: the ratio of the cap", 0.0, defaults, true, 160.0, true},
        {"growth by the up rate", 160.0, defaults, true, 168.0, false},
        {"at or under the cap it grows past it for one step", 390.0, defaults, true, 409.5, false},
        {"exactly at the cap it grows", 400.0, defaults, true, 420.0, false},
        {"above the cap it is pulled back", 409.5, defaults, true, 400.0, false},
        {"a cap of 0 keeps every airborne step a first step", 0.0, {0.0, 0.1, 1.05, 0.8}, true, 0.0, true},
        {"a negative up rate turns the bonus negative", 100.0, {400.0, 0.1, -2.0, 0.8}, true, -200.0, false},
        {"decay by the down rate", 0.12, defaults, false, 0.096, false},
        {"below the minimum it drops to 0", 0.096, defaults, false, 0.0, false},
        {"exactly at the minimum it decays", 0.1, defaults, false, 0.1 * 0.8, false},
        {"0 stays 0 on the ground, without a ratio", 0.0, defaults, false, 0.0, false},
        {"a negative bonus on the ground drops to 0", -200.0, defaults, false, 0.0, false},
        {"on the ground a bonus above the cap decays", 420.0, defaults, false, 336.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        // The ratio is passed as a callable, so the counter shows whether the step asked for it,
        // and asking twice fails too.
        const double next = SpeedManager::RampStep(c.value, c.settings, c.airborne, [&] {
            ++asked;
            return ratio;
        });
        EXPECT_DOUBLE_EQ(next, c.expected);
        EXPECT_EQ(asked, c.asksRatio ? 1 : 0);
    }
}

} // namespace
