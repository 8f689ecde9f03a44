#pragma once

#include "DescriptionEngine.h"
#include "HoverWidgets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class BNKelvaneAudioProcessorEditor;

/** The description popup: the user types a description of a sound and presses "Generate"; the matching
    parameters are drawn and set at once, and the popup closes two timer ticks later. Covers the whole editor and
    hides its main controls while open. Lives as long as the editor; message thread only. */
class AiGenPopup : public juce::Component, private juce::Timer
{
public:
    static constexpr const char* placeholderText = "Enter your sound description...";

    AiGenPopup (BNKelvaneAudioProcessorEditor& owner, juce::AudioProcessorValueTreeState& state);
    ~AiGenPopup() override;

    /** Shows the popup over the editor with the typing field focused. */
    void open();
    /** Hides the popup and gives the editor its controls back; the typed text stays. */
    void close();
    /** The Generate button: draws and applies the settings for the typed description. */
    void generateButtonClicked();
    /** The first tick after a generation finishes it, the next one closes the popup; otherwise nothing. */
    void timerCallback() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** The matching and drawing engine, with its random source (tests seed it). */
    DescriptionEngine& getEngine() noexcept { return engine; }
    bool isGenerationPending() const noexcept { return isGenerating.load(); }

    juce::TextButton closeButton;
    juce::TextEditor descriptionEditor;
    juce::TextButton generateButton{"Generate"};
    juce::Label resultLabel;
    juce::Label statusLabel;

private:
    void showLabel (juce::Label& label, const juce::String& text);

    BNKelvaneAudioProcessorEditor& ownerEditor;
    juce::AudioProcessorValueTreeState& apvts;
    juce::Image backgroundImage;
    juce::ImageComponent backgroundComponent;
    std::unique_ptr<PopupBlocker> blocker;
    std::atomic<bool> resultReady{false};
    std::atomic<bool> isGenerating{false};
    bool closeAtNextTick = false;
    DescriptionEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AiGenPopup)
};
