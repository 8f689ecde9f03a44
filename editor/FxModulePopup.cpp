/*
 * Shows the settings of one effect module over the editor. The module is found from a page slot
 * and the pageNum parameter, and each of its table rows becomes a caption, a control attached to
 * its parameters and a value label, laid out in design units scaled to the popup. While open, the
 * popup listens to the module's Follow parameter and only sets a flag; tick() consumes that flag
 * along with pending range-slider updates, and open() starts a 16 ms timer. close() tears all of
 * it down and gives the editor its controls back.
 */
#include "FxModulePopup.h"

#include "EditorLayout.generated.h"
#include "EditorLookAndFeels.h"
#include "PluginEditor.h"
#include "SkinImages.h"

#include <cmath>

namespace
{
struct MiddleRow
{
    const char* caption;
    const char* word;                 // appended to the module's id prefix
    std::vector<const char*> choices; // empty: a start/end slider
};

// The rows between Follow and the gains, per module in module order.
std::vector<MiddleRow> middleRows (int module)
{
    // The case number is the module's index in EditorLayout::pageModules; modules 5, 8 to 11, 21
    // and any other unlisted index get no middle rows, only Follow and the two gains.
    switch (module)
    {
        case 0:
            return {{"Attack", "Attack", {}}, {"Release", "Release", {}}};
        // One item per envelope shape, in the parameter's order.
        case 1:
            return {{"Shape", "Shape", {"Classic", "Punch", "Quick", "Short", "Shorter", "Tight", "Tighter"}}};
        case 2:
            return {{"Curve", "Curve", {"Linear", "Quadratic", "S-Curve"}}};
        case 3:
        case 4:
            return {{"Q", "Q", {}},
                    {"Slope", "Slope", {"12 dB/oct", "18 dB/oct", "24 dB/oct", "30 dB/oct", "36 dB/oct"}}};
        case 6:
            return {{"Warmth", "Warmth", {}}};
        case 7:
            return {{"Tone", "Tone", {}}};
        case 12:
        case 13:
            return {{"Depth", "Depth", {}}};
        case 14:
            return {{"Flutter", "Flutter", {}}};
        case 15:
        case 17:
            return {{"Rate", "Rate", {}}};
        case 16:
            return {{"Rate", "Rate", {}}, {"Feedback", "Feedback", {}}};
        case 18:
            return {{"Threshold", "Threshold", {}}};
        case 19:
            // Choice lists map by position: item i of the dropdown stands for parameter index i,
            // so Off is 0 and On is 1.
            return {{"Feedback", "Feedback", {}},
                    {"Ping Pong", "PingPong", {"Off", "On"}},
                    {"PP Direction", "PingPongDirection", {"Left", "Right"}}};
        case 20:
            return {{"Pre-Delay", "PreDelay", {}}, {"Diffuse", "Diffuse", {}}};
        case 22:
            return {{"Ratio", "Ratio", {}}, {"Attack", "Attack", {}}, {"Release", "Release", {}}};
        case 23:
            return {{"Release", "Release", {}}};
        default:
            return {};
    }
}

// A slider row names two parameters, id and id + Range: prefix lopass with word Q gives lopassQ
// and lopassQRange, the pair createControls checks for.
ModuleControlSpec rangeRow (const juce::String& caption, const juce::String& id)
{
    return {id, id + "Range", caption, ModuleControlKind::slider, {}};
}

// Heights are clamped so a popup laid out at zero size, where the scale is 0, still gets a usable
// font height.
juce::Font plainFont (float height) { return juce::Font (juce::jlimit (0.1f, 10000.0f, height)); }
} // namespace

FxModulePopup::FxModulePopup (BNKelvaneAudioProcessorEditor* owner, juce::AudioProcessorValueTreeState& state)
    : ownerEditor (owner), apvts (state)
{
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { close(); };
    closeButton.setAlpha (0.0f);
    addAndMakeVisible (closeButton);

    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    addAndMakeVisible (titleLabel);

    backgroundImage = SkinImages::getInstance()->popupBackground ("popup_module_png");
    backgroundComponent = std::make_unique<juce::ImageComponent>();
    // Added last, the background starts out above the title and close button; open() restacks
    // them.
    backgroundComponent->setImage (backgroundImage, juce::RectanglePlacement::centred);
    addAndMakeVisible (*backgroundComponent);
}

FxModulePopup::~FxModulePopup()
{
    // The timer and the Follow listener go before the members they touch; clearControls() then
    // removes the attachments ahead of the controls.
    stopTimer();
    if (listenedFollowId.isNotEmpty())
        apvts.removeParameterListener (listenedFollowId, this);
    clearControls();
}

//==============================================================================
// The module table

juce::String FxModulePopup::moduleTitle (int module)
{
    // Any index outside the table, such as the -1 moduleIndex() returns for a bad slot, gives
    // UNKNOWN.
    return module >= 0 && module < numModules ? EditorLayout::pageModules[module].title : "UNKNOWN";
}

std::vector<ModuleControlSpec> FxModulePopup::moduleControls (int module)
{
    if (module < 0 || module >= numModules)
        return {};
    const juce::String prefix (EditorLayout::pageModules[module].module);
    std::vector<ModuleControlSpec> rows;
    // Follow is always row 0, which syncFollowDropdown() relies on; then come the middle rows,
    // then Input Gain and Output Gain, so module 19 gets six rows.
    rows.push_back ({prefix + "Follow", {}, "Follow", ModuleControlKind::dropdown, {"Stutter", "Refresh", "Inactive"}});
    for (const auto& row : middleRows (module))
    {
        if (row.choices.size() == 0)
            rows.push_back (rangeRow (row.caption, prefix + row.word));
        else
        {
            juce::StringArray choices;
            for (auto* choice : row.choices)
                choices.add (choice);
            rows.push_back ({prefix + row.word, {}, row.caption, ModuleControlKind::dropdown, choices});
        }
    }
    rows.push_back (rangeRow ("Input Gain", prefix + "Input"));
    rows.push_back (rangeRow ("Output Gain", prefix + "Output"));
    return rows;
}

int FxModulePopup::moduleIndex (int pageSlot) const
{
    if (pageSlot < 0 || pageSlot > 2)
        return -1;
    const auto* page = apvts.getRawParameterValue ("pageNum");
    if (page == nullptr)
        return -1;
    // Pages count from 1 with three modules each: pageNum 2 and slot 1 give 1 + 3 * 1 = 4. The
    // float value is truncated, and a result outside the table, as from pageNum 0, becomes -1.
    const int module = pageSlot + 3 * ((int)page->load() - 1);
    return module >= 0 && module < numModules ? module : -1;
}

juce::String FxModulePopup::getModuleTitle (int pageSlot) const { return moduleTitle (moduleIndex (pageSlot)); }

std::vector<ModuleControlSpec> FxModulePopup::buildModuleControls (int pageSlot) const
{
    return moduleControls (moduleIndex (pageSlot));
}

juce::String FxModulePopup::getModuleFollowId() const
{
    // Uses the stored slot, so once close() has set it to -1 the id is empty.
    const int module = moduleIndex (slot);
    return module < 0 ? juce::String() : juce::String (EditorLayout::pageModules[module].module) + "Follow";
}

//==============================================================================
// Opening and closing

void FxModulePopup::open (int pageSlot)
{
    // Reopening tears down the previous module's listener and rows before the new ones are built.
    if (openNow)
        close();
    slot = pageSlot;
    openNow = true;

    if (blocker == nullptr)
        blocker = std::make_unique<PopupBlocker>();
    addAndMakeVisible (*blocker);
    blocker->setBounds (getLocalBounds());
    // Above the blocker.
    removeChildComponent (backgroundComponent.get());
    addAndMakeVisible (*backgroundComponent);
    backgroundComponent->setBounds (getLocalBounds());

    titleLabel.setText (getModuleTitle (pageSlot), juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
    titleLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    // Taken out and added again to sit above the background; addAndMakeVisible also shows them
    // again after close() hid them.
    removeChildComponent (&titleLabel);
    removeChildComponent (&closeButton);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (closeButton);

    createControls (pageSlot);

    // The id is kept so that close() unregisters this one even when the page has changed meanwhile.
    listenedFollowId = getModuleFollowId();
    if (listenedFollowId.isNotEmpty())
        apvts.addParameterListener (listenedFollowId, this);

    closeButton.toFront (false);
    titleLabel.toFront (false);
    // Without an owner the popup still opens; it just hides nothing.
    if (ownerEditor != nullptr)
        ownerEditor->hideMainControls();
    setVisible (true);
    toFront (false);
    resized();
    repaint();
    startTimer (16);
}

void FxModulePopup::close()
{
    stopTimer();
    if (listenedFollowId.isNotEmpty())
        apvts.removeParameterListener (listenedFollowId, this);
    listenedFollowId.clear();
    // A change flagged while open is dropped here, so it is not acted on after the next open().
    followChanged.store (false);
    // The editor's controls are given back only if this popup had taken them, so close() on a
    // closed popup leaves them as they are.
    const bool wasOpen = openNow;
    openNow = false;
    slot = -1;
    clearControls();
    if (blocker != nullptr)
        blocker->setVisible (false);
    backgroundComponent->setVisible (false);
    closeButton.setVisible (false);
    titleLabel.setVisible (false);
    if (wasOpen && ownerEditor != nullptr)
        ownerEditor->showMainControls();
    setVisible (false);
    repaint();
}

//==============================================================================
// Rows

float FxModulePopup::scale() const { return juce::jmin ((float)getHeight() / 600.0f, (float)getWidth() / 800.0f); }

FxModulePopup::RowGeometry FxModulePopup::rowGeometry() const
{
    const float s = scale();
    RowGeometry r{};
    // At 800 x 600 the scale is 1: rows start at y 190, 30 high, every 35; captionX = (800 - 180 -
    // 240 - 20) / 2 = 180, controlX 310, valueX 500, centring the three columns and their unscaled
    // 10-pixel gaps.
    r.firstRowY = (int)(190.0f * s);
    r.rowHeight = (int)(30.0f * s);
    r.rowStep = (int)(35.0f * s);
    r.captionWidth = (int)(120.0f * s);
    r.controlWidth = (int)(180.0f * s);
    r.captionX = (getWidth() - r.controlWidth - 2 * r.captionWidth - 20) / 2;
    r.controlX = r.captionX + r.captionWidth + 10;
    r.valueX = r.controlX + r.controlWidth + 10;
    return r;
}

void FxModulePopup::createControls (int pageSlot)
{
    clearControls();
    const auto rows = buildModuleControls (pageSlot);
    const auto g = rowGeometry();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const int y = g.firstRowY + (int)i * g.rowStep;

        auto caption = std::make_unique<juce::Label> (juce::String(), row.label);
        caption->setBounds (g.captionX, y, g.captionWidth, g.rowHeight);
        caption->setJustificationType (juce::Justification::centred);
        caption->setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
        addAndMakeVisible (*caption);
        captionLabels.push_back (std::move (caption));

        auto valueLabel = std::make_unique<PopupValueLabel>();
        valueLabel->setBounds (g.valueX, y, g.captionWidth, g.rowHeight);
        valueLabel->setParamId (row.paramId);
        valueLabel->setJustificationType (juce::Justification::centred);
        valueLabel->setApvts (&apvts);
        addAndMakeVisible (*valueLabel);

        // May be null; the control is then still shown, but no combo, slider or button attachment
        // is made for it.
        auto* parameter = apvts.getParameter (row.paramId);
        std::unique_ptr<juce::Component> control;
        if (row.kind == ModuleControlKind::dropdown)
        {
            auto box = std::make_unique<juce::ComboBox>();
            // Item ids start at 1, as ComboBox keeps 0 for no selection.
            box->addItemList (row.choices, 1);
            box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFFFFFFFF));
            box->setColour (juce::ComboBox::textColourId, juce::Colour (0xFF000000));
            box->setLookAndFeel (&dropdownLookAndFeel);
            bool allSame = true;
            for (const auto& choice : row.choices)
                allSame = allSame && choice == row.choices[0];
            // An empty list, a single item or items all alike leave nothing to choose: the box is
            // disabled, dimmed and set to its first item without notifying anyone.
            if (row.choices.size() < 2 || allSame)
            {
                box->setEnabled (false);
                box->setAlpha (0.5f);
                box->setSelectedItemIndex (0, juce::dontSendNotification);
            }
            if (parameter != nullptr)
                comboAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
                    apvts, row.paramId, *box));
            control = std::move (box);
        }
        else if (row.kind == ModuleControlKind::slider && row.rangeParamId.isNotEmpty())
        {
            auto slider = std::make_unique<PopupRangeSlider>();
            if (parameter != nullptr)
            {
                const auto& range = parameter->getNormalisableRange();
                // The slider takes the parameter's own range and step; without a parameter it
                // keeps its default range, though the range attachment below is still made.
                slider->setRange (range.start, range.end, range.interval);
                // The useful Q values crowd the bottom of the range: 3 sits in the middle of the track.
                if (row.rangeParamId == "lopassQRange" || row.rangeParamId == "hipassQRange")
                    slider->setSkewFactorFromMidPoint (3.0);
            }
            // One attachment binds both the row's id and its Range partner to this slider.
            rangeAttachments.push_back (
                std::make_unique<RangeSliderParameterAttachment> (apvts, row.paramId, row.rangeParamId, *slider));
            control = std::move (slider);
        }
        else if (row.kind == ModuleControlKind::slider)
        {
            auto slider = std::make_unique<PopupParameterSlider>();
            if (parameter != nullptr)
                sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                    apvts, row.paramId, *slider));
            control = std::move (slider);
        }
        else
        {
            auto box = std::make_unique<PopupCheckbox>();
            if (parameter != nullptr)
                buttonAttachments.push_back (
                    std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, row.paramId, *box));
            control = std::move (box);
        }

        control->setBounds (g.controlX, y, g.controlWidth, g.rowHeight);
        addAndMakeVisible (*control);
        // The value label is given its finished control and refreshed once, so it shows a value
        // before anything changes.
        valueLabel->setControl (control.get());
        valueLabel->refresh();
        controls.push_back (std::move (control));
        valueLabels.push_back (std::move (valueLabel));
    }

    for (auto& c : controls)
        c->toFront (false);
    for (auto& c : captionLabels)
        c->toFront (false);
    for (auto& c : valueLabels)
        c->toFront (false);
    // Run again for each new set of rows, since it only reaches components already added.
    setUpChildControls (*this);
}

void FxModulePopup::clearControls()
{
    for (auto& c : controls)
        removeChildComponent (c.get());
    for (auto& c : captionLabels)
        removeChildComponent (c.get());
    for (auto& c : valueLabels)
        removeChildComponent (c.get());
    // Attachments before the controls they hold on to.
    sliderAttachments.clear();
    buttonAttachments.clear();
    comboAttachments.clear();
    rangeAttachments.clear();
    // The dropdowns point at the popup's own look-and-feel; that pointer is cleared before they
    // are destroyed.
    for (auto& c : controls)
        c->setLookAndFeel (nullptr);
    // Value labels hold a pointer to their control, so they go before the controls.
    valueLabels.clear();
    controls.clear();
    captionLabels.clear();
    repaint();
}

//==============================================================================
// Parameter changes

void FxModulePopup::parameterChanged (const juce::String&, float)
{
    // Any thread, the audio thread included: only a flag. Registered for the open module's follow id alone.
    followChanged.store (true, std::memory_order_release);
}

void FxModulePopup::tick()
{
    // Each range attachment applies whatever update it has waiting.
    for (auto& attachment : rangeAttachments)
        attachment->applyPendingUpdate();
    // exchange clears the flag in the same step that reads it, so a change arriving during the
    // sync sets it again for the next tick.
    if (followChanged.exchange (false, std::memory_order_acq_rel))
        syncFollowDropdown();
}

void FxModulePopup::syncFollowDropdown()
{
    if (!openNow || controls.empty() || listenedFollowId.isEmpty())
        return;
    // Follow is row 0, so the front control is its dropdown. The normalised value is mapped back
    // to the parameter's range and rounded to an item index; dontSendNotification keeps the change
    // from going back out through the box's listeners.
    if (auto* parameter = apvts.getParameter (listenedFollowId))
        if (auto* box = dynamic_cast<juce::ComboBox*> (controls.front().get()))
            box->setSelectedItemIndex (juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())),
                                       juce::dontSendNotification);
}

//==============================================================================
// Layout

void FxModulePopup::resized()
{
    const float s = scale();
    dropdownLookAndFeel.scale = s;

    const auto rowFont = plainFont (14.0f * s);
    // Fonts are set only when they differ, so an unchanged scale leaves the labels alone.
    for (auto& c : captionLabels)
        if (c->getFont() != rowFont)
            c->setFont (rowFont);
    for (auto& c : valueLabels)
        if (c->getFont() != rowFont)
            c->setFont (rowFont);

    // In design units at scale 1 the close button is 25 x 25 at (600, 150), and the title spans x
    // 275 to 525, centred on 400 of the 800 width.
    closeButton.setBounds ((int)(600.0f * s), (int)(150.0f * s), (int)(25.0f * s), (int)(25.0f * s));
    titleLabel.setBounds ((int)(275.0f * s), (int)(150.0f * s), (int)(250.0f * s), (int)(24.0f * s));
    auto titleFont = plainFont (25.0f * s);
    // The skin's display typeface is used when it has one, else the plain font; the kerning grows
    // with the scale.
    if (auto typeface = SkinImages::getInstance()->displayTypeface())
        titleFont = juce::Font (typeface).withHeight (juce::jlimit (0.1f, 10000.0f, 25.0f * s));
    titleFont.setExtraKerningFactor (0.12f * s);
    titleLabel.setFont (titleFont);

    if (backgroundComponent != nullptr)
        backgroundComponent->setBounds (getLocalBounds());
    if (blocker != nullptr)
        blocker->setBounds (getLocalBounds());

    // Rows are laid out only while open, with the same geometry as createControls(); the three
    // vectors hold one entry per row, pushed together.
    if (openNow && slot >= 0 && !captionLabels.empty())
    {
        const auto g = rowGeometry();
        for (size_t i = 0; i < captionLabels.size(); ++i)
        {
            const int y = g.firstRowY + (int)i * g.rowStep;
            captionLabels[i]->setBounds (g.captionX, y, g.captionWidth, g.rowHeight);
            controls[i]->setBounds (g.controlX, y, g.controlWidth, g.rowHeight);
            valueLabels[i]->setBounds (g.valueX, y, g.captionWidth, g.rowHeight);
        }
    }
}
