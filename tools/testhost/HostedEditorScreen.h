#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

/** Runs the host's message loop, and with it the hosted plug-in's events, until `condition` holds or
    `timeoutMs` have passed; true when it held. A loaded machine repaints late, so tests wait for what they
    expect to see rather than for a fixed time. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Runs the host's message loop for `milliseconds`. */
void runMessageLoop (int milliseconds);

/** Sets a parameter as the host's automation does, by the plug-in's id; fails the current test when there is none. */
void setFromHost (juce::AudioPluginInstance& plugin, const char* id, float normalised);

/** Whether an X display is there to show an editor on. */
bool hasDisplay();

/** The X screen as a user sees it: a pointer and a keyboard that go through the server, and its pixels. A hosted
    editor lives in the bundle's own copy of JUCE, out of this process's component tree, so tests reach it only
    this way. */
class XScreen
{
public:
    XScreen();
    ~XScreen();

    bool isOpen() const noexcept;

    void click (juce::Point<int> p);

    /** Moves the pointer (dragging, while a button is down), then lets `thenMs` pass. */
    void move (juce::Point<int> p, int thenMs = 60);

    /** Presses or releases the left button where the pointer is, then lets `thenMs` pass: a hand's own timing. */
    void button (bool down, int thenMs);

    /** Types lower-case letters, digits, spaces, minus signs and points. */
    void type (const char* text);

    /** Presses and releases one key by its X keysym name ("Return", "Escape", "space"). */
    void press (const char* keyName);

    /** Brightness 0..255 of one pixel as the screen shows it now; -1 when it can't be read. */
    float brightness (juce::Point<int> p);

    /** The pixels of an area as the screen shows it now, row by row; empty when they can't be read. */
    std::vector<juce::uint32> pixels (juce::Rectangle<int> area);

    /** The topmost shown window of the screen other than `except`: a menu that just opened. */
    juce::Rectangle<int> topWindowOtherThan (juce::Rectangle<int> except);

private:
    /** Hands the queued events to the server, then lets them arrive. */
    void send (int milliseconds);

    struct Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (XScreen)
};

/** Kelvane with its editor open in a window on the screen, at the design size. */
struct HostedEditor
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    HostedEditor();
    ~HostedEditor();

    bool isOpen() const;

    /** A point of the editor's 800 x 600 design space on the screen. */
    juce::Point<int> at (float x, float y) const;

    /** An area of the editor's design space on the screen. */
    juce::Rectangle<int> area (float x, float y, float width, float height) const;

    /** The host's view of a parameter, by the plug-in's id. */
    float value (const char* id);

    /** One block of silence with the given MIDI, as the host's audio thread plays it. */
    void play (const juce::MidiBuffer& midi);

    /** Whether a popup or overlay lies over the editor: any of them dims the skin's light preset name box. */
    bool covered();

    XScreen screen;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
};

/** Each test opens its own instance and editor; without a display there is nothing to click. Shared by every
    host test of the editor, so it must stay out of an anonymous namespace: GoogleTest wants one fixture class
    per test suite. */
struct HostedKelvaneEditor : ::testing::Test
{
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "no X display";
        hosted = std::make_unique<HostedEditor>();
        ASSERT_TRUE (hosted->isOpen());
    }

    void TearDown() override { hosted.reset(); }

    std::unique_ptr<HostedEditor> hosted;
};
