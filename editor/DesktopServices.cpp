#include "DesktopServices.h"

namespace
{
class NativeDesktopServices : public DesktopServices
{
public:
    explicit NativeDesktopServices (juce::Component* ownerToUse) : owner (ownerToUse) {}

    void chooseFile (ChooserMode mode, const juce::String& title, const juce::File& startFolder,
                     const juce::String& pattern, std::function<void (const juce::File&)> done) override
    {
        // One chooser at a time, owned here: when the owner goes, the chooser goes and never calls back.
        chooser = std::make_unique<juce::FileChooser> (title, startFolder, pattern, true);
        const int flags =
            juce::FileBrowserComponent::canSelectFiles |
            (mode == ChooserMode::open ? juce::FileBrowserComponent::openMode : juce::FileBrowserComponent::saveMode);
        // The overwrite question is asked by the caller, which knows the file that will really be written.
        chooser->launchAsync (flags, [done = std::move (done)] (const juce::FileChooser& c) { done (c.getResult()); });
    }

    void confirm (const juce::String& title, const juce::String& message, const juce::String& agreeText,
                  std::function<void (bool)> done) override
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                 .withTitle (title)
                                 .withMessage (message)
                                 .withButton (agreeText)
                                 .withButton ("Cancel")
                                 .withAssociatedComponent (owner);
        // The first button answers 1, the last (Cancel, also the Escape key) 0.
        juce::AlertWindow::showAsync (options, [done = std::move (done)] (int result) { done (result == 1); });
    }

    void openInBrowser (const juce::URL& address) override { address.launchInDefaultBrowser(); }

private:
    juce::Component::SafePointer<juce::Component> owner;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

std::unique_ptr<DesktopServices> DesktopServices::createNative (juce::Component* owner)
{
    return std::make_unique<NativeDesktopServices> (owner);
}
