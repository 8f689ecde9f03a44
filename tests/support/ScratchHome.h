#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** Points HOME at an empty folder in the temp folder for as long as it lives, then removes the folder and puts
    HOME back, so the user preset folder every preset manager makes stays out of the real home. Make it before
    anything asks JUCE for the documents folder, which JUCE looks up from HOME on every call.

    A process started by one that holds a scratch home shares its folder and leaves the removing to it: a death
    test's child runs main again and ends with _Exit, so a folder of its own would never be removed. */
class ScratchHome
{
public:
    /** The variable that hands the folder to child processes. */
    static constexpr const char* variable = "KELVANE_SCRATCH_HOME";

    ScratchHome()
    {
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        const char* inherited = std::getenv (variable);
        if (inherited != nullptr && juce::File::isAbsolutePath (inherited) && juce::File (inherited).isDirectory())
        {
            folder = juce::File (inherited);
        }
        else
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kelvane-home-" + juce::Uuid().toString());
            owned = folder.createDirectory().wasOk();
            setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
        }
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome()
    {
        if (!owned)
            return;
        folder.deleteRecursively();
        unsetenv (variable);
        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
    }

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

    /** The folder HOME points at. */
    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder;
    juce::String previousHome;
    bool owned = false;
};
