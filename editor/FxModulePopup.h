#pragma once

#include "FxModuleId.h"
#include "HoverWidgets.h"
#include "PopupControls.h"
#include "PopupRangeSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

class BNKelvaneAudioProcessorEditor;

/** What a settings-popup row edits with. */
enum class ModuleControlKind
{
    slider = 0,   // a PopupRangeSlider with a `Range` twin, else a PopupParameterSlider
    checkbox = 1, // a PopupCheckbox
    dropdown = 2  // a juce::ComboBox
};

/** One row of a module's settings: its parameter (and `Range` twin), caption, control and dropdown items. */
struct ModuleControlSpec
{
    juce::String paramId;
    juce::String rangeParamId;
    juce::String label;
    ModuleControlKind kind = ModuleControlKind::slider;
    juce::StringArray choices;
};

/** The settings of one effect module beyond its page knobs, as a panel over the whole editor: the module's title,
    one row per setting (caption, control, value text) and a close button. The editor owns one for its whole life
    and opens it for a page slot; while it is open the editor's main controls are hidden and a blocker keeps clicks
    from reaching them. */
class FxModulePopup : public juce::Component, private juce::AudioProcessorValueTreeState::Listener, private juce::Timer
{
public:
    static constexpr int numModules = numFxModules;

    /** `owner` hides and shows its main controls around the popup; it may be null. */
    FxModulePopup (BNKelvaneAudioProcessorEditor* owner, juce::AudioProcessorValueTreeState& state);
    ~FxModulePopup() override;

    /** Shows the module of page slot 0..2 on the current page. */
    void open (int slot);
    void close();
    bool isOpen() const noexcept { return openNow; }
    int getSlot() const noexcept { return slot; }

    /** The module of a page slot on the current page, or -1. */
    int moduleIndex (int pageSlot) const;
    juce::String getModuleTitle (int pageSlot) const;
    /** The open module's follow parameter, or an empty string. */
    juce::String getModuleFollowId() const;
    std::vector<ModuleControlSpec> buildModuleControls (int pageSlot) const;
    /** The rows of module 0..23; none for another index. */
    static std::vector<ModuleControlSpec> moduleControls (int module);
    static juce::String moduleTitle (int module);

    /** One 16 ms step while open: the row controls catch up with parameter changes made anywhere. */
    void tick();

    void paint (juce::Graphics&) override {}
    void resized() override;

    // The rows, for tests: control i, caption i and value label i belong to row i.
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }
    const std::vector<std::unique_ptr<juce::Label>>& getCaptionLabels() const noexcept { return captionLabels; }
    const std::vector<std::unique_ptr<PopupValueLabel>>& getValueLabels() const noexcept { return valueLabels; }
    const PopupBlocker* getBlocker() const noexcept { return blocker.get(); }

    juce::TextButton closeButton;
    juce::Label titleLabel;

private:
    void timerCallback() override { tick(); }
    void parameterChanged (const juce::String& id, float) override;
    void createControls (int pageSlot);
    void clearControls();
    void syncFollowDropdown();

    struct RowGeometry
    {
        int firstRowY, rowHeight, rowStep, captionWidth, controlWidth, captionX, controlX, valueX;
    };
    RowGeometry rowGeometry() const;
    float scale() const;

    BNKelvaneAudioProcessorEditor* ownerEditor;
    juce::AudioProcessorValueTreeState& apvts;
    bool openNow = false;
    int slot = -1;
    juce::String listenedFollowId;
    std::atomic<bool> followChanged{false};

    juce::Image backgroundImage;
    std::unique_ptr<juce::ImageComponent> backgroundComponent;
    std::unique_ptr<PopupBlocker> blocker;
    // Before the rows, so it outlives the dropdowns that use it.
    PopupDropdownLookAndFeel dropdownLookAndFeel;

    std::vector<std::unique_ptr<RangeSliderParameterAttachment>> rangeAttachments;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<juce::Label>> captionLabels;
    std::vector<std::unique_ptr<PopupValueLabel>> valueLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxModulePopup)
};
