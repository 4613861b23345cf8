/*
 * Turns a model code, a class name or an existing model into a new DeviceModel owned by the
 * caller. ModelCatalogue decides which names are known, and the class table pairs names with the
 * functions that build and copy them. A class therefore has to be in both before a setup file's
 * class name or a copy can reach its table row. Each path asks the test hook first, then the
 * table, and ends with UnKnowDevice, so a null from either is not passed on.
 */
#include "ModelFactory.h"

#include "ModelCatalogue.h"

#include "ThreewayGen1.h"
#include "ThreewayGen1_1.h"
#include "TwowayGen1.h"
#include "AesEbuInterface.h"
#include "SubwooferGen1.h"
#include "SubwooferGen2.h"
#include "TEMonitorGen1.h"
#include "TESubwooferGen1.h"
#include "ThreewayGen2.h"
#include "TwowayGen2.h"
#include "UnKnowDevice.h"
#include "WooferExtensionGen2.h"

const std::vector<ModelFactory::ModelCode>& ModelFactory::modelCodes()
{
    // Built once, on the first call. The rows hold bare pointers, so the catalogue's strings must
    // live as long as this list.
    static const std::vector<ModelCode> codes = [] {
        std::vector<ModelCode> all;
        for (const auto& entry : ModelCatalogue::modelEntries())
            all.push_back ({ entry.modelCode, entry.className });
        return all;
    }();
    return codes;
}

const juce::StringArray& ModelFactory::classNames()
{
    static const juce::StringArray names = [] {
        juce::StringArray all;
        for (const auto& entry : ModelCatalogue::classEntries())
            all.add (entry.className);
        return all;
    }();
    return names;
}

const std::vector<ModelFactory::ModelClass>& ModelFactory::modelClasses()
{
    // findBuiltClass compares names with this table and takes the first match. A copy is looked up
    // by the source's getClassName(), so a row's name has to equal what its class reports there.
    static const std::vector<ModelClass> classes {
        { TwowayGen2::kClassName, &construct<TwowayGen2>, &copyAs<TwowayGen2> },
        { TwowayGen1::kClassName, &construct<TwowayGen1>, &copyAs<TwowayGen1> },
        { ThreewayGen1::kClassName, &construct<ThreewayGen1>, &copyAs<ThreewayGen1> },
        { ThreewayGen1_1::kClassName, &construct<ThreewayGen1_1>, &copyAs<ThreewayGen1_1> },
        { SubwooferGen2::kClassName, &construct<SubwooferGen2>, &copyAs<SubwooferGen2> },
        { SubwooferGen1::kClassName, &construct<SubwooferGen1>, &copyAs<SubwooferGen1> },
        { TESubwooferGen1::kClassName, &construct<TESubwooferGen1>, &copyAs<TESubwooferGen1> },
        { TEMonitorGen1::kClassName, &construct<TEMonitorGen1>, &copyAs<TEMonitorGen1> },
        { AesEbuDev::kClassName, &construct<AesEbuDev>, &copyAs<AesEbuDev> },
        { AesEbuDevGen2::kClassName, &construct<AesEbuDevGen2>, &copyAs<AesEbuDevGen2> },
        { ThreewayGen2::kClassName, &construct<ThreewayGen2>, &copyAs<ThreewayGen2> },
        { WooferExtensionGen2::kClassName, &construct<WooferExtensionGen2>, &copyAs<WooferExtensionGen2> },
        { UnKnowDevice::kClassName, &construct<UnKnowDevice>, &copyAs<UnKnowDevice> },
    };
    return classes;
}

namespace
{
// A static inside the function exists from its first use, whatever order other statics are
// initialised in. Nothing here locks it, so the hook must not be changed while another thread
// creates models.
ModelFactory::TestHook& testHook()
{
    static ModelFactory::TestHook hook;
    return hook;
}

std::unique_ptr<DeviceModel> askTestHook (const juce::String& className, const DeviceModel* source,
                                          bool withCalibration)
{
    // Calling an empty std::function throws, so an unset hook is tested for and answered with
    // null.
    return testHook() ? testHook() (className, source, withCalibration) : nullptr;
}

// The result points into the static table and is not owned by the caller; null means that no row
// has the name.
const ModelFactory::ModelClass* findBuiltClass (const juce::String& className, bool ignoreCase)
{
    for (const auto& entry : ModelFactory::modelClasses())
        if (ignoreCase ? className.equalsIgnoreCase (entry.className) : className == entry.className)
            return &entry;
    return nullptr;
}

// A new model of the class: the test hook's, else the built class's, else an unrecognised one.
std::unique_ptr<DeviceModel> constructClass (const juce::String& className)
{
    // A null source tells the hook that a new model is wanted, not a copy.
    auto model = askTestHook (className, nullptr, false);
    if (model == nullptr)
        if (auto* modelClass = findBuiltClass (className, false))
            model = modelClass->construct();
    if (model == nullptr)
        model = std::make_unique<UnKnowDevice>();
    return model;
}
} // namespace

void ModelFactory::setTestHook (TestHook hook)
{
    // Passing an empty hook hands the choice back to the tables.
    testHook() = std::move (hook);
}

std::unique_ptr<DeviceModel> ModelFactory::createForModelCode (const juce::String& modelCode, hovHNetEngine* engine,
                                                               int64_t uniqueId)
{
    // This name is a request that constructClass may not be able to meet. The group flag below
    // therefore asks the built object for its class: a name without a table row still ends as
    // UnKnowDevice with the group off.
    const juce::String className = ModelCatalogue::classFor (modelCode);
    auto model = constructClass (className);
    model->setEngine (engine);
    model->setUniqueId (uniqueId);
    // A device the program does not know is not an active member of its group.
    model->setGroupOn (model->getClassName() != UnKnowDevice::kClassName);
    return model;
}

std::unique_ptr<DeviceModel> ModelFactory::createForClassName (const juce::String& classValue, hovHNetEngine* engine)
{
    const int known = classNames().indexOf (classValue, true);
    // Replaces the file's spelling with the catalogue's, because the table lookup that follows is
    // case-sensitive: "twowaygen2" becomes "TwowayGen2". An index of -1, for no match, selects
    // UnKnowDevice.
    const juce::String className = known >= 0 ? classNames()[known] : juce::String (UnKnowDevice::kClassName);
    auto model = constructClass (className);
    model->setEngine (engine);
    return model;
}

std::unique_ptr<DeviceModel> ModelFactory::copy (const DeviceModel& source, bool withCalibration)
{
    // This check respects case, unlike the one for setup files, since the name comes from a model
    // object.
    const juce::String className = classNames().contains (source.getClassName())
                                       ? source.getClassName()
                                       : juce::String (UnKnowDevice::kClassName);
    auto model = askTestHook (className, &source, withCalibration);
    if (model == nullptr)
        if (auto* modelClass = findBuiltClass (className, false))
            model = modelClass->copy (source, withCalibration);
    // Also reached when a row was found but copyAs returned null because the source is not really
    // of that row's type. The source is still handed on, so its base data can be copied.
    if (model == nullptr)
        model = std::make_unique<UnKnowDevice> (source, withCalibration);
    return model;
}
