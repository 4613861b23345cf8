/*
 * Builds the cloud service addresses from the configured hosts, checks whether the cloud can be
 * reached and fetches the list of stored setups. configureCloudUrls() comes first, since both
 * connection checks send to the cloudBaseUrl it fills in. Requests made here go out through the
 * one client behind cloudTransport() or through the cloudbackup helpers, which are handed the
 * controller itself.
 */
#include "CloudBackupRequest.h"
#include "CloudRequest.h"
#include "MainController.h"

namespace
{
constexpr int kReachabilityTimeoutMs = 5000;
constexpr int kListSetupsTimeoutMs = 10000;
} // namespace

void MainController::configureCloudUrls()
{
    // The bases end in "/" and later parts are appended without one, so a base that lost its slash
    // would run two path parts together.
    cloudBaseUrl = "https://" + cloudHosts.servicesHost + "/";
    cloudVersion = "v1";
    cloudEnvironment = "prod";
    cloudServicesUrl = cloudBaseUrl + "HovrinCloud/CloudServices/" + cloudVersion + "/" + cloudEnvironment + "/";
    cloudFitoraUrl = cloudServicesUrl + "CloudFitora/";
    cloudBackupUrl = cloudServicesUrl + "BackupService/";
    cloudSupportUrl = cloudServicesUrl + "SupportService/";
    cloudLoginUrl = cloudServicesUrl + "Login/";
    cloudKorveUrl = cloudServicesUrl + "KORVE/";
    cloudApiBaseUrl = "https://" + cloudHosts.apiHost + "/";
    cloudApiUrl = cloudApiBaseUrl + "hovrin/api/v1/";
    cloudAuthRealmUrl = "https://" + cloudHosts.authorizationHost + "/auth/realms/hovrin-customers/";
    cloudUserInfoUrl = cloudAuthRealmUrl + "protocol/openid-connect/userinfo";
    cloudPortalHost = cloudHosts.portalHost;
    // Replaces any client cloudTransport() made earlier, so a reference taken from it before this
    // call must not be used afterwards.
    cloudHttp = std::make_unique<platform::HttpClient> (cloudHosts.caBundle);
}

platform::HttpTransport& MainController::cloudTransport()
{
    // Covers a request made before configureCloudUrls() has run.
    if (cloudHttp == nullptr)
        cloudHttp = std::make_unique<platform::HttpClient> (cloudHosts.caBundle);
    return *cloudHttp;
}

bool MainController::canConnectToCloud (std::shared_ptr<platform::HttpCancelToken> cancel)
{
    platform::HttpRequest request;
    request.cancel = std::move (cancel);
    request.address = cloudBaseUrl;
    request.timeoutMs = kReachabilityTimeoutMs;
    const cloudrequest::Reply reply = cloudrequest::send (cloudTransport(), request);
    if (! reply.opened)
    {
        juce::Logger::writeToLog ("\tCould not connect to cloud server using URL " + cloudBaseUrl);
        return false;
    }
    // The status is not looked at: only the exact text tells the cloud's host from another server.
    return reply.text == cloudHosts.identificationText;
}

void MainController::checkInternetConnection()
{
    platform::HttpRequest request;
    request.address = cloudBaseUrl;
    // Any opened answer counts as online here, whatever its status or text; canConnectToCloud()
    // also compares the text.
    cloudOnline.store (cloudTransport().send (request).opened);
    onlineStateChanged.sendChangeMessage();
}

juce::String MainController::listCloudSetups (std::shared_ptr<platform::HttpCancelToken> cancel)
{
    return cloudbackup::wholeReply (*this, cloudbackup::request (*this, "GET", "list-setups.php", cloudbackup::sessionFields (*this),
                                                                 kListSetupsTimeoutMs, std::move (cancel)));
}
