#pragma once

#include "AdapterTestSupport.h"
#include "RecordingController.h"

#include <sstream>

namespace adaptertest
{
// A reference controller online on the simulated network, its adapter and the recording
// controller above it, with a message manager so that change messages can be handed out.
class ReferenceControllerFixture : public AdapterFixture
{
protected:
    void SetUp() override
    {
        AdapterFixture::SetUp();
        controller = &addReferenceController();
        adapter = onlineAdapter();
        recorder = std::make_unique<RecordingController> (*adapter, rig.engine());
        adapter->setControllerLink (recorder.get());
        recorder->stateChanged.addChangeListener (&stateMessages);
    }

    void TearDown() override
    {
        recorder->stateChanged.removeChangeListener (&stateMessages);
        adapter->setControllerLink (nullptr);
    }

    // Forgets what was sent and called so far.
    void clearRecords()
    {
        network().clearLog();
        controller->messages.clear();
        recorder->calls.clear();
        recorder->bmStateAtBypass.clear();
        recorder->stateChanged.dispatchPendingMessages();
        stateMessages.count = 0;
    }

    // The number of controllerStateChanged messages since clearRecords.
    int stateChanges()
    {
        recorder->stateChanged.dispatchPendingMessages();
        return stateMessages.count;
    }

    testsupport::SuiteGui messageManager;
    sim::SimReferenceController* controller = nullptr;
    std::unique_ptr<Adapter> adapter;
    std::unique_ptr<RecordingController> recorder;
    CountingListener stateMessages;
};

inline std::string describe (const Z120VolumeSettings& v)
{
    std::ostringstream s;
    s << "level " << v.level << " max " << v.max << " ref " << v.ref << " start " << v.start << " mute " << v.mute
      << " dim " << v.dim << " preset " << v.presetLevel << "/" << v.presetState;
    return s.str();
}

inline std::string describe (const Z120AudioSettings& a)
{
    std::ostringstream s;
    s << "mode " << a.mode << " bm " << a.bmEnabled << "/" << a.bmState << " tid " << a.tid;
    return s.str();
}

inline std::string describe (const Z120ConnectorSettings& c)
{
    std::ostringstream s;
    s << "in " << c.in << " out " << c.out << " in24dBu " << c.in24dBu << " adjA " << c.adjA << " adjD " << c.adjD
      << " trims " << c.ainTrim << "/" << c.dinTrim << "/" << c.usbTrim;
    return s.str();
}
} // namespace adaptertest
