#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace calibration
{
// The page a calibration run was started from, as the run's windows see it. The windows hold
// this, never the page itself, so the calibration target does not depend on the pages.
class CalibrationOwner
{
public:
    virtual ~CalibrationOwner() = default;

    // The run ended with results applied: the page offers to confirm them.
    virtual void confirmFitOra() = 0;
    // The woofer-extension run ended with results applied; the woofer-extension page has a
    // confirmation of its own, any other page confirms as for a room calibration.
    virtual void confirmZudovaVuz() { confirmFitOra(); }
    // The component the run's boxes are shown over.
    virtual juce::Component* getOwnerComponent() = 0;
};
} // namespace calibration
