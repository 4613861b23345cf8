#pragma once

#include "FilterControlComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class GroupRecord;
class MainController;
class NodeRecord;

// A header line ("Frequency (Hz)", "Gain (dB)", "Q") over one FilterControlComponent per filter
// band, 35 pixels apart. It sets its own height to fit its rows, so it is meant to sit in a
// scrolling viewport. The rows are built once; later changes of the node's model are not
// followed. Message thread only.
class FilterContainerComponent : public juce::Component
{
public:
    // The bands of the node's current model (a woofer extension's partner goes to every row;
    // it may be null). First-generation monitors list their two HF notches last.
    FilterContainerComponent (MainController& controller, std::shared_ptr<NodeRecord> node,
                              std::shared_ptr<NodeRecord> partnerNode);
    // The group's two profile shelves, low first; no Q header.
    FilterContainerComponent (MainController& controller, GroupRecord* group);
    ~FilterContainerComponent() override;

    void paint (juce::Graphics&) override {}
    // Lays out the header and the rows, then takes the height of its rows.
    void resized() override;

    const std::vector<std::unique_ptr<FilterControlComponent>>& rows() const { return rowList; }
    juce::Label& frequencyHeader() { return frequencyLabel; }
    juce::Label& gainHeader() { return gainLabel; }
    juce::Label& qHeader() { return qLabel; }

private:
    void setUpHeader();
    void buildRows();
    void addRow (std::unique_ptr<FilterControlComponent> row);

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;
    const std::shared_ptr<NodeRecord> partnerNode;
    GroupRecord* const group;
    // Declared before the rows: the rows go first, then the Q, gain and frequency labels.
    juce::Label frequencyLabel;
    juce::Label gainLabel;
    juce::Label qLabel;
    std::vector<std::unique_ptr<FilterControlComponent>> rowList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterContainerComponent)
};
