#include "HostedEditorScreen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
bool near (float value, float expected, float tolerance) { return std::abs (value - expected) < tolerance; }

/** "MIDI Learn..." in the open menu: under a 2-pixel border, Reset, Save and Load (25 pixels each) and two
    separators, which JUCE draws 2 pixels high. */
juce::Point<int> midiLearnEntry (juce::Rectangle<int> menu)
{
    return {menu.getCentreX(), menu.getY() + 2 + 3 * 25 + 2 * 2 + 12};
}

/** Opens the menu under its button and picks "MIDI Learn..."; true when the overlay then covers the editor. */
bool startMidiLearnFromTheMenu (HostedEditor& hosted)
{
    hosted.screen.click (hosted.at (262.5f, 19.5f));
    juce::Rectangle<int> menu;
    const auto menuOpen = [&]
    {
        menu = hosted.screen.topWindowOtherThan (hosted.window->getScreenBounds());
        return !menu.isEmpty();
    };
    if (!waitFor (menuOpen))
        return false;
    // JUCE's menu takes no release in its first 250 ms, so that the press which opened it can't pick an entry.
    runMessageLoop (300);
    hosted.screen.click (midiLearnEntry (menu));
    return waitFor ([&] { return hosted.covered(); });
}

juce::MidiBuffer controlChange (int channel, int controller, int value)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
    return midi;
}
} // namespace

TEST_F (HostedKelvaneEditor, NextArrowOfThePresetBarLoadsTheFirstFactoryPresetForTheHost)
{
    ASSERT_FALSE (hosted->covered());
    EXPECT_NEAR (hosted->value ("stutterTimeBpm"), 14.0f / 22.0f, 1.0e-4f);

    hosted->screen.click (hosted->at (537.5f, 19.5f)); // next

    // "1-Classic Eighths": stutter 1/8 straight (13) and 23 ms free time; the preset index reaches the host too.
    waitFor (
        [&]
        {
            return near (hosted->value ("stutterTimeBpm"), 13.0f / 22.0f, 1.0e-4f) &&
                   near (hosted->value ("stutterTimeFree"), (23.0f - 5.0f) / 9995.0f, 1.0e-4f) &&
                   near (hosted->value ("currentPresetIndex"), 1.0f / 1001.0f, 1.0e-5f);
        });
    EXPECT_NEAR (hosted->value ("stutterTimeBpm"), 13.0f / 22.0f, 1.0e-4f);
    EXPECT_NEAR (hosted->value ("stutterTimeFree"), (23.0f - 5.0f) / 9995.0f, 1.0e-4f);
    EXPECT_NEAR (hosted->value ("currentPresetIndex"), 1.0f / 1001.0f, 1.0e-5f);
}

TEST_F (HostedKelvaneEditor, DescriptionPopupOpensGeneratesForTheHostAndCloses)
{
    const auto panel = hosted->at (630.0f, 480.0f); // on the popup's white panel, on a dark slot of the skin
    EXPECT_LT (hosted->screen.brightness (panel), 120.0f);

    hosted->screen.click (hosted->at (361.0f, 350.0f)); // the description button
    waitFor ([&] { return hosted->covered() && hosted->screen.brightness (panel) > 200.0f; });
    EXPECT_TRUE (hosted->covered());
    EXPECT_GT (hosted->screen.brightness (panel), 200.0f);

    // The close mark closes it and nothing changes.
    hosted->screen.click (hosted->at (612.5f, 137.5f));
    EXPECT_TRUE (waitFor ([&] { return !hosted->covered(); }));
    EXPECT_EQ (hosted->value ("reverbMix"), 0.0f);

    hosted->screen.click (hosted->at (361.0f, 350.0f));
    ASSERT_TRUE (waitFor ([&] { return hosted->covered(); }));
    hosted->screen.click (hosted->at (400.0f, 255.0f)); // into the field
    hosted->screen.type ("reverb");
    hosted->screen.click (hosted->at (400.0f, 360.0f)); // Generate

    // The reverb rule sets the reverb's mix to 35..70 %; the host sees it. The popup has closed.
    waitFor ([&] { return hosted->value ("reverbMix") > 0.3f && !hosted->covered(); });
    EXPECT_GT (hosted->value ("reverbMix"), 0.3f);
    EXPECT_FALSE (hosted->covered());
}

TEST_F (HostedKelvaneEditor, MidiLearnOverlayMapsAControllerThatThenDrivesTheHostParameter)
{
    ASSERT_TRUE (startMidiLearnFromTheMenu (*hosted));

    // Cancel closes the overlay without a mapping.
    hosted->screen.click (hosted->at (400.0f, 127.0f));
    EXPECT_TRUE (waitFor ([&] { return !hosted->covered(); }));

    ASSERT_TRUE (startMidiLearnFromTheMenu (*hosted));

    // The overlay's line of guidance changes at each step: the controller captured, then the mapping made.
    const auto guidance = hosted->area (204.0f, 52.0f, 392.0f, 44.0f);
    const auto learning = hosted->screen.pixels (guidance);
    hosted->play (controlChange (1, 74, 64)); // the controller the user moves
    ASSERT_TRUE (waitFor ([&] { return hosted->screen.pixels (guidance) != learning; }));
    const auto captured = hosted->screen.pixels (guidance);
    hosted->screen.click (hosted->at (400.0f, 569.0f)); // the mix slider
    ASSERT_TRUE (waitFor ([&] { return hosted->screen.pixels (guidance) != captured; }));
    hosted->screen.click (hosted->at (400.0f, 127.0f)); // OK
    EXPECT_TRUE (waitFor ([&] { return !hosted->covered(); }));

    EXPECT_NEAR (hosted->value ("mix"), 1.0f, 1.0e-4f);
    hosted->play (controlChange (1, 74, 0));
    waitFor ([&] { return near (hosted->value ("mix"), 0.0f, 1.0e-4f); });
    EXPECT_NEAR (hosted->value ("mix"), 0.0f, 1.0e-4f);
}
