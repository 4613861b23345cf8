/*
 * Judges a node by its device model: one with no model or outside the group is turned down before
 * its class name is looked at.
 */
#include "CalibrationMembers.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

bool isCalibrationMember (const NodeRecord& node)
{
    const DeviceModel* model = node.model();
    if (model == nullptr || ! model->getGroupOn())
        return false;
    const juce::String className = model->getClassName();
    return ! ModelCatalogue::isAesEbuInterfaceClass (className) && className != ModelCatalogue::kWooferExtensionGen2;
}
