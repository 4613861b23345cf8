#include "CloudSave.h"

#include "CloudSteps.h"
#include "Utils.h"

#include "core/MainController.h"

namespace cloud
{
juce::String saveSetupToCloud (MainController& controller, platform::ProgressReporter& reporter,
                               std::shared_ptr<platform::HttpCancelToken> cancel)
{
    const juce::File archive = juce::File (controller.getSetupFilesFolder()).getChildFile ("setup.zip");

    showCloudStep (reporter, TRANS ("Getting ready to start..."));
    deleteFileIfPresent (archive);

    showCloudStep (reporter, TRANS ("Compressing setup file..."));
    if (! controller.exportSetupZip ("SaveToCloud"))
        return {};

    showCloudStep (reporter, TRANS ("Uploading setup file to Cloud..."));
    const juce::String setupName = juce::File (controller.getCurrentSetupPath()).getFileNameWithoutExtension();
    const CloudUserState user = controller.cloudUser.get();
    const juce::String reply = Utils::UploadSetupToCloud (controller, user.userId, user.loginId, setupName, std::move (cancel));
    const juce::String status = replyStatus (reply);

    showCloudStep (reporter, TRANS ("Finalizing..."));
    deleteFileIfPresent (archive);

    return status == "success" ? juce::String ("success") : juce::String();
}
} // namespace cloud
