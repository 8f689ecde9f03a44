#pragma once

#include "AiGenPopup.h"
#include "DesignRect.h"
#include "EditorLookAndFeels.h"
#include "FxModulePopup.h"
#include "HoverWidgets.h"
#include "LevelMeter.h"
#include "MidiLearnOverlay.h"
#include "RangeKnobSlider.h"
#include "SkinImages.h"
#include "TaskbarComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class BNKelvaneAudioProcessor;

/** The plug-in's window: eight skinned pages of three effect modules, drawn in an 800 x 600 design space and scaled
    as a whole, with the time knobs, the global sliders, meters, progress bars and freeze. */
class BNKelvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public ValueLabelHost,
                                      private juce::Timer,
                                      private juce::AudioProcessorValueTreeState::Listener,
                                      private juce::Slider::Listener
{
public:
    static constexpr int numSlots = 3;
    static_assert (SkinImages::numPages * numSlots == FxModulePopup::numModules,
                   "the editor's pages (SkinImages::numPages, each with its skin) must hold the modules of "
                   "engine/FxModuleList.h three a page");
    static constexpr int freezeNoticeTicks = 50;

    BNKelvaneAudioProcessorEditor (BNKelvaneAudioProcessor& owner, juce::AudioProcessorValueTreeState& state);
    ~BNKelvaneAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One 16 ms step: freeze notice countdown, meters, progress bars and anything changed from another thread. */
    void tick();

    void updateValueLabel (HoverableLabel* label) override;
    void updateValueLabels() override;
    void updateTimeLabels();
    /** Binds the six page knobs to the modules of the current page. */
    void updatePageControls();
    /** The page the knobs and the skin show now. */
    int shownPage() const noexcept { return boundPage; }
    void stepPage (int direction);

    void toggleFreeze();
    /** Hides or shows every main control around a popup. */
    void hideMainControls();
    void showMainControls();
    void resetAllParametersToDefault();

    /** Id of the parameter of the visible control under a point, or an empty string. */
    juce::String parameterIdAtPoint (juce::Point<int> point) const;
    /** Display name of a parameter, or an empty string. */
    juce::String parameterDisplayName (const juce::String& id) const;

    /** Opens the settings popup of page slot 0..2 over the whole editor. */
    void showModulePopup (int slot);

    /** Actions of the module-settings and description buttons; nothing happens while unset. The module-settings
        action opens the settings popup. */
    std::function<void (int slot)> onModuleSettings;
    std::function<void()> onDescription;

    /** Puts the MIDI learn manager into learning and covers the editor with a fresh overlay. */
    void startMidiLearn();
    /** Covers the editor with a fresh overlay for the manager's current learn state and follows its changes. */
    void showMidiLearnOverlay();
    /** Opens the description popup over the whole editor. */
    void showDescriptionPopup();
    /** Follows the MIDI learn manager's state: refreshes the overlay, or removes it when learning ended. The
        manager's change callback posts it. */
    void onLearnStateChanged();

private:
    void timerCallback() override { tick(); }
    void parameterChanged (const juce::String& id, float value) override;
    void sliderValueChanged (juce::Slider*) override;

    void setUpTimeLabels();
    void setUpControls();
    void createButtons();
    void attachMainControls();
    void updateSyncVisibility();
    juce::String valueLabelText (HoverableLabel* label, bool floorInclusive) const;
    int currentPageParameter() const;
    void wireTaskbarCallbacks();

    juce::AudioProcessorValueTreeState& apvts;
    BNKelvaneAudioProcessor& processor;
    SkinImages& skins;

    // Declared before the components that use them, so they outlive them.
    HorizontalSliderLookAndFeel horizontalSliderLookAndFeel;
    LargeKnobLookAndFeel largeKnobLookAndFeel;
    SmallKnobLookAndFeel smallKnobLookAndFeel;
    SyncButtonLookAndFeel syncButtonLookAndFeel;
    InvisibleButtonLookAndFeel invisibleButtonLookAndFeel;
    ToggleFrameLookAndFeel freezeButtonLookAndFeel;

    juce::Image cachedBackground;
    int cachedBackgroundPage = -1;
    int boundPage = 1;
    int freezeTicksLeft = 0;

    // Set by parameter listeners on any thread; the timer does the work on the message thread.
    std::atomic<bool> timeLabelsDirty{false};
    std::atomic<bool> syncDirty{false};
    std::atomic<bool> pageDirty{false};

public:
    // The children, reachable for the popups and tests.
    std::array<VUMeter, 2> inputMeters;
    std::array<VUMeter, 2> outputMeters;
    ResettingSlider stutterTimeFreeSlider, stutterTimeBpmSlider, refreshTimeFreeSlider, refreshTimeBpmSlider;
    juce::TextButton stutterSyncButton, refreshSyncButton;
    juce::TextButton prevPageButton, nextPageButton;
    std::array<juce::TextButton, numSlots> gearButtons;
    juce::TextButton descriptionButton, freezeButton;
    juce::Label stutterFreeLabel, stutterBpmLabel, refreshFreeLabel, refreshBpmLabel;
    HoverableLabel inputValueLabel, mixValueLabel, outputValueLabel;
    std::array<HoverableLabel, numSlots> moduleValueLabels, mixValueLabels;
    LabelHoverArea inputHoverArea, mixHoverArea, outputHoverArea;
    std::array<LabelHoverArea, numSlots> moduleHoverAreas, mixHoverAreas;
    HoverableSlider inputSlider, mixSlider, outputSlider;
    std::array<std::unique_ptr<RangeKnobSlider>, numSlots> moduleKnobs, mixKnobs;
    juce::Label freezeNoticeLabel;
    ProgressIndicator progressIndicator;
    // Lives as long as the editor; only shown and hidden.
    std::unique_ptr<FxModulePopup> fxModulePopup;
    TaskbarComponent presetBar;
    std::unique_ptr<MidiLearnOverlay> midiLearnOverlay; // only while learning

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 7> mainAttachments;
    std::array<std::unique_ptr<SliderAttachment>, numSlots> moduleKnobAttachments, mixKnobAttachments;
    std::array<std::unique_ptr<ButtonAttachment>, 2> syncAttachments;

public:
    // Last, so it goes first: it calls back into the editor.
    std::unique_ptr<AiGenPopup> descriptionPopup;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BNKelvaneAudioProcessorEditor)
};
