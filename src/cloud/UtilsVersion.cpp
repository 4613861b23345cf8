/*
 * Fetches the newest version number from the cloud and compares it with the running one, one
 * dotted part at a time. latestVersionState() keeps a missing or unusable answer apart from "not
 * newer", while CheckLatestVersion() folds both into "no", so a caller of the latter cannot tell
 * an offline cloud from an up-to-date program.
 */
#include "Utils.h"

#include "core/CloudRequest.h"
#include "core/MainController.h"

#include <cstdint>
#include <limits>

namespace
{
constexpr int kLatestVersionTimeoutMs = 5000;

// The value of the dotted part that starts at `position`, which is moved past it and its dot.
// Held at the 64-bit limits: a long or strange part still compares, without overflow.
int64_t nextPartValue (const juce::String& text, int& position)
{
    constexpr int64_t highest = std::numeric_limits<int64_t>::max();
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; position < text.length() && text[position] != '.'; ++position)
    {
        // 48 is the code of '0'. Other characters are not rejected but count by their distance
        // from it: 'a' (97) adds 49 and '-' (45) adds -3, which is why the lower limit needs its
        // own check.
        const int64_t digit = (int64_t) text[position] - 48;
        // Tested before multiplying, since signed overflow is undefined. With the value at
        // 922337203685477580, a 7 still fits exactly, but an 8 lowers the bound to
        // 922337203685477579 and the value is held at the maximum.
        if (value > (highest - (digit > 0 ? digit : 0)) / 10)
            value = highest;
        else if (value < (lowest - (digit < 0 ? digit : 0)) / 10)
            value = lowest;
        else
            value = value * 10 + digit;
    }
    if (position < text.length())
        ++position;   // the dot
    return value;
}
} // namespace

int Utils::CompareVersions (const juce::String& first, const juce::String& second)
{
    int firstPosition = 0;
    int secondPosition = 0;
    // Runs until both texts are used up. A text that ends early gives 0 for its missing parts, so
    // "1.2" equals "1.2.0", and "1.10" beats "1.9" because 10 is compared with 9 as a number.
    while (firstPosition < first.length() || secondPosition < second.length())
    {
        const int64_t firstValue = nextPartValue (first, firstPosition);
        const int64_t secondValue = nextPartValue (second, secondPosition);
        if (firstValue != secondValue)
            return firstValue > secondValue ? 1 : -1;
    }
    return 0;
}

Utils::LatestVersionState Utils::latestVersionState (MainController& controller,
                                                    std::shared_ptr<platform::HttpCancelToken> cancel)
{
    platform::HttpRequest request;
    request.address = controller.cloudFitoraUrl + "tav-latest-version.php";
    request.timeoutMs = kLatestVersionTimeoutMs;
    request.cancel = std::move (cancel);
    const cloudrequest::Reply reply = cloudrequest::send (controller.cloudTransport(), request);
    if (! reply.opened)
    {
        juce::Logger::writeToLog (cloudrequest::failedLine (request.address));
        return LatestVersionState::noAnswer;
    }
    // The order matters: the body must be known to be an object before getDynamicObject() is
    // dereferenced.
    if (reply.status != 200 || ! reply.isObject() || ! reply.json.getDynamicObject()->hasProperty ("tav_latest_version"))
        return LatestVersionState::noAnswer;
    return CompareVersions (reply.value ("tav_latest_version"), kRunningVersion) == 1 ? LatestVersionState::newer
                                                                                      : LatestVersionState::notNewer;
}

juce::String Utils::CheckLatestVersion (MainController& controller, std::shared_ptr<platform::HttpCancelToken> cancel)
{
    return latestVersionState (controller, std::move (cancel)) == LatestVersionState::newer ? "yes" : "no";
}
