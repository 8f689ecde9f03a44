#pragma once

#include "GestureRecorder.h"

#include <gtest/gtest.h>

/** Checks a parameter's last gesture (by its id, the default normalised) as a host that records touch automation saw a
    reset to its default: it began at the press (`pressedMs`, the real clock's time just before the press was sent)
    or after, stayed open until at least 100 ms after the press, had the default as the last value written in it at
    least 60 ms after it began (the host takes the touch a moment late), and nothing was written after it ended. */
inline void expectResetGesture (const GestureRecorder& host, const juce::String& id, float defaultNormalised,
                                double pressedMs)
{
    SCOPED_TRACE (id);
    const auto gesture = host.lastGesture (id);
    EXPECT_GE (gesture.beganMs, pressedMs);
    EXPECT_GE (gesture.endedMs - pressedMs, 100.0);
    EXPECT_GE (gesture.lastSetMs - gesture.beganMs, 60.0);
    EXPECT_FLOAT_EQ (gesture.lastValue, defaultNormalised);
    EXPECT_EQ (host.setsSince (id, gesture.endedMs), 0);
}
