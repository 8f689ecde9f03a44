/*
 * Builds the shared rule table on the first call to keywordRules; C++ initialises the
 * function-local static once, even when first calls race.
 */
#include "KeywordRuleTable.h"

void initialiseRules (std::vector<KeywordRule>& rules)
{
    rules.clear();
    addTimingRules (rules);
    addEffectRules (rules);
    addIntensityRules (rules);
    addGenreRules (rules);
    addTextureRules (rules);
}

const std::vector<KeywordRule>& keywordRules()
{
    static const std::vector<KeywordRule> table = []
    {
        std::vector<KeywordRule> rules;
        initialiseRules (rules);
        return rules;
    }();

    return table;
}
