// The woofer-extension engine's stand-in. Each woofer system of "toZudovaVuz.json" is a main
// loudspeaker's take and its extension's (in mode 0 the front and back takes, power-summed).
// The extension gets notches against its level between 20 Hz and the crossover; both files
// rate how flat that band is.
#include "StandinFiles.h"
#include "StandinJobs.h"
#include "TakeAnalysis.h"

#include "sim/SimBiquad.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace optimiser
{
namespace signal = sim::measurementsignal;

namespace
{
// Steps count from 1 to kTotalSteps and the text of step n stands at index n - 1, so a new step
// needs both a text here and its own writeProgress call.
constexpr int kTotalSteps = 4;
constexpr const char* kStepTexts[kTotalSteps] = { "Reading the input files", "Analysing the takes",
                                                  "Fitting the room filters", "Writing the results" };
// The device band of the first room filter, and how many there are.
constexpr int kFirstRoomFilterNdx = 16;
// Both limits are distances in dB from the band's median; a tone exactly at the limit still counts
// as within.
constexpr double kFlatWithinDb = 1.0;
constexpr double kCorrelatedWithinDb = 3.0;
constexpr double kLowestCrossoverHz = 20.0;
constexpr double kHighestCrossoverHz = 20000.0;
// The largest 24-bit number, 16,777,215; readChannel refuses a uid above it.
constexpr int64_t kLargestUid = 0xFFFFFF;

// `step` must lie between 1 and kTotalSteps, because it indexes the texts unchecked. The
// percentage covers the steps before this one: 0, 25, 50 and 75 for the four steps, so a finished
// run leaves 75. A progress file that cannot be written does not stop the run.
void writeProgress (const juce::File& folder, const Switches& switches, int step)
{
    // Reference-counted: the juce::var built from the pointer below takes it over, so nothing here
    // deletes it.
    auto* progress = new juce::DynamicObject();
    progress->setProperty ("CurrentStep", juce::String (step));
    progress->setProperty ("TotalSteps", juce::String (kTotalSteps));
    progress->setProperty ("StepString", kStepTexts[step - 1]);
    progress->setProperty ("StepPercent", 100 * (step - 1) / kTotalSteps);
    (void) folder.getChildFile ("wext_cal_progress.txt").replaceWithText (juce::JSON::toString (juce::var (progress)));
    // The wait comes after the write, so the progress file already names the step that is about to
    // begin.
    if (switches.step)
        waitForNextStep (folder);
}

// Tests the stored type first, because a juce::var would also convert text or a bool to a double:
// "80" in quotes is refused, 80 is accepted.
bool isNumber (const juce::var& value)
{
    return (value.isInt() || value.isInt64() || value.isDouble()) && std::isfinite ((double) value);
}

// Valid JSON is not enough: a list or a bare value at the top level has no dynamic object and
// gives false.
bool readObject (const juce::File& file, juce::var& document)
{
    return file.existsAsFile() && juce::JSON::parse (file.loadFileAsString(), document).wasOk()
           && document.getDynamicObject() != nullptr;
}

// One channel of a woofer system: the take it names and the level it was played at.
struct Channel
{
    juce::String take;
    juce::String uid;
    // In dB; responseOf subtracts it from the take's tone levels.
    double sweepDb = 0.0;
};

// Fills `channel` only after every check has passed. The stub may hold capitals, digits and
// underscores alone, so the file name can carry no path separator and the take is looked up
// directly in the job's folder. Uid 1234 with stub "_A1" names the take "1234_A1.wav". The empty
// stub needs its own test, since containsOnly accepts an empty string.
bool readChannel (const juce::var& object, Channel& channel)
{
    const juce::var uid = object.getProperty ("uid", {});
    const juce::String stub = object.getProperty ("filenamestubb", {}).toString();
    if (! (uid.isInt() || uid.isInt64()) || (juce::int64) uid < 0 || (juce::int64) uid > kLargestUid
        || stub.isEmpty() || ! stub.containsOnly ("_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")
        || ! isNumber (object.getProperty ("sweepleveldb", {})))
        return false;
    channel.uid = juce::String ((juce::int64) uid);
    channel.take = channel.uid + stub + ".wav";
    channel.sweepDb = (double) object.getProperty ("sweepleveldb", {});
    return true;
}

// A woofer system: its main loudspeaker and the extension's channels (one, or front and back).
struct WooferSystem
{
    Channel main;
    std::vector<Channel> extension;
};

// Takes two or three channels: the first is the main loudspeaker, the rest are the extension's.
// True therefore means `extension` holds at least one channel, which runWextCal relies on when it
// takes front(). After false, `system` may be partly filled and is to be dropped.
bool readSystem (const juce::var& object, WooferSystem& system)
{
    const juce::var channels = object.getProperty ("ch", {});
    if (! channels.isArray() || channels.size() < 2 || channels.size() > 3 || ! readChannel (channels[0], system.main))
        return false;
    for (int i = 1; i < channels.size(); ++i)
    {
        Channel channel;
        if (! readChannel (channels[i], channel))
            return false;
        system.extension.push_back (channel);
    }
    return true;
}

// Turns a take into a response that no longer depends on how loud it was played: a tone read at
// -20 dB from a sweep at -30 dB becomes +10 dB. Without this, front and back takes played at
// different levels could not be summed. `response` is written only on success, `error` only on
// failure.
bool responseOf (const juce::File& folder, const Channel& channel, ToneLevels& response, juce::String& error)
{
    std::vector<int> samples;
    std::string reason;
    TakeResult take;
    if (! readTake (folder.getChildFile (channel.take).getFullPathName().toStdString(), samples, reason)
        || ! analyseTake (samples, take, reason))
    {
        error = channel.take + ": " + juce::String (reason);
        return false;
    }
    response = take.toneLevelDb;
    for (auto& level : response)
        level -= channel.sweepDb;
    return true;
}

// The channels' responses summed as powers.
ToneLevels powerSum (const std::vector<ToneLevels>& responses)
{
    // Phase plays no part: two channels at 0 dB give 3.01 dB, and a single channel comes out at
    // its own level. The list must not be empty, or the logarithm of zero power gives minus
    // infinity.
    ToneLevels sum {};
    for (size_t k = 0; k < sum.size(); ++k)
    {
        double power = 0.0;
        for (const auto& response : responses)
            power += std::pow (10.0, response[k] / 10.0);
        sum[k] = 10.0 * std::log10 (power);
    }
    return sum;
}

// Picks the tones from kNotchLowestHz to the crossover, both ends included, and adds the notches'
// gain at each tone's frequency. The result is empty when no tone falls into that range, which
// median and shareWithin both accept.
std::vector<double> bandLevels (const ToneLevels& response, double crossoverHz, const std::vector<Notch>& notches)
{
    std::vector<double> levels;
    for (int k = 0; k < signal::kToneCount; ++k)
    {
        const double f = signal::toneFrequency (k);
        if (f >= kNotchLowestHz && f <= crossoverHz)
            levels.push_back (response[(size_t) k] + notchSumDb (notches, f));
    }
    return levels;
}

// Takes its own copy because it sorts. An even count gives the mean of the middle two: -3, 1, 2
// and 10 give 1.5. An empty list gives 0.
double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// The share of the band's tones within `withinDb` of their median, in percent.
double shareWithin (const std::vector<double>& levels, double withinDb)
{
    if (levels.empty())
        return 0.0;
    // Levels of 0, 0.5, 1 and 4 dB have the median 0.75; within 1 dB of it lie three of the four,
    // so the share is 75.
    const double middle = median (levels);
    const auto near = std::count_if (levels.begin(), levels.end(),
                                     [&] (double level) { return std::abs (level - middle) <= withinDb; });
    return 100.0 * (double) near / (double) levels.size();
}

// Builds the document for both kinds of result file. A null `notches` marks a main loudspeaker:
// "filtergroups" is then still present, as an empty list. An extension gets one "room_trim" group,
// even when no notch was fitted.
juce::var resultDocument (const juce::String& uid, int mode, int crossoverHz, const std::vector<double>& levelsAfterFit,
                          const std::vector<Notch>* notches)
{
    auto* result = new juce::DynamicObject();
    result->setProperty ("targetuid", uid);
    result->setProperty ("cal_mode", juce::String (mode));
    result->setProperty ("XO_to_main", crossoverHz);
    result->setProperty ("RateFlatness", shareWithin (levelsAfterFit, kFlatWithinDb));
    result->setProperty ("RateCorrelated", shareWithin (levelsAfterFit, kCorrelatedWithinDb));
    juce::Array<juce::var> groups;
    if (notches != nullptr)
    {
        juce::Array<juce::var> filters;
        for (size_t i = 0; i < notches->size(); ++i)
        {
            const Notch& notch = (*notches)[i];
            const auto c = sim::biquad::peaking (notch.frequencyHz, notch.gainDb, notch.q);
            auto* filter = new juce::DynamicObject();
            // Numbered on from the first room filter's band: the third notch gets 16 + 2 = 18.
            filter->setProperty ("ndx", kFirstRoomFilterNdx + (int) i);
            filter->setProperty ("fx", notch.frequencyHz);
            filter->setProperty ("db", notch.gainDb);
            filter->setProperty ("q", notch.q);
            filter->setProperty ("coeffs", juce::Array<juce::var> { c[0], c[1], c[2], c[3], c[4] });
            filters.add (juce::var (filter));
        }
        auto* group = new juce::DynamicObject();
        group->setProperty ("name", "room_trim");
        group->setProperty ("filters", filters);
        groups.add (juce::var (group));
    }
    result->setProperty ("filtergroups", groups);
    return juce::var (result);
}

bool writeResult (const juce::File& file, const juce::var& document)
{
    return file.replaceWithText (juce::JSON::toString (document));
}
} // namespace

// Runs the four steps in order and returns 0, or the code of failed() at the first error. Every
// take is read and analysed before the first result is written, so an unreadable take leaves no
// new result files; a write that fails in step 4 can leave those written before it.
int runWextCal (const juce::File& folder)
{
    const Switches switches = readSwitches (folder);
    // A negative code means carry on; 0 or more ends the run here with that code.
    if (const int code = applyStartSwitches (folder, switches); code >= 0)
        return code;

    writeProgress (folder, switches, 1);
    juce::var config, input;
    if (! readObject (folder.getChildFile ("wext_cal_config.txt"), config))
        return failed (folder, "wext_cal_config.txt is missing or no JSON object");
    if (! readObject (folder.getChildFile ("toZudovaVuz.json"), input))
        return failed (folder, "toZudovaVuz.json is missing or no JSON object");
    const juce::var measurement = config["Measurement"][0];
    const juce::var crossover = measurement.getProperty ("BassExtensionXO", {});
    if (! isNumber (crossover) || (double) crossover < kLowestCrossoverHz || (double) crossover > kHighestCrossoverHz
        || ! isNumber (measurement.getProperty ("Cal_mode", {})))
        return failed (folder, "wext_cal_config.txt names no crossover or mode");
    // Cut to whole hertz, so 80.7 becomes 80; the band limit, the fit and the result files share
    // this one value.
    const int crossoverHz = (int) crossover;
    const int mode = (int) measurement.getProperty ("Cal_mode", {});
    // A missing "sp" counts as no woofer systems: the run goes through its steps, writes no
    // results and returns 0. Any other value that is not a list is an error.
    const juce::var speakers = input["sp"];
    if (! speakers.isArray() && ! speakers.isVoid())
        return failed (folder, "toZudovaVuz.json: \"sp\" is no list");
    std::vector<WooferSystem> systems;
    if (speakers.isArray())
        for (const auto& object : *speakers.getArray())
        {
            WooferSystem system;
            if (! readSystem (object, system))
                return failed (folder, "toZudovaVuz.json: a woofer system without its channels");
            systems.push_back (system);
        }

    writeProgress (folder, switches, 2);
    // Entry i of these lists and of `fits` belongs to systems[i], so each loop must add exactly
    // one entry per system.
    std::vector<ToneLevels> mains, extensions;
    for (const auto& system : systems)
    {
        juce::String error;
        ToneLevels main {};
        std::vector<ToneLevels> channels;
        if (! responseOf (folder, system.main, main, error))
            return failed (folder, error);
        for (const auto& channel : system.extension)
        {
            ToneLevels response {};
            if (! responseOf (folder, channel, response, error))
                return failed (folder, error);
            channels.push_back (response);
        }
        mains.push_back (main);
        extensions.push_back (powerSum (channels));
    }

    writeProgress (folder, switches, 3);
    std::vector<std::vector<Notch>> fits;
    // The target is the median of the extension's own band before any notch, so the main
    // loudspeaker's level has no part in the fit.
    for (const auto& extension : extensions)
        fits.push_back (fitNotches (extension, median (bandLevels (extension, crossoverHz, {})), crossoverHz));

    writeProgress (folder, switches, 4);
    for (size_t i = 0; i < systems.size(); ++i)
    {
        // The first extension channel names the result; a second one, the back take, adds to the
        // response but gets no file of its own.
        const juce::String extensionUid = systems[i].extension.front().uid;
        const juce::String mainUid = systems[i].main.uid;
        // The extension is rated with its notches applied, the main loudspeaker as measured over
        // the same band. When the extension's file fails, the main's is not attempted.
        if (! writeResult (folder.getChildFile (extensionUid + "_WS.txt"),
                           resultDocument (extensionUid, mode, crossoverHz, bandLevels (extensions[i], crossoverHz, fits[i]), &fits[i]))
            || ! writeResult (folder.getChildFile (mainUid + "_Main.txt"),
                              resultDocument (mainUid, mode, crossoverHz, bandLevels (mains[i], crossoverHz, {}), nullptr)))
            return failed (folder, "a result file could not be written");
    }
    return 0;
}
} // namespace optimiser
