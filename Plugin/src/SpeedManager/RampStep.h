#pragma once
// One step of a multiplier ramp, apart from the game: the next bonus from the current one.

namespace SpeedManager {

struct RampSettings {
    double max = 0.0;
    double min = 0.0;
    double upRate = 0.0;
    double downRate = 0.0;
};

// airborne: the speed manager is switched on and the player is jumping. In the air a bonus grows by
// the up rate, or is pulled back to the cap once above it (the cap is tested before the growth); a
// bonus of exactly 0 takes its first step, firstStepRatio() times the cap, and only then is the
// ratio asked for. On the ground it decays by the down rate, and becomes 0 once below the minimum.
template <class FirstStepRatio>
double RampStep(double value, const RampSettings& settings, bool airborne, FirstStepRatio firstStepRatio) {
    if (!airborne) {
        return settings.min > value ? 0.0 : value * settings.downRate;
    }
    if (value != 0.0) {
        return value > settings.max ? settings.max : value * settings.upRate;
    }
    return firstStepRatio() * settings.max;
}

} // namespace SpeedManager
