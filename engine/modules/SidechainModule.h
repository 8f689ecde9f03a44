#pragma once

#include "dsp/CachedDecibelGain.h"
#include "frame/ChainBlock.h"
#include "frame/FxModuleFrame.h"
#include "dsp/GainCell.h"

#include <array>
#include <atomic>

/** Sidechain-style ducking: the signal times an embedded one-second envelope stretched over the slice or cycle. */
class SidechainModule
{
public:
    /** Number of embedded envelope shapes. */
    static constexpr int numShapes = 7;

    /** Reads the seven embedded envelopes. */
    SidechainModule();

    /** Stores the rate and channel count, sets the edge fade and the 50 ms smoothers, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** The smoothers jump to the start values. */
    void reset() noexcept;

    /** Stores a new follow mode (0..2); a change resets the module before its next sample. */
    void setFollow (int mode) noexcept;

    /** One sample of either channel; every call advances the shared smoothers. */
    float processSample (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength, bool playing,
                         int currentStutterLength, int currentRefreshLength) noexcept;

    /** Runs the module over the block in place. A stereo block follows the smoothers in closed form (a target that
        moves every frame makes each one a one-pole) and the gains on parabolas through cells of a few positions,
        within 2e-6 of the per-call computation; anything else runs call by call. */
    void processBlock (const ChainBlock& block) noexcept;

    /** The current shape read at `position` of a pass `period` samples long; 1 when not playing. */
    float shapeValue (int position, int period, bool playing) const noexcept;

    /** Reads one WAV envelope into `buffer`; unreadable data leaves one silent sample. */
    static void loadShape (const void* data, size_t numBytes, juce::AudioBuffer<float>& buffer);

    /** Follow mode (set through setFollow), mix, input and output gain. */
    FxModuleFrame frame{-24.0f, 24.0f};
    /** Level of the ducked signal in dB; -60.1 is silence. */
    SweptControl volume{-60.1f, -60.1f, 0.0f};
    /** Envelope shape 0..6, used truncated. */
    ControlValue shape{0.0f, 0.0f, static_cast<float> (numShapes - 1)};

private:
    // processSample's work, forced inline into processBlock's loop (defined and used in the .cpp only).
    forcedinline float sampleRoad (float x, int stutterPos, int stutterLength, int refreshPos, int refreshLength,
                                   bool playing, int currentStutterLength, int currentRefreshLength) noexcept;
    float cachedShapeValue (int position, int period, bool playing) noexcept;

    // A linear smoother with JUCE SmoothedValue's steps, in double: a float value that takes a few thousand
    // steps of a few hundred ulps each drifts from the line by parts in 10^5. A block may set its state.
    struct Smoother
    {
        double current = 0.0, step = 0.0;
        float target = 0.0f;
        int countdown = 0, steps = 0;

        void reset (int numSteps) noexcept
        {
            steps = numSteps;
            setCurrentAndTargetValue (target);
        }
        void setCurrentAndTargetValue (float v) noexcept
        {
            current = target = v;
            countdown = 0;
        }
        void setTargetValue (float v) noexcept
        {
            if (v == target)
                return;
            if (steps <= 0)
            {
                setCurrentAndTargetValue (v);
                return;
            }
            target = v;
            countdown = steps;
            step = (target - current) / countdown;
        }
        float getNextValue() noexcept
        {
            if (countdown <= 0)
                return target;
            --countdown;
            current = countdown > 0 ? current + step : target;
            return static_cast<float> (current);
        }
    };

    // The controls as one block reads them; lanes 0..3 are mix, volume, input and output gain.
    struct Settings
    {
        int follow = -1, shape = -1;
        std::array<float, 4> start{}, end{};
        bool operator== (const Settings& o) const noexcept
        {
            return follow == o.follow && shape == o.shape && start == o.start && end == o.end;
        }
    };
    // The gains the four smoothed values of one channel give: the output is x * (a + b * shape * fade).
    static PointGains gainsOf (const std::array<double, 4>& values) noexcept;
    // The target of a lane at a position, on the straight line the sweep follows.
    double targetAt (size_t lane, int pos, int length) const noexcept;
    // The smoothers' distance from their targets `offset` frames after the cell start.
    std::array<double, 4> errorsAt (int offset) const noexcept;
    // Starts a cell at `pos` with the smoothers `errors` away from their targets; false when it must run per call.
    // A cell that `continues` the last one starts from that cell's end gains.
    bool startCell (int pos, int length, const std::array<double, 4>& errors, bool continues) noexcept;
    // True when the smoothers can be followed in closed form from this frame on.
    bool canFollowSmoothers() const noexcept;
    // Hands the state before the cell's next frame back to the smoothers.
    void settleCell() noexcept;
    Smoother& lane (size_t index) noexcept;

    float sampleRate = 44100.0f;
    int numChannels = 2;
    int fadeLength = 441;
    Smoother mixSmoother;
    Smoother volumeSmoother;
    Smoother inputSmoother;
    Smoother outputSmoother;
    CachedDecibelGain inputGain;
    CachedDecibelGain volumeGain;
    CachedDecibelGain outputGain;
    std::array<juce::AudioBuffer<float>, numShapes> shapes;
    // The last shape read: channel 1 of a frame reads what channel 0 read.
    struct ShapeRead
    {
        int shape = -1, position = -1, period = -1;
        float value = 1.0f;
    } lastShapeRead;
    Settings settings;
    int cellStart = -1, cellStep = 1, cellLength = -1, cellNext = -1; // cellStart -1: the smoothers hold the state
    int perCallFrom = 0, perCallUntil = 0, perCallLength = -1;        // a cell that runs call by call
    std::array<double, 4> cellErrors{}, settledErrors{};              // at the cell start; where each decays to
    double decay = 1.0;            // per frame: each smoother's distance from a moving target shrinks by this
    std::array<GainCell, 2> cells; // per channel
    struct PendingRight
    {
        bool valid = false;
        std::array<int, 4> positions{};
        float gain = 1.0f;
    } pendingRight; // channel 1's gain of a frame whose channel 0 ran alone
    // Set by setFollow on any thread, taken by the audio thread, which alone touches the smoothers.
    std::atomic<bool> resetPending{false};
};
