/*
 * Creates the client once, passes requests to it while it exists and destroys it on demand;
 * repeated or early calls do nothing.
 */
#include "CompanionLink.h"

CompanionLink::CompanionLink (MainController& c, int portNumber) : controller (c), port (portNumber)
{
}

CompanionLink::~CompanionLink() = default;

void CompanionLink::createClient()
{
    if (client == nullptr)
        client = std::make_unique<HoIPCClient> (controller, port);
}

void CompanionLink::deleteClient()
{
    client.reset();
}

void CompanionLink::sendTesselIdBypass()
{
    if (client != nullptr)
        client->sendTesselIdBypass();
}
