#pragma once

#include "dsp/BiquadSection.h"
#include "dsp/FastTanh.h"
#include "dsp/FastTrig.h"
#include "frame/FrameRoads.h"
#include "frame/FxModuleFrame.h"
#include "frame/RampedFrameGains.h"

#include <array>

/** A tone-dependent high-pass, up to +30 dB of drive into a smooth trigonometric shaper, a filter that blocks DC
    and the Nyquist frequency, a low-level expander, then a tone-dependent bell and low-pass. Channels 0 and 1. */
class DistortionModule : public FrameRoads<DistortionModule, MixOffPass::unchanged>
{
public:
    /** Stores the rate, picks the band filter for it, sets the drive, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears every filter and designs the tone filters for the tone's start value. */
    void reset() noexcept;

    /** The shaper's transfer curve for already driven samples, before the output compensation: one channel (float)
        or both channels of a frame (FloatLanes, lanes 0 and 1), each lane giving the one-value bits. In float, with
        fast tan, tanh and atan: together they move the module's output by far less than -100 dB. */
    template <typename T> static forcedinline T shape (T driven) noexcept
    {
        // Beyond float's range the powers become infinite and the curve takes its limits: nothing turns into NaN.
        const T a2 = driven * driven;
        const T a3 = a2 * driven;
        T tanhA3, tanhA2, atanDriven, atanA6;
        sideBySide ([] (T x) { return fastTanh (x); }, a3, a2, tanhA3, tanhA2);
        sideBySide ([] (T x) { return fastAtan (x); }, driven, a3 * a3, atanDriven, atanA6);
        // The tangent's argument lies within -0.1..0.6, where fastTan needs no library call.
        const T tangent = lanes::toFloat (fastTan (lanes::toDouble (0.1f * tanhA3 + 0.5f * tanhA2)));
        return tangent + atanDriven - 0.01f * atanA6;
    }

    /** Follow mode, mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Drive start and end (%). */
    SweptControl drive{0.0f, 0.0f, 100.0f};
    /** Tone start and end (%). */
    SweptControl tone{50.0f, 0.0f, 100.0f};

private:
    friend FrameRoads;
    // Channels other than 0 and 1 pass through.
    bool passes (int channel) const noexcept { return channel < 0 || channel > 1; }
    // The filters and the shaper on one sample: the output from the input-gained sample.
    forcedinline float effect (const FrameSample& s, int channel) noexcept;
    // f of a and of b. For a frame, lanes 0 and 1 of a and of b go side by side into one four-lane call, so that its
    // lanes are full.
    template <typename F> static forcedinline void sideBySide (F f, float a, float b, float& fa, float& fb) noexcept
    {
        fa = f (a);
        fb = f (b);
    }
    template <typename F>
    static forcedinline void sideBySide (F f, FloatLanes a, FloatLanes b, FloatLanes& fa, FloatLanes& fb) noexcept
    {
        fa = f (FloatLanes::joinPairs (a, b));
        fb = fa.upperHalf();
    }

    // Second-order band filter in double with b1 = 0 and b2 = -b0: blocks DC and the Nyquist frequency.
    struct BandFilter
    {
        double b0 = 1.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        double processSample (double x) noexcept
        {
            const double out = b0 * x + z1;
            z1 = -a1 * out + z2;
            z2 = -b0 * x - a2 * out;
            return out;
        }
    };

    struct ChannelFilters
    {
        BiquadSection highPass;
        BandFilter band;
        BiquadSection bell;
        BiquadSection lowPass;
    };

    // Both channels of a frame, the shaper on them together.
    forcedinline StereoSample stereoEffect (const StereoFrameSample& s) noexcept;
    // From the shaped sample on: the output compensation, the band filter, the expander below `knee`, bell and
    // low-pass.
    float afterShaper (ChannelFilters& f, float shaped, float knee) noexcept;
    // Below this level, which falls with the drive, the signal is pushed down further (cubic expansion).
    static float expanderKnee (float driveValue) noexcept
    {
        return 0.01f - juce::jlimit (0.0f, 100.0f, driveValue) * 0.01f * 0.008f;
    }
    // Each frame checks whether the drive or the tone has moved by 0.001 or more, so the checks are inline; the
    // redesigns they call are rare.
    void updateDrive (float driveValue) noexcept
    {
        if (!(std::abs (driveValue - lastDrive) < 0.001f))
            designDrive (driveValue);
    }
    void updateTone (float toneValue) noexcept
    {
        if (!(std::abs (toneValue - lastTone) < 0.001f))
            designTone (toneValue);
    }
    void designDrive (float driveValue) noexcept;
    void designTone (float toneValue) noexcept;

    float sampleRate = 44100.0f;
    std::array<ChannelFilters, 2> filters{};
    float lastTone = -1.0f;
    float lastDrive = -1.0f;
    double driveGain = 1.0;
    double compensation = 1.0;
    RampedFrameGains gains;
};
