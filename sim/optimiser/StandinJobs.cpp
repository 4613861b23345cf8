/*
 * Runs the duet and FitOra 2 jobs on a working folder. Both apply the start switches, read the job
 * file, and collect per loudspeaker the takes' tone levels less the sweep level, with the primary
 * take's arrival. Only when all loudspeakers are collected can fitAll run, since a fit may need
 * the partner's responses too. The results then follow in the order of the job file, each after
 * showProgress. Unusable job files or takes end the run through failed, before any result is
 * written.
 */
#include "StandinJobs.h"

#include "StandinFiles.h"

#include <csignal>
#include <map>
#include <set>
#include <vector>

namespace optimiser
{
namespace signal = sim::measurementsignal;

namespace
{
// One loudspeaker as the stand-ins see it: its takes' responses (tone levels less the sweep
// level) and where its primary take starts.
struct Loudspeaker
{
    juce::String serial;
    juce::String model;
    std::vector<ToneLevels> responses;
    int arrivalSamples = 0;
    juce::String partner;   // the serial whose response it shares its filters with; itself for none
};

// What the result files need of one loudspeaker. The response and reference are its own even when
// the notches were fitted to the mean with its partner, so its curve can keep an excess or dip
// after correction.
struct Fit
{
    ToneLevels response {};   // the loudspeaker's own mean response
    double reference = 0.0;   // its level over 500 Hz .. 2 kHz
    std::vector<Notch> notches;
};

// Reads and analyses a take once; false with `error` set.
class TakeCache
{
public:
    explicit TakeCache (const juce::File& folderToRead) : folder (folderToRead) {}

    bool get (const juce::String& name, TakeResult& result, std::string& error)
    {
        // A take can be named on several lines, as a loudspeaker's own and as a partner's; the
        // cache spares reading and analysing it again. Failures are not kept, as the callers stop
        // at the first one.
        const auto found = results.find (name);
        if (found != results.end())
        {
            result = found->second;
            return true;
        }
        std::vector<int> samples;
        if (! readTake (folder.getChildFile (name).getFullPathName().toStdString(), samples, error))
            return false;
        if (! analyseTake (samples, result, error))
        {
            // The analysis does not know the file, so its name is added here; readTake's messages
            // already hold the path.
            error = name.toStdString() + ": " + error;
            return false;
        }
        results[name] = result;
        return true;
    }

private:
    juce::File folder;
    std::map<juce::String, TakeResult> results;
};

ToneLevels lessSweep (const ToneLevels& levels, double sweepDb)
{
    // Takes swept at different levels become comparable: a tone at -20 dB from a -14 dB sweep
    // counts as -6 dB.
    ToneLevels response = levels;
    for (auto& level : response)
        level -= sweepDb;
    return response;
}

// Fits every loudspeaker: on its own response, or on the mean of its and its partner's.
std::map<juce::String, Fit> fitAll (const std::map<juce::String, Loudspeaker>& speakers)
{
    std::map<juce::String, Fit> fits;
    for (const auto& [serial, speaker] : speakers)
    {
        Fit fit;
        fit.response = meanResponse (speaker.responses);
        fit.reference = referenceLevel (fit.response);
        ToneLevels target = fit.response;
        const auto partner = speakers.find (speaker.partner);
        // A partner that is not in the job, or an empty one, leaves the loudspeaker on its own
        // response. Two that name each other get the same target and so the same notches: with
        // both references at 0, tones at +6 and +2 dB give a target of +4 and a cut of 4 dB in
        // both.
        if (speaker.partner != serial && partner != speakers.end())
            target = meanResponse ({ fit.response, meanResponse (partner->second.responses) });
        // The excess is taken over the target's own reference, not over fit.reference, which
        // belongs to the single loudspeaker.
        fit.notches = fitNotches (target, referenceLevel (target));
        fits[serial] = fit;
    }
    return fits;
}

// Shows the loudspeaker worked on in "fitora.txt", and in step mode waits to be let on.
void showProgress (const juce::File& folder, const Switches& switches, const juce::String& serial, const Fit& fit)
{
    (void) writeCurve (folder.getChildFile ("fitora.txt"), serial, fit.response, fit.reference, fit.notches);
    if (switches.step)
        waitForNextStep (folder);
}

// ---- duet ----

struct DuetLine
{
    juce::String take;    // field 1
    juce::String model;   // field 2
    double sweepDb = 0.0; // field 7
};

bool readDuetLines (const juce::File& file, std::vector<DuetLine>& lines, juce::String& error)
{
    juce::StringArray texts;
    texts.addTokens (file.loadFileAsString(), "\n", "");
    for (auto& text : texts)
        text = text.trimCharactersAtEnd ("\r");
    // Empty lines at the end are dropped; one between others stays and fails the field check
    // below.
    while (! texts.isEmpty() && texts[texts.size() - 1].isEmpty())
        texts.remove (texts.size() - 1);

    for (const auto& text : texts)
    {
        juce::StringArray fields;
        fields.addTokens (text, "\t", "");
        // Empty fields count too, so a line with blanks between its TABs still has nine. The
        // ".wav" check is what lets later code drop the last four characters of a take's name.
        if (fields.size() != 9 || ! fields[0].endsWith (".wav"))
            return (error = "duet.txt: a line is not nine TAB-separated fields naming a take", false);
        lines.push_back ({ fields[0], fields[1], fields[6].getDoubleValue() });
    }
    return true;
}

// "<serial>_<p>.wav" belongs to the loudspeaker "<serial>" when that one has a take of its own.
juce::String serialOfTake (const juce::String& take, const std::set<juce::String>& primaryNames)
{
    // With "A12" among the names, "A12_1.wav" gives "A12"; without it the whole "A12_1" is the
    // serial, so a serial that itself ends in "_1" is kept.
    const auto name = take.dropLastCharacters (4);
    const auto cut = name.lastIndexOfChar ('_');
    if (cut > 0 && name.substring (cut + 1).containsOnly ("0123456789") && name.length() > cut + 1
        && primaryNames.count (name.substring (0, cut)) != 0)
        return name.substring (0, cut);
    return name;
}
} // namespace

int runDuet (const juce::File& folder, int loudspeakers, int positions)
{
    const Switches switches = readSwitches (folder);
    if (const int code = applyStartSwitches (folder, switches); code >= 0)
        return code;

    std::vector<DuetLine> lines;
    juce::String error;
    if (! readDuetLines (folder.getChildFile ("duet.txt"), lines, error))
        return failed (folder, error);
    // Two lines per loudspeaker and position: 2 loudspeakers at 3 positions need 12 lines. The
    // count is even, so lines[i + 1] below stays in range.
    const int expected = 2 * loudspeakers * positions;
    if (expected <= 0 || (int) lines.size() != expected)
        return failed (folder, "duet.txt holds " + juce::String ((int) lines.size()) + " lines, not "
                                   + juce::String (expected));

    // Collected from all lines before the first serialOfTake call, as a primary take may be named
    // later than its further positions.
    std::set<juce::String> names;
    for (const auto& line : lines)
        names.insert (line.take.dropLastCharacters (4));

    TakeCache takes (folder);
    std::map<juce::String, Loudspeaker> speakers;
    // Keeps the order of first mention in "duet.txt"; the map would go through the serials sorted.
    std::vector<juce::String> order;
    for (size_t i = 0; i < lines.size(); i += 2)
    {
        const DuetLine& node = lines[i];
        const DuetLine& partner = lines[i + 1];
        std::string takeError;
        TakeResult nodeTake, partnerTake;
        // The partner's take must be readable as well, though only its name is used below; its
        // levels join through its own lines.
        if (! takes.get (node.take, nodeTake, takeError) || ! takes.get (partner.take, partnerTake, takeError))
            return failed (folder, takeError);

        const auto serial = serialOfTake (node.take, names);
        auto& speaker = speakers[serial];
        if (speaker.serial.isEmpty())
        {
            speaker.serial = serial;
            order.push_back (serial);
        }
        speaker.responses.push_back (lessSweep (nodeTake.toneLevelDb, node.sweepDb));
        // Model, arrival and partner come from the primary take; further positions add just their
        // response.
        if (node.take == serial + ".wav")
        {
            speaker.model = node.model;
            speaker.arrivalSamples = nodeTake.arrivalSamples;
            speaker.partner = serialOfTake (partner.take, names);
        }
    }

    const auto fits = fitAll (speakers);
    int crashCountdown = switches.crashAfter;
    for (const auto& serial : order)
    {
        const Fit& fit = fits.at (serial);
        showProgress (folder, switches, serial, fit);
        const Loudspeaker& speaker = speakers.at (serial);
        (void) writeFilterText (folder, serial, speaker.model, speaker.arrivalSamples, fit.reference, fit.notches);
        (void) writeCurve (folder.getChildFile (serial + ".tt"), serial, fit.response, fit.reference, fit.notches);
        (void) writeCurve (folder.getChildFile (serial + ".ttd"), serial, fit.response, fit.reference, fit.notches);
        // With crashAfter=2 the count goes 1, 0 and the process is killed after the second
        // loudspeaker's files. With 0 it starts at -1 and never meets zero.
        if (--crashCountdown == 0)
            std::raise (SIGKILL);
    }
    return 0;
}

// ---- FitOra 2 ----

int runFitOra2 (const juce::File& folder)
{
    const Switches switches = readSwitches (folder);
    if (const int code = applyStartSwitches (folder, switches); code >= 0)
        return code;

    juce::var job;
    if (juce::JSON::parse (folder.getChildFile ("tofitora.json").loadFileAsString(), job).failed()
        || job.getDynamicObject() == nullptr || ! job["speakers"].isArray())
        return failed (folder, "tofitora.json is not a job with \"speakers\"");
    // An absent "nmultipoint" reads as 0, which leaves the primary take. With 2, the takes are
    // "<uid>.wav", "<uid>_1.wav" and "<uid>_2.wav".
    const int extraPositions = juce::jlimit (0, 100, (int) job["nmultipoint"]);

    TakeCache takes (folder);
    std::map<juce::String, Loudspeaker> speakers;
    std::vector<juce::var> entries;
    std::map<int, std::vector<juce::String>> pairs;
    for (const auto& entry : *job["speakers"].getArray())
    {
        const auto uid = entry["uid"].toString();
        if (uid.isEmpty())
            return failed (folder, "a speaker has no \"uid\"");
        Loudspeaker speaker;
        speaker.serial = uid;
        // Being its own partner means no sharing; the pairs found below replace it.
        speaker.partner = uid;
        const double sweep = entry["levelsweep"];
        for (int p = 0; p <= extraPositions; ++p)
        {
            std::string takeError;
            TakeResult take;
            if (! takes.get (p == 0 ? uid + ".wav" : uid + "_" + juce::String (p) + ".wav", take, takeError))
                return failed (folder, takeError);
            speaker.responses.push_back (lessSweep (take.toneLevelDb, sweep));
            if (p == 0)
                speaker.arrivalSamples = take.arrivalSamples;
        }
        speakers[uid] = speaker;
        entries.push_back (entry);
        // 0 or no "sympair" means unpaired. Only a number borne by exactly two speakers makes a
        // pair; otherwise its members are fitted alone.
        if (const int pair = entry["sympair"]; pair != 0)
            pairs[pair].push_back (uid);
    }
    // A symmetric pair shares its filters.
    for (const auto& [pair, members] : pairs)
        if (members.size() == 2)
        {
            speakers[members[0]].partner = members[1];
            speakers[members[1]].partner = members[0];
        }

    // Subs are left out, so a late sub does not hold back the monitors.
    int latestMonitor = 0;
    for (const auto& entry : entries)
        if (entry["type"].toString() != "sub")
            latestMonitor = std::max (latestMonitor, speakers[entry["uid"].toString()].arrivalSamples);

    const auto fits = fitAll (speakers);
    juce::Array<juce::var> results;
    for (const auto& entry : entries)
    {
        const auto uid = entry["uid"].toString();
        const Fit& fit = fits.at (uid);
        showProgress (folder, switches, uid, fit);

        juce::Array<juce::var> sos, curve;
        for (const auto& notch : fit.notches)
        {
            auto* filter = new juce::DynamicObject();
            filter->setProperty ("type", "NOTCH");
            filter->setProperty ("fc", notch.frequencyHz);
            filter->setProperty ("g", notch.gainDb);
            filter->setProperty ("q", notch.q);
            sos.add (juce::var (filter));
        }
        for (const double level : fit.response)
            curve.add (level - fit.reference);

        const bool sub = entry["type"].toString() == "sub";
        // The var made from a DynamicObject shares its ownership by reference count, so nothing
        // here is deleted by hand.
        auto* speaker = new juce::DynamicObject();
        speaker->setProperty ("uid", uid);
        speaker->setProperty ("type", entry["type"]);
        // Seconds to wait for the latest monitor: arrivals of 500 and 740 samples at 48 kHz give
        // 0.005 and 0.
        speaker->setProperty ("delayrel", sub ? 0.0 : (latestMonitor - speakers[uid].arrivalSamples) / double (signal::kSampleRate));
        // The opposite of the measured level: -6 dB between 500 Hz and 2 kHz asks for +6.
        speaker->setProperty ("levelcorrdb", -fit.reference);
        auto* filter = new juce::DynamicObject();
        filter->setProperty ("sos", sos);
        speaker->setProperty ("filter", juce::var (filter));
        auto* raw = new juce::DynamicObject();
        raw->setProperty ("Hmsmdb", curve);
        speaker->setProperty ("raw", juce::var (raw));
        results.add (juce::var (speaker));
    }

    // Written once for all speakers, since their "Hmsmdb" curves hold levels without frequencies.
    juce::Array<juce::var> frequencies;
    for (const double f : signal::toneFrequencies())
        frequencies.add (f);
    auto* root = new juce::DynamicObject();
    root->setProperty ("speaker", results);
    root->setProperty ("f", frequencies);
    if (! folder.getChildFile ("totav.json").replaceWithText (juce::JSON::toString (juce::var (root))))
        return failed (folder, "totav.json cannot be written");
    return 0;
}
} // namespace optimiser
