/*
 * Clears the stored login in the application properties and passes the version question on to
 * Utils.
 */
#include "CloudStandIn.h"

#include "AppGlobals.h"
#include "SimulatedCalibration.h"
#include "cloud/Utils.h"
#include "core/AppProperties.h"
#include "core/MainController.h"

bool CloudStandIn::ClearStoredLogin()
{
    // Without a settings object there is no login to clear, which counts as success.
    if (appProperties == nullptr)
        return true;
    // The tokens go through the settings object to its secret store.
    for (const char* key : { "LoginID", "OrganizationID", "OrganizationName", "AccessToken", "RefreshToken", "RefreshExpiresIn" })
        appProperties->setValue (key, juce::String());
    // The result rests on LoginID alone, read back after the loop has blanked it.
    return appProperties->getValue ("LoginID", "").isEmpty();
}

juce::String CloudStandIn::checkLatestVersion()
{
    // Without a main controller the answer is "no".
    return mainController != nullptr ? Utils::CheckLatestVersion (*mainController) : juce::String ("no");
}

bool CloudStandIn::DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind)
{
    return onSimulatedNetwork && mainController != nullptr
        && simulatedcalibration::downloadMicFile (juce::File (mainController->workingFolder), serial, kind);
}
