/*
 * Reads a node and its model and turns the numbers into display texts. One reader gathers what is
 * set once, the other what changes on each tick; both hold the node-list lock while they query the
 * model and search other nodes. Woofer-system data comes either from the node's own model or from
 * a partner found by serial number in a copy of the node list, and the helpers that do this count
 * on the caller's lock. The formatters touch no node and need no lock.
 */
#include "InfoPopupValues.h"

#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "devices/DeviceRecord.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"


#include <memory>
#include <mutex>
#include <vector>

namespace infopopup
{
namespace
{
const char* const kNotAvailableText = "N/A";

bool isClass (const juce::String& className, const char* name)
{
    return className.equalsIgnoreCase (name);
}

// "0" is how a model says it has no partner, as well as the empty text.
bool namesWooferSystem (const juce::String& serial)
{
    return serial.isNotEmpty() && serial != "0";
}

// The units whose own model holds the woofer-system data.
bool carriesOwnWooferSystemData (const juce::String& className)
{
    return isClass (className, ModelCatalogue::kWooferExtensionGen2) || isClass (className, ModelCatalogue::kSubwooferGen2)
        || isClass (className, ModelCatalogue::kSubwooferGen1);
}

bool showsOwnWooferSystemData (const juce::String& modelCode)
{
    return modelCode == "N920A" || modelCode == ModelCatalogue::kTwoBoxLowerHalf;
}

WooferSystemRows wooferSystemRowsOf (DeviceModel& model)
{
    int mode = 0, crossover = 0;
    model.getBassExtension (&mode, &crossover);
    // Starting values for a model that writes nothing: such ratings would show as -1, and the mode
    // above as 0, "Complementary".
    float flatness = -1.0f, correlated = -1.0f;
    model.getRatings (&flatness, &correlated);
    WooferSystemRows rows;
    rows.mode = bassExtensionModeText (mode);
    rows.crossover = bassExtensionCrossoverText (crossover);
    rows.flatness = ratingText (flatness);
    rows.correlated = ratingText (correlated);
    return rows;
}

// The woofer extension that pairs with `node`: of its serial, naming the node back, in the
// group. Called under the node-list lock.
NodeRecord* pairedWooferExtension (const std::vector<std::shared_ptr<NodeRecord>>& nodes, NodeRecord& node,
                                   const juce::String& wooferSystemSerial)
{
    const juce::String ownSerial = node.serialText();
    for (const auto& candidate : nodes)
    {
        DeviceModel* model = candidate->model();
        // The match must hold both ways: if this node has serial 100 and names 200, the candidate
        // must have serial 200 and name 100. Checking one side alone would accept an extension
        // that is paired with another node.
        if (model != nullptr && isClass (candidate->className(), ModelCatalogue::kWooferExtensionGen2)
            && model->getSerialText() == wooferSystemSerial && model->getWooferSystemSerial() == ownSerial
            && model->getGroupOn())
            return candidate.get();
    }
    return nullptr;
}

// The first woofer extension of the serial, paired or not. Called under the node-list lock.
NodeRecord* wooferExtensionOfSerial (const std::vector<std::shared_ptr<NodeRecord>>& nodes, const juce::String& serial)
{
    for (const auto& candidate : nodes)
    {
        DeviceModel* model = candidate->model();
        if (model != nullptr && isClass (candidate->className(), ModelCatalogue::kWooferExtensionGen2)
            && model->getSerialText() == serial)
            return candidate.get();
    }
    return nullptr;
}

std::optional<WooferSystemRows> readWooferSystemRows (MainController& controller, NodeRecord& node, DeviceModel& model)
{
    const juce::String className = node.className();
    if (carriesOwnWooferSystemData (className))
    {
        // A node of these classes never reaches the partner search: with an unlisted model code it
        // has no rows at all.
        if (! showsOwnWooferSystemData (node.modelCode()))
            return std::nullopt;
        return wooferSystemRowsOf (model);
    }
    const juce::String wooferSystemSerial = model.getWooferSystemSerial();
    if (! namesWooferSystem (wooferSystemSerial))
        return std::nullopt;
    // The copied shared pointers keep the partner alive while the raw pointer below is in use.
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    controller.copyNodeList (nodes);
    NodeRecord* partner = pairedWooferExtension (nodes, node, wooferSystemSerial);
    if (partner == nullptr)
        return std::nullopt;
    // Relies on the search having skipped nodes without a model, under the same hold of the lock.
    auto rows = wooferSystemRowsOf (*partner->model());
    rows.fromPartner = true;
    rows.partnerVersion = partner->versionText();
    return rows;
}

DriverStatusPair driverStatusPairOf (const NodeRecord& node)
{
    return { driverStatusText (node.statusValue48()), channelValuesText (node.statusWords()) };
}
} // namespace

// ---- value formats ----

juce::String inputModeText (int inputMode)
{
    static const char* const texts[] { "none", "Dig.A", "Dig.B", "Dig.A+B", "Analog", "Analog + Dig.A", "Analog + Dig.B",
                                       "Analog + Dig.A+B" };
    // Eight texts, so 0 to 7 are valid; 6 is 4 + 2 and gives "Analog + Dig.B". Other values give
    // an empty text, not "N/A".
    if (inputMode < 0 || inputMode >= (int) std::size (texts))
        return {};
    return texts[inputMode];
}

juce::String bassManagementText (int crossover)
{
    // 0 and 1 are codes, not frequencies; another value is printed as a bare number, so 80 gives
    // "80".
    if (crossover == 1)
        return "Full Band";
    if (crossover == 0)
        return "85Hz / A-HP";
    return juce::String (crossover);
}

juce::String bassExtensionModeText (int mode)
{
    switch (mode)
    {
        case 0: return TRANS ("Complementary");
        case 1: return TRANS ("Directivity continous");
        case 2: return TRANS ("Directivity back");
        case 3: return TRANS ("Directivity side");
        case 4: return TRANS ("Directivity floor");
        default: return TRANS (kNotAvailableText);
    }
}

juce::String bassExtensionCrossoverText (int crossover)
{
    return crossover == 1 ? juce::String ("Full Band") : juce::String (crossover);
}

juce::String ratingText (float percent)
{
    return devicerecord::formatDecimal ((double) percent);
}

juce::String statusValueText (int value)
{
    return value == NodeRecord::kNotAvailable ? juce::String (kNotAvailableText) : juce::String (value);
}

juce::String driverStatusText (int driverStatus)
{
    // Each bit keeps its own weight, so a set bit prints as 8, 4, 2 or 1 and a clear one as 0.
    return "DrvStatus: " + juce::String (driverStatus & 8) + " " + juce::String (driverStatus & 4) + " "
         + juce::String (driverStatus & 2) + " " + juce::String (driverStatus & 1);
}

juce::String channelValuesText (const std::array<int, 4>& channels)
{
    return " Ch4: " + juce::String (channels[3]) + " Ch3: " + juce::String (channels[2]) + " Ch2: " + juce::String (channels[1])
         + " Ch1: " + juce::String (channels[0]);
}

// ---- readers ----

ConstructionValues readConstructionValues (MainController& controller, NodeRecord& node)
{
    ConstructionValues values;
    values.name = node.name();
    values.modelCode = node.modelCode();
    values.serialNumber = node.serialNumber();
    // Through the unsigned 32-bit type first, so an id with its top bit set does not print
    // negative: -1 becomes 4294967295.
    values.uniqueId = juce::String ((juce::uint64) (uint32_t) node.uniqueId());
    values.state = node.state();
    values.versionText = node.versionText();

    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    values.midiId = juce::String (node.layoutPositionIndex());
    juce::String firmwareText;
    values.firmwareUpdateState = node.getFirmwareUpdateState (firmwareText);
    DeviceModel* model = node.model();
    if (model == nullptr)
    {
        // The firmware state is already filled in, and wooferSystem stays empty, so a node without
        // a model has no such rows.
        values.inputs = values.bassManagement = values.calibrated = kNotAvailableText;
        return values;
    }
    values.inputs = inputModeText (model->getInputMode());
    // Must come before the crossover is read; when it returns false the row says "N/A" rather than
    // a value the device may not be using.
    if (node.ensureCrossoverSent())
    {
        int crossover = 0;
        model->getCrossoverFrequency (&crossover);
        values.bassManagement = bassManagementText (crossover);
    }
    else
    {
        values.bassManagement = kNotAvailableText;
    }
    // -1 is a model never calibrated; 1 to 4 are the calibrations and their later changes.
    const int calibration = model->getCalibrationStatusFlag();
    values.calibrated = calibration >= 1 && calibration <= 4 ? TRANS ("Yes") : TRANS ("No");
    values.wooferSystem = readWooferSystemRows (controller, node, *model);
    return values;
}

namespace
{
// Called under the node-list lock.
LiveValues readLiveValues (NodeRecord& node)
{
    LiveValues values;
    values.outputLevel = statusValueText (node.outputLevel());
    values.inputLevel = statusValueText (node.inputLevel());
    values.temperature = statusValueText (node.temperature());
    // One row shows one condition: clipping hides protection, and either hides the node's state
    // text.
    if (node.isClipOn())
        values.status = TRANS ("Clipped!");
    else if (node.isProtectionOn())
        values.status = TRANS ("Protection On!");
    else
        values.status = node.state();

    // Stays when the node has no stored switch or no model; in neither case is the switch read.
    values.storedSwitch = kNotAvailableText;
    if (node.hasStoredSwitch())
        if (DeviceModel* model = node.model())
            values.storedSwitch = model->isStoredSwitchOn() ? "On" : "Off";
    return values;
}

// Called under the node-list lock.
DriverStatusRows readDriverStatusRows (MainController& controller, NodeRecord& node)
{
    const juce::String modelCode = node.modelCode();
    if (! ModelCatalogue::isTwoBoxSystem (modelCode))
    {
        // A single space, not an empty optional: an empty pair would leave the labels' old texts
        // standing, while this overwrites them.
        const DriverStatusPair blank { " ", " " };
        return { blank, blank };
    }

    std::optional<DriverStatusPair> partnerPair;
    DeviceModel* model = node.model();
    const juce::String serial = model != nullptr ? model->getWooferSystemSerial() : juce::String();
    if (namesWooferSystem (serial))
    {
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        controller.copyNodeList (nodes);
        if (NodeRecord* partner = wooferExtensionOfSerial (nodes, serial))
            partnerPair = driverStatusPairOf (*partner);
    }
    const DriverStatusPair own = driverStatusPairOf (node);
    // The upper half's pair goes first. For an upper half that is its own, with the second pair
    // empty when no partner was found.
    if (ModelCatalogue::isTwoBoxUpperHalf (modelCode))
        return { own, partnerPair };
    // For any other two-box node the partner goes first; without one, its own pair moves up to the
    // first place so that the rows do not start empty.
    if (partnerPair.has_value())
        return { partnerPair, own };
    return { own, std::nullopt };
}
} // namespace

// When withDriverStatus is false, both driver-status pairs stay empty and no partner is looked up.
TickValues readTickValues (MainController& controller, NodeRecord& node, bool withDriverStatus)
{
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    TickValues values;
    values.live = readLiveValues (node);
    if (withDriverStatus)
        values.driverStatus = readDriverStatusRows (controller, node);
    return values;
}
} // namespace infopopup
