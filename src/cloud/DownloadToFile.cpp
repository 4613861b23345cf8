#include "DownloadToFile.h"

#include "core/MainController.h"

namespace cloud
{
platform::HttpReply downloadToFile (MainController& controller, platform::HttpRequest request, const juce::File& target,
                                    bool onlyOk)
{
    return downloadToFile (controller.cloudTransport(), std::move (request), target, onlyOk);
}

platform::HttpReply downloadToFile (platform::HttpTransport& transport, platform::HttpRequest request, const juce::File& target,
                                    bool onlyOk)
{
    // Deleted with this object unless it has become the target.
    const juce::TemporaryFile temporary (target);
    request.bodyFile = temporary.getFile();
    platform::HttpReply reply = transport.send (request);

    const bool wanted = reply.opened && (! onlyOk || reply.status == 200);
    // A rename within the folder replaces the target whole or leaves it untouched.
    if (wanted && ! temporary.getFile().replaceFileIn (target))
        return {};
    return reply;
}
} // namespace cloud
