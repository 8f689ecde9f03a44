#include "HostedEditorScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

// The host moves parameters while the user types into a value label, as automation playing on the page does: the
// typed text stays, Return sets it; Escape drops it and the label shows the value the host set meanwhile.
TEST_F (HostedKelvaneEditor, TypedValueOutlivesHostChangesAndReturnSetsIt)
{
    auto& screen = hosted->screen;
    auto& plugin = *hosted->plugin;
    const auto label = hosted->at (131.0f, 525.0f); // the gate threshold's value label, under its knob
    const auto labelArea = hosted->area (95.0f, 518.0f, 72.0f, 14.0f);
    const auto skin = screen.pixels (labelArea);
    const auto labelShown = [&]
    {
        if (!waitFor ([&] { return screen.pixels (labelArea) != skin; }))
            return false;
        runMessageLoop (100);
        return true;
    };

    screen.move (label);
    ASSERT_TRUE (labelShown());
    screen.click (label); // opens its text field, the value text selected
    runMessageLoop (100);
    screen.type ("-12");
    setFromHost (plugin, "gateMix", 0.3f);
    setFromHost (plugin, "mix", 0.4f);
    setFromHost (plugin, "gateThreshold", 1.0f / 3.0f); // -40 dB
    runMessageLoop (300);
    screen.press ("Return");
    EXPECT_TRUE (waitFor ([&] { return std::abs (hosted->value ("gateThreshold") - 0.8f) < 1.0e-4f; })); // -12 dB
    EXPECT_NEAR (hosted->value ("gateThresholdRange"), 0.8f, 1.0e-4f);

    screen.click (label); // the pointer stayed on the label, so it is still up
    runMessageLoop (100);
    screen.type ("-50");
    setFromHost (plugin, "gateThreshold", 1.0f / 3.0f);
    runMessageLoop (300);
    screen.press ("Escape");
    runMessageLoop (300);
    EXPECT_NEAR (hosted->value ("gateThreshold"), 1.0f / 3.0f, 1.0e-4f);
    const auto afterEscape = screen.pixels (labelArea);

    // Shown afresh, the label reads the parameter's value: the same pixels.
    screen.move (hosted->at (131.0f, 580.0f));
    ASSERT_TRUE (waitFor ([&] { return screen.pixels (labelArea) == skin; }));
    screen.move (label);
    ASSERT_TRUE (labelShown());
    EXPECT_EQ (screen.pixels (labelArea), afterEscape);
}

// Return and Space act only in a text field being edited: after clicks on the skin and on the module settings'
// panel, no button has the focus, so the keys open no menu, close no popup and change no parameter.
TEST_F (HostedKelvaneEditor, ReturnAndSpaceAfterClicksOnTheSkinAndThePanelDoNothing)
{
    auto& screen = hosted->screen;
    const auto panelShown = [&] { return screen.brightness (hosted->at (170.0f, 300.0f)) > 180.0f; };
    const auto pressKeys = [&]
    {
        const auto before = parameterValues (*hosted->plugin);
        screen.press ("Return");
        screen.press ("space");
        runMessageLoop (400);
        EXPECT_TRUE (screen.topWindowOtherThan (hosted->window->getScreenBounds()).isEmpty()) << "a menu opened";
        EXPECT_EQ (parameterValues (*hosted->plugin), before);
    };

    screen.click (hosted->at (20.0f, 300.0f)); // the skin, left of the input meters
    pressKeys();

    screen.click (hosted->at (86.0f, 441.0f)); // the gate's settings
    ASSERT_TRUE (waitFor (panelShown));
    screen.click (hosted->at (170.0f, 300.0f)); // the panel, beside its rows
    pressKeys();
    EXPECT_TRUE (panelShown());
}
