#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Adapter;
class NodeRecord;

// The picture of the device inside a layout cell: a node's model or the reference controller.
// It takes no mouse clicks; the cell under it does.
class HexDeviceImageComponent : public juce::Component
{
public:
    explicit HexDeviceImageComponent (std::shared_ptr<NodeRecord> node);
    // The reference controller's picture.
    explicit HexDeviceImageComponent (Adapter& adapter);

    const std::shared_ptr<NodeRecord>& getNode() const { return node; }
    Adapter* getAdapter() const { return adapter; }

private:
    void setUp();

    std::shared_ptr<NodeRecord> node;
    Adapter* adapter = nullptr;
};
