/*
 * Builds the list of devices for a firmware update, one row per node that the update list accepts.
 * The container copies the node list, and each row shares ownership of its node and reads the
 * names and versions once, in its constructor, so later changes to the node do not appear. Ticking
 * a row only changes its status text here; the status can also be set from outside through
 * setStatusText.
 */
#include "ComponentFirmware.h"

#include "core/MainController.h"
#include "firmware/FirmwareUpdateList.h"
#include "node/NodeRecord.h"

namespace
{
constexpr float kFirmwareRowFontHeight = 15.0f;
const juce::Colour kFirmwareRowSeparatorColour (0xFFF0FFFF);
constexpr float kFirmwareStatusMinimumScale = 0.6f;

void setUpFirmwareRowLabel (juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (kFirmwareRowFontHeight).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setBounds (bounds);
}
} // namespace

ComponentFirmware::ComponentFirmware (std::shared_ptr<NodeRecord> nodeOfRow) : rowNode (std::move (nodeOfRow))
{
    setSize (700, 35);
    // Reads through the member, since the parameter was moved from in the initialiser list.
    setUpFirmwareRowLabel (nameLabel, rowNode->name(), { 8, 0, 150, 30 });
    setUpFirmwareRowLabel (currentVersionLabel, rowNode->versionText(), { 168, 0, 192, 30 });
    setUpFirmwareRowLabel (availableVersionLabel, firmware::shownImageName (firmware::availableImageName (*rowNode)),
                           { 368, 0, 182, 30 });
    setUpFirmwareRowLabel (statusLabel, TRANS ("-"), { 614, 0, 80, 30 });
    // The status column is narrow: a long status ("Will be updated") is drawn a little narrower
    // rather than cut off.
    statusLabel.setMinimumHorizontalScale (kFirmwareStatusMinimumScale);
    separator.setFont (juce::Font (10.0f));
    separator.setColour (juce::Label::backgroundColourId, kFirmwareRowSeparatorColour);
    // Overlaps the top two pixels of the labels and is added last below, so it is drawn over them.
    separator.setBounds (0, 0, 700, 2);

    toggle.setTooltip (TRANS ("Check to update."));
    toggle.setBounds (560, 6, 23, 18);
    toggle.addListener (this);

    // A device without an update cannot be ticked (the list offers none such).
    juce::String unusedStatusText;
    // The cast lets one comparison cover both ends: states 0 and 1 keep the toggle usable, while 2
    // and above are refused, and so is a negative state, as -1 becomes the largest unsigned value.
    if ((unsigned int) rowNode->getFirmwareUpdateState (unusedStatusText) > 1u)
    {
        toggle.setToggleState (false, juce::dontSendNotification);
        toggle.setEnabled (false);
    }

    for (auto* child : std::initializer_list<juce::Component*> { &nameLabel, &currentVersionLabel, &availableVersionLabel,
                                                                 &toggle, &statusLabel, &separator })
        addAndMakeVisible (child);
}

void ComponentFirmware::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ComponentFirmware::buttonClicked (juce::Button* button)
{
    // The toggle has already flipped when this is called, so its state is the new one; unticking
    // brings back the "-".
    if (button == &toggle)
        setStatusText (toggle.getToggleState() ? TRANS ("Will be updated") : juce::String ("-"));
}

void ComponentFirmware::setStatusText (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
    repaint();
}

ComponentFirmwareContainer::ComponentFirmwareContainer (MainController& controller)
{
    setSize (600, 400);
    std::vector<std::shared_ptr<NodeRecord>> snapshot;
    for (const auto& node : controller.copyNodeList (snapshot))
    {
        // The copied list may hold null entries, and this test must come before the node is
        // dereferenced.
        if (node == nullptr || ! firmware::isListedForUpdate (*node))
            continue;
        rowList.push_back (std::make_unique<ComponentFirmware> (node));
        addAndMakeVisible (*rowList.back());
    }
    // The setSize above ran resized() while there were no rows and shrank the height to 0, so the
    // layout has to run again now.
    resized();
}

void ComponentFirmwareContainer::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ComponentFirmwareContainer::resized()
{
    auto area = getLocalBounds();
    // removeFromTop gives no more than the height that is left, so rows are cut short, even to 0,
    // while the container is too low for them.
    for (auto& row : rowList)
        row->setBounds (area.removeFromTop (ComponentFirmware::kRowHeight));
    // A changed height runs resized() again from inside this call, and that pass gives the rows
    // their full height. It asks for the size it already has, which JUCE does not report as a
    // resize, so the recursion ends there.
    setSize (getWidth(), ComponentFirmware::kRowHeight * (int) rowList.size());
}
