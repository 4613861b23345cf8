#include "ModelFactory.h"

#include "TwowayGen2.h"
#include "UnKnowDevice.h"

const std::vector<ModelFactory::ModelCode>& ModelFactory::modelCodes()
{
    static const std::vector<ModelCode> codes {
        { "V810A", "TwowayGen2" },  { "V820A", "TwowayGen2" },  { "V830A", "TwowayGen2" },
        { "V840A", "TwowayGen2" },  { "X610A", "TwowayGen2" },  { "Q510C", "TwowayGen2" },
        { "Q520A", "TwowayGen2" },  { "Q580A", "TwowayGen2" },  { "V856A", "TwowayGen2" },
        { "Y900A", "TwowayGen2" },  { "R715B", "TwowayGen2" },  { "R715R", "TwowayGen2" },
        { "R715", "TwowayGen2" },

        { "U730A", "TwowayGen1" },  { "U740A", "TwowayGen1" },

        { "V825A", "ThreewayGen2" }, { "V835A", "ThreewayGen2" }, { "V845B", "ThreewayGen2" },
        { "V855A", "ThreewayGen2" }, { "RIDU870Z", "ThreewayGen2" },

        { "U750A", "ThreewayGen1" }, { "Q560CF", "ThreewayGen1" },

        { "V845A", "ThreewayGen1_1" }, { "Q560A", "ThreewayGen1_1" },  { "Q550A", "ThreewayGen1_1" },
        { "Q560AC", "ThreewayGen1_1" }, { "Q560DF", "ThreewayGen1_1" }, { "U745A", "ThreewayGen1_1" },
        { "Q540A", "ThreewayGen1_1" }, { "Q530A", "ThreewayGen1_1" },  { "Q530AC", "ThreewayGen1_1" },
        { "Q535A", "ThreewayGen1_1" }, { "Q570A", "ThreewayGen1_1" },

        { "T630A", "SubwooferGen2" }, { "T640A", "SubwooferGen2" }, { "T650A", "SubwooferGen2" },
        { "T655A", "SubwooferGen2" }, { "T660A", "SubwooferGen2" }, { "T665A", "SubwooferGen2" },

        { "T610A", "SubwooferGen1" }, { "T620A", "SubwooferGen1" }, { "T625A", "SubwooferGen1" },

        { "TE615A", "TESubwooferGen1" },
        { "TE Monitor", "TEMonitorGen1" },

        { "N920A", "WooferExtensionGen2" }, { "N910A", "WooferExtensionGen2" },
        { "DUZI870D", "WooferExtensionGen2" },

        { "Z110A", "AesEbuDev" },
        { "Z110B", "AesEbuDevGen2" }, { "Z130A", "AesEbuDevGen2" },
    };
    return codes;
}

const juce::StringArray& ModelFactory::classNames()
{
    static const juce::StringArray names {
        "TwowayGen1",    "TwowayGen2",    "ThreewayGen1",  "ThreewayGen1_1",      "ThreewayGen2",
        "TEMonitorGen1", "SubwooferGen1", "TESubwooferGen1", "SubwooferGen2", "AesEbuDev",
        "AesEbuDevGen2", "WooferExtensionGen2", "UnKnowDevice",
    };
    return names;
}

const std::vector<ModelFactory::ModelClass>& ModelFactory::modelClasses()
{
    static const std::vector<ModelClass> classes {
        { TwowayGen2::kClassName, &construct<TwowayGen2>, &copyAs<TwowayGen2> },
        { UnKnowDevice::kClassName, &construct<UnKnowDevice>, &copyAs<UnKnowDevice> },
    };
    return classes;
}

namespace
{
ModelFactory::TestHook& testHook()
{
    static ModelFactory::TestHook hook;
    return hook;
}

std::unique_ptr<DeviceModel> askTestHook (const juce::String& className, const DeviceModel* source,
                                          bool withCalibration)
{
    return testHook() ? testHook() (className, source, withCalibration) : nullptr;
}

const ModelFactory::ModelClass* findBuiltClass (const juce::String& className, bool ignoreCase)
{
    for (const auto& entry : ModelFactory::modelClasses())
        if (ignoreCase ? className.equalsIgnoreCase (entry.className) : className == entry.className)
            return &entry;
    return nullptr;
}
} // namespace

void ModelFactory::setTestHook (TestHook hook)
{
    testHook() = std::move (hook);
}

std::unique_ptr<DeviceModel> ModelFactory::createForModelCode (const juce::String& modelCode, hovHNetEngine* engine,
                                                               int64_t uniqueId)
{
    juce::String className = UnKnowDevice::kClassName;
    for (const auto& entry : modelCodes())
    {
        if (modelCode == entry.modelCode)   // exact, case-sensitive
        {
            className = entry.className;
            break;
        }
    }
    auto model = askTestHook (className, nullptr, false);
    if (model == nullptr)
        if (auto* modelClass = findBuiltClass (className, false))
            model = modelClass->construct();
    if (model == nullptr)
        model = std::make_unique<UnKnowDevice>();

    model->setEngine (engine);
    model->setUniqueId (uniqueId);
    // A device the program does not know is not an active member of its group.
    model->setGroupOn (model->getClassName() != UnKnowDevice::kClassName);
    return model;
}

std::unique_ptr<DeviceModel> ModelFactory::createForClassName (const juce::String& classValue, hovHNetEngine* engine)
{
    const int known = classNames().indexOf (classValue, true);
    const juce::String className = known >= 0 ? classNames()[known] : juce::String (UnKnowDevice::kClassName);
    auto model = askTestHook (className, nullptr, false);
    if (model == nullptr)
        if (auto* modelClass = findBuiltClass (className, false))
            model = modelClass->construct();
    if (model == nullptr)
        model = std::make_unique<UnKnowDevice>();

    model->setEngine (engine);
    return model;
}

std::unique_ptr<DeviceModel> ModelFactory::copy (const DeviceModel& source, bool withCalibration)
{
    const juce::String className = classNames().contains (source.getClassName())
                                       ? source.getClassName()
                                       : juce::String (UnKnowDevice::kClassName);
    auto model = askTestHook (className, &source, withCalibration);
    if (model == nullptr)
        if (auto* modelClass = findBuiltClass (className, false))
            model = modelClass->copy (source, withCalibration);
    if (model == nullptr)
        model = std::make_unique<UnKnowDevice> (source, withCalibration);
    return model;
}
