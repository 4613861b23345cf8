// The cloud's local stand-in for the simulated network: serves the cloud hosts on 127.0.0.1 and
// writes, into the folder it is given, "ca.pem" (the CA the program is to trust) and
// "cloud.json" (the host settings the program reads with --cloud). Prints one ready line, and
// ends on SIGTERM, SIGINT or when its standard input closes.
#include "sim/cloud/CloudServer.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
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
    return juce::var (settings);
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
