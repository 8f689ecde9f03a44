/*
 * Builds the plugin window from skin-drawn controls, binds them to the parameter tree, and keeps
 * them in step with parameter changes from anywhere. The constructor runs its setup steps in
 * order, then adds the description popup, the progress bars and the module popup, sets the size,
 * and brings back the MIDI learn overlay if learning is still under way. Parameter listeners only
 * set atomic flags. tick, run on the message thread, reads those flags to rebind the three page
 * knob pairs, swap the free and BPM knobs and rewrite the time labels, and it also feeds the
 * meters and progress bars. resized scales every design rectangle by one EditorScale, and paint
 * draws a cached scaled page image.
 */
#include "PluginEditor.h"

#include "EditorLayout.generated.h"
#include "ParameterGesture.h"
#include "PluginProcessor.h"
#include "ValueLabelText.h"
#include "ValueText.h"

#include <cmath>

namespace
{
// Changes to these reach parameterChanged, which marks the time labels for the next tick; the
// destructor removes the same listeners.
const char* const timeParameterIds[] = {"stutterTimeFree", "stutterTimeBpm", "refreshTimeFree", "refreshTimeBpm"};
const char* const syncParameterIds[] = {"stutterSync", "refreshSync"};

// For a module name M, the mix parameter is "MMix" and its range twin is "MMixRange".
juce::String mixId (const char* module) { return juce::String (module) + "Mix"; }
} // namespace

BNKelvaneAudioProcessorEditor::BNKelvaneAudioProcessorEditor (BNKelvaneAudioProcessor& owner,
                                                              juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (owner), apvts (state), processor (owner), skins (*SkinImages::getInstance()),
      presetBar (owner, state)
{
    // Each slot starts on the entries for page 1 (pageModules[0..2]); updatePageControls later
    // binds the page that is actually selected.
    for (int k = 0; k < numSlots; ++k)
    {
        const auto& module = EditorLayout::pageModules[k];
        moduleKnobs[(size_t)k] = std::make_unique<RangeKnobSlider> (
            this, &moduleValueLabels[(size_t)k], apvts, module.control, juce::String (module.control) + "Range");
        mixKnobs[(size_t)k] = std::make_unique<RangeKnobSlider> (
            this, &mixValueLabels[(size_t)k], apvts, mixId (module.module), mixId (module.module) + "Range");
    }

    // The steps run in this order because the page binding needs the knobs built and styled, and
    // the value-label refresh then reads the bound values.
    setUpTimeLabels();
    setUpControls();
    createButtons();
    wireTaskbarCallbacks();
    attachMainControls();
    updatePageControls();
    presetBar.refreshPresetDisplay();
    updateValueLabels();

    presetBar.setScale (1.0f);
    // Added hidden; the description button shows it through onDescription.
    descriptionPopup = std::make_unique<AiGenPopup> (*this, apvts);
    addChildComponent (*descriptionPopup);
    onDescription = [this] { showDescriptionPopup(); };

    // Added after the controls so it is drawn above them. It takes no clicks, so the controls
    // under it still work.
    addAndMakeVisible (progressIndicator);
    fxModulePopup = std::make_unique<FxModulePopup> (this, apvts);
    // Added hidden and after the progress bars, so when it is shown it lies over every child added
    // before it.
    addChildComponent (*fxModulePopup);
    onModuleSettings = [this] (int slot) { showModulePopup (slot); };
    setUpChildControls (*this);

    setResizable (true, true);
    // The window keeps a 4:3 ratio between 400 × 300 and 1600 × 1200, and resized scales the
    // design layout to whatever size results.
    setResizeLimits (400, 300, 1600, 1200);
    if (auto* aspect = getConstrainer())
        aspect->setFixedAspectRatio (4.0 / 3.0);
    setSize (EditorScale::designWidth, EditorScale::designHeight);

    // Learning outlives a closed window: only the overlay's OK or Cancel ends it, so the overlay comes back.
    if (processor.midiLearnManager.learnState != MidiLearnManager::Idle)
        showMidiLearnOverlay();

    // A 16 ms period is about 60 callbacks per second.
    startTimer (16);
}

BNKelvaneAudioProcessorEditor::~BNKelvaneAudioProcessorEditor()
{
    // The timer is stopped first so no callback runs while members are torn down. The popup, which
    // points back at this editor, is destroyed next, while every member still exists.
    stopTimer();
    fxModulePopup.reset();
    // The manager outlives the editor; it must not post to it any more.
    processor.midiLearnManager.onChange = nullptr;
    // The parameter tree outlives the editor, so it must not keep calling into this listener.
    for (auto* id : timeParameterIds)
        apvts.removeParameterListener (id, this);
    for (auto* id : syncParameterIds)
        apvts.removeParameterListener (id, this);
    apvts.removeParameterListener ("pageNum", this);

    // While the attachments still listen: a reset that outlived its release must not leave the host holding its
    // parameters.
    for (auto* slider : {&stutterTimeFreeSlider, &stutterTimeBpmSlider, &refreshTimeFreeSlider, &refreshTimeBpmSlider})
    {
        slider->resetPress.finish();
        // A LookAndFeel that a component still uses when it is destroyed trips JUCE's check, and
        // these look-and-feels are members destroyed along with the editor.
        slider->setLookAndFeel (nullptr);
    }
    for (auto* slider : {&inputSlider, &mixSlider, &outputSlider})
    {
        slider->resetPress.finish();
        slider->removeListener (this);
        slider->setLookAndFeel (nullptr);
    }
    for (int k = 0; k < numSlots; ++k)
    {
        for (auto* knob : {moduleKnobs[(size_t)k].get(), mixKnobs[(size_t)k].get()})
        {
            knob->resetPress.finish();
            knob->removeListener (this);
            knob->setLookAndFeel (nullptr);
        }
        gearButtons[(size_t)k].setLookAndFeel (nullptr);
    }
    for (auto* button : {&stutterSyncButton, &refreshSyncButton, &prevPageButton, &nextPageButton, &freezeButton})
        button->setLookAndFeel (nullptr);
}

//==============================================================================
// Construction steps

void BNKelvaneAudioProcessorEditor::setUpTimeLabels()
{
    for (auto* label : {&stutterFreeLabel, &stutterBpmLabel, &refreshFreeLabel, &refreshBpmLabel})
    {
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false);
        label->setWantsKeyboardFocus (false);
        // These labels are display only: they ignore clicks and focus, so the knobs and buttons
        // around them get the mouse.
        label->setInterceptsMouseClicks (false, false);
        label->setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
        addAndMakeVisible (*label);
    }
    for (auto* id : timeParameterIds)
        apvts.addParameterListener (id, this);
    for (auto* id : syncParameterIds)
        apvts.addParameterListener (id, this);
    // Automation, MIDI learn and state restore change the page from outside; the knobs must follow.
    apvts.addParameterListener ("pageNum", this);
    // Fills the labels with the values the parameters hold now.
    updateTimeLabels();
}

void BNKelvaneAudioProcessorEditor::setUpControls()
{
    const auto setUpKnob = [this] (juce::Slider& knob, juce::LookAndFeel& knobLook)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // No text box: values appear in the hover labels and the time labels instead.
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 40, 80);
        knob.setLookAndFeel (&knobLook);
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00FFFFFF));
        addAndMakeVisible (knob);
    };
    for (auto* knob : {&stutterTimeFreeSlider, &stutterTimeBpmSlider, &refreshTimeFreeSlider, &refreshTimeBpmSlider})
        setUpKnob (*knob, largeKnobLookAndFeel);
    // The suffixes are read back by valueLabelText and by the typed-value parser.
    stutterTimeFreeSlider.setTextValueSuffix (" ms");
    refreshTimeFreeSlider.setTextValueSuffix (" ms");

    const std::array<std::pair<HoverableSlider*, HoverableLabel*>, 3> mains{
        {{&inputSlider, &inputValueLabel}, {&outputSlider, &outputValueLabel}, {&mixSlider, &mixValueLabel}}};
    for (auto [slider, label] : mains)
    {
        // The slider shows this label on hover; setUpValueLabel below links the label back to the
        // slider.
        slider->setLinks (this, label);
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setLookAndFeel (&horizontalSliderLookAndFeel);
        addAndMakeVisible (*slider);
    }
    inputSlider.setTextValueSuffix (" dB");
    outputSlider.setTextValueSuffix (" dB");
    mixSlider.setTextValueSuffix (" %");

    const auto setUpValueLabel = [this] (HoverableLabel& label, HoverableSlider& slider, LabelHoverArea& area)
    {
        label.setLinks (this, &slider);
        label.setJustificationType (juce::Justification::centred);
        // Editable on a single or double click; losing focus keeps the typed text instead of
        // discarding it.
        label.setEditable (true, true, false);
        // Hidden until a hover or a press shows it, so the pointer first meets the hover zone on
        // the same rectangle.
        addChildComponent (label);
        area.setLinks (this, &label);
        addAndMakeVisible (area);
    };

    for (int k = 0; k < numSlots; ++k)
    {
        auto& moduleKnob = *moduleKnobs[(size_t)k];
        auto& mixKnob = *mixKnobs[(size_t)k];
        setUpKnob (moduleKnob, smallKnobLookAndFeel);
        setUpKnob (mixKnob, smallKnobLookAndFeel);
        // Module knobs get their suffix per module in updatePageControls; mix knobs always use
        // percent.
        mixKnob.setTextValueSuffix (" %");
        setUpValueLabel (moduleValueLabels[(size_t)k], moduleKnob, moduleHoverAreas[(size_t)k]);
        setUpValueLabel (mixValueLabels[(size_t)k], mixKnob, mixHoverAreas[(size_t)k]);
    }

    // Starting texts, which the host writes over with the value text whenever a label is shown.
    inputValueLabel.setText ("Input", juce::dontSendNotification);
    mixValueLabel.setText ("Mix", juce::dontSendNotification);
    outputValueLabel.setText ("Output", juce::dontSendNotification);
    setUpValueLabel (inputValueLabel, inputSlider, inputHoverArea);
    setUpValueLabel (mixValueLabel, mixSlider, mixHoverArea);
    setUpValueLabel (outputValueLabel, outputSlider, outputHoverArea);

    // Every change of these sliders, by drag or by typing, reaches sliderValueChanged and rewrites
    // the visible value labels.
    for (auto* slider : {&inputSlider, &mixSlider, &outputSlider})
        slider->addListener (this);
    for (int k = 0; k < numSlots; ++k)
    {
        moduleKnobs[(size_t)k]->addListener (this);
        mixKnobs[(size_t)k]->addListener (this);
    }

    // Two meters per side, where index i matches the processor's inputRms[i] and outputRms[i].
    for (int i = 0; i < 2; ++i)
    {
        addAndMakeVisible (inputMeters[(size_t)i]);
        addAndMakeVisible (outputMeters[(size_t)i]);
    }
}

void BNKelvaneAudioProcessorEditor::createButtons()
{
    for (auto* sync : {&stutterSyncButton, &refreshSyncButton})
    {
        sync->setLookAndFeel (&syncButtonLookAndFeel);
        // The buttons flip on click, and their attachments in attachMainControls carry the state
        // to the sync parameters.
        sync->setClickingTogglesState (true);
        addAndMakeVisible (*sync);
    }
    for (auto* page : {&prevPageButton, &nextPageButton})
    {
        page->setLookAndFeel (&invisibleButtonLookAndFeel);
        addAndMakeVisible (*page);
    }
    for (int k = 0; k < numSlots; ++k)
    {
        auto& gear = gearButtons[(size_t)k];
        gear.setLookAndFeel (&invisibleButtonLookAndFeel);
        // k is the page slot 0..2. Nothing happens while onModuleSettings is empty, which it stays
        // until the constructor sets it after this step.
        gear.onClick = [this, k]
        {
            if (onModuleSettings)
                onModuleSettings (k);
        };
        addAndMakeVisible (gear);
    }

    // With alpha 0 the button draws nothing but still takes clicks.
    descriptionButton.setAlpha (0.0f);
    addAndMakeVisible (descriptionButton);
    freezeButton.setClickingTogglesState (true);
    // Freeze lives on the processor, not in the parameter tree, so there is no attachment: the
    // state is read here and written back in toggleFreeze.
    freezeButton.setToggleState (processor.isFreezeEnabled(), juce::dontSendNotification);
    // The skin draws the button; the frame shows that freeze is on.
    freezeButton.setLookAndFeel (&freezeButtonLookAndFeel);
    addAndMakeVisible (freezeButton);

    freezeNoticeLabel.setJustificationType (juce::Justification::centred);
    // Black on a light box, readable on the dark skin.
    freezeNoticeLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xF0FFFFFF));
    freezeNoticeLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
    freezeNoticeLabel.setInterceptsMouseClicks (false, false);
    // Added hidden; toggleFreeze shows it and tick hides it again.
    addChildComponent (freezeNoticeLabel);

    descriptionButton.onClick = [this]
    {
        if (onDescription)
            onDescription();
    };
    // The click has already flipped the toggle; toggleFreeze sets it again from the processor's
    // new state so the two agree.
    freezeButton.onClick = [this] { toggleFreeze(); };
}

void BNKelvaneAudioProcessorEditor::attachMainControls()
{
    const std::array<std::pair<const char*, ResettingSlider*>, 7> sliders{{{"stutterTimeFree", &stutterTimeFreeSlider},
                                                                           {"stutterTimeBpm", &stutterTimeBpmSlider},
                                                                           {"refreshTimeFree", &refreshTimeFreeSlider},
                                                                           {"refreshTimeBpm", &refreshTimeBpmSlider},
                                                                           {"input", &inputSlider},
                                                                           {"mix", &mixSlider},
                                                                           {"output", &outputSlider}}};
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        // The attachment keeps the slider and its parameter in step, and the same parameter is
        // handed to the slider as its reset parameter.
        mainAttachments[i] = std::make_unique<SliderAttachment> (apvts, sliders[i].first, *sliders[i].second);
        sliders[i].second->setResetParameter (apvts.getParameter (sliders[i].first));
    }
    syncAttachments[0] = std::make_unique<ButtonAttachment> (apvts, "stutterSync", stutterSyncButton);
    syncAttachments[1] = std::make_unique<ButtonAttachment> (apvts, "refreshSync", refreshSyncButton);
    // Only one knob of each free/BPM pair is shown, chosen by the current value of its sync
    // parameter.
    updateSyncVisibility();

    prevPageButton.onClick = [this] { stepPage (-1); };
    nextPageButton.onClick = [this] { stepPage (1); };
}

//==============================================================================
// Pages and labels

int BNKelvaneAudioProcessorEditor::currentPageParameter() const
{
    // The raw page value is rounded to the nearest integer, so 2.0 and 1.6 both read as page 2.
    return juce::roundToInt (apvts.getRawParameterValue ("pageNum")->load());
}

void BNKelvaneAudioProcessorEditor::stepPage (int direction)
{
    const int page = currentPageParameter();
    // Pages run 1..8 and wrap: back from 1 goes to 8, forward from 8 goes to 1, and otherwise the
    // page moves one step. Any value below 2 steps back to 8.
    const int next = direction < 0 ? (page < 2 ? 8 : page - 1) : (page < 8 ? page + 1 : 1);
    auto* parameter = apvts.getParameter ("pageNum");
    // The page is snapped to the parameter's range and normalised, then set as one gesture so the
    // host records a single change.
    setValueAsGesture (*parameter,
                       parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue ((float)next)));
    // Rebinds at once, so when tick later reads the listener's flag, boundPage already matches and
    // nothing is repeated.
    updatePageControls();
}

void BNKelvaneAudioProcessorEditor::updatePageControls()
{
    const int page = currentPageParameter();
    // A page outside 1..numPages keeps the previous binding and labels.
    if (page < 1 || page > SkinImages::numPages)
        return;
    boundPage = page;
    for (int k = 0; k < numSlots; ++k)
    {
        // Three modules per page, in order: page 2, slot 0 reads pageModules[3].
        const auto& module = EditorLayout::pageModules[3 * (page - 1) + k];
        auto& moduleKnob = *moduleKnobs[(size_t)k];
        auto& mixKnob = *mixKnobs[(size_t)k];
        // A reset that outlived its release ends on the parameters it began on.
        moduleKnob.resetPress.finish();
        mixKnob.resetPress.finish();
        // The old attachment is destroyed before the new one is made, so two attachments never
        // drive the same knob at once.
        moduleKnobAttachments[(size_t)k].reset();
        mixKnobAttachments[(size_t)k].reset();
        moduleKnobAttachments[(size_t)k] = std::make_unique<SliderAttachment> (apvts, module.control, moduleKnob);
        mixKnobAttachments[(size_t)k] = std::make_unique<SliderAttachment> (apvts, mixId (module.module), mixKnob);
        // The knob itself is pointed at the new value parameter and its Range twin.
        moduleKnob.bindParameters (module.control, juce::String (module.control) + "Range");
        mixKnob.bindParameters (mixId (module.module), mixId (module.module) + "Range");
        // The suffix changes only when the module's unit differs from the one already set.
        if (moduleKnob.getTextValueSuffix() != module.suffix)
            moduleKnob.setTextValueSuffix (module.suffix);
    }
    updateValueLabels();
    repaint();
}

void BNKelvaneAudioProcessorEditor::updateSyncVisibility()
{
    // A sync value above 0.5 counts as on. The free and BPM knobs of each pair share their bounds,
    // and exactly one of them is made visible.
    const auto on = [this] (const char* id) { return apvts.getRawParameterValue (id)->load() > 0.5f; };
    const bool stutterSync = on ("stutterSync");
    const bool refreshSync = on ("refreshSync");
    stutterTimeFreeSlider.setVisible (!stutterSync);
    stutterFreeLabel.setVisible (!stutterSync);
    stutterTimeBpmSlider.setVisible (stutterSync);
    stutterBpmLabel.setVisible (stutterSync);
    refreshTimeFreeSlider.setVisible (!refreshSync);
    refreshFreeLabel.setVisible (!refreshSync);
    refreshTimeBpmSlider.setVisible (refreshSync);
    refreshBpmLabel.setVisible (refreshSync);
}

void BNKelvaneAudioProcessorEditor::updateTimeLabels()
{
    const auto value = [this] (const char* id) { return (double)apvts.getRawParameterValue (id)->load(); };
    stutterFreeLabel.setText (ValueText::freeTime (value ("stutterTimeFree")), juce::dontSendNotification);
    stutterBpmLabel.setText (ValueText::divisionName (value ("stutterTimeBpm")), juce::dontSendNotification);
    refreshFreeLabel.setText (ValueText::freeTime (value ("refreshTimeFree")), juce::dontSendNotification);
    refreshBpmLabel.setText (ValueText::divisionName (value ("refreshTimeBpm")), juce::dontSendNotification);
}

juce::String BNKelvaneAudioProcessorEditor::valueLabelText (HoverableLabel* label, bool floorInclusive) const
{
    // Each label is matched by address to the control it belongs to, and floorInclusive only
    // affects the module knobs.
    if (label == &inputValueLabel)
        return ValueText::withUnit (inputSlider.getValue(), " dB", false);
    if (label == &outputValueLabel)
        return ValueText::withUnit (outputSlider.getValue(), " dB", false);
    if (label == &mixValueLabel)
        return ValueText::formatTwoDecimals (mixSlider.getValue()) + " %";
    for (size_t k = 0; k < (size_t)numSlots; ++k)
    {
        if (label == &moduleValueLabels[k])
            return ValueText::withUnit (moduleKnobs[k]->getValue(), moduleKnobs[k]->getTextValueSuffix(),
                                        floorInclusive);
        if (label == &mixValueLabels[k])
            return ValueText::formatTwoDecimals (mixKnobs[k]->getValue()) + mixKnobs[k]->getTextValueSuffix();
    }
    // A label that matches no control keeps its own text.
    return label->getText();
}

void BNKelvaneAudioProcessorEditor::updateValueLabels()
{
    // Only visible labels are rewritten; a hidden label gets fresh text when it is next shown.
    for (auto* label : {&inputValueLabel, &mixValueLabel, &outputValueLabel})
        if (label->isVisible())
            showValueText (*label, valueLabelText (label, false));
    for (int k = 0; k < numSlots; ++k)
        for (auto* label : {&moduleValueLabels[(size_t)k], &mixValueLabels[(size_t)k]})
            if (label->isVisible())
                showValueText (*label, valueLabelText (label, false));
}

void BNKelvaneAudioProcessorEditor::updateValueLabel (HoverableLabel* label)
{
    // A label that is already visible is left as it is, so moving between a knob and its hover
    // zone does not rewrite it.
    if (label == nullptr || label->isVisible())
        return;
    // A label shown on hover reads the floor itself as "-inf".
    showValueText (*label, valueLabelText (label, true));
    label->setVisible (true);
    // Brought above its hover zone and the neighbouring controls without taking keyboard focus.
    label->toFront (false);
}

//==============================================================================
// Listeners and timer

void BNKelvaneAudioProcessorEditor::parameterChanged (const juce::String& id, float)
{
    // Any thread, the audio thread included: only flags here.
    if (id == "pageNum")
        pageDirty.store (true);
    else if (id == "stutterSync" || id == "refreshSync")
        syncDirty.store (true);
    else
        timeLabelsDirty.store (true);
}

// Any listened slider that changes refreshes every visible value label, not only its own.
void BNKelvaneAudioProcessorEditor::sliderValueChanged (juce::Slider*) { updateValueLabels(); }

void BNKelvaneAudioProcessorEditor::tick()
{
    // freezeTicksLeft counts down once per tick, and the tick that brings it to 0 hides the
    // notice.
    if (freezeTicksLeft > 0 && --freezeTicksLeft == 0)
        freezeNoticeLabel.setVisible (false);

    // exchange clears each flag as it reads it, so a change flagged during this tick is caught on
    // the next one. A page that is already bound is not rebound.
    if (pageDirty.exchange (false) && currentPageParameter() != boundPage)
        updatePageControls();
    if (syncDirty.exchange (false))
    {
        updateSyncVisibility();
        repaint();
    }
    if (timeLabelsDirty.exchange (false))
        updateTimeLabels();

    if (!progressIndicator.isVisible())
        progressIndicator.setVisible (true);
    // Relaxed loads are enough here: the values are for display only, and a stale value is
    // replaced on the next tick.
    progressIndicator.setSliceProgress (
        processor.stutterEngine.stutterProgressDisplay.load (std::memory_order_relaxed));
    progressIndicator.setCycleProgress (
        processor.stutterEngine.refreshProgressDisplay.load (std::memory_order_relaxed));

    for (size_t i = 0; i < 2; ++i)
    {
        // Each meter takes this tick's RMS value and handles its own peak hold and repaint.
        inputMeters[i].setLevel (processor.inputRms[i].load (std::memory_order_relaxed));
        outputMeters[i].setLevel (processor.outputRms[i].load (std::memory_order_relaxed));
    }
    for (int k = 0; k < numSlots; ++k)
    {
        moduleKnobs[(size_t)k]->repaintIfRangeMoved();
        mixKnobs[(size_t)k]->repaintIfRangeMoved();
    }
}

//==============================================================================
// Freeze, popups, reset

void BNKelvaneAudioProcessorEditor::toggleFreeze()
{
    const bool on = !processor.isFreezeEnabled();
    processor.setFreezeEnabled (on);
    freezeButton.setToggleState (on, juce::dontSendNotification);
    const double sampleRate = processor.getPreparedSampleRate();
    // The notice needs a known freeze start and a prepared sample rate; 96000 samples at 48000 Hz
    // are passed on as 2 seconds.
    if (on && processor.freezeStartKnown.load() && sampleRate > 0.0)
    {
        freezeNoticeLabel.setText (ValueText::freezeNotice (processor.freezeStartSample.load() / sampleRate),
                                   juce::dontSendNotification);
        freezeNoticeLabel.setVisible (true);
        // tick hides the notice again after freezeNoticeTicks ticks.
        freezeTicksLeft = freezeNoticeTicks;
    }
}

void BNKelvaneAudioProcessorEditor::hideMainControls()
{
    // Everything is hidden here, including the value labels and both knobs of each free/BPM pair;
    // showMainControls brings the controls back.
    for (int k = 0; k < numSlots; ++k)
    {
        const auto i = (size_t)k;
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 moduleKnobs[i].get(), mixKnobs[i].get(), &moduleValueLabels[i], &mixValueLabels[i], &gearButtons[i],
                 &moduleHoverAreas[i], &mixHoverAreas[i]})
            c->setVisible (false);
    }
    for (juce::Component* c : std::initializer_list<juce::Component*>{&inputSlider,          &mixSlider,
                                                                      &outputSlider,         &inputValueLabel,
                                                                      &mixValueLabel,        &outputValueLabel,
                                                                      &inputHoverArea,       &mixHoverArea,
                                                                      &outputHoverArea,      &stutterTimeFreeSlider,
                                                                      &stutterTimeBpmSlider, &refreshTimeFreeSlider,
                                                                      &refreshTimeBpmSlider, &stutterSyncButton,
                                                                      &refreshSyncButton,    &stutterFreeLabel,
                                                                      &stutterBpmLabel,      &refreshFreeLabel,
                                                                      &refreshBpmLabel,      &prevPageButton,
                                                                      &nextPageButton,       &inputMeters[0],
                                                                      &inputMeters[1],       &outputMeters[0],
                                                                      &outputMeters[1],      &descriptionButton,
                                                                      &freezeButton,         &progressIndicator})
        c->setVisible (false);
    presetBar.setVisible (false);
}

void BNKelvaneAudioProcessorEditor::showMainControls()
{
    for (int k = 0; k < numSlots; ++k)
    {
        const auto i = (size_t)k;
        // Value labels stay hidden here and come back on hover.
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 moduleKnobs[i].get(), mixKnobs[i].get(), &gearButtons[i], &moduleHoverAreas[i], &mixHoverAreas[i]})
            c->setVisible (true);
    }
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &inputSlider, &mixSlider, &outputSlider, &inputHoverArea, &mixHoverArea, &outputHoverArea,
             &stutterSyncButton, &refreshSyncButton, &prevPageButton, &nextPageButton, &inputMeters[0], &inputMeters[1],
             &outputMeters[0], &outputMeters[1], &descriptionButton, &freezeButton, &progressIndicator})
        c->setVisible (true);
    presetBar.setVisible (true);
    // Picks the one visible knob and label of each free/BPM pair, which the list above leaves out.
    updateSyncVisibility();
}

void BNKelvaneAudioProcessorEditor::showModulePopup (int slot)
{
    if (fxModulePopup == nullptr)
        return;
    // open builds the rows, and setting the bounds afterwards lays them out.
    fxModulePopup->open (slot);
    fxModulePopup->setBounds (getLocalBounds());
    fxModulePopup->setVisible (true);
    // Brought above every other child without taking keyboard focus.
    fxModulePopup->toFront (false);
    repaint();
}

void BNKelvaneAudioProcessorEditor::resetAllParametersToDefault()
{
    // Does nothing while the editor is not on screen.
    if (!isShowing())
        return;
    // Each processor parameter that has an id is looked up in the tree and set to its default.
    // getDefaultValue is already normalised to 0..1, so it goes to setValueAsGesture unchanged.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (auto* target = apvts.getParameter (ranged->getParameterID()))
                setValueAsGesture (*target, ranged->getDefaultValue());
    // The page parameter may have moved, so the knobs are rebound now and the time labels
    // rewritten.
    updatePageControls();
    updateTimeLabels();
}

//==============================================================================
// Preset bar, MIDI learn and the description popup

void BNKelvaneAudioProcessorEditor::wireTaskbarCallbacks()
{
    addAndMakeVisible (presetBar);
    presetBar.onMidiLearn = [this] { startMidiLearn(); };
    presetBar.onClearMidiMappings = [this] { processor.midiLearnManager.clearAllMappings(); };
    presetBar.onReset = [this] { resetAllParametersToDefault(); };
    presetBar.onPresetLoaded = [this]
    {
        // Deferred to the message loop: the SafePointer turns null if the editor is deleted before
        // the job runs, and an editor that is not showing skips the refresh.
        juce::MessageManager::callAsync (
            [safe = SafePointer<BNKelvaneAudioProcessorEditor> (this)]
            {
                if (safe == nullptr || !safe->isShowing())
                    return;
                safe->updatePageControls();
                safe->updateTimeLabels();
                // A full layout pass after the page and the labels are refreshed.
                safe->resized();
            });
    };
}

void BNKelvaneAudioProcessorEditor::startMidiLearn()
{
    processor.midiLearnManager.startLearning();
    showMidiLearnOverlay();
}

void BNKelvaneAudioProcessorEditor::showMidiLearnOverlay()
{
    auto& manager = processor.midiLearnManager;
    // A previous overlay is detached before the new one replaces it.
    if (midiLearnOverlay != nullptr)
        removeChildComponent (midiLearnOverlay.get());
    midiLearnOverlay = std::make_unique<MidiLearnOverlay> (
        manager, [this] (juce::Point<int> point) { return parameterIdAtPoint (point); },
        [this] (const juce::String& id) { return parameterDisplayName (id); });
    setUpChildControls (*midiLearnOverlay);
    addAndMakeVisible (*midiLearnOverlay);
    midiLearnOverlay->setBounds (getLocalBounds());
    // Placed above everything, taking keyboard focus.
    midiLearnOverlay->toFront (true);

    // The manager calls from its timer; the overlay is touched only from the posted job.
    manager.onChange = [this]
    {
        juce::MessageManager::callAsync (
            [safe = SafePointer<BNKelvaneAudioProcessorEditor> (this)]
            {
                if (safe != nullptr)
                    safe->onLearnStateChanged();
            });
    };
}

void BNKelvaneAudioProcessorEditor::onLearnStateChanged()
{
    if (midiLearnOverlay == nullptr)
        return;
    // Any state other than Idle refreshes the overlay; Idle detaches and deletes it.
    if (processor.midiLearnManager.learnState != MidiLearnManager::Idle)
        midiLearnOverlay->refresh();
    else
    {
        removeChildComponent (midiLearnOverlay.get());
        midiLearnOverlay.reset();
    }
}

void BNKelvaneAudioProcessorEditor::showDescriptionPopup()
{
    if (descriptionPopup == nullptr)
        return;
    // Opened, then sized to the whole window and raised, the same way as the module popup.
    descriptionPopup->open();
    descriptionPopup->setBounds (getLocalBounds());
    descriptionPopup->setVisible (true);
    descriptionPopup->toFront (false);
    repaint();
}

juce::String BNKelvaneAudioProcessorEditor::parameterIdAtPoint (juce::Point<int> point) const
{
    // Hidden controls are skipped, so of a free/BPM pair on the same bounds only the visible knob
    // can answer.
    const auto hit = [point] (const juce::Component& c) { return c.isVisible() && c.getBounds().contains (point); };
    const std::array<std::pair<const juce::Component*, const char*>, 7> mains{
        {{&stutterTimeFreeSlider, "stutterTimeFree"},
         {&stutterTimeBpmSlider, "stutterTimeBpm"},
         {&refreshTimeFreeSlider, "refreshTimeFree"},
         {&refreshTimeBpmSlider, "refreshTimeBpm"},
         {&inputSlider, "input"},
         {&mixSlider, "mix"},
         {&outputSlider, "output"}}};
    // Searched in order: main knobs and sliders, then page knobs, then sync buttons. The first hit
    // wins, and no hit gives an empty id.
    for (auto [component, id] : mains)
        if (hit (*component))
            return id;
    for (int k = 0; k < numSlots; ++k)
        for (auto* knob : {moduleKnobs[(size_t)k].get(), mixKnobs[(size_t)k].get()})
            if (hit (*knob))
                return knob->getValueParamId();
    if (hit (stutterSyncButton))
        return "stutterSync";
    if (hit (refreshSyncButton))
        return "refreshSync";
    return {};
}

juce::String BNKelvaneAudioProcessorEditor::parameterDisplayName (const juce::String& id) const
{
    // The name is cut to at most 64 characters, and an unknown id gives an empty string.
    if (auto* parameter = apvts.getParameter (id))
        return parameter->getName (64);
    return {};
}

//==============================================================================
// Layout and painting

void BNKelvaneAudioProcessorEditor::resized()
{
    // One EditorScale serves the whole layout: e.s scales design sizes, and e.ox and e.oy offset
    // the scaled design inside the window.
    const auto e = EditorScale::forWindow (getWidth(), getHeight());
    // The look-and-feels draw at the same scale as the bounds set below.
    largeKnobLookAndFeel.scale = e.s;
    syncButtonLookAndFeel.scale = e.s;
    horizontalSliderLookAndFeel.scale = e.s;
    freezeButtonLookAndFeel.scale = e.s;

    if (midiLearnOverlay != nullptr)
        midiLearnOverlay->setBounds (getLocalBounds());
    presetBar.setScale (e.s);

    namespace L = EditorLayout;
    presetBar.setBounds (e.place (L::presetBar));
    descriptionButton.setBounds (e.place (L::descriptionButton));
    freezeButton.setBounds (e.place (L::freezeButton));
    stutterTimeFreeSlider.setBounds (e.place (L::stutterTimeKnob));
    // The free and BPM knobs share one rectangle, and updateSyncVisibility decides which one
    // shows.
    stutterTimeBpmSlider.setBounds (e.place (L::stutterTimeKnob));
    refreshTimeFreeSlider.setBounds (e.place (L::refreshTimeKnob));
    refreshTimeBpmSlider.setBounds (e.place (L::refreshTimeKnob));
    stutterFreeLabel.setBounds (e.place (L::stutterTimeLabel));
    stutterBpmLabel.setBounds (e.place (L::stutterTimeLabel));
    refreshFreeLabel.setBounds (e.place (L::refreshTimeLabel));
    refreshBpmLabel.setBounds (e.place (L::refreshTimeLabel));
    stutterSyncButton.setBounds (e.place (L::stutterSyncButton));
    refreshSyncButton.setBounds (e.place (L::refreshSyncButton));
    prevPageButton.setBounds (e.place (L::prevPageButton));
    nextPageButton.setBounds (e.place (L::nextPageButton));
    inputSlider.setBounds (e.place (L::inputSlider));
    mixSlider.setBounds (e.place (L::mixSlider));
    outputSlider.setBounds (e.place (L::outputSlider));
    const DesignRect gears[] = {L::gearButton0, L::gearButton1, L::gearButton2};
    const DesignRect moduleRects[] = {L::moduleKnob0, L::moduleKnob1, L::moduleKnob2};
    const DesignRect mixRects[] = {L::mixKnob0, L::mixKnob1, L::mixKnob2};
    for (size_t k = 0; k < (size_t)numSlots; ++k)
    {
        gearButtons[k].setBounds (e.place (gears[k]));
        moduleKnobs[k]->setBounds (e.place (moduleRects[k]));
        mixKnobs[k]->setBounds (e.place (mixRects[k]));
    }

    // The font height is 18 × scale, kept inside 0.1..10000. The skin's display typeface replaces
    // the default one when the skin has one, and the kerning grows with the scale.
    auto timeFont = juce::Font (juce::jlimit (0.1f, 10000.0f, 18.0f * e.s));
    if (auto typeface = skins.displayTypeface())
        timeFont = juce::Font (typeface).withHeight (juce::jlimit (0.1f, 10000.0f, 18.0f * e.s));
    timeFont.setExtraKerningFactor (0.15f * e.s);
    for (auto* label : {&stutterFreeLabel, &stutterBpmLabel, &refreshFreeLabel, &refreshBpmLabel})
        label->setFont (timeFont);

    const juce::Font valueFont (juce::jlimit (0.1f, 10000.0f, 12.0f * e.s));
    for (auto* label : {&inputValueLabel, &mixValueLabel, &outputValueLabel})
        label->setFont (valueFont);
    for (size_t k = 0; k < (size_t)numSlots; ++k)
    {
        moduleValueLabels[k].setFont (valueFont);
        mixValueLabels[k].setFont (valueFont);
    }

    const int meterWidth = e.round (L::inputMeter.w);
    // The second meter on each side sits one pitch to the right, where the pitch is the meter
    // width plus the gap.
    const int meterPitch = meterWidth + e.round (L::meterGap);
    for (int i = 0; i < 2; ++i)
    {
        auto input = e.place (L::inputMeter);
        auto output = e.place (L::outputMeter);
        inputMeters[(size_t)i].setBounds (input.translated (i * meterPitch, 0));
        outputMeters[(size_t)i].setBounds (output.translated (i * meterPitch, 0));
        inputMeters[(size_t)i].setScale (e.s);
        outputMeters[(size_t)i].setScale (e.s);
    }

    const int labelHeight = e.round (L::valueLabelHeight);
    const std::array<std::tuple<HoverableSlider*, HoverableLabel*, LabelHoverArea*>, 3> mains{
        {{&inputSlider, &inputValueLabel, &inputHoverArea},
         {&mixSlider, &mixValueLabel, &mixHoverArea},
         {&outputSlider, &outputValueLabel, &outputHoverArea}}};
    for (auto [slider, label, area] : mains)
    {
        const auto b = slider->getBounds();
        // The label is half the slider's width, centred over it and raised by mainLabelRise: a 200
        // px slider at x = 100 gets a label at x = 150, 100 wide.
        label->setBounds (b.getX() + b.getWidth() / 4, b.getY() - e.round (L::mainLabelRise), b.getWidth() / 2,
                          labelHeight);
        // The hover zone covers exactly the label's rectangle.
        area->setBounds (label->getBounds());
    }

    // Knob labels: twice the knob's width, centred under it.
    const int drop = (int)((float)e.round (L::moduleKnob0.h) * L::knobLabelDrop);
    for (size_t k = 0; k < (size_t)numSlots; ++k)
    {
        const std::array<std::tuple<RangeKnobSlider*, HoverableLabel*, LabelHoverArea*>, 2> knobs{
            {{moduleKnobs[k].get(), &moduleValueLabels[k], &moduleHoverAreas[k]},
             {mixKnobs[k].get(), &mixValueLabels[k], &mixHoverAreas[k]}}};
        for (auto [knob, label, area] : knobs)
        {
            const auto b = knob->getBounds();
            // A 40 px knob at x = 300 gets a label starting at x = 280, 80 wide, placed drop below
            // the knob's top edge.
            label->setBounds (b.getX() - b.getWidth() / 2, b.getY() + drop, 2 * b.getWidth(), labelHeight);
            area->setBounds (label->getBounds());
        }
    }

    const int noticeWidth = e.round (L::freezeNotice.w);
    // Centred horizontally on the window, with its y taken from the design, scaled and offset like
    // the rest.
    freezeNoticeLabel.setBounds (getWidth() / 2 - noticeWidth / 2, e.oy + e.round (L::freezeNotice.y), noticeWidth,
                                 e.round (L::freezeNotice.h));
    freezeNoticeLabel.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, 12.0f * e.s), juce::Font::bold));

    // Covers the whole window; the bars are placed inside it from the design layout at the same
    // scale.
    progressIndicator.setBounds (getLocalBounds());
    progressIndicator.setEditorScale (e);
    // The popups follow the window's size whether they are open or not.
    if (fxModulePopup != nullptr)
        fxModulePopup->setBounds (getLocalBounds());
    if (descriptionPopup != nullptr)
        descriptionPopup->setBounds (getLocalBounds());
}

void BNKelvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto e = EditorScale::forWindow (getWidth(), getHeight());
    const int width = e.round ((float)EditorScale::designWidth);
    const int height = e.round ((float)EditorScale::designHeight);
    // The scaled page image is cached and rebuilt only when the bound page or the scaled design
    // size changes.
    if (cachedBackgroundPage != boundPage || !cachedBackground.isValid() || cachedBackground.getWidth() != width ||
        cachedBackground.getHeight() != height)
    {
        cachedBackground = skins.scaledPage (boundPage, width, height);
        cachedBackgroundPage = boundPage;
    }
    if (cachedBackground.isValid())
    {
        // Blit only the part being repainted: the renderer walks the whole image's area otherwise.
        const auto whole = cachedBackground.getBounds().translated (e.ox, e.oy);
        const auto area = g.getClipBounds().getIntersection (whole);
        if (area == whole)
            g.drawImageAt (cachedBackground, e.ox, e.oy);
        else if (!area.isEmpty())
            g.drawImageAt (cachedBackground.getClippedImage (area.translated (-e.ox, -e.oy)), area.getX(), area.getY());
    }
    else
        g.fillAll (juce::Colour (0xFF1B1E24));
}
