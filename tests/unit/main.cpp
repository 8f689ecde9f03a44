#include "JuceEnvironment.h"
#include "ScratchHome.h"

int main (int argc, char** argv)
{
    // Every editor makes the user preset folder under the documents folder: keep it out of the real home.
    const ScratchHome home;

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
