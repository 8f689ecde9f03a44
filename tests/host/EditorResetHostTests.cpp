#include "GestureRecorder.h"
#include "HostedEditorScreen.h"
#include "ResetGestureChecks.h"

#include <gtest/gtest.h>

namespace
{
/** Shows another page of the editor: the host moves its parameter, and on its next tick the editor rebinds its knobs
    and draws the page's skin, which shows on the screen. */
void showPage (HostedEditor& hosted, int page)
{
    const auto slots = hosted.area (60.0f, 400.0f, 680.0f, 130.0f);
    const auto before = hosted.screen.pixels (slots);
    setFromHost (*hosted.plugin, "pageNum", (float)(page - 1) / 7.0f);
    EXPECT_TRUE (waitFor ([&] { return hosted.screen.pixels (slots) != before; }));
}

/** The id by which a host knows a parameter of the plug-in (GestureRecorder names hosted parameters so). */
juce::String hostedId (juce::AudioPluginInstance& plugin, const char* id)
{
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (findHostedParameter (plugin, id));
    return hosted != nullptr ? hosted->getParameterID() : juce::String();
}

/** The first click of a double-click, then its second press; the presses last `pressMs`, as the hand's do. The real
    clock's time just before the second press. */
double firstClickAndSecondPress (XScreen& screen, juce::Point<int> point, int pressMs)
{
    screen.move (point, 1000); // still, long enough that no earlier click counts
    screen.button (true, pressMs);
    screen.button (false, 110);
    const double secondPress = GestureRecorder::now();
    screen.button (true, pressMs);
    return secondPress;
}
} // namespace

// A quick double-click on the Bitcrusher's Input Gain (presses of 10 ms, as a touchpad's tap gives) at its -9 dB spot,
// with both values at +6 dB before: the host sees the second press's reset in gestures that stay open at least 100 ms,
// with the defaults written at least 60 ms into them and last, and both parameters end at their defaults.
TEST_F (HostedKelvaneEditor, AQuickDoubleClickOnAPopupSliderLeavesTheDefaultsInGesturesTheHostRecords)
{
    auto& screen = hosted->screen;
    auto& plugin = *hosted->plugin;
    showPage (*hosted, 4);
    screen.click (hosted->at (86.0f, 441.0f)); // the gear of the page's first module, the Bitcrusher
    ASSERT_TRUE (waitFor ([&] { return screen.brightness (hosted->at (170.0f, 300.0f)) > 180.0f; }));
    const char* const ids[] = {"bitcrusherInput", "bitcrusherInputRange"};
    for (const char* id : ids)
        setFromHost (plugin, id, 30.0f / 48.0f); // +6 dB
    runMessageLoop (100);

    GestureRecorder host (plugin);
    const auto minus9dB = hosted->at (370.0f, 240.0f); // the row's slider runs over x = 320..480
    const double secondPress = firstClickAndSecondPress (screen, minus9dB, 10);
    screen.button (false, 0);
    EXPECT_TRUE (waitFor ([&] { return host.lastGesture (hostedId (plugin, ids[1])).endedMs > secondPress; }, 2000));
    runMessageLoop (100);

    for (const char* id : ids)
    {
        SCOPED_TRACE (id);
        auto* parameter = findHostedParameter (plugin, id);
        expectResetGesture (host, hostedId (plugin, id), parameter->getDefaultValue(), secondPress);
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1.0e-4f) << id;
    }
    EXPECT_EQ (host.unbalancedGestures(), "");
    EXPECT_EQ (host.changedOutsideAGesture(), "");
}

// A double-click whose second press is held half a second and then dragged up drags a knob from the default it has
// shown while held: the Bitcrusher Mix from 50 % by 40 px, the Stutter Time from 9 by 20 px.
TEST_F (HostedKelvaneEditor, ADoubleClickHeldAndDraggedOnAKnobDragsFromTheDefault)
{
    struct Knob
    {
        const char* id;
        juce::Point<float> at; // on the knob, clear of any label over it
        float from, dragPx;    // normalised
        bool (*endsWell) (float normalised);
    };
    const Knob knobs[] = {
        {"bitcrusherMix", {204.0f, 480.0f}, 0.5f, 40.0f, [] (float v) { return v <= 0.30f + 1.0e-4f; }},
        {"stutterTimeBpm",
         {221.0f, 160.0f},
         9.0f / 22.0f,
         20.0f,
         [] (float v) { return v >= 14.0f / 22.0f - 1.0e-4f; }},
    };
    auto& screen = hosted->screen;
    auto& plugin = *hosted->plugin;
    showPage (*hosted, 4);
    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.id);
        setFromHost (plugin, knob.id, knob.from);
        runMessageLoop (100);
        const auto point = hosted->at (knob.at.x, knob.at.y);
        firstClickAndSecondPress (screen, point, 60);
        runMessageLoop (440); // held half a second
        for (int px = 5; px <= (int)knob.dragPx; px += 5)
            screen.move (point - juce::Point<int> (0, px), 30);
        screen.button (false, 200);
        EXPECT_TRUE (knob.endsWell (hosted->value (knob.id))) << hosted->value (knob.id);
    }
    EXPECT_NEAR (hosted->value ("bitcrusherMixRange"), hosted->value ("bitcrusherMix"), 1.0e-4f);
}
