#pragma once

#include "FilterContainerComponent.h"
#include "FilterHosts.h"
#include "FrequencyGraphComponent.h"
#include "core/OpenedGroup.h"
#include "devices/FilterBand.h"
#include "ui/common/ToolWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DeviceModel;
class GroupRecord;
class MainController;
class NodeRecord;

// The manual acoustic editor of one loudspeaker, in a tool window: its measured response with
// the effect of its filters, its level compensation, optional gain, time-of-flight delay and
// subwoofer phase, and a row per shelf and notch. A woofer extension is edited together with
// its woofer-system partner: every change goes to both.
//
// The value controls change the devices only; the filter rows store as they send. Confirm (or
// "Yes" to the save question) stores the values, marks the calibration as modified and writes
// the setup; otherwise the devices get their stored values and the bands taken at opening back.
// The editor works on the group that was active when it opened: once another group (or setup)
// is active it sends and writes nothing, and only puts its group's bands back in the models.
// Every model call holds the node-list lock for one node; none is held while a box shows.
// Message thread only.
class AcousticEditorComponent : public juce::Component,
                                public juce::Slider::Listener,
                                public juce::ChangeListener,
                                public juce::Button::Listener,
                                public DeviceFilterHost,
                                public ToolWindowContent
{
public:
    AcousticEditorComponent (MainController& controller, std::shared_ptr<NodeRecord> node);
    ~AcousticEditorComponent() override;

    void sliderValueChanged (juce::Slider* control) override;
    void buttonClicked (juce::Button* button) override;
    // The filter rows of the Low Shelf 1 and High Shelf 1 follow the profiler through here.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void filterChanged() override;
    // The filter rows reach the loudspeaker and its partner only through the editor's group.
    DeviceModel* modelToEdit (const NodeRecord& target) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    // One window per loudspeaker: keyed by its serial text (TE channels share a unique id).
    juce::String getToolWindowKey() const override { return windowKey; }
    // The program is ending: the window closes as after "No" to the save question.
    void takeBackUnconfirmedEdits() override;

    // One captioned value control.
    struct ValueRow
    {
        juce::Label label;
        juce::Slider control;
    };

    ValueRow& levelRow() { return level; }
    ValueRow& optionalGainRow() { return optionalGain; }
    ValueRow& timeOfFlightRow() { return timeOfFlight; }
    ValueRow& phaseRow() { return phase; }
    juce::TextButton& confirmButton() { return confirm; }
    juce::TextButton& cancelButton() { return cancel; }
    FrequencyGraphComponent& responseGraph() { return graph; }
    juce::Viewport& filterViewport() { return viewport; }
    FilterContainerComponent& filterRows() { return *filterList; }
    const std::shared_ptr<NodeRecord>& partner() const { return partnerNode; }
    const std::vector<FilterBand>& bandsAtOpening() const { return bandSnapshot; }
    const std::vector<FilterBand>& partnerBandsAtOpening() const { return partnerBandSnapshot; }

private:
    void findPartner();
    void setUpValueRow (ValueRow& row, const char* caption, double minimum, double maximum, double step);
    void setUpButton (juce::TextButton& button, const char* text, const char* tooltip);
    void showCurrentValues();
    void loadResponseCurves();

    // The model of the node, or of the partner, while the editor's group is still the setup's
    // active one and the node still plays through it; null otherwise. Under the node-list lock.
    DeviceModel* ownModelOf (const std::shared_ptr<NodeRecord>& target, DeviceModel* atOpening) const;
    bool ownGroupIsActive() const;
    // The editor's group's model when the group is still one of the setup's; null otherwise.
    DeviceModel* groupModel (DeviceModel* atOpening) const;

    // The control's operation with its value.
    void sendValue (DeviceModel& model, const juce::Slider& control, double value, bool noStore);

    // Asks once, when a change was made and nothing was confirmed, whether to keep it; over the
    // editor while its window is whole. False when the editor closed while it asked.
    [[nodiscard]] bool decideOnChanges (bool windowWhole);
    void closeWindow();
    bool hasChanges() const { return confirm.isEnabled(); }
    void keepChanges();
    void takeBackChanges();
    void putBandsBackInGroup();
    void sendBands (DeviceModel& model, bool toPartner) const;
    void refreshPanelTooltip();

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;
    std::shared_ptr<NodeRecord> partnerNode;
    juce::String className;
    juce::String windowKey;
    // The group and models of the opening: compared by object, never used once the group is gone.
    const OpenedGroup group;
    DeviceModel* unitAtOpening = nullptr;
    DeviceModel* partnerAtOpening = nullptr;
    std::vector<FilterBand> bandSnapshot;
    std::vector<FilterBand> partnerBandSnapshot;
    bool confirmed = false;
    bool decided = false;
    bool keep = false;

    juce::TextButton confirm;
    juce::TextButton cancel;
    FrequencyGraphComponent graph;
    ValueRow level;
    ValueRow optionalGain;
    ValueRow timeOfFlight;
    ValueRow phase;
    juce::Viewport viewport;
    std::unique_ptr<FilterContainerComponent> filterList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AcousticEditorComponent)
};
