#include "CloudSave.h"

#include "CloudSteps.h"
#include "SetupBackupSize.h"
#include "Utils.h"

#include "core/MainController.h"

namespace cloud
{
juce::String saveSetupToCloud (MainController& controller, platform::ProgressReporter& reporter,
                               std::shared_ptr<platform::HttpCancelToken> cancel, juce::String* refusal)
{
    const juce::File archive = juce::File (controller.getSetupFilesFolder()).getChildFile ("setup.zip");

    showCloudStep (reporter, TRANS ("Getting ready to start..."));
    deleteFileIfPresent (archive);
    if (const juce::String tooLarge = refusalOfOversizedBackup (controller); tooLarge.isNotEmpty())
    {
        if (refusal != nullptr)
            *refusal = tooLarge;
        return {};
    }

    showCloudStep (reporter, TRANS ("Compressing setup file..."));
    const auto stopRequested = [&reporter, &cancel] { return reporter.exitRequested() || (cancel != nullptr && cancel->tripped()); };
    if (! controller.exportSetupZip ("SaveToCloud", stopRequested))
    {
        deleteFileIfPresent (archive);
        return {};
    }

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
