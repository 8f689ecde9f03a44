#pragma once

#include "ResettingSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

class HoverableLabel;

/** What the hover widgets need from the window that owns them. */
class ValueLabelHost
{
public:
    virtual ~ValueLabelHost() = default;
    /** Fills a hidden value label with its control's text and shows it. */
    virtual void updateValueLabel (HoverableLabel* label) = 0;
    /** Rewrites the text of every visible value label. */
    virtual void updateValueLabels() = 0;
};

/** A slider that shows its value label while the pointer is on it or a drag is under way. */
class HoverableSlider : public ResettingSlider
{
public:
    HoverableSlider() = default;
    HoverableSlider (ValueLabelHost* host, HoverableLabel* label) : owner (host), linkedLabel (label) {}

    void setLinks (ValueLabelHost* host, HoverableLabel* label)
    {
        owner = host;
        linkedLabel = label;
    }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Called after a value was typed into the label and set on the slider. */
    virtual void valueWasTyped() {}

protected:
    bool hasLinks() const noexcept { return owner != nullptr && linkedLabel != nullptr; }
    void hideLabel();

    ValueLabelHost* owner = nullptr;
    HoverableLabel* linkedLabel = nullptr;
};

/** A value label: a white box that appears on hover and takes a typed value for its slider. While its text field is
    open the refreshes leave it alone (showValueText). The field covers the label, so the pointer is never over the
    label itself as the field closes: the label hides, and the hover widget under the pointer shows it again at once
    with its control's current value. */
class HoverableLabel : public juce::Label
{
public:
    void setLinks (ValueLabelHost* host, HoverableSlider* slider)
    {
        owner = host;
        linkedSlider = slider;
    }

    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;
    void editorShown (juce::TextEditor*) override;
    void editorAboutToBeHidden (juce::TextEditor*) override;

private:
    ValueLabelHost* owner = nullptr;
    HoverableSlider* linkedSlider = nullptr;
    const juce::Colour backgroundColour{0xFFFFFFFF};
    const juce::Colour textColour{0xFF000000};
    const juce::Colour outlineColour{0xFF000000};
    const float cornerRadius = 4.0f;
};

/** An invisible zone over a control's caption that shows the control's value label. */
class LabelHoverArea : public juce::Component
{
public:
    void setLinks (ValueLabelHost* host, HoverableLabel* label)
    {
        owner = host;
        linkedLabel = label;
    }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    ValueLabelHost* owner = nullptr;
    HoverableLabel* linkedLabel = nullptr;
};

/** Lies behind an open popup and swallows the clicks meant for the controls under it. */
class PopupBlocker : public juce::Component
{
public:
    void paint (juce::Graphics&) override {}
};
