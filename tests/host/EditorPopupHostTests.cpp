#include "HostedEditorScreen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct GearCase
{
    int page;
    juce::Point<float> gear; // centre of the gear button at 800 x 600
};
} // namespace

TEST_F (HostedKelvaneEditor, GearButtonsOpenTheModuleSettingsAndTheCloseButtonShutsThem)
{
    auto* page = findHostedParameter (*hosted->plugin, "pageNum");
    auto* attack = findHostedParameter (*hosted->plugin, "gateAttack");
    auto* attackEnd = findHostedParameter (*hosted->plugin, "gateAttackRange");
    ASSERT_TRUE (page != nullptr && attack != nullptr && attackEnd != nullptr);

    auto& screen = hosted->screen;
    // A point on the popup's light panel that the pages show dark.
    const auto panelShown = [&] { return screen.brightness (hosted->at (170.0f, 300.0f)) > 180.0f; };
    ASSERT_FALSE (panelShown());
    // The three module slots, which each page draws its own way.
    const auto slots = hosted->area (60.0f, 400.0f, 680.0f, 130.0f);
    int shownPage = juce::roundToInt (page->getValue() * 7.0f) + 1;

    // Gate (page 1, slot 0), delay (page 7, slot 1), limiter (page 8, slot 2).
    const GearCase cases[] = {{1, {86.0f, 441.0f}}, {7, {318.0f, 441.0f}}, {8, {550.0f, 440.0f}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.page);
        if (c.page != shownPage)
        {
            // A gear opens the settings of the module its slot shows, so the new page must be up first.
            const auto before = screen.pixels (slots);
            page->setValueNotifyingHost ((float)(c.page - 1) / 7.0f);
            ASSERT_TRUE (waitFor ([&] { return screen.pixels (slots) != before; }));
            shownPage = c.page;
        }
        screen.click (hosted->at (c.gear.x, c.gear.y));
        EXPECT_TRUE (waitFor (panelShown));

        if (c.page == 1)
        {
            // The Attack row's slider, half way along its travel: start and end both land on 50.5 ms.
            screen.click (hosted->at (400.0f, 240.0f));
            waitFor (
                [&] {
                    return std::abs (attack->getValue() - 0.5f) < 0.002f &&
                           std::abs (attackEnd->getValue() - 0.5f) < 0.002f;
                });
            EXPECT_NEAR (attack->getValue(), 0.5f, 0.002f);
            EXPECT_NEAR (attackEnd->getValue(), 0.5f, 0.002f);
        }

        screen.click (hosted->at (612.0f, 162.0f)); // the close mark
        EXPECT_TRUE (waitFor ([&] { return !panelShown(); }));
    }
}
