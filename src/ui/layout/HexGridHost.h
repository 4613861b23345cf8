#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A page that shows the room grid. A cell acts by the page it lies on; the pages live in
// layers above the cell, so each tells its kind through this interface instead of the cell
// knowing their classes.
class HexGridHost
{
public:
    enum class Kind
    {
        monitorControlPanel,
        layoutPage,
        groupPage,
        storeSettingsDialog,
        calibration,
        syncora,
        wooferExtension,
        referenceLevel,
    };

    virtual ~HexGridHost() = default;
    virtual Kind hexGridHostKind() const = 0;
    // The woofer-extension page once its measurement has started: a click on a device then
    // reviews its settings instead of picking a pair. False on every other page.
    virtual bool isMeasurementStarted() const { return false; }

    // The nearest host among the component's parents; null when it lies on none. Pages never
    // nest, so the nearest one is the page.
    static HexGridHost* findFor (const juce::Component& component);
};
