#pragma once

#include "SimDevice.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace juce
{
class var;
}

namespace sim
{
// The reference controller's own settings, as its sections hold them.
struct SimVolumeSection
{
    double level = -60.0;
    double max = 0.0;
    double ref = 0.0;
    double start = -60.0;
    bool mute = false;
    bool dim = false;
    double presetLevel = -50.0;
    bool presetState = false;
};

struct SimAudioSection
{
    std::string mode = "NORMAL";
    bool bmEnabled = false;
    bool bmState = false;
    bool tid = false;
};

struct SimConnectorSection
{
    std::string in = "USB_AUDIO";
    std::string out = "HEADPHONE";
    bool in24dBu = true;
    bool adjA = true;
    bool adjD = true;
    double ainTrim = 0.0;
    double dinTrim = 0.0;
    double usbTrim = 0.0;
};

// The "dev" section; its "fwVer" is the firmware the controller runs (its version text).
struct SimDeviceSection
{
    std::string sn = "123";
    std::string hwVer = "A";
};

struct SimGroupSection
{
    int active = 1;
    std::vector<std::string> names { "", "", "", "" };
};

struct SimMonitorSection
{
    double inPeak[2] = { -100.0, -100.0 };
    double outPeak[2] = { -100.0, -100.0 };
    double micRms = -100.0;
    double micPeak = -100.0;
    double dose = 0.0;
    double cpu = 0.0;
    bool inClip = false;
    bool outClip = false;
    bool micPlugged = false;
    double outSplRms = 0.0;
    std::string power;   // reported in every reply until cleared
};

// One EQ band of the controller's microphone or headphone filters.
struct SimBand
{
    int x = 0;
    std::string owner = "DEVICE";
    std::string type = "NOTCH";
    double fc = 20.0;
    double g = 0.0;
    double q = 1.0;
};

// Bands numbered by their positions, flat at 20 Hz.
std::vector<SimBand> flatBands (size_t count);

struct SimMicrophoneSection
{
    std::string sn;                                   // empty: no microphone known
    double gaindb = 0.0;
    std::vector<SimBand> bands = flatBands (6);
};

struct SimHeadphoneChannel
{
    std::string id;
    double gaindb = 0.0;
    int sr = 48000;
    std::vector<SimBand> bands = flatBands (8);
};

struct SimHeadphoneSection
{
    std::string sn;
    double spl1vrms = 103.7;
    bool eqbp = true;
    double trim = 0.0;
    double lGain = 0.0;
    double rGain = 0.0;
    bool lMute = false;
    bool rMute = false;
    SimHeadphoneChannel left { "L" };
    SimHeadphoneChannel right { "R" };
};

// "aout" and "dout": one output's levels and EQ bypass.
struct SimOutputSection
{
    bool eqbp = true;
    double trim = 0.0;
    double lGain = 0.0;
    double rGain = 0.0;
    bool lMute = false;
    bool rMute = false;
};

// "ueq": two peaking bands and the tilt's two slope bands, by band number.
struct SimUserEqSection
{
    bool enabled = false;
    std::vector<SimBand> bands = flatBands (4);
};

struct SimUiSection
{
    int ledBr = 100;
    int screenSaverT = 30;
    bool ledSync = false;
};

struct SimDoseSection
{
    double dose = 0.0;
    std::string stand = "MODE1";
    std::string weight = "A";
};

// The sections changed on the controller itself since the last "upd" reply.
struct SimChangeFlags
{
    bool vol = false;
    bool audio = false;
    bool group = false;
    bool conn = false;
    bool mic = false;
};

// The reference controller at address 1 (generation 6). Beyond what every device answers it
// speaks the JSON settings texts of command 0x70:
// - [01 70 81 text]: a query {"query":["<section>"]}; the reply {"<section>": {...}} goes out in
//   chunks of `chunkSize` bytes, status 0x49 on every chunk but the last, 0x09 on the last;
// - [01 70 82]: the next chunk of the reply (refused when none is waiting);
// - [01 70 00 + 220 bytes]: a part of a set message, up to its first zero byte; the chunk that
//   holds a zero byte ends the message, which is logged and, when it is JSON, applied.
// Sections it knows: "vol", "audio", "conn", "dev", "group", "mic", "hp", "ui", "dose", "mon" and
// "upd" (whose flags each reply clears); any other is answered with an empty object. Set messages
// of "vol", "audio", "conn", "group", "mic", "hp", "aout", "dout", "ueq", "ui" and "dose" are
// applied member by member (a band or a channel by its position in its array, a user EQ band by
// its "x"); a "dose" of 0 also resets the metered dose; "store", "display" and the "dev" power
// requests are recorded; a "REBOOT" request flashes what a firmware upload left.
class SimReferenceController : public SimDevice
{
public:
    explicit SimReferenceController (SimDeviceState initial);

    void handleCommand (const SimRequest& request, SimReply& reply) override;

    SimVolumeSection volume;
    SimAudioSection audio;
    SimConnectorSection connectors;
    SimDeviceSection device;
    SimGroupSection group;
    SimMonitorSection monitor;
    SimMicrophoneSection microphone;
    SimHeadphoneSection headphone;
    SimOutputSection analogOut;
    SimOutputSection digitalOut;
    SimUserEqSection userEq;
    SimUiSection ui;
    SimDoseSection dose;
    SimChangeFlags changes;

    // Actions on the controller itself (its knob and keys).
    // Each raises its change flag.
    void turnLevel (double level);
    void pressMute();
    void pressDim();
    void pickGroup (int n);
    // A measurement microphone with this serial number plugged in.
    void plugMicrophone (const std::string& serial);
    // Turning the preset on goes to its level; turning it off back to the level held before.
    void pressPreset();
    void selectMode (const std::string& mode) { audio.mode = mode; }
    void pressBassManagement() { audio.bmState = ! audio.bmState; }
    void selectInput (const std::string& input) { connectors.in = input; }
    void selectOutput (const std::string& output) { connectors.out = output; }

    // How replies go out.
    size_t chunkSize = 200;                          // bytes of text per reply chunk (0 counts as 1)
    std::map<std::string, std::string> rawReplies;   // section -> reply bytes sent in place of the state's
    std::set<int> emptyChunks;                       // reply chunks (0: the answer to the query) that carry no text
    int refusedReplyChunk = -1;                      // this reply chunk gets `refusalStatus`; the reply is dropped
    int refusedSetChunk = -1;                        // this chunk of every set message gets `refusalStatus`; the message is dropped
    uint8_t refusalStatus = kRefused;
    // Called with the section of each query, and with each complete set message, as it is
    // answered: for what happens on the program's side meanwhile.
    std::function<void (const std::string& section)> onQuery;
    std::function<void (const std::string& message)> onMessage;

    // What it was sent (while the network records).
    std::vector<std::string> queries;                // the section of each query
    std::vector<std::string> messages;               // every complete set message, exactly as sent
    int storeRequests = 0;                           // "store" messages received
    std::string displayText;                         // the last "display" message's text and seconds
    int displaySeconds = 0;
    std::vector<std::string> powerRequests;          // the "power" of every "dev" message

    // The reply text of a section built from the state (what a query gets without a raw reply).
    std::string sectionText (const std::string& section) const;

private:
    void answerQuery (const SimRequest& request, SimReply& reply);
    void sendNextChunk (SimReply& reply);
    void takeSetChunk (const SimRequest& request, SimReply& reply);
    void applyMessage (const std::string& text);
    void recordRequests (const juce::var& message);

    std::vector<std::string> pendingChunks;          // reply chunks not yet sent
    size_t sentChunks = 0;
    std::string partialMessage;
    int setChunkIndex = 0;
    double levelBeforePreset = -60.0;
};
} // namespace sim
