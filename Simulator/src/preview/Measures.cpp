// What the report measures of a run: the first-step bonus, the peak, the jump before the take-off,
// when the bonus is gone, and the pace of its frames, each read from the frame the plugin acted on.

#include "ReportParts.h"

#include <algorithm>

namespace Sim::Preview {

const Sample* At(const LegRun& run, int frame) {
    for (const auto& s : run.samples) {
        if (s.frame == frame) {
            return &s;
        }
    }
    return nullptr;
}

Measures Measure(const LegRun& run) {
    Measures m;
    m.started = run.switchedOn;
    int lastChanged = 0;
    for (const auto& s : run.samples) {
        m.peak = std::max(m.peak, s.speed);
        if (s.speed != BaseSpeed || s.fall != BaseFall) {
            lastChanged = s.frame;
        }
    }
    if (const Sample* s = At(run, run.plan.takeOff)) {
        m.firstBonus = s->speed - BaseSpeed;
        m.firstFall = BaseFall - s->fall;
    }
    if (const Sample* s = At(run, run.plan.takeOff - 1)) {
        m.jumpBefore = s->jump;
    }
    m.bonus = lastChanged >= run.plan.takeOff;
    const Sample* landing = At(run, run.plan.landing);
    if (!run.samples.empty()) {
        m.lastSeconds = run.samples.back().seconds - (landing ? landing->seconds : 0.0);
    }
    if (const Sample* gone = At(run, lastChanged + 1); gone && landing) {
        // Negative: gone in the air, before the landing.
        m.goneAfter = gone->seconds - landing->seconds;
    }
    m.shownFrame = std::min(std::max(lastChanged, run.plan.landing) + 6,
                            run.samples.empty() ? 0 : run.samples.back().frame);
    return m;
}

std::string Seconds(const LegRun& run, double value) {
    return run.timeInFrames ? Number(value, 0) + (Number(value, 0) == "1" ? " frame" : " frames")
                            : Number(value, 2) + " s";
}

double FrameMilliseconds(const LegRun& run) {
    if (run.timeInFrames || run.samples.size() < 3) {
        return 0.0;
    }
    // Whole milliseconds: a difference of seconds (0.15 - 0.1) is not exactly 0.05.
    return static_cast<double>(run.samples[2].milliseconds - run.samples[1].milliseconds);
}

SettingsView DefaultView() {
    SettingsView view;
    view.inForce = DefaultsInForce();
    return view;
}

} // namespace Sim::Preview
