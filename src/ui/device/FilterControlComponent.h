#pragma once

#include "FilterRowFormat.h"
#include "devices/FilterBand.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DeviceFilterHost;
class DeviceModel;
class GroupRecord;
class MainController;
class NodeRecord;
class ProfileFilterHost;

// One editable row of a filter list: a caption and increment/decrement controls for the
// frequency, gain and Q of one filter band, 650 x 25.
//
// The device variant edits one shelf or notch of a loudspeaker (and of its woofer-system
// partner) inside a DeviceFilterHost; the profile variant one of the two profile shelves of the
// host's group inside a ProfileFilterHost. The host names the model or group to change (its
// own group's, while that group plays), so a row never edits a group it was not opened for.
// Outside either host a change does nothing. A change is sent at once; nothing is pending.
// Every model and group operation runs under the controller's node-list lock, and the host is
// told after it is released. Message thread only.
class FilterControlComponent : public juce::Component, public juce::Slider::Listener
{
public:
    // Device variant. The partner may be null. The node's class is read once, here.
    FilterControlComponent (MainController& controller, std::shared_ptr<NodeRecord> node,
                            std::shared_ptr<NodeRecord> partnerNode, const FilterBand& band);
    // Profile variant for one of the group's shelves. The row acts on the group its host names.
    FilterControlComponent (MainController& controller, GroupRecord* group, const FilterBand& band);
    ~FilterControlComponent() override;

    void sliderValueChanged (juce::Slider* control) override;
    // Keeps the shelves the profiler shares in step with their owners (see refresh*).
    void paint (juce::Graphics& g) override;
    void resized() override;

    const FilterBand& band() const { return bandCopy; }
    juce::Label& caption() { return captionLabel; }
    juce::Slider& frequencyControl() { return frequency; }
    juce::Slider& gainControl() { return gain; }
    juce::Slider& qControl() { return q; }

private:
    static juce::String classNameOf (MainController& controller, NodeRecord* node);
    static FilterBand copyOfBand (const FilterBand& band);
    void setUpControls();
    void applyFormat (const filterrows::RowFormat& format);
    void showBandValues();

    // Device variant: the node's model, then the partner's, as the editor names them; false
    // when it names none for the node.
    bool sendToDevices (DeviceFilterHost& editor, float frequencyHz, float gainDb, float qValue);
    void sendToModel (DeviceModel& model, bool isPartner, float frequencyHz, float gainDb, float qValue);
    // Profile variant: the shelves of the profiler's group; false while it names none.
    bool applyToGroup (ProfileFilterHost& profiler, float frequencyHz, float gainDb);

    // Low Shelf 1 and High Shelf 1 of a monitor in the editor: disabled while the active group's
    // profiler preset is not 0, and showing the model's values either way.
    void refreshSharedShelf (DeviceFilterHost& editor, juce::Graphics& g);
    // A profile shelf shows the profiler's group's shelf.
    void refreshProfileShelf (ProfileFilterHost& profiler);

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;
    const std::shared_ptr<NodeRecord> partnerNode;
    const juce::String className;
    const filterrows::ClassGroup classGroup;
    FilterBand bandCopy;
    juce::Label captionLabel;
    juce::Slider frequency;
    juce::Slider gain;
    juce::Slider q;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterControlComponent)
};
