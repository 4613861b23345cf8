#pragma once

#include "devices/ModelFactory.h"
#include "support/NodeTestSupport.h"
#include "support/RecordingModel.h"

#include <memory>

namespace testsupport
{
// Stands a RecordingModel in for every class that is not built yet, under its class name;
// the built classes stay themselves.
struct UnbuiltClassesRecorded
{
    UnbuiltClassesRecorded()
    {
        ModelFactory::setTestHook ([] (const juce::String& name, const DeviceModel* source,
                                       bool withCalibration) -> std::unique_ptr<DeviceModel> {
            if (nodetest::classIsBuilt (name))
                return nullptr;
            if (source == nullptr)
                return std::make_unique<RecordingModel> (name);
            return std::make_unique<RecordingModel> (*source, withCalibration);
        });
    }
    ~UnbuiltClassesRecorded() { ModelFactory::setTestHook (nullptr); }
    UnbuiltClassesRecorded (const UnbuiltClassesRecorded&) = delete;
    UnbuiltClassesRecorded& operator= (const UnbuiltClassesRecorded&) = delete;
};
} // namespace testsupport
