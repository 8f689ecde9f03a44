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
        auto& lookAndFeel = owner != nullptr ? owner->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
        // The agreeing button answers 1, Cancel (also the Escape key) 0.
        std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow (
            title, message, agreeText, "Cancel", {}, juce::MessageBoxIconType::QuestionIcon, 2, owner.getComponent()));
        if (window == nullptr)
        {
            done (false);
            return;
        }
        keepOnScreen (*window);
        window->enterModalState (
            true, juce::ModalCallbackFunction::create ([done = std::move (done)] (int result) { done (result == 1); }),
            true);
        window.release(); // the modal manager deletes it when it is dismissed
    }

    void openInBrowser (const juce::URL& address) override { address.launchInDefaultBrowser(); }

private:
    // JUCE centres the window on the owner, here the preset bar at the editor's top edge: with the editor at the
    // top of the screen the window's upper part would start above it. Centre on the editor's window instead and
    // keep the whole window on the screen that shows it.
    void keepOnScreen (juce::AlertWindow& window) const
    {
        auto* editorWindow = owner != nullptr ? owner->getTopLevelComponent() : nullptr;
        if (editorWindow == nullptr || !editorWindow->isOnDesktop())
            return;
        // The window's coordinates are screen coordinates divided by its own scale, as JUCE places it.
        const float scale = static_cast<const juce::Component&> (window).getDesktopScaleFactor() /
                            juce::Desktop::getInstance().getGlobalScaleFactor();
        const auto anchor = editorWindow->getScreenBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (anchor);
        if (display == nullptr)
            return;
        window.setBounds (placeOnScreen (window.getBounds(), (anchor.toFloat() / scale).toNearestInt(),
                                         (display->userArea.toFloat() / scale).toNearestInt()));
    }

    juce::Component::SafePointer<juce::Component> owner;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

juce::Rectangle<int> DesktopServices::placeOnScreen (juce::Rectangle<int> window, juce::Rectangle<int> anchor,
                                                     juce::Rectangle<int> usableArea)
{
    return window.withCentre (anchor.getCentre()).constrainedWithin (usableArea);
}

std::unique_ptr<DesktopServices> DesktopServices::createNative (juce::Component* owner)
{
    return std::make_unique<NativeDesktopServices> (owner);
}
