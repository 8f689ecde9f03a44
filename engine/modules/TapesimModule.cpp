/*
 * Runs each stereo frame through a short delay whose length is swept by two oscillators, then
 * through a per-channel TapeMachine core whose drive and compensation follow the summed wow and
 * flutter. Each frame, two phase accumulators advance and give each channel a wow sine and a
 * flutter shape, with the right channel offset in phase. The per-sample path, effect, relies on
 * channel 0 being called before channel 1 in each frame, because channel 0's call advances the
 * oscillators. The stereo-run path gathers each frame's delayed samples and settings in takeFrame,
 * then finishRun processes both cores over the whole run and writes the mixes.
 */
#include "modules/TapesimModule.h"

#include "frame/FrameRoadBodies.h"

#include "dsp/FastTrig.h"

namespace
{
// (0.3 sin 3θ + sin θ + 0.1 sin 7θ) / 1.4, with sin nθ = 2 cos θ sin (n-1)θ - sin (n-2)θ.
double flutterShapeOf (double s1, double cosine) noexcept
{
    // s1 is sin θ and sin 0θ is 0, so s2 = 2 cos θ sin θ; each following line applies the
    // recurrence once, reaching sin 7θ without any further trig calls.
    const double twoCos = 2.0 * cosine;
    const double s2 = twoCos * s1;
    const double s3 = twoCos * s2 - s1;
    const double s4 = twoCos * s3 - s2;
    const double s5 = twoCos * s4 - s3;
    const double s6 = twoCos * s5 - s4;
    const double s7 = twoCos * s6 - s5;
    // The harmonic weights sum to 0.3 + 1 + 0.1 = 1.4, so dividing by 1.4 keeps the shape within
    // -1..1.
    return (0.3 * s3 + s1 + 0.1 * s7) / 1.4;
}
} // namespace

void TapesimModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    // Phases are measured in turns per sample: at 48000 Hz the wow step is about 1.04e-5, so one
    // wow cycle takes 96000 samples, or 2 s.
    wowStep = 0.5f / sampleRate;
    flutterStep = 6.0f / sampleRate;
    for (auto& line : lines)
        line.allocate (spec.sampleRate, 0.01, 4);
    for (auto& machine : machines)
    {
        machine.drive = 1.0f;
        machine.compensation = 1.0f;
        machine.clear();
    }
    // An amount of 0 gives drive 1 + 0 = 1 and compensation 10^0 = 1, which matches the neutral
    // cores set above, so updateAmount changes nothing until wow or flutter moves.
    lastAmount = 0.0f;
    reset();
}

void TapesimModule::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    for (auto& machine : machines)
        machine.clear();
    wowPhase = flutterPhase = 0.0f;
    updateOscillatorValues();
    gains.reset();
}

inline void TapesimModule::updateOscillatorValues() noexcept
{
    // The right channel's phases lead by fixed offsets (0.31 and 0.47 of a cycle): its sines follow from the left
    // channel's by the angle-sum formulas, so each oscillator needs one sine and cosine a frame.
    constexpr double wowLeadSin = 0.9297764858882513, wowLeadCos = -0.368124552684678;
    constexpr double flutterLeadSin = 0.18738131458572502, flutterLeadCos = -0.9822872507286886;
    double sine, cosine;
    sinCosOfTurns (static_cast<double> (wowPhase), sine, cosine);
    wowSine[0] = sine;
    wowSine[1] = sine * wowLeadCos + cosine * wowLeadSin;

    sinCosOfTurns (static_cast<double> (flutterPhase), sine, cosine);
    flutterShape[0] = flutterShapeOf (sine, cosine);
    flutterShape[1] = flutterShapeOf (sine * flutterLeadCos + cosine * flutterLeadSin,
                                      cosine * flutterLeadCos - sine * flutterLeadSin);
}

inline void TapesimModule::advanceOscillators() noexcept
{
    wowPhase += wowStep;
    // One subtraction is enough, because each step is far below one turn.
    if (wowPhase >= 1.0f)
        wowPhase -= 1.0f;
    flutterPhase += flutterStep;
    if (flutterPhase >= 1.0f)
        flutterPhase -= 1.0f;
    updateOscillatorValues();
}

inline float TapesimModule::delayed (int channel, float s, float wowPercent, float flutterPercent) noexcept
{
    const double rate = sampleRate;
    const auto c = static_cast<size_t> (channel);
    // For example, at 48000 Hz with 25 % wow and 25 % flutter, both at their peaks: 1 +
    // 2·0.25·0.0012·48000 + 2·0.25·0.00015·48000 = 1 + 28.8 + 3.6 = 33.4 samples. The leading 1
    // keeps the delay at one sample or more.
    const double delay = 1.0 + (wowSine[c] + 1.0) * wowPercent * 0.01 * 0.0012 * rate +
                         (flutterShape[c] + 1.0) * flutterPercent * 0.01 * 0.00015 * rate;
    auto& line = lines[c];
    line.write (s);
    // The upper bound is rate·0.01 - 1, which is 479 samples at 48000 Hz.
    const float d = line.read (static_cast<float> (std::max (1.0, std::min (delay, rate * 0.01 - 1.0))));
    line.advance();
    return d;
}

inline void TapesimModule::updateAmount (float wowPercent, float flutterPercent) noexcept
{
    // For example, 25 % wow plus 25 % flutter gives an amount of 0.25; any sum of 200 % or more
    // clamps to 1.
    const float amount = juce::jlimit (0.0f, 1.0f, (wowPercent + flutterPercent) * 0.005f);
    if (std::abs (amount - lastAmount) > 0.0001f)
    {
        lastAmount = amount;
        // At an amount of 0.25, compensation is 10^-0.05 ≈ 0.891 and drive is 1.3925; at an amount
        // of 1, they are about 0.631 and 2.57.
        const float compensation = std::pow (10.0f, -0.2f * amount);
        for (auto& machine : machines)
        {
            machine.drive = 1.0f + 1.57f * amount;
            machine.compensation = compensation;
        }
    }
}

forcedinline float TapesimModule::effect (const FrameSample& s, int channel) noexcept
{
    const float w = wow.sweep (s.f.t);
    const float f = flutter.sweep (s.f.t);
    // Both channels of a frame therefore read delays from the same phase.
    if (channel == 0)
        advanceOscillators();
    const float d = delayed (channel, s.xi, w, f);
    updateAmount (w, f);
    return s.gainOnWet (machines[static_cast<size_t> (channel)].process (d));
}

forcedinline void TapesimModule::takeFrame (Run& run, int k, int i, const StereoFrameSample& s) noexcept
{
    const float w = wow.sweep (s.f.t);
    const float fl = flutter.sweep (s.f.t);
    advanceOscillators();
    run.dryLeft[k] = s.xi.left;
    run.dryRight[k] = s.xi.right;
    run.left[k] = delayed (0, s.xi.left, w, fl);
    run.right[k] = delayed (1, s.xi.right, w, fl);
    updateAmount (w, fl);
    // updateAmount gives both machines the same drive and compensation, so machine 0 stands for
    // both.
    run.drive[k] = machines[0].drive;
    run.compensation[k] = machines[0].compensation;
    run.mix[k] = s.f.mixFraction();
    run.outputGain[k] = s.f.gOut;
    run.frame[k] = i;
}

forcedinline void TapesimModule::finishRun (Run& run, int, int count, const ChainBlock& block) noexcept
{
    TapeMachine::Pair cores (machines[0], machines[1]);
    cores.process (run.left.data(), run.right.data(), run.drive.data(), run.compensation.data(), count);
    cores.store();

    float* const left = block.channels[0];
    float* const right = block.channels[1];
    for (size_t k = 0; k < static_cast<size_t> (count); ++k)
    {
        // run.frame holds the frame's index within the block, so each output goes back to its own
        // place.
        const int i = run.frame[k];
        left[i] = outputGainOnWet (run.dryLeft[k], run.left[k], run.mix[k], run.outputGain[k]);
        right[i] = outputGainOnWet (run.dryRight[k], run.right[k], run.mix[k], run.outputGain[k]);
    }
}

template class FrameRoads<TapesimModule, MixOffPass::throughInputGain>;
