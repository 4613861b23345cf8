#pragma once

#include "HoIPCClient.h"
#include "core/CompanionLinkHook.h"

#include <memory>

// The companion-application link as the panel reaches it: owns the one HoIPCClient while the
// panel wants it. The application installs one at start and removes it before the controller
// goes. Message thread only.
class CompanionLink : public CompanionLinkHook
{
public:
    explicit CompanionLink (MainController& controller, int port = HoIPCClient::kDefaultPort);
    ~CompanionLink() override;

    void createClient() override;
    bool clientExists() const override { return client != nullptr; }
    void deleteClient() override;
    void sendTesselIdBypass() override;

    HoIPCClient* getClient() const { return client.get(); }

private:
    MainController& controller;
    const int port;
    std::unique_ptr<HoIPCClient> client;
};
