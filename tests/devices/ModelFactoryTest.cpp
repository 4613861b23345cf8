/*
 * Checks how the factory picks a device model class from a model code, from a class name given as
 * text, or from an existing model to copy. Expected results are derived from the factory's own
 * list of classes, so a code whose class is not in that list is expected to give an UnKnowDevice.
 * Where a rig is present, the new model is also registered with the engine and asked whether it is
 * online, which shows that the engine reached it. The last test installs a hook that acts on later
 * factory calls and has to be removed before the test ends.
 */
#include "ProbeModel.h"
#include "devices/ModelFactory.h"
#include "support/SimRig.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Tells whether modelClasses() has an entry for the class. modelCodes() may name a class without
// one, and the tests then expect the fallback UnKnowDevice instead of a failure.
bool isBuilt (const std::string& className)
{
    for (const auto& entry : ModelFactory::modelClasses())
        if (className == entry.className)
            return true;
    return false;
}

// The engine is not readable from outside; a model that sees itself online has it.
bool hasEngine (DeviceModel& model, hovHNetEngine& engine, int address)
{
    // The engine is given the model's own id at this address, so the id has to be set before this
    // call. The model's address is changed as a side effect.
    engine.setUniqueId (address, (uint32_t) model.getUniqueId());
    model.setAddress (address);
    return model.isOnline();
}
} // namespace

TEST (ModelFactory, CodeTableHoldsEveryCodeWithItsClass)
{
    // Codes are compared as lists, so their order within a class counts and a duplicate code would
    // fail. The order of the classes does not count, as the map sorts them.
    const std::map<std::string, std::vector<std::string>> expected {
        { "TwowayGen2", { "V810A", "V820A", "V830A", "V840A", "X610A", "Q510C", "Q520A", "Q580A", "V856A", "Y900A",
                          "R715B", "R715R", "R715" } },
        { "TwowayGen1", { "U730A", "U740A" } },
        { "ThreewayGen2", { "V825A", "V835A", "V845B", "V855A", "RIDU870Z" } },
        { "ThreewayGen1", { "U750A", "Q560CF" } },
        { "ThreewayGen1_1", { "V845A", "Q560A", "Q550A", "Q560AC", "Q560DF", "U745A", "Q540A", "Q530A", "Q530AC",
                              "Q535A", "Q570A" } },
        { "SubwooferGen2", { "T630A", "T640A", "T650A", "T655A", "T660A", "T665A" } },
        { "SubwooferGen1", { "T610A", "T620A", "T625A" } },
        { "TESubwooferGen1", { "TE615A" } },
        { "TEMonitorGen1", { "TE Monitor" } },
        { "WooferExtensionGen2", { "N920A", "N910A", "DUZI870D" } },
        { "AesEbuDev", { "Z110A" } },
        { "AesEbuDevGen2", { "Z110B", "Z130A" } },
    };
    std::map<std::string, std::vector<std::string>> actual;
    for (const auto& entry : ModelFactory::modelCodes())
        actual[entry.className].push_back (entry.modelCode);
    EXPECT_EQ (actual, expected);

    // Unlike the map above, this comparison also fixes the order of the class names.
    EXPECT_EQ (ModelFactory::classNames(),
               juce::StringArray ({ "TwowayGen1", "TwowayGen2", "ThreewayGen1", "ThreewayGen1_1", "ThreewayGen2",
                                    "TEMonitorGen1", "SubwooferGen1", "TESubwooferGen1", "SubwooferGen2", "AesEbuDev",
                                    "AesEbuDevGen2", "WooferExtensionGen2", "UnKnowDevice" }));
    for (const auto& entry : ModelFactory::modelClasses())
        EXPECT_TRUE (ModelFactory::classNames().contains (entry.className)) << entry.className;
}

TEST (ModelFactory, ModelCodeChoosesTheClassExactly)
{
    testsupport::SimRig rig;
    for (const auto& entry : ModelFactory::modelCodes())
    {
        SCOPED_TRACE (entry.modelCode);
        auto model = ModelFactory::createForModelCode (entry.modelCode, &rig.engine(), 0x123456);
        // One flag decides both the class and the group setting: a class that can be built starts
        // with the group on, the fallback with it off. The id is kept in both cases.
        const bool built = isBuilt (entry.className);
        EXPECT_EQ (model->getClassName(), built ? entry.className : "UnKnowDevice");
        EXPECT_EQ (model->getGroupOn(), built);
        EXPECT_EQ (model->getUniqueId(), 0x123456);
        EXPECT_TRUE (hasEngine (*model, rig.engine(), 9));
    }
    // Near misses of V810A: lower case, a missing last letter, a trailing space. Codes are matched
    // whole, with no trimming or case folding.
    for (const char* code : { "v810a", "V810", "V810A ", "", "ZZ999" })
    {
        SCOPED_TRACE (code);
        auto model = ModelFactory::createForModelCode (code, &rig.engine(), 7);
        EXPECT_EQ (model->getClassName(), "UnKnowDevice");
        EXPECT_FALSE (model->getGroupOn());
        EXPECT_EQ (model->getUniqueId(), 7);
    }
}

TEST (ModelFactory, ClassValueMatchesWithoutRegardToCase)
{
    testsupport::SimRig rig;
    for (const auto& name : ModelFactory::classNames())
        for (const auto& spelling : { name, name.toUpperCase(), name.toLowerCase() })
        {
            SCOPED_TRACE (spelling);
            auto model = ModelFactory::createForClassName (spelling, &rig.engine());
            // Whatever the spelling passed in, the model reports the name as classNames() spells
            // it.
            EXPECT_EQ (model->getClassName(), isBuilt (name.toStdString()) ? name : "UnKnowDevice");
            // createForClassName takes no id, so one is set here before hasEngine registers it.
            model->setUniqueId (0x42);
            EXPECT_TRUE (hasEngine (*model, rig.engine(), 10));
        }
    // Case is the sole tolerance: the leading space in the last value is enough to miss. A null
    // engine is accepted at creation.
    for (const char* value : { "MysteryBox", "", "TwowayGen3", " TwowayGen2" })
        EXPECT_EQ (ModelFactory::createForClassName (value, nullptr)->getClassName(), "UnKnowDevice") << value;
}

TEST (ModelFactory, CopyChoosesTheCopyConstructorByClassName)
{
    // StrangeBox is a name the factory does not know, so the copy becomes an UnKnowDevice while
    // the id and the group flag still come from the source.
    ProbeModel strange ("StrangeBox");
    strange.uniqueId = 77;
    strange.levelSensitivity = -2.0;
    strange.groupOn = false;

    auto withCalibration = ModelFactory::copy (strange, true);
    EXPECT_EQ (withCalibration->getClassName(), "UnKnowDevice");
    EXPECT_EQ (withCalibration->getUniqueId(), 77);
    EXPECT_FALSE (withCalibration->getGroupOn());
    EXPECT_TRUE (withCalibration->getUserEqBands().empty());

    UnKnowDevice unknown;
    unknown.setUniqueId (5);
    auto copy = ModelFactory::copy (unknown, false);
    EXPECT_EQ (copy->getClassName(), "UnKnowDevice");
    EXPECT_EQ (copy->getUniqueId(), 5);
    EXPECT_NE (dynamic_cast<UnKnowDevice*> (copy.get()), nullptr);
}

TEST (ModelFactory, TestHookIsAskedFirstByClassName)
{
    struct Asked
    {
        std::string className;
        const DeviceModel* source;
        bool withCalibration;
    };
    std::vector<Asked> asked;
    ModelFactory::setTestHook ([&asked] (const juce::String& name, const DeviceModel* source,
                                         bool withCalibration) -> std::unique_ptr<DeviceModel> {
        // The name arrives already resolved: "v810a" is asked as UnKnowDevice and "twowaygen2" as
        // TwowayGen2. The source pointer is kept just to compare identity.
        asked.push_back ({ name.toStdString(), source, withCalibration });
        if (name == "AesEbuDev" || name == "UnKnowDevice")
            return std::make_unique<ProbeModel> (name);
        return nullptr;   // the tables choose
    });

    auto interface = ModelFactory::createForModelCode ("Z110A", nullptr, 21);
    auto twoway = ModelFactory::createForModelCode ("V810A", nullptr, 22);
    auto unknown = ModelFactory::createForModelCode ("v810a", nullptr, 23);
    auto fromFile = ModelFactory::createForClassName ("twowaygen2", nullptr);
    ProbeModel strange ("StrangeBox");
    auto copy = ModelFactory::copy (strange, true);
    auto twowayCopy = ModelFactory::copy (*twoway, false);
    // The hook holds a reference to the local list, so it is cleared before that list goes away.
    // It also has to come before the ASSERT below, which leaves the test on failure.
    ModelFactory::setTestHook (nullptr);
    auto unhooked = ModelFactory::createForModelCode ("Z110A", nullptr, 24);

    // Six calls ran under the hook; the one made after it was cleared adds no entry.
    ASSERT_EQ (asked.size(), 6u);
    const std::vector<std::string> names { "AesEbuDev", "TwowayGen2", "UnKnowDevice",
                                           "TwowayGen2", "UnKnowDevice", "TwowayGen2" };
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ (asked[i].className, names[i]) << i;
    EXPECT_EQ (asked[4].source, &strange);
    EXPECT_TRUE (asked[4].withCalibration);
    EXPECT_EQ (asked[5].source, twoway.get());
    EXPECT_FALSE (asked[5].withCalibration);
    EXPECT_EQ (asked[0].source, nullptr);

    // A hooked model gets what the factory sets on every new model.
    EXPECT_NE (dynamic_cast<ProbeModel*> (interface.get()), nullptr);
    EXPECT_EQ (interface->getClassName(), "AesEbuDev");
    EXPECT_EQ (interface->getUniqueId(), 21);
    EXPECT_TRUE (interface->getGroupOn());
    // Both hooked models are ProbeModels, so the differing group flag follows from the resolved
    // class name and not from the object's type.
    EXPECT_FALSE (unknown->getGroupOn());
    EXPECT_EQ (unknown->getUniqueId(), 23);
    // A null answer leaves the choice to the tables.
    EXPECT_EQ (twoway->getClassName(), "TwowayGen2");
    EXPECT_EQ (fromFile->getClassName(), "TwowayGen2");
    EXPECT_EQ (twowayCopy->getClassName(), "TwowayGen2");
    EXPECT_NE (dynamic_cast<ProbeModel*> (copy.get()), nullptr);
    // Unset, the program's own choice.
    EXPECT_EQ (dynamic_cast<ProbeModel*> (unhooked.get()), nullptr);
    EXPECT_EQ (unhooked->getClassName(), isBuilt ("AesEbuDev") ? "AesEbuDev" : "UnKnowDevice");
}
} // namespace
} // namespace TAV_FILE_ID
