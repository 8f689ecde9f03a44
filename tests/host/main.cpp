#include "JuceEnvironment.h"
#include "ScratchHome.h"

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>

namespace
{
// Xvfb answers some of JUCE's atom queries with BadAtom; the default handler would end the process.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    // The plug-in makes the user preset folder under the documents folder: keep it out of the real home.
    const ScratchHome home;

    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
