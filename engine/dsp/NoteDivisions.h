#pragma once

#include <array>

/** Number of rows in the note-division table; parameters reach rows 0..22. */
constexpr int numNoteDivisions = 25;

/** Quarter-note beats of each note division: 1/128 to 1/2 as triplet, straight and dotted, then 1, 2, 4, 8 bars. */
constexpr std::array<float, numNoteDivisions> noteDivisionBeats{1.0f / 48.0f, 1.0f / 32.0f, 3.0f / 64.0f, // 1/128
                                                                1.0f / 24.0f, 1.0f / 16.0f, 3.0f / 32.0f, // 1/64
                                                                1.0f / 12.0f, 1.0f / 8.0f,  3.0f / 16.0f, // 1/32
                                                                1.0f / 6.0f,  1.0f / 4.0f,  3.0f / 8.0f,  // 1/16
                                                                1.0f / 3.0f,  1.0f / 2.0f,  3.0f / 4.0f,  // 1/8
                                                                2.0f / 3.0f,  1.0f,         3.0f / 2.0f,  // 1/4
                                                                4.0f / 3.0f,  2.0f,         3.0f,         // 1/2
                                                                4.0f,         8.0f,         16.0f,        32.0f};
