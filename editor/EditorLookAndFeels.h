#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The large time knobs draw only a white value ring; the skin draws the knob body. */
class LargeKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    LargeKnobLookAndFeel();
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    float scale = 1.0f;
};

/** The small module knobs draw only a narrow white pointer wedge. */
class SmallKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SmallKnobLookAndFeel();
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    float scale = 1.0f;
};

/** The input, mix and output sliders draw a white thumb with two grip lines; the skin draws the track. */
class HorizontalSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HorizontalSliderLookAndFeel();
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position, float minPosition,
                           float maxPosition, juce::Slider::SliderStyle, juce::Slider&) override;
    float scale = 1.0f;
};

/** A sync button is a lamp at its top-left corner: red when on, grey when off. */
class SyncButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                               bool down) override;
    float scale = 1.0f;
};

/** A toggle over a button the skin draws: a white frame round it while it is on, nothing while it is off. */
class ToggleFrameLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    float scale = 1.0f;
};

/** Buttons that are hit areas over the skin draw nothing. */
class InvisibleButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

/** Gives every button, slider and combo box under `component`, itself included, the pointing-hand cursor, and keeps
    the keyboard focus off them: most are invisible hit areas on the skin, nothing would show which one had the
    focus, and a focused button or dropdown acts on Return. Only a text field being edited takes keys. */
void setUpChildControls (juce::Component& component);
