/*
 * Shows the active group preset as read-only text and lets the user edit its description in the
 * same place. The values are gathered under the node list lock, and the text is put together after
 * the lock is released. Building the summary also remembers which group it describes; starting and
 * saving an edit compare that pointer with the active group under the lock and touch the group
 * only if they match. Whether the description editor is visible is the one state that tells
 * viewing from editing, and the Edit and Cancel buttons change their meaning with it.
 */
#include "GroupPresetInfo.h"

#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/GroupPresetText.h"
#include "ui/common/Prompts.h"
#include "ui/common/SetupNotSaved.h"

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr double kMetresPerFoot = 0.3048;

const char* const kDescriptionTooltip =
    "Describe the purpose for the Group Preset and how the measurements were taken, for example where the calibration "
    "microphone was placed when taking the measurements.";

juce::String fixed (double value, int decimals)
{
    return grouppreset::fixedDecimal (value, decimals);
}

// Copies that can be used without the lock, apart from group: that pointer is kept to recognise
// the group later and must not be dereferenced before it is compared with the active group again.
struct SummaryValues
{
    bool hasGroup = false;
    GroupRecord* group = nullptr;
    juce::String groupName;
    juce::String description;
    double length = 0.0, width = 0.0, height = 0.0;
    grouppreset::GroupPresetSummary preset;
};

// Holds the lock until it returns. Without a setup every value stays at its default; with a setup
// but no active group just the room size is filled in and hasGroup stays false.
SummaryValues readSummaryValues (MainController& controller)
{
    SummaryValues values;
    const Lock lock (controller.nodeListMutex);
    SetupModel* setup = controller.getSetupModel();
    if (setup == nullptr)
        return values;
    values.length = setup->roomLength;
    values.width = setup->roomWidth;
    values.height = setup->roomHeight;
    values.group = setup->getActiveGroupRecord();
    if (values.group == nullptr)
        return values;
    values.hasGroup = true;
    values.groupName = values.group->name();
    values.description = values.group->getDescription();
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    const bool mainUnit = grouppreset::hasWooferSystemMainUnitInGroup (controller.copyNodeList (nodes));
    values.preset = grouppreset::summariseGroupPreset (*values.group, mainUnit, true);
    return values;
}

// Takes metres and gives both units: a length of 3.81 reads as 3.81 m and, divided by 0.3048, as
// 12.5 ft.
juce::String roomText (double length, double width, double height)
{
    return fixed (length, 2) + " m x " + fixed (width, 2) + " m x " + fixed (height, 2) + " m  (" + fixed (length / kMetresPerFoot, 1)
           + " ft x " + fixed (width / kMetresPerFoot, 1) + " ft x " + fixed (height / kMetresPerFoot, 1) + " ft)";
}

// Each side is converted before multiplying, because the factor counts once per dimension: a cube
// of 3.048 m has sides of 10 ft and so 1000 ft3.
juce::String volumeText (double length, double width, double height)
{
    const double cubicFeet = (length / kMetresPerFoot) * (width / kMetresPerFoot) * (height / kMetresPerFoot);
    return fixed (length * width * height, 1) + " m3 (" + fixed (cubicFeet, 1) + " ft3)";
}
} // namespace

GroupPresetInfo::GroupPresetInfo (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("Group Preset Summary");

    summaryBox.setMultiLine (true, true);
    summaryBox.setReturnKeyStartsNewLine (true);
    summaryBox.setReadOnly (true);
    summaryBox.setScrollbarsShown (true);
    summaryBox.setCaretVisible (false);
    summaryBox.setPopupMenuEnabled (true);
    summaryBox.setTooltip (TRANS (kDescriptionTooltip));
    addAndMakeVisible (summaryBox);

    closeButton.setButtonText (TRANS ("Close"));
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);

    heading.setFont (juce::Font (15.0f, juce::Font::plain));
    heading.setJustificationType (juce::Justification::centredLeft);
    heading.setText (TRANS ("Summary of the group preset:"), juce::dontSendNotification);
    // The label would otherwise keep its clicks to itself; with the listener they reach mouseUp,
    // and true includes clicks on children of the label.
    heading.addMouseListener (this, true);
    addAndMakeVisible (heading);

    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setReadOnly (false);
    descriptionEditor.setScrollbarsShown (true);
    descriptionEditor.setCaretVisible (true);
    descriptionEditor.setPopupMenuEnabled (true);
    descriptionEditor.setTooltip (TRANS (kDescriptionTooltip));
    // Added hidden, unlike the other controls, so that the dialog starts in viewing mode.
    addChildComponent (descriptionEditor);

    editButton.setButtonText (TRANS ("Edit"));
    editButton.setTooltip (TRANS ("Edit the group preset description."));
    editButton.addListener (this);
    addAndMakeVisible (editButton);

    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);

    setSize (600, 400);
    buildSummary();
}

GroupPresetInfo::~GroupPresetInfo()
{
    heading.removeMouseListener (this);
}

// Takes the lock through readSummaryValues, so callers release it first. A null group is
// remembered too, which makes a later edit open empty and a save be refused.
void GroupPresetInfo::buildSummary()
{
    const SummaryValues values = readSummaryValues (controller);
    summarisedGroup = values.group;

    juce::String text;
    text << TRANS ("Setup Name") << ": " << controller.getCurrentSetupName() << "\n";
    text << TRANS ("Group Name") << ": " << values.groupName << "\n\n";
    text << TRANS ("Room Dimensions (L x W x H): ") << roomText (values.length, values.width, values.height) << "\n";
    text << TRANS ("Room Volume: ") << volumeText (values.length, values.width, values.height) << "\n\n";
    if (values.hasGroup)
        text << grouppreset::groupPresetTooltip (values.preset);
    text << "\n";
    text << "\n" << TRANS ("Description") << ": " << "\n" << values.description;
    summaryBox.setText (text, false);
}

void GroupPresetInfo::mouseUp (const juce::MouseEvent& event)
{
    // The dialog's own clicks arrive here as well as those of the heading; only the latter select
    // the summary.
    if (event.eventComponent != &heading && ! heading.isParentOf (event.eventComponent))
        return;
    // When the box already has the focus, a selection the user made there is left as it is.
    if (summaryBox.hasKeyboardFocus (true))
        return;
    summaryBox.selectAll();
    summaryBox.grabKeyboardFocus();
}

void GroupPresetInfo::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

// Rows are measured from the bottom edge: at a height of 650 the two text boxes run from y 40 to
// 480. The description editor lies within the summary box's area and was added later, so it covers
// the summary while it is visible.
void GroupPresetInfo::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    heading.setBounds (5, h - 642, 611, 26);
    editButton.setBounds (w - 160, h - 639, 150, 24);
    summaryBox.setBounds (5, h - 610, w - 16, 440);
    descriptionEditor.setBounds (10, h - 610, w - 22, 440);
    cancelButton.setBounds (10, h - 42, 150, 32);
    closeButton.setBounds (w - 160, h - 42, 150, 32);
}

void GroupPresetInfo::parentHierarchyChanged()
{
    uicommon::leaveKeyboardFocusToContent (*this);
}

void GroupPresetInfo::buttonClicked (juce::Button* button)
{
    const bool editing = descriptionEditor.isVisible();
    if (button == &editButton)
    {
        if (editing)
            saveDescription();
        else
            startEditing();
    }
    else if (button == &cancelButton && editing)
    {
        // Typed text is dropped, since the next edit loads the stored description again.
        // Rebuilding also picks up a group that became active during the edit.
        buildSummary();
        showViewing();
    }
    else if (button == &cancelButton || button == &closeButton)
    {
        // Close comes here during an edit too, without storing the typed text.
        uicommon::closeDialogOf (this);
    }
}

void GroupPresetInfo::startEditing()
{
    juce::String description;
    {
        const Lock lock (controller.nodeListMutex);
        // The pointer is compared before it is used, as the remembered group may be gone by now.
        // On a mismatch the editor opens empty.
        if (summarisedGroup != nullptr && controller.getActiveGroup() == summarisedGroup)
            description = summarisedGroup->getDescription();
    }
    descriptionEditor.setText (description, false);
    descriptionEditor.setVisible (true);
    // What the user types next goes on from the end of the description.
    descriptionEditor.grabKeyboardFocus();
    descriptionEditor.moveCaretToEnd();
    editButton.setButtonText (TRANS ("Save"));
    heading.setText (TRANS ("Edit the group preset description"), juce::dontSendNotification);
}

void GroupPresetInfo::saveDescription()
{
    // Carries the outcome out of the locked block, so that the message box, the rebuild and the
    // file write all run without the lock.
    bool stored = false;
    {
        const Lock lock (controller.nodeListMutex);
        if (summarisedGroup != nullptr && controller.getActiveGroup() == summarisedGroup)
        {
            summarisedGroup->setDescription (descriptionEditor.getText());
            stored = true;
        }
    }
    if (! stored)
    {
        // The editor keeps its text, so the user can copy it over to the group meant.
        uicommon::prompts().showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, TRANS ("Info"),
            TRANS ("The group preset was changed meanwhile: the description was not saved."), this);
        return;
    }
    buildSummary();
    showViewing();
    // The group already has the new description at this point; if writing fails, it stays in
    // memory and the user is told that the setup was not saved.
    if (! controller.WriteSetup (controller.getCurrentSetupPath(), false))
        uicommon::showSetupNotSavedBox (this);
}

// Switches the controls back but leaves the summary text alone, so callers run buildSummary first.
void GroupPresetInfo::showViewing()
{
    editButton.setButtonText (TRANS ("Edit"));
    descriptionEditor.setVisible (false);
    heading.setText (TRANS ("Summary of the group preset:"), juce::dontSendNotification);
}
