#include "CloudSave.h"

#include "Utils.h"

#include "core/CloudRequest.h"
#include "core/MainController.h"

namespace cloud
{
namespace
{
void showStep (platform::ProgressReporter& reporter, const char* text)
{
    reporter.setProgress (-1.0);
    reporter.setStatusMessage (TRANS (text));
}

void deleteArchive (const juce::File& archive)
{
    if (archive.exists() && ! archive.deleteFile())
        juce::Logger::writeToLog ("\tCould not delete " + archive.getFullPathName());
}
} // namespace

juce::String saveSetupToCloud (MainController& controller, platform::ProgressReporter& reporter,
                               std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const juce::File archive = juce::File (controller.getSetupFilesFolder()).getChildFile ("setup.zip");

    showStep (reporter, "Getting ready to start...");
    deleteArchive (archive);

    showStep (reporter, "Compressing setup file...");
    if (! controller.exportSetupZip ("SaveToCloud"))
        return {};

    showStep (reporter, "Uploading setup file to Cloud...");
    const juce::String setupName = juce::File (controller.getCurrentSetupPath()).getFileNameWithoutExtension();
    const CloudUserState user = controller.cloudUser.get();
    const juce::String reply = Utils::UploadSetupToCloud (controller, user.userId, user.loginId, setupName, std::move (cancel));
    juce::String problem;
    const juce::String status = cloudrequest::valueOf (cloudrequest::readObject (reply, problem), "status");

    showStep (reporter, "Finalizing...");
    deleteArchive (archive);

    return status == "success" ? juce::String ("success") : juce::String();
}
} // namespace cloud
