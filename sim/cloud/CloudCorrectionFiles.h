#pragma once

#include "CloudServer.h"

#include <memory>
#include <string>

namespace sim
{
// The cloud's microphone and headphone correction files on the stand-in's FitOra root:
// "check-mic.php", "download-mic.php" and "download-hp.php". It knows every microphone whose
// serial is 1 to 6 decimal digits (a flat correction text and a flat filter) and every headphone
// of 1 to 8 digits, optionally tagged "_LL", "_LR", "_VL" or "_VR" (a flat correction); tests add
// more. Its routes keep their state alive, so the service may go before the server.
class CloudCorrectionFiles
{
public:
    explicit CloudCorrectionFiles (CloudServer& server);

    // Serves these bytes for the microphone serial and file type (and answers its check).
    void seedMicrophoneFile (const std::string& serial, const std::string& type, const std::string& bytes);
    // Serves these bytes for the headphone serial as asked ("hp_serial", tag included).
    void seedHeadphoneFile (const std::string& name, const std::string& bytes);

    // What a known serial gets.
    [[nodiscard]] static std::string filterText (const std::string& serial);
    [[nodiscard]] static std::string headphoneText (const std::string& serial);

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace sim
