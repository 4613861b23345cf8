/*
 * Stacks the editable filter rows of a loudspeaker, or of a group's profile shelves, under a line
 * of column captions. The constructors set up the captions, let buildRows copy the band list under
 * the node-list lock and make one row per band, and then call setSize, which runs resized. That
 * places captions and rows and gives the component the height its rows need. The rows must exist
 * before setSize is called, as the height comes from their number.
 */
#include "FilterContainerComponent.h"
#include "DeviceDialogValues.h"

#include "FilterRowFormat.h"
#include "SettingsDialogFrame.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"

#include <mutex>

namespace
{
constexpr int kHeaderHeight = 24;
constexpr int kFrequencyHeaderX = 100;
constexpr int kHeaderLabelWidth = 120;
constexpr int kHeaderGap = 20;
using devicedialog::kRowHeight;
constexpr int kRowPitch = 35;   // the row and a 10-pixel gap
// The first generation's HF notches sit at these list positions; they go last.
constexpr int kFirstHfNotch = 4;
constexpr int kSecondHfNotch = 6;
} // namespace

FilterContainerComponent::FilterContainerComponent (MainController& controllerIn, std::shared_ptr<NodeRecord> nodeIn,
                                                    std::shared_ptr<NodeRecord> partnerIn)
    : controller (controllerIn), node (std::move (nodeIn)), partnerNode (std::move (partnerIn)), group (nullptr)
{
    setUpHeader();
    buildRows();
    setSize (600, 400);
}

FilterContainerComponent::FilterContainerComponent (MainController& controllerIn, GroupRecord* groupIn)
    : controller (controllerIn), group (groupIn)
{
    setUpHeader();
    qLabel.setVisible (false);   // shelves have no Q
    buildRows();
    setSize (400, 200);
}

FilterContainerComponent::~FilterContainerComponent()
{
    // The rows go first to last, while the header labels and the nodes still exist; a vector left
    // to itself promises no such order.
    for (auto& row : rowList)
        row.reset();
}

void FilterContainerComponent::setUpHeader()
{
    settingsframe::setUpCaption (frequencyLabel, "Frequency (Hz)");
    settingsframe::setUpCaption (gainLabel, "Gain (dB)");
    settingsframe::setUpCaption (qLabel, "Q");
    for (auto* label : { &frequencyLabel, &gainLabel, &qLabel })
        addAndMakeVisible (*label);
}

void FilterContainerComponent::buildRows()
{
    if (group != nullptr)
    {
        std::vector<FilterBand> shelves;
        {
            const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
            shelves = group->shelfList();
        }
        for (const auto& shelf : shelves)
            addRow (std::make_unique<FilterControlComponent> (controller, group, shelf));
        return;
    }
    if (node == nullptr)
        return;

    std::vector<FilterBand> bands;
    juce::String className;
    {
        // The lock covers only the copying and is released before the rows are built, as each
        // device row takes it again in its constructor to read the class name.
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        DeviceModel* model = node->model();
        if (model == nullptr)
            return;
        bands = model->getFilterList();
        className = model->getClassName();
    }
    auto addBandRow = [this] (const FilterBand& band) {
        addRow (std::make_unique<FilterControlComponent> (controller, node, partnerNode, band));
    };
    if (filterrows::classGroupOf (className) != filterrows::ClassGroup::firstGenerationMonitor)
    {
        for (const auto& band : bands)
            addBandRow (band);
        return;
    }
    // The LF notches stay together above the two HF notches.
    for (const auto& band : bands)
        if (band.id != kFirstHfNotch && band.id != kSecondHfNotch)
            addBandRow (band);
    // The loop above skips by id and this one picks by position, so the order relies on a band's
    // id being its index: ids 0 to 9 come out as 0, 1, 2, 3, 5, 7, 8, 9, 4, 6. A list too short
    // for a position leaves that row out.
    for (const size_t position : { (size_t) kFirstHfNotch, (size_t) kSecondHfNotch })
        if (position < bands.size())
            addBandRow (bands[position]);
}

void FilterContainerComponent::addRow (std::unique_ptr<FilterControlComponent> row)
{
    addAndMakeVisible (*row);
    rowList.push_back (std::move (row));
}

void FilterContainerComponent::resized()
{
    const int width = getWidth();
    const int headerHeight = juce::jmin (getHeight(), kHeaderHeight);
    // Each label is cut to the room left of the width.
    auto placeLabel = [&] (juce::Label& label, int x, int wantedWidth) {
        // At width 300 the frequency label takes 100 to 220, the gain label 240 to 300, and the Q
        // label starts at 320 with no width.
        label.setBounds (x, 0, juce::jlimit (0, wantedWidth, juce::jmax (0, width - x)), headerHeight);
        return label.getRight();
    };
    const int frequencyEnd = placeLabel (frequencyLabel, juce::jmin (width, kFrequencyHeaderX), kHeaderLabelWidth);
    const int gainEnd = placeLabel (gainLabel, frequencyEnd + kHeaderGap, kHeaderLabelWidth);
    placeLabel (qLabel, gainEnd + kHeaderGap, kHeaderLabelWidth);

    // Ten rows give a height of 24 + 35 * 10 = 374 pixels.
    int y = kHeaderHeight;
    for (auto& row : rowList)
    {
        row->setBounds (0, y, width, kRowHeight);
        y += kRowPitch;
    }
    // A change of height lays everything out once more, with all rows inside.
    setSize (width, kHeaderHeight + kRowPitch * (int) rowList.size());
}
