#pragma once

#include "FastMath.h"

#include <array>
#include <cmath>

/** The fixed tape-response core: a cascade of trapezoidal state-variable sections (fixed coefficients, so their
    frequencies scale with the sample rate), an asinh saturator and a slow gain-riding stage. */
class TapeMachine
{
public:
    /** One sample through the core. */
    float process (float x) noexcept
    {
        float y = x;
        for (size_t k = 0; k < sections.size(); ++k)
        {
            const Section& c = sections[k];
            auto& s = states[k];
            const double v = y;
            const double w = v - s[1];
            const double band = c.a1 * s[0] + c.a2 * w;
            const double low = s[1] + c.a2 * s[0] + c.a3 * w;
            s[0] = 2.0 * band - s[0];
            s[1] = 2.0 * low - s[1];
            y = static_cast<float> (c.m0 * v + c.m1 * band + c.m2 * low);
        }

        const float m = std::asinh (drive * y) * 1.597717524f;
        const float level = std::abs (m) * compensation;
        const double levelDb =
            level > 0.0f ? std::max (20.0 * std::log10 (static_cast<double> (level)), -100.0) : -100.0;

        const double over = levelDb - threshold;
        const double target = (over > 0.0 ? (ratio - 1.0) * over : 0.0) + 1.0e-25;
        envelope = target + (envelope - target) * (envelope < target ? release : attack);
        const float gain = fastDecibelsToGain (static_cast<float> (envelope - 1.0e-25));

        return 0.812830627f * 0.676083088f * 1.083927155f * compensation * m * gain;
    }

    /** Clears the filter states and the gain-riding envelope. */
    void clear() noexcept
    {
        for (auto& s : states)
            s = {0.0, 0.0};
        envelope = 1.0e-25;
    }

    /** Saturator drive (1 = none). */
    float drive = 1.0f;
    /** Level compensation applied after the saturator. */
    float compensation = 1.0f;

private:
    struct Section
    {
        double a1, a2, a3, m0, m1, m2;
    };

    // At 48 kHz: high-pass 20 Hz, +1.1 dB near 3.6 kHz, -0.4 dB near 1.2 kHz, low-pass 15.9 kHz, -1 dB dip near
    // 15 kHz and +0.5 dB near 28 Hz. The model's seventh section (a1 0.9158097717935422, a2 0.12667184037058246,
    // a3 0.017520838537730343, m0 1, m1 m2 0) passes its input exactly, so it is left out.
    static constexpr std::array<Section, 6> sections{{
        {0.9981580269373409, 0.0013065865481620173, 1.7103187689388812e-06, 1.0, -1.4084507042253522, -1.0},
        {0.6945392064508507, 0.16674411081720877, 0.04003171920891284, 1.0, 0.21283601105429645, 0.0},
        {0.9000690658845932, 0.07083697174515743, 0.0055749905826311605, 1.0, -0.06579517991431238, 0.0},
        {0.15922655695224278, 0.2705524423691134, 0.4597136650630904, 0.0, 0.0, 1.0},
        {0.12757855485256994, 0.19245181559719396, 0.29031290854060227, 1.0, -0.3258276209395677, 0.0},
        {0.9982581717351752, 0.0018058847135218321, 3.2669099946992355e-06, 1.0, 0.07600358944930206, 0.0},
    }};
    static constexpr double threshold = -12.69999869912863;
    static constexpr double ratio = 0.19999999761581425;
    static constexpr double attack = 0.9997916883696524;
    static constexpr double release = 0.9998616740232795;

    std::array<std::array<double, 2>, sections.size()> states{};
    double envelope = 1.0e-25;
};
