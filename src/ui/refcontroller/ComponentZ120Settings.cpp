/*
 * Lays out a fixed-size block that edits two kinds of setting of the reference controller. The
 * constructor builds the controls, sizes the block and then fills it: the preset combo boxes from
 * the active group's connector record, the name and the mode buttons from the adapter. A preset
 * change goes into the group's record only, while a mode change sends that record to the adapter,
 * stores it and then has the call-out box closed. Both handlers read a copy of the record, change
 * one field and write the whole record back through the two locking helpers.
 */
#include "ComponentZ120Settings.h"

#include "OutputModeTexts.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"

#include <mutex>
#include <optional>

using refcontroller::OutputKind;

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kBlockWidth = 320;
constexpr int kBlockHeight = 220;
constexpr int kPresetRuleHeight = 2;
constexpr int kNameTop = 3;
constexpr int kNameHeight = 24;
// Positions are stacked from the top, each derived from the one above: top rule at 3 + 24 + 2 =
// 29, presets at 29 + 2 + 4 = 35, middle rule at 97, modes at 103. The last row of mode buttons
// ends at 103 + 56 + 28 + 24 = 211, inside the height of 220.
constexpr int kTopRuleY = kNameTop + kNameHeight + 2;
constexpr int kPresetTop = kTopRuleY + kPresetRuleHeight + 4;
constexpr int kMiddleRuleY = kPresetTop + 62;
constexpr int kModeTop = kMiddleRuleY + kPresetRuleHeight + 4;
constexpr int kLeftColumn = 8;
constexpr int kRightColumn = 168;
constexpr int kPresetColumnWidth = 144;
constexpr float kPresetCaptionHeight = 15.0f;

// The group block names the controller in full for the analog output too, unlike the
// controller's own output settings page.
const char* const kAnalogAdjustableTooltip =
    "Select Adjustable mode when no other level control is not available. Analog output level is adjusted in Z120A.";

const juce::Colour kRuleFill (0xFF495358);
const juce::Colour kRuleOutline (0xFF506060);

// Returns a copy taken under the node list lock, so the caller can work on it once the lock is
// released. Without an active group the result is empty.
std::optional<Z120ConnectorSettings> activeGroupConnector (MainController& controller)
{
    const Lock lock (controller.nodeListMutex);
    if (GroupRecord* group = controller.getActiveGroup())
        return group->connector.get();
    return std::nullopt;
}

// Looks the active group up again rather than keeping a pointer from the earlier read, because the
// lock was released in between. With no active group the record is dropped.
void storeInActiveGroup (MainController& controller, const Z120ConnectorSettings& connectors)
{
    const Lock lock (controller.nodeListMutex);
    if (GroupRecord* group = controller.getActiveGroup())
        group->connector.set (connectors);
}
} // namespace

// The controls must exist before setSize(), which calls resized() and so uses the name editor and
// both rules. Filling comes last because it only sets states on controls already built.
ComponentZ120Settings::ComponentZ120Settings (MainController& controllerToUse, juce::Component*)
    : controller (controllerToUse)
{
    buildControls();
    setSize (kBlockWidth, kBlockHeight);
    fillFromGroupAndAdapter();
}

ComponentZ120Settings::~ComponentZ120Settings() = default;

// The comparison is exact and case-sensitive; any value but these two selects item 0, USB audio.
int ComponentZ120Settings::inputIndexOf (const juce::String& value)
{
    if (value == "ANALOG")
        return 1;
    if (value == "DIGITAL")
        return 2;
    return 0;
}

// The indices follow the order of the output combo box's items. "NONE" has no test of its own: it
// and any unknown value give 3, the "No Output" item.
int ComponentZ120Settings::outputIndexOf (const juce::String& value)
{
    if (value == "HEADPHONE")
        return 0;
    if (value == "ANALOG")
        return 1;
    if (value == "DIGITAL")
        return 2;
    return 3;
}

// A combo box with nothing selected reports index -1, which becomes "USB_AUDIO" here just like
// index 0.
juce::String ComponentZ120Settings::inputValueOf (int index)
{
    switch (index)
    {
        case 1: return "ANALOG";
        case 2: return "DIGITAL";
        default: return "USB_AUDIO";
    }
}

juce::String ComponentZ120Settings::outputValueOf (int index)
{
    switch (index)
    {
        case 0: return "HEADPHONE";
        case 1: return "ANALOG";
        case 2: return "DIGITAL";
        default: return "NONE";
    }
}

void ComponentZ120Settings::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ComponentZ120Settings::resized()
{
    name->setBounds (kNameTop, kNameTop, getWidth(), kNameHeight);
    topRule->setBounds (0, kTopRuleY, getWidth(), kPresetRuleHeight);
    middleRule->setBounds (0, kMiddleRuleY, getWidth(), kPresetRuleHeight);
}

// The vector owns the labels through pointers, so a returned reference stays valid when the vector
// grows. topRule and middleRule depend on that.
juce::Label& ComponentZ120Settings::addLabel (const juce::String& text, juce::Rectangle<int> bounds)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    juce::Font font (kPresetCaptionHeight);
    font.setTypefaceStyle ("Regular");
    label->setFont (font);
    label->setBounds (bounds);
    addAndMakeVisible (*label);
    labels.push_back (std::move (label));
    return *labels.back();
}

juce::Label& ComponentZ120Settings::addRule (juce::Rectangle<int> bounds, juce::Colour fill, juce::Colour outline)
{
    auto& rule = addLabel ({}, bounds);
    rule.setColour (juce::Label::backgroundColourId, fill);
    rule.setColour (juce::Label::outlineColourId, outline);
    return rule;
}

std::unique_ptr<juce::ComboBox> ComponentZ120Settings::makeCombo (const juce::StringArray& items, const juce::String& tooltip,
                                                                  juce::Rectangle<int> bounds)
{
    auto combo = std::make_unique<juce::ComboBox>();
    combo->setEditableText (false);
    // Item ids start at 1 because JUCE keeps id 0 for "nothing selected". The rest of the class
    // works with zero-based item indices, so the ids are not used elsewhere.
    for (int i = 0; i < items.size(); ++i)
        combo->addItem (TRANS (items[i]), i + 1);
    combo->setTextWhenNothingSelected ({});
    combo->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    combo->setTooltip (tooltip);
    combo->setBounds (bounds);
    combo->addListener (this);
    addAndMakeVisible (*combo);
    return combo;
}

std::unique_ptr<juce::ToggleButton> ComponentZ120Settings::makeModeButton (const juce::String& text, const juce::String& tooltip,
                                                                           int radioGroup, juce::Rectangle<int> bounds)
{
    return refcontroller::makeOutputModeButton (*this, *this, text, tooltip, radioGroup, bounds);
}

void ComponentZ120Settings::buildControls()
{
    name = std::make_unique<juce::TextEditor>();
    name->setMultiLine (false);
    name->setTooltip (TRANS ("Name of the monitor."));
    addAndMakeVisible (*name);
    topRule = &addRule ({ 0, kTopRuleY, kBlockWidth, kPresetRuleHeight }, juce::Colours::azure, juce::Colours::azure);

    addLabel (TRANS ("Input Preset"), { kLeftColumn, kPresetTop, kPresetColumnWidth, 24 });
    addLabel (TRANS ("Output Preset"), { kRightColumn, kPresetTop, kPresetColumnWidth, 24 });
    inputPreset = makeCombo ({ "USB Audio", "Analog", "Digital" },
                             TRANS ("Select an input to be activated when a group is selected."),
                             { kLeftColumn, kPresetTop + 28, kPresetColumnWidth, 24 });
    outputPreset = makeCombo ({ "Headphone", "Analog", "Digital", "No Output" },
                              TRANS ("Select an output be activated when group is selected. When using another audio source "
                                     "than Z120A then No Output must be selected."),
                              { kRightColumn, kPresetTop + 28, kPresetColumnWidth, 24 });
    // The vertical divider fills the gap between the two horizontal rules: it starts at 29 + 2 =
    // 31 and is 97 - 29 - 2 = 66 high, so it ends where the middle rule begins.
    addRule ({ kBlockWidth / 2 - 1, kTopRuleY + kPresetRuleHeight, kPresetRuleHeight, kMiddleRuleY - kTopRuleY - kPresetRuleHeight }, kRuleFill, kRuleOutline);
    middleRule = &addRule ({ 0, kMiddleRuleY, kBlockWidth, kPresetRuleHeight }, kRuleFill, kRuleOutline);

    addLabel (TRANS ("Master Level Control"), { kLeftColumn, kModeTop, 300, 24 });
    addLabel (TRANS ("Analog Output"), { kLeftColumn, kModeTop + 28, kPresetColumnWidth, 24 });
    addLabel (TRANS ("Digital Output"), { kRightColumn, kModeTop + 28, kPresetColumnWidth, 24 });
    const auto buttonBounds = [] (int column, int row) {
        return juce::Rectangle<int> (column, kModeTop + 56 + 28 * row, kPresetColumnWidth, 24);
    };
    // Radio group 1 holds the analog pair and group 2 the digital pair. All four buttons share one
    // parent, so a common id would make an analog choice switch off the digital one.
    analogFixed = makeModeButton (TRANS ("TAV (fixed)"), refcontroller::fixedModeTooltip (OutputKind::analog), 1, buttonBounds (kLeftColumn, 0));
    analogAdjustable = makeModeButton (TRANS ("Adjustable"), TRANS (kAnalogAdjustableTooltip), 1,
                                       buttonBounds (kLeftColumn, 1));
    digitalFixed = makeModeButton (TRANS ("TAV (fixed)"), refcontroller::fixedModeTooltip (OutputKind::digital), 2,
                                   buttonBounds (kRightColumn, 0));
    digitalAdjustable = makeModeButton (TRANS ("Adjustable"), refcontroller::adjustableModeTooltip (OutputKind::digital), 2,
                                        buttonBounds (kRightColumn, 1));
    // Both outputs start as adjustable, which is what stays on show when there is no adapter to
    // ask.
    analogAdjustable->setToggleState (true, juce::dontSendNotification);
    digitalAdjustable->setToggleState (true, juce::dontSendNotification);
}

void ComponentZ120Settings::fillFromGroupAndAdapter()
{
    // The adapter may be null; the name then stays blank and the mode buttons keep their defaults.
    // The states below are set without notification, as otherwise opening the block would run the
    // handlers and store or send settings.
    Adapter* adapter = controller.getAdapter();
    if (adapter != nullptr)
        name->setText (adapter->displayName(), false);
    name->setReadOnly (true);

    if (const auto connectors = activeGroupConnector (controller))
    {
        inputPreset->setSelectedItemIndex (inputIndexOf (connectors->in), juce::dontSendNotification);
        outputPreset->setSelectedItemIndex (outputIndexOf (connectors->out), juce::dontSendNotification);
    }
    if (adapter != nullptr)
    {
        const auto present = adapter->connectorSettings();
        (present.adjA ? analogAdjustable : analogFixed)->setToggleState (true, juce::dontSendNotification);
        (present.adjD ? digitalAdjustable : digitalFixed)->setToggleState (true, juce::dontSendNotification);
    }
}

void ComponentZ120Settings::comboBoxChanged (juce::ComboBox* combo)
{
    // Starts from the group's present record so that the fields this combo box does not edit are
    // written back as they were.
    auto connectors = activeGroupConnector (controller);
    if (! connectors)
        return;
    if (combo == inputPreset.get())
        connectors->in = inputValueOf (inputPreset->getSelectedItemIndex());
    else if (combo == outputPreset.get())
        connectors->out = outputValueOf (outputPreset->getSelectedItemIndex());
    else
        return;
    storeInActiveGroup (controller, *connectors);
}

void ComponentZ120Settings::buttonClicked (juce::Button* button)
{
    // Switching a radio button on switches its partner off, and the partner may report that as a
    // click too. Only the button that is now on is handled, so one choice is not sent twice.
    if (! button->getToggleState())
        return;
    const bool analog = button == analogFixed.get() || button == analogAdjustable.get();
    const bool adjustable = button == analogAdjustable.get() || button == digitalAdjustable.get();
    auto connectors = activeGroupConnector (controller);
    Adapter* adapter = controller.getAdapter();
    // A mode change needs both: the group supplies the record and the adapter receives it.
    if (! connectors || adapter == nullptr)
        return;
    (analog ? connectors->adjA : connectors->adjD) = adjustable;
    // The whole record goes out, so the adapter also gets the group's preset values along with the
    // one changed mode.
    adapter->setConnectors (*connectors, false);
    storeInActiveGroup (controller, *connectors);
    if (auto* parent = getParentComponent())
        parent->setVisible (false);
    refcontroller::showOutputModeBox (analog ? OutputKind::analog : OutputKind::digital, adjustable);
    dismissCallOutBox();
}

// Does nothing when the block is not inside a call-out box.
void ComponentZ120Settings::dismissCallOutBox()
{
    // A hidden call-out box stays modal and would take the next click; its dismissal is posted
    // and the box deletes this block with itself, so nothing may follow here.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}
