// The cloud's local stand-in for the simulated network: serves the cloud hosts on 127.0.0.1, with
// one account in two organizations (its private one and a studio, so a login shows the chooser), and writes, into the folder it is given, "ca.pem" (the CA the
// program is to trust), "cloud.json" (the host settings the program reads with --cloud) and
// "account.json" (the account's e-mail address and its password, made for this run; readable by
// the owner only). It serves the microphone and headphone correction files of every serial it
// knows (see CloudCorrectionFiles.h) and keeps the account's setup backups, report orders, pre-registered products and support requests in memory. Prints one ready line, and ends on SIGTERM, SIGINT or when its standard input
// closes. Its calibration service runs every FitOra 2 job with "fitora2-standin" (found beside
// this program) in a folder of its own under "jobs", and every first-generation job with the
// duet stand-in in a folder of its own under "legacy-jobs".
#include "sim/cloud/CloudBackupService.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudCorrectionFiles.h"
#include "sim/cloud/CloudFitOra2Jobs.h"
#include "sim/cloud/CloudLegacyCalibrationService.h"
#include "sim/cloud/CloudZudovaVuzJobs.h"
#include "sim/cloud/CloudLoginService.h"
#include "sim/cloud/CloudProductRegistry.h"
#include "sim/cloud/CloudReportService.h"
#include "sim/cloud/CloudServer.h"
#include "sim/cloud/CloudSupportService.h"

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
juce::var hostSettings (const sim::CloudServer& server)
{
    auto* settings = new juce::DynamicObject();
    const juce::String host (server.tlsHost());
    settings->setProperty ("servicesHost", host);
    settings->setProperty ("apiHost", host);
    settings->setProperty ("authorizationHost", host);
    settings->setProperty ("portalHost", "localhost");
    settings->setProperty ("geolocationBase", juce::String ("http://" + server.plainHost() + "/json/"));
    settings->setProperty ("caBundle", server.caFile().getFullPathName());
    settings->setProperty ("identificationText", juce::String (server.identificationText()));
    settings->setProperty ("supportEmail", "support@localhost");
    settings->setProperty ("privacyPolicyAddress", juce::String ("http://" + server.plainHost() + sim::CloudServer::kPrivacyPolicyPath));
    return juce::var (settings);
}

bool writeAccount (const juce::File& file, const sim::CloudLoginService::Account& account)
{
    auto* fields = new juce::DynamicObject();
    fields->setProperty ("emailAddress", juce::String (account.emailAddress));
    fields->setProperty ("password", juce::String (account.password));
    const std::string text = juce::JSON::toString (juce::var (fields)).toStdString() + "\n";
    // Made private before the password is written, so it is never readable by others.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const bool written = ::fchmod (fd, S_IRUSR | S_IWUSR) == 0 && ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    return ::close (fd) == 0 && written;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: cloud-standin FOLDER" << std::endl;
        return 2;
    }

    // The stop signals are taken by sigwait below, in every thread.
    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGTERM);
    sigaddset (&stopSignals, SIGINT);
    sigaddset (&stopSignals, SIGPIPE);
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    sim::CloudServer::Options options;
    options.caFolder = folder;
    sim::CloudServer server (options);
    if (! server.start())
    {
        std::cerr << "cloud-standin: the server did not start" << std::endl;
        return 1;
    }
    sim::CloudLoginService::Account account;
    account.organizations = { { 300, "Private Organization" }, { 301, "Stand-in Studio" } };
    const sim::CloudLoginService accounts (server, account);
    const sim::CloudBackupService backups (server, accounts);
    const sim::CloudSupportService support (server, accounts);
    sim::CloudCalibrationService calibration (server);
    const sim::CloudCorrectionFiles correctionFiles (server);
    const sim::CloudReportService reports (server, accounts, calibration);
    const sim::CloudProductRegistry registry (server, accounts);
    const juce::File optimiser = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("fitora2-standin");
    calibration.setJobRunner (sim::makeFitOra2JobRunner (folder.getChildFile ("jobs"), optimiser));
    sim::CloudLegacyCalibrationService legacyCalibration (server);
    legacyCalibration.runJobsIn (folder.getChildFile ("legacy-jobs"));
    const juce::File wooferEngine = optimiser.getSiblingFile ("wext_cal-standin");
    calibration.setZudovaVuzJobRunner (sim::makeZudovaVuzJobRunner (folder.getChildFile ("jobs"), wooferEngine));
    if (! writeAccount (folder.getChildFile ("account.json"), accounts.account()))
    {
        std::cerr << "cloud-standin: account.json could not be written" << std::endl;
        return 1;
    }
    if (! folder.getChildFile ("cloud.json").replaceWithText (juce::JSON::toString (hostSettings (server)), false, false, "\n"))
    {
        std::cerr << "cloud-standin: cloud.json could not be written" << std::endl;
        return 1;
    }
    std::cout << "cloud-standin ready on 127.0.0.1:" << server.tlsPort() << std::endl;

    // A closed standard input (the launcher has gone) stops it as SIGTERM does.
    std::thread ([] {
        char buffer[256];
        while (::read (STDIN_FILENO, buffer, sizeof (buffer)) > 0) {}
        ::kill (::getpid(), SIGTERM);
    }).detach();

    int received = 0;
    do
        sigwait (&stopSignals, &received);
    while (received == SIGPIPE);
    server.stop();
    return 0;
}
