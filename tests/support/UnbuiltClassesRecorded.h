#pragma once

#include "devices/ModelFactory.h"
#include "support/NodeTestSupport.h"
#include "support/RecordingModel.h"

#include <memory>

namespace testsupport
{
// Stands a RecordingModel in for every class that is not built yet, under its class name;
// the built classes stay themselves, except those a test asks to record (alsoRecord).
struct UnbuiltClassesRecorded
{
    UnbuiltClassesRecorded()
    {
        ModelFactory::setTestHook ([this] (const juce::String& name, const DeviceModel* source,
                                           bool withCalibration) -> std::unique_ptr<DeviceModel> {
            if (nodetest::classIsBuilt (name) && ! alsoRecorded.contains (name))
                return nullptr;
            if (source == nullptr)
                return std::make_unique<RecordingModel> (name);
            return std::make_unique<RecordingModel> (*source, withCalibration);
        });
    }
    ~UnbuiltClassesRecorded() { ModelFactory::setTestHook (nullptr); }
    UnbuiltClassesRecorded (const UnbuiltClassesRecorded&) = delete;
    UnbuiltClassesRecorded& operator= (const UnbuiltClassesRecorded&) = delete;

    // A built class recorded too, for tests about who calls its operations; before any model is made.
    void alsoRecord (const juce::String& className) { alsoRecorded.add (className); }

private:
    juce::StringArray alsoRecorded;
};
} // namespace testsupport
