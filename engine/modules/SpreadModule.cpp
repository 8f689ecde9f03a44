#include "modules/SpreadModule.h"

#include "frame/FrameRoadBodies.h"

void SpreadModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float> (spec.sampleRate);
    sampleRate64 = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    // 40 ms and four samples: room for the 12 ms delay and its interpolation at any rate.
    lineLength = std::max (static_cast<int> (0.04 * sampleRate64) + 4, 4);
    line.assign (static_cast<size_t> (lineLength), 0.0f);
    reset();
}

void SpreadModule::reset() noexcept
{
    if (sampleRate <= 0.0f)
        return;
    side1 = side2 = 0.0f;
    std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
    sideCoefficient = static_cast<float> (std::exp (-juce::MathConstants<double>::twoPi * 120.0 / sampleRate64));
    smoothedWidth.reset (static_cast<int> (std::floor (sampleRate64 * 0.02)));
    smoothedWidth.setCurrentAndTargetValue (width.start());
    lastInput = {};
    output = {};
    gains.reset();
}

forcedinline std::array<float, 2> SpreadModule::widen (float left, float right, float t) noexcept
{
    smoothedWidth.setTargetValue (width.sweep (t));
    const float w = juce::jlimit (0.0f, 100.0f, smoothedWidth.getNextValue());
    const float sideGain = w * 0.01f + 1.0f;

    // The right input goes into the line every frame, so a delay that starts (width passing 50 %) reads what
    // really came before, not what was left from the last time the width was above 50 %.
    line[(size_t)writeIndex] = right;
    if (w > 50.0f)
    {
        const float d = (w - 50.0f) / 50.0f * 12.0f * 0.001f * static_cast<float> (sampleRate64);
        const int whole = static_cast<int> (d);
        int j = writeIndex - whole;
        if (j < 0)
            j += lineLength;
        const int older = j == 0 ? lineLength - 1 : j - 1;
        right = line[(size_t)j] + (line[(size_t)older] - line[(size_t)j]) * (d - static_cast<float> (whole));
    }
    if (++writeIndex >= lineLength)
        writeIndex = 0;

    // Two one-pole low-passes at 120 Hz, taken off the side.
    float side = (left - right) * 0.5f;
    if (sideCoefficient > 0.0f)
    {
        side1 = (side1 - side) * sideCoefficient + side;
        side2 = (side2 - side1) * sideCoefficient + side1;
        side -= side2;
    }
    const float mid = (right + left) * 0.5f;
    return {mid + side * sideGain, mid - side * sideGain};
}

forcedinline float SpreadModule::effect (const FrameSample& s, int channel) noexcept
{
    const size_t k = channel > 0 ? 1 : 0;
    lastInput[k] = s.xi;
    if (k == 0)
        output = widen (lastInput[0], lastInput[1], s.f.t);
    return s.f.gainOnMixHeld (s.xi, output[k]);
}

forcedinline StereoSample SpreadModule::stereoEffect (const StereoFrameSample& s) noexcept
{
    lastInput = {s.xi.left, s.xi.right};
    output = widen (s.xi.left, s.xi.right, s.f.t);
    return {s.f.gainOnMixHeld (s.xi.left, output[0]), s.f.gainOnMixHeld (s.xi.right, output[1])};
}

template class FrameRoads<SpreadModule, MixOffPass::none>;
