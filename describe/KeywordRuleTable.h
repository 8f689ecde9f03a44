#pragma once

#include "KeywordRule.h"

/** Appends the rules about lengths, speed and rhythm. */
void addTimingRules (std::vector<KeywordRule>& rules);
/** Appends the rules that name effects, effect sounds and elements. */
void addEffectRules (std::vector<KeywordRule>& rules);
/** Appends the rules about intensity, mood and character. */
void addIntensityRules (std::vector<KeywordRule>& rules);
/** Appends the rules that name genres and scenes. */
void addGenreRules (std::vector<KeywordRule>& rules);
/** Appends the rules that name textures, fabrics and materials. */
void addTextureRules (std::vector<KeywordRule>& rules);

/** Clears rules and appends the five groups in their fixed order; the order decides ties and draw order. */
void initialiseRules (std::vector<KeywordRule>& rules);

/** The full rule table, built on first use and never changed afterwards. */
const std::vector<KeywordRule>& keywordRules();
