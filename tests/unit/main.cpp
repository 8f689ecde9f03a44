#include "JuceEnvironment.h"

#include <cstdlib>

int main (int argc, char** argv)
{
    // Every editor makes the user preset folder under the documents folder: keep it out of the real home.
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();
    home.getFile().deleteRecursively();
    return result;
}
