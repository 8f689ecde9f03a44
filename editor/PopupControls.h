#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The value text at the right of a settings-popup row. It polls its row's control every 16 ms, so it needs no
    parameter listener; a dropdown row shows no text. */
class PopupValueLabel : public juce::Label, private juce::Timer
{
public:
    PopupValueLabel();
    ~PopupValueLabel() override;

    void setControl (juce::Component* rowControl) noexcept { control = rowControl; }
    void setParamId (const juce::String& id) { paramId = id; }
    void setApvts (juce::AudioProcessorValueTreeState* state) noexcept { apvts = state; }

    /** Rewrites the text from the control when it changed; the timer calls it. */
    void refresh();

private:
    void timerCallback() override { refresh(); }

    juce::Component* control = nullptr;
    juce::String paramId;
    juce::AudioProcessorValueTreeState* apvts = nullptr;
};

/** A plain horizontal slider for a row with a single value: black track, white thumb. */
class PopupParameterSlider : public juce::Slider
{
public:
    PopupParameterSlider();
    void paint (juce::Graphics&) override;
};

/** A row's on/off box with a tick. */
class PopupCheckbox : public juce::ToggleButton
{
public:
    PopupCheckbox();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** Row dropdowns and their menus in black on white, with fonts that scale with the popup. */
class PopupDropdownLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PopupDropdownLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    int getPopupMenuBorderSize() override { return 1; }
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    float scale = 1.0f;
};

/** The black track and white thumbs the popup sliders share. */
namespace PopupSliderDrawing
{
juce::Rectangle<float> track (float width, float height);
/** A thumb centred on x, sized by the slider's height. */
void thumb (juce::Graphics&, float x, float height);
} // namespace PopupSliderDrawing
