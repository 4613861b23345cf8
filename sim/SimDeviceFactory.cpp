/*
 * Turns a device state into the simulator object that will own it. The checks run in order and the
 * first match wins: an adapter is settled by its generation, everything else by the model-code
 * predicates, and a state no check claims becomes a plain SimDevice. Each branch moves the state
 * into the new object and returns at once, so no later check reads a moved-from state.
 */
#include "SimDeviceFactory.h"

#include "SimAesEbuInterface.h"
#include "SimGen1Monitor.h"
#include "SimGen1Subwoofer.h"
#include "SimLegacyAdapter.h"
#include "SimReferenceController.h"
#include "SimSubwooferGen2.h"
#include "SimThreewayGen2.h"
#include "SimTwowayGen2.h"
#include "SimWooferExtensionGen2.h"

namespace sim
{
std::unique_ptr<SimDevice> makeSimDevice (SimDeviceState state, const juce::var& entry)
{
    juce::ignoreUnused (entry);
    // An adapter of a generation other than 4, 5 or 6 is not stopped here; it goes on to the
    // model-code checks like any loudspeaker.
    if (state.role == SimRole::Adapter && (state.generation == 4 || state.generation == 5))
        return std::make_unique<SimLegacyAdapter> (std::move (state));
    if (state.role == SimRole::Adapter && state.generation == 6)
        return std::make_unique<SimReferenceController> (std::move (state));
    if (isTwowayGen2ModelCode (state.modelCode))
        return std::make_unique<SimTwowayGen2> (std::move (state));
    if (isGen1MonitorModelCode (state.modelCode))
        return std::make_unique<SimGen1Monitor> (std::move (state));
    if (isGen1SubwooferModelCode (state.modelCode))
        return std::make_unique<SimGen1Subwoofer> (std::move (state));
    if (isTeSubwooferModelCode (state.modelCode))
        return std::make_unique<SimTeSubwoofer> (std::move (state));
    if (isSubwooferGen2ModelCode (state.modelCode))
        return std::make_unique<SimSubwooferGen2> (std::move (state));
    if (isAesEbuInterfaceModelCode (state.modelCode))
        return std::make_unique<SimAesEbuInterface> (std::move (state));
    if (isThreewayGen2ModelCode (state.modelCode))
        return std::make_unique<SimThreewayGen2> (std::move (state));
    if (isWooferExtensionGen2ModelCode (state.modelCode))
        return std::make_unique<SimWooferExtensionGen2> (std::move (state));
    return std::make_unique<SimDevice> (std::move (state));
}
} // namespace sim
