#pragma once

#include "DeviceModel.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class hovHNetEngine;

// Builds the model object for a device: by the node's model code (the class ModelCatalogue names
// for it), by the "Class:" value of a setup file (without regard to case), and by class name for
// copies. A code or class without a built class gives UnKnowDevice.
//
// A new class is registered with one line in the class table of ModelFactory.cpp:
//     { "TwowayGen2", &ModelFactory::construct<TwowayGen2>, &ModelFactory::copyAs<TwowayGen2> },
class ModelFactory
{
public:
    using Constructor = std::unique_ptr<DeviceModel> (*)();
    using CopyConstructor = std::unique_ptr<DeviceModel> (*) (const DeviceModel& source, bool withCalibration);

    struct ModelCode
    {
        const char* modelCode;
        const char* className;
    };

    struct ModelClass
    {
        const char* className;
        Constructor construct;
        CopyConstructor copy;
    };

    // Asked first, with the name of the class the tables choose ("UnKnowDevice" included),
    // whenever a model is created (source null) or copied; a null result leaves the choice to
    // the tables. Only tests set it; the program leaves it unset.
    using TestHook = std::function<std::unique_ptr<DeviceModel> (const juce::String& className,
                                                                 const DeviceModel* source, bool withCalibration)>;
    static void setTestHook (TestHook hook);

    // Every model code a device reports, with the class that stands for it (ModelCatalogue's rows).
    static const std::vector<ModelCode>& modelCodes();
    // The class names a setup file may name in its "Class:" lines (ModelCatalogue's classes).
    static const juce::StringArray& classNames();
    // The classes built so far.
    static const std::vector<ModelClass>& modelClasses();

    // A new model for a discovered device: its class by model code, with `engine`, `uniqueId`
    // and `groupOn` set (false for UnKnowDevice, true otherwise).
    static std::unique_ptr<DeviceModel> createForModelCode (const juce::String& modelCode, hovHNetEngine* engine,
                                                            int64_t uniqueId);

    // A new model for a "Class:" line of a setup file, with `engine` set; ready for its
    // readSetupRecord.
    static std::unique_ptr<DeviceModel> createForClassName (const juce::String& classValue, hovHNetEngine* engine);

    // The group copy of a model through its class's copy constructor; a class name that matches
    // no class gives the base copy named "UnKnowDevice".
    static std::unique_ptr<DeviceModel> copy (const DeviceModel& source, bool withCalibration);

    template <class Model>
    static std::unique_ptr<DeviceModel> construct()
    {
        return std::make_unique<Model>();
    }

    template <class Model>
    static std::unique_ptr<DeviceModel> copyAs (const DeviceModel& source, bool withCalibration)
    {
        if (auto* typed = dynamic_cast<const Model*> (&source))
            return std::make_unique<Model> (*typed, withCalibration);
        return nullptr;
    }
};
