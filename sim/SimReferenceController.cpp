/*
 * Plays the controller's side of a chunked JSON protocol on top of SimDevice. A query is turned
 * into text from the section structs, or from a raw reply set by the test, then cut into
 * pendingChunks and sent one chunk per request. Set chunks gather in partialMessage until a zero
 * byte ends the message, which is then applied to the same structs, so a level written to "vol"
 * shows in the next "vol" query unless a raw reply stands in. The two directions keep separate
 * chunk counters, and a refusal in one leaves the other as it was.
 */
#include "SimReferenceController.h"

#include "platform/JsonText.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <utility>

namespace sim
{
namespace
{
constexpr uint8_t kJsonText = 0x70;
constexpr uint8_t kQuery = 0x81;
constexpr uint8_t kNextChunk = 0x82;
constexpr uint8_t kSetChunk = 0x00;
constexpr uint8_t kAckMore = 0x49;
constexpr size_t kTextStart = 3; // address, command, sub-command

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    for (const auto& [key, value] : members)
        o->setProperty (key, value);
    // The var takes its own reference to the object, which therefore outlives the local pointer.
    return juce::var (o.get());
}

juce::var parse (const std::string& text)
{
    // Looking up a member of a void value gives void again, so callers can chain lookups on the
    // result without checking each level.
    juce::var result;
    (void) platform::parseExternalJson (text.data(), text.size(), result);   // void when it is no JSON
    return result;
}

// The firmware a version text ("T-1;M-9RC6;S-1.2.0.0;...") says the controller runs, as its
// "dev" section reports it: the first three numbers of the software version ("1.2.0").
std::string runningFirmwareOf (const std::string& versionText)
{
    const auto start = versionText.find ("S-");
    if (start == std::string::npos)
        return {};
    // The software version may be the last field, with no semicolon after it; it then runs to the
    // end of the text.
    const auto end = versionText.find (';', start);
    const std::string version = versionText.substr (start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
    size_t cut = std::string::npos;
    for (size_t dots = 0, from = 0; dots < 3; ++dots, from = cut + 1)
        if ((cut = version.find ('.', from)) == std::string::npos)
            break;
    return version.substr (0, cut);
}

// Sets the field from the member `key` of `section` when the member is there.
void take (const juce::var& section, const char* key, double& field)
{
    // A void section has no members, so a message that leaves out a whole section changes none of
    // its fields. The same holds for the overloads below.
    if (section.hasProperty (key))
        field = (double) section[key];
}

void take (const juce::var& section, const char* key, bool& field)
{
    if (section.hasProperty (key))
        field = (bool) section[key];
}

void take (const juce::var& section, const char* key, std::string& field)
{
    if (section.hasProperty (key))
        field = section[key].toString().toStdString();
}

void take (const juce::var& section, const char* key, int& field)
{
    if (section.hasProperty (key))
        field = (int) section[key];
}

juce::var bandsValue (const std::vector<SimBand>& bands)
{
    juce::Array<juce::var> entries;
    for (const auto& band : bands)
        entries.add (object ({ { "x", band.x },
                               { "owner", juce::String (band.owner) },
                               { "type", juce::String (band.type) },
                               { "fc", band.fc },
                               { "g", band.g },
                               { "q", band.q } }));
    return entries;
}

juce::var channelValue (const SimHeadphoneChannel& channel)
{
    return object ({ { "id", juce::String (channel.id) },
                     { "gaindb", channel.gaindb },
                     { "sr", channel.sr },
                     { "sos", bandsValue (channel.bands) } });
}

// Entry i of a "sos" array into band i; entries past the bands held are dropped.
void takeBands (const juce::var& entries, std::vector<SimBand>& bands)
{
    const auto* array = entries.getArray();
    if (array == nullptr)
        return;
    // The position in the array picks the band; the entry's own "x" is only stored. An array
    // shorter than the bands leaves the remaining ones unchanged, and so does each member an entry
    // omits.
    for (int i = 0; i < array->size() && (size_t) i < bands.size(); ++i)
    {
        const auto& entry = (*array)[i];
        auto& band = bands[(size_t) i];
        take (entry, "x", band.x);
        take (entry, "owner", band.owner);
        take (entry, "type", band.type);
        take (entry, "fc", band.fc);
        take (entry, "g", band.g);
        take (entry, "q", band.q);
    }
}

void takeOutput (const juce::var& section, SimOutputSection& output)
{
    take (section, "eqbp", output.eqbp);
    const auto levels = section["levels"];
    take (levels, "trim", output.trim);
    take (levels, "lGain", output.lGain);
    take (levels, "rGain", output.rGain);
    take (levels, "lMute", output.lMute);
    take (levels, "rMute", output.rMute);
}

// The user EQ's bands come by number: a message carries only those that changed.
void takeUserEq (const juce::var& section, SimUserEqSection& userEq)
{
    take (section, "enabled", userEq.enabled);
    const auto* channels = section["filt"].getArray();
    if (channels == nullptr || channels->isEmpty())
        return;
    // Only the first channel's bands are read; there is one set of user EQ bands for both sides.
    const auto* entries = (*channels)[0]["sos"].getArray();
    if (entries == nullptr)
        return;
    for (const auto& entry : *entries)
    {
        // A missing "x" becomes -1 and the entry is skipped, as is a number past the bands held.
        // With four bands, 0 to 3 are taken and 4 is ignored. Here "x" selects the band and is not
        // written, so the numbering cannot change.
        const int x = entry.hasProperty ("x") ? (int) entry["x"] : -1;
        if (x < 0 || (size_t) x >= userEq.bands.size())
            continue;
        auto& band = userEq.bands[(size_t) x];
        take (entry, "owner", band.owner);
        take (entry, "type", band.type);
        take (entry, "fc", band.fc);
        take (entry, "g", band.g);
        take (entry, "q", band.q);
    }
}

void takeChannel (const juce::var& element, SimHeadphoneChannel& channel)
{
    take (element, "id", channel.id);
    take (element, "gaindb", channel.gaindb);
    take (element, "sr", channel.sr);
    takeBands (element["sos"], channel.bands);
}
} // namespace

std::vector<SimBand> flatBands (size_t count)
{
    std::vector<SimBand> bands (count);
    for (size_t i = 0; i < count; ++i)
        bands[i].x = (int) i;
    return bands;
}

SimReferenceController::SimReferenceController (SimDeviceState initial) : SimDevice (std::move (initial))
{
}

void SimReferenceController::handleCommand (const SimRequest& request, SimReply& reply)
{
    // Broadcasts, other addresses and other commands belong to the base class. A 0x70 command for
    // this address never reaches it, not even with an unknown sub-command, which is refused below.
    if (request.isBroadcast() || request.address() != state.address || request.command() != kJsonText)
    {
        SimDevice::handleCommand (request, reply);
        return;
    }

    switch (request.byte (2))
    {
        case kQuery: answerQuery (request, reply); return;
        case kNextChunk: sendNextChunk (reply); return;
        case kSetChunk: takeSetChunk (request, reply); return;
        default: answer (reply, refusalStatus); return;
    }
}

void SimReferenceController::turnLevel (double level)
{
    // The level is stored as given, without regard to `volume.max`. The flag tells a program
    // polling "upd" to read "vol" again.
    volume.level = level;
    changes.vol = true;
}

void SimReferenceController::pressMute()
{
    volume.mute = ! volume.mute;
    changes.vol = true;
}

void SimReferenceController::pressDim()
{
    volume.dim = ! volume.dim;
    changes.vol = true;
}

void SimReferenceController::pickGroup (int n)
{
    group.active = n;
    changes.group = true;
}

void SimReferenceController::plugMicrophone (const std::string& serial)
{
    microphone.sn = serial;
    changes.mic = true;
}

void SimReferenceController::pressPreset()
{
    changes.vol = true;
    volume.presetState = ! volume.presetState;
    if (volume.presetState)
    {
        // The current level must be saved before the preset level overwrites it. From -20 with a
        // preset level of -50, the first press saves -20 and goes to -50, the second returns to
        // -20. A level turned to while the preset is on is not kept.
        levelBeforePreset = volume.level;
        volume.level = volume.presetLevel;
    }
    else
    {
        volume.level = levelBeforePreset;
    }
}

// Builds the members for the named section and wraps them in an object under that name, so an
// unknown "xyz" gives an "xyz" member holding an empty object. Being const, it reports the "upd"
// flags without clearing them; answerQuery does that.
std::string SimReferenceController::sectionText (const std::string& section) const
{
    juce::var members;
    if (section == "vol")
        members = object ({ { "level", volume.level },
                            { "max", volume.max },
                            { "ref", volume.ref },
                            { "start", volume.start },
                            { "mute", volume.mute },
                            { "dim", volume.dim },
                            { "preset", object ({ { "level", volume.presetLevel }, { "state", volume.presetState } }) } });
    else if (section == "audio")
        members = object ({ { "mode", juce::String (audio.mode) },
                            { "bm", object ({ { "enabled", audio.bmEnabled }, { "state", audio.bmState } }) },
                            { "tid", audio.tid } });
    else if (section == "conn")
        members = object ({ { "in", juce::String (connectors.in) },
                            { "out", juce::String (connectors.out) },
                            { "adjA", connectors.adjA },
                            { "adjD", connectors.adjD },
                            { "in24dBu", connectors.in24dBu },
                            { "ainTrim", connectors.ainTrim },
                            { "dinTrim", connectors.dinTrim },
                            { "usbTrim", connectors.usbTrim } });
    else if (section == "dev")
        members = object ({ { "sn", juce::String (device.sn) }, { "fwVer", juce::String (runningFirmwareOf (state.versionText)) }, { "hwVer", juce::String (device.hwVer) } });
    else if (section == "group")
    {
        juce::Array<juce::var> names;
        for (const auto& name : group.names)
            names.add (juce::String (name));
        members = object ({ { "active", group.active }, { "name", names } });
    }
    else if (section == "mic")
        members = object ({ { "sn", juce::String (microphone.sn) },
                            { "filt", object ({ { "gaindb", microphone.gaindb }, { "sos", bandsValue (microphone.bands) } }) } });
    else if (section == "hp")
        members = object ({ { "sn", juce::String (headphone.sn) },
                            { "spl1vrms", headphone.spl1vrms },
                            { "eqbp", headphone.eqbp },
                            { "levels", object ({ { "trim", headphone.trim },
                                                  { "lGain", headphone.lGain },
                                                  { "rGain", headphone.rGain },
                                                  { "lMute", headphone.lMute },
                                                  { "rMute", headphone.rMute } }) },
                            { "filt", juce::Array<juce::var> { channelValue (headphone.left), channelValue (headphone.right) } } });
    else if (section == "ui")
        members = object ({ { "ledBr", ui.ledBr }, { "screenSaverT", ui.screenSaverT }, { "ledSync", ui.ledSync } });
    else if (section == "dose")
        members = object ({ { "dose", dose.dose }, { "stand", juce::String (dose.stand) }, { "weight", juce::String (dose.weight) } });
    else if (section == "mon")
        members = object ({ { "inPeak", juce::Array<juce::var> { monitor.inPeak[0], monitor.inPeak[1] } },
                            { "outPeak", juce::Array<juce::var> { monitor.outPeak[0], monitor.outPeak[1] } },
                            { "micRms", monitor.micRms },
                            { "micPeak", monitor.micPeak },
                            { "dose", monitor.dose },
                            { "cpu", monitor.cpu },
                            { "inClip", monitor.inClip },
                            { "outClip", monitor.outClip },
                            { "micPlugged", monitor.micPlugged },
                            { "outSplRms", monitor.outSplRms },
                            { "power", juce::String (monitor.power) } });
    else if (section == "upd")
        members = object ({ { "vol", changes.vol },
                            { "audio", changes.audio },
                            { "group", changes.group },
                            { "conn", changes.conn },
                            { "mic", changes.mic } });
    else
        members = object ({});

    // The last argument asks for the text on a single line.
    return juce::JSON::toString (object ({ { section.c_str(), members } }), true).toStdString();
}

void SimReferenceController::answerQuery (const SimRequest& request, SimReply& reply)
{
    const std::string text (request.plain.begin() + (std::ptrdiff_t) kTextStart, request.plain.end());
    const auto query = parse (text)["query"];
    // The refusal comes before pendingChunks is touched, so a malformed query leaves an earlier
    // reply still waiting to be fetched.
    if (! query.isArray() || query.size() < 1 || ! query[0].isString())
    {
        answer (reply, refusalStatus);
        return;
    }

    const std::string section = query[0].toString().toStdString();
    if (state.recording)
        queries.push_back (section);
    // Called before the reply text is chosen, so state, raw replies or chunk settings that the
    // callback changes already count for this reply.
    if (onQuery)
        onQuery (section);
    const auto raw = rawReplies.find (section);
    const std::string replyText = raw != rawReplies.end() ? raw->second : sectionText (section);
    // The flags are cleared only after the text was built from them, otherwise the reply would
    // report no changes. This also happens when a raw reply was sent in place of the flags.
    if (section == "upd")
        changes = {};

    // A new query drops whatever was not yet fetched of the previous reply.
    pendingChunks.clear();
    sentChunks = 0;
    // A size of 0 would never advance `position` and the loop would not end.
    const size_t size = std::max<size_t> (chunkSize, 1);
    size_t position = 0;
    // Cuts 450 bytes at a size of 200 into chunks of 200, 200 and 50. The second condition gives
    // an empty raw reply one empty chunk, so that the query is still acknowledged instead of
    // refused.
    for (int chunk = 0; position < replyText.size() || pendingChunks.empty(); ++chunk)
    {
        // An empty chunk is put in between and takes no text away: with chunk 1 empty, the 450
        // bytes go out as 200, 0, 200 and 50. `position` stays put, and the loop still ends
        // because the set is finite.
        if (emptyChunks.count (chunk) != 0)
        {
            pendingChunks.emplace_back();
            continue;
        }
        pendingChunks.push_back (replyText.substr (position, size));
        position += pendingChunks.back().size();
    }
    sendNextChunk (reply);
}

void SimReferenceController::sendNextChunk (SimReply& reply)
{
    // Both lists are reset after the last chunk, so asking once more after a complete reply ends
    // up here, as does asking before any query.
    if (sentChunks >= pendingChunks.size())
    {
        answer (reply, refusalStatus);
        return;
    }
    // sentChunks is the index of the chunk about to go out, 0 being the answer to the query
    // itself. The default of -1 matches none. Since the whole reply is dropped, the next request
    // for a chunk is refused too.
    if ((int) sentChunks == refusedReplyChunk)
    {
        pendingChunks.clear();
        sentChunks = 0;
        answer (reply, refusalStatus);
        return;
    }

    // The reference points into pendingChunks, so the answer has to be made before the list is
    // cleared below. sentChunks is already advanced when `last` is worked out: of three chunks,
    // the first two go out with kAckMore and the third with kAck.
    const std::string& chunk = pendingChunks[sentChunks++];
    const bool last = sentChunks == pendingChunks.size();
    answer (reply, last ? kAck : kAckMore, bytesOf (chunk));
    if (last)
    {
        pendingChunks.clear();
        sentChunks = 0;
    }
}

void SimReferenceController::takeSetChunk (const SimRequest& request, SimReply& reply)
{
    // setChunkIndex counts from 0 within a message. Resetting it with the text makes the next
    // chunk the start of a new message, so a sender has to begin again from its first chunk.
    if (setChunkIndex == refusedSetChunk)
    {
        partialMessage.clear();
        setChunkIndex = 0;
        answer (reply, refusalStatus);
        return;
    }

    // The limit keeps the iterator inside a request shorter than the three leading bytes.
    const auto first = request.plain.begin() + (std::ptrdiff_t) std::min (kTextStart, request.plain.size());
    // Bytes after the first zero are padding and are ignored.
    const auto end = std::find (first, request.plain.end(), (uint8_t) 0);
    partialMessage.append (first, end);
    ++setChunkIndex;

    // Only a zero byte ends a message, not a short chunk. A text that fills its chunk exactly,
    // such as 220 bytes, needs one more chunk that starts with a zero.
    if (end != request.plain.end())
    {
        if (state.recording)
            messages.push_back (partialMessage);
        // The callback runs before the message is applied, so it sees the state as it was;
        // anything it sets can still be overwritten by the message.
        if (onMessage)
            onMessage (partialMessage);
        applyMessage (partialMessage);
        partialMessage.clear();
        setChunkIndex = 0;
    }
    // Given for every chunk that gets here, including the last one of a message that is not JSON
    // and so changes nothing.
    acknowledge (reply);
}

void SimReferenceController::applyMessage (const std::string& text)
{
    const auto message = parse (text);
    if (! message.isObject())
        return;

    // Sections missing from the message come back void, and the lines that read them then do
    // nothing. Writes from the program raise no change flags; those stand for actions on the
    // controller itself.
    const auto vol = message["vol"];
    take (vol, "level", volume.level);
    take (vol, "max", volume.max);
    take (vol, "ref", volume.ref);
    take (vol, "start", volume.start);
    take (vol, "mute", volume.mute);
    take (vol, "dim", volume.dim);
    take (vol["preset"], "level", volume.presetLevel);
    take (vol["preset"], "state", volume.presetState);

    const auto audioSection = message["audio"];
    take (audioSection, "mode", audio.mode);
    take (audioSection["bm"], "enabled", audio.bmEnabled);
    take (audioSection["bm"], "state", audio.bmState);
    take (audioSection, "tid", audio.tid);

    const auto conn = message["conn"];
    take (conn, "in", connectors.in);
    take (conn, "out", connectors.out);
    take (conn, "adjA", connectors.adjA);
    take (conn, "adjD", connectors.adjD);
    take (conn, "in24dBu", connectors.in24dBu);
    take (conn, "ainTrim", connectors.ainTrim);
    take (conn, "dinTrim", connectors.dinTrim);
    take (conn, "usbTrim", connectors.usbTrim);

    const auto mic = message["mic"];
    take (mic, "sn", microphone.sn);
    take (mic["filt"], "gaindb", microphone.gaindb);
    takeBands (mic["filt"]["sos"], microphone.bands);

    const auto hp = message["hp"];
    take (hp, "sn", headphone.sn);
    take (hp, "eqbp", headphone.eqbp);
    take (hp, "spl1vrms", headphone.spl1vrms);
    // The position decides the channel, first left and then right; an "id" in the element is
    // stored but does not choose. A message with one element leaves the right channel unchanged.
    if (const auto* channels = hp["filt"].getArray())
    {
        if (channels->size() > 0)
            takeChannel ((*channels)[0], headphone.left);
        if (channels->size() > 1)
            takeChannel ((*channels)[1], headphone.right);
    }
    const auto levels = hp["levels"];
    take (levels, "trim", headphone.trim);
    take (levels, "lGain", headphone.lGain);
    take (levels, "rGain", headphone.rGain);
    take (levels, "lMute", headphone.lMute);
    take (levels, "rMute", headphone.rMute);

    takeOutput (message["aout"], analogOut);
    takeOutput (message["dout"], digitalOut);
    takeUserEq (message["ueq"], userEq);

    const auto uiSection = message["ui"];
    take (uiSection, "ledBr", ui.ledBr);
    take (uiSection, "screenSaverT", ui.screenSaverT);
    take (uiSection, "ledSync", ui.ledSync);

    const auto doseSection = message["dose"];
    take (doseSection, "dose", dose.dose);
    take (doseSection, "stand", dose.stand);
    take (doseSection, "weight", dose.weight);
    // Writing a dose of 0 starts the daily metering afresh.
    if (doseSection.hasProperty ("dose") && dose.dose == 0.0)
        monitor.dose = 0.0;

    const auto groupSection = message["group"];
    if (groupSection.hasProperty ("active"))
        group.active = (int) groupSection["active"];
    // Names are replaced as a whole list, unlike the band arrays: a message with two names leaves
    // the group with two.
    if (const auto* names = groupSection["name"].getArray())
    {
        group.names.clear();
        for (const auto& name : *names)
            group.names.push_back (name.toString().toStdString());
    }

    // A reboot after an upload starts the new firmware.
    if (message["dev"]["power"].toString() == "REBOOT")
        (void) firmware.flashOnReboot (state);

    // Runs after the settings were applied. It reads the message on its own, so a "REBOOT" handled
    // above is also logged in powerRequests.
    recordRequests (message);
}

void SimReferenceController::recordRequests (const juce::var& message)
{
    // These requests are kept whether or not `state.recording` is set, unlike the lists of queries
    // and messages.
    if (message.hasProperty ("store"))
        ++storeRequests;
    const auto display = message["display"];
    // Each display message replaces the one before. A missing "msg" gives an empty text and a
    // missing "dur" gives 0 seconds, not the earlier values.
    if (display.isObject())
    {
        displayText = display["msg"].toString().toStdString();
        displaySeconds = (int) display["dur"];
    }
    const auto dev = message["dev"];
    if (dev.hasProperty ("power"))
        powerRequests.push_back (dev["power"].toString().toStdString());
}
} // namespace sim
