/*
 * Edits one filter band through three sliders and holds no change back. A moved slider reaches
 * sliderValueChanged, which looks up the nearest host: under a device host the values go to the
 * node's model and a monitor's partner, under a profile host frequency and gain go into the
 * group's shelf, and the host is then told. In the other direction paint pulls shared shelf values
 * from the model or group into the sliders without notification, so showing a value never sends
 * it. The node-list lock is released before the host's update calls and before drawing.
 */
#include "FilterControlComponent.h"
#include "DeviceDialogValues.h"

#include "FilterBandSend.h"
#include "FilterHosts.h"
#include "SettingsDialogFrame.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "hnet/DeviceWord.h"
#include "node/NodeRecord.h"

#include <mutex>

namespace
{
constexpr int kRowWidth = 650;
using devicedialog::kRowHeight;
constexpr int kCaptionWidth = 100;
constexpr int kControlWidth = 150;
constexpr int kFrequencyX = 100;
constexpr int kGainX = 270;
constexpr int kQX = 440;
constexpr int kFilterNumberBoxWidth = 80;
constexpr double kStep = 0.1;
constexpr double kMinGain = -20.0;   // dB
constexpr double kMinQ = 0.1;
constexpr double kMaxQ = 20.0;
constexpr int kLowShelf1Id = 0;
constexpr int kHighShelf1Id = 2;
constexpr int kNoticeWidth = 300;
constexpr float kNoticeFontHeight = 15.0f;
// Compared with a band's type exactly, case included; a type that matches neither changes and
// shows no profile shelf.
const char* const kLowShelf = "LOWSHELF";
const char* const kHighShelf = "HISHELF";

using Lock = std::lock_guard<NodeListLock>;
} // namespace

// The initialisers depend on the order of the members: node is set before className reads it, as
// nodeIn has been moved from by then, and className before classGroup. In the body applyFormat
// comes before showBandValues, because a slider forces a value into the range it has at that
// moment.
FilterControlComponent::FilterControlComponent (MainController& controllerIn, std::shared_ptr<NodeRecord> nodeIn,
                                                std::shared_ptr<NodeRecord> partnerIn, const FilterBand& band)
    : controller (controllerIn),
      node (std::move (nodeIn)),
      partnerNode (std::move (partnerIn)),
      className (classNameOf (controllerIn, node.get())),
      classGroup (filterrows::classGroupOf (className)),
      bandCopy (copyOfBand (band))
{
    setUpControls();
    frequency.setTooltip (TRANS ("Filter frequency."));
    gain.setTooltip (TRANS ("Filter gain."));
    q.setTooltip (TRANS ("Filter Q-value."));
    applyFormat (filterrows::deviceRowFormat (className, bandCopy.id));
    showBandValues();
}

// node stays null and the class group is other, so this row has no loudspeaker to send to, even
// inside a device host. The group pointer is not kept.
FilterControlComponent::FilterControlComponent (MainController& controllerIn, GroupRecord*, const FilterBand& band)
    : controller (controllerIn),
      classGroup (filterrows::ClassGroup::other),
      bandCopy (copyOfBand (band))
{
    setUpControls();
    applyFormat (filterrows::profileRowFormat (bandCopy.type));
    showBandValues();
}

FilterControlComponent::~FilterControlComponent()
{
    for (auto* control : { &frequency, &gain, &q })
        control->removeListener (this);
}

// Static because it runs among the initialisers, before the row is fully built.
juce::String FilterControlComponent::classNameOf (MainController& controller, NodeRecord* node)
{
    if (node == nullptr)
        return {};
    // Another thread may replace the node's model meanwhile.
    const Lock lock (controller.nodeListMutex);
    return node->className();
}

FilterBand FilterControlComponent::copyOfBand (const FilterBand& band)
{
    FilterBand copy;
    copy.id = band.id;
    copy.type = band.type;
    copy.frequency = band.frequency;
    copy.gain = band.gain;
    copy.q = band.q;
    return copy;
}

void FilterControlComponent::setUpControls()
{
    settingsframe::setUpCaption (captionLabel, {});
    addAndMakeVisible (captionLabel);
    for (auto* control : { &frequency, &gain, &q })
    {
        control->setSliderStyle (juce::Slider::IncDecButtons);
        control->setTextBoxStyle (juce::Slider::TextBoxLeft, false, kFilterNumberBoxWidth, kRowHeight);
        control->setIncDecButtonsMode (juce::Slider::incDecButtonsNotDraggable);
        // The wheel scrolls the list around the row instead.
        control->setScrollWheelEnabled (false);
        control->addListener (this);
        addAndMakeVisible (*control);
    }
    // Only a starting range: applyFormat replaces the upper end with the band's own limit. The Q
    // range set below is final.
    gain.setRange (kMinGain, 0.0, kStep);
    q.setRange (kMinQ, kMaxQ, kStep);
    setSize (kRowWidth, kRowHeight);
}

void FilterControlComponent::applyFormat (const filterrows::RowFormat& format)
{
    captionLabel.setText (filterrows::captionOf (format), juce::dontSendNotification);
    frequency.setRange (format.minFrequency, format.maxFrequency, kStep);
    gain.setRange (kMinGain, format.maxGain, kStep);
    q.setVisible (format.showsQ);
}

void FilterControlComponent::showBandValues()
{
    // Without notification, since the row already listens to its sliders and must not send the
    // band back just by opening.
    gain.setValue (bandCopy.gain, juce::dontSendNotification);
    frequency.setValue (bandCopy.frequency, juce::dontSendNotification);
    q.setValue (bandCopy.q, juce::dontSendNotification);
}

// ---- changes ----

void FilterControlComponent::sliderValueChanged (juce::Slider*)
{
    // Whichever slider moved, the three values are read together, since a band is sent as a whole.
    const float frequencyHz = hnet::toSingle (frequency.getValue());
    const float gainDb = hnet::toSingle (gain.getValue());
    const float qValue = hnet::toSingle (q.getValue());

    if (auto* editor = findParentComponentOfClass<DeviceFilterHost>())
    {
        if (sendToDevices (*editor, frequencyHz, gainDb, qValue))
            editor->filterChanged();
        return;
    }
    if (auto* profiler = findParentComponentOfClass<ProfileFilterHost>())
    {
        // While the host names no group to edit, nothing is changed and preset and graph stay as
        // they are; the next paint puts the shown group's values back into the sliders.
        if (! applyToGroup (*profiler, frequencyHz, gainDb))
            return;
        profiler->selectManualPreset();
        profiler->updateGraph();
        controller.filterSettingsChanged.sendChangeMessage();
    }
}

bool FilterControlComponent::sendToDevices (DeviceFilterHost& editor, float frequencyHz, float gainDb, float qValue)
{
    if (node == nullptr)
        return false;
    {
        const Lock lock (controller.nodeListMutex);
        DeviceModel* model = editor.modelToEdit (*node);
        if (model == nullptr)
            return false;
        sendToModel (*model, false, frequencyHz, gainDb, qValue);
    }
    // Only monitors pass a change on to the partner. A partner with no model to edit is passed
    // over and the result stays true, so the host is still told.
    if (partnerNode != nullptr && filterrows::isMonitor (classGroup))
    {
        const Lock lock (controller.nodeListMutex);
        if (DeviceModel* model = editor.modelToEdit (*partnerNode))
            sendToModel (*model, true, frequencyHz, gainDb, qValue);
    }
    return true;
}

void FilterControlComponent::sendToModel (DeviceModel& model, bool isPartner, float frequencyHz, float gainDb, float qValue)
{
    filterrows::sendBand (model, classGroup, bandCopy.type, bandCopy.id, isPartner, frequencyHz, gainDb, qValue, false);
}

bool FilterControlComponent::applyToGroup (ProfileFilterHost& profiler, float frequencyHz, float gainDb)
{
    const Lock lock (controller.nodeListMutex);
    GroupRecord* active = profiler.groupToEdit();
    if (active == nullptr)
        return false;
    // Both shelves are read first so that the one not edited goes back with its present values.
    // For a type that matches neither, both go back unchanged and the result is still true.
    FilterBand low, high;
    active->shelves (low, high);
    FilterBand* changed = bandCopy.type == kLowShelf ? &low : bandCopy.type == kHighShelf ? &high : nullptr;
    if (changed != nullptr)
    {
        bandCopy.frequency = changed->frequency = frequencyHz;
        bandCopy.gain = changed->gain = gainDb;
    }
    active->applyShelves (low, high);
    return true;
}

// ---- painting and layout ----

void FilterControlComponent::paint (juce::Graphics& g)
{
    if (auto* editor = findParentComponentOfClass<DeviceFilterHost>())
    {
        // Only ids 0 and 2 of a monitor are read again here; other device rows keep what their
        // sliders hold.
        if (filterrows::isMonitor (classGroup) && (bandCopy.id == kLowShelf1Id || bandCopy.id == kHighShelf1Id))
            refreshSharedShelf (*editor, g);
        return;
    }
    if (auto* profiler = findParentComponentOfClass<ProfileFilterHost>())
        refreshProfileShelf (*profiler);
}

void FilterControlComponent::refreshSharedShelf (DeviceFilterHost& editor, juce::Graphics& g)
{
    int profile = 0;
    float frequencyHz = 0.0f, gainDb = 0.0f;
    {
        const Lock lock (controller.nodeListMutex);
        GroupRecord* active = controller.getActiveGroup();
        DeviceModel* model = node != nullptr ? editor.modelToEdit (*node) : nullptr;
        // With no active group or no model to edit there is no preset to obey: the controls are
        // enabled and keep their values.
        if (active == nullptr || model == nullptr)
        {
            frequency.setEnabled (true);
            gain.setEnabled (true);
            return;
        }
        profile = active->checkedRoomProfile();
        if (bandCopy.id == kLowShelf1Id)
            model->getLowShelf (0, &frequencyHz, &gainDb);
        else
            model->getHighShelf (0, &frequencyHz, &gainDb);
    }

    const bool byProfiler = profile != 0;
    frequency.setEnabled (! byProfiler);
    gain.setEnabled (! byProfiler);
    if (byProfiler)
    {
        // In a row 650 wide the notice covers 350 to 650; a row narrower than 300 gives it the
        // whole width.
        const int noticeWidth = juce::jmin (getWidth(), kNoticeWidth);
        g.setColour (getLookAndFeel().findColour (juce::Label::textColourId));
        g.setFont (juce::Font (kNoticeFontHeight).withTypefaceStyle ("Regular"));
        g.drawText (TRANS ("Filter is controlled by TBP."), getWidth() - noticeWidth, 0, noticeWidth, getHeight(),
                    juce::Justification::centred, false);
    }
    // bandCopy is left alone here, so band() goes on returning the values the row was opened with.
    frequency.setValue (frequencyHz, juce::dontSendNotification);
    gain.setValue (gainDb, juce::dontSendNotification);
}

void FilterControlComponent::refreshProfileShelf (ProfileFilterHost& profiler)
{
    FilterBand low, high;
    {
        const Lock lock (controller.nodeListMutex);
        // The group shown may differ from the group to edit: its shelves stay visible while it is
        // not playing, when changes are refused.
        GroupRecord* shown = profiler.groupShown();
        if (shown == nullptr)
            return;
        shown->shelves (low, high);
    }
    const FilterBand* shelf = bandCopy.type == kLowShelf ? &low : bandCopy.type == kHighShelf ? &high : nullptr;
    if (shelf == nullptr)
        return;
    bandCopy.frequency = shelf->frequency;
    bandCopy.gain = shelf->gain;
    frequency.setValue (bandCopy.frequency, juce::dontSendNotification);
    gain.setValue (bandCopy.gain, juce::dontSendNotification);
}

// Fixed columns, 20 pixels apart, whatever the width: the frequency covers 100 to 250, the gain
// 270 to 420 and Q 440 to 590. Q is placed even when it is hidden.
void FilterControlComponent::resized()
{
    const int height = getHeight();
    captionLabel.setBounds (0, 0, kCaptionWidth, height);
    frequency.setBounds (kFrequencyX, 0, kControlWidth, height);
    gain.setBounds (kGainX, 0, kControlWidth, height);
    q.setBounds (kQX, 0, kControlWidth, height);
}
