#pragma once

#include "platform/Pause.h"
#include "sim/SimHidBackend.h"
#include "sim/SimNetwork.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{
// Request frames and requested pauses in the order they happened: frames as plain hex, pauses
// as "pause <ms>".
class WireAndPauses
{
public:
    explicit WireAndPauses (sim::SimNetwork& net) : network (net)
    {
        seenFrames = network.logSize();
        platform::setPauseObserver ([this] (int ms) {
            takeFrames();
            events.push_back ("pause " + std::to_string (ms));
        });
    }
    ~WireAndPauses() { platform::setPauseObserver (nullptr); }
    WireAndPauses (const WireAndPauses&) = delete;
    WireAndPauses& operator= (const WireAndPauses&) = delete;

    std::vector<std::string> all()
    {
        takeFrames();
        return events;
    }

    // Every event so far, keeping only frames with the command byte (pauses always).
    std::vector<std::string> withCommand (uint8_t command)
    {
        takeFrames();
        std::vector<std::string> kept;
        for (const auto& event : events)
        {
            if (event.rfind ("pause", 0) == 0)
                kept.push_back (event);
            else if (sim::fromHex (event).size() > 1 && sim::fromHex (event)[1] == command)
                kept.push_back (event);
        }
        return kept;
    }

private:
    void takeFrames()
    {
        const auto log = network.log();
        for (size_t i = seenFrames; i < log.size(); ++i)
            events.push_back (log[i].plainHex());
        seenFrames = log.size();
    }

    sim::SimNetwork& network;
    size_t seenFrames = 0;
    std::vector<std::string> events;
};
} // namespace testsupport
