// The measurement microphone: its level judged for a measurement, the look-up of its correction
// file (locally in the working folder's "Microphones" folder, or in the cloud), the 1 kHz
// correction read from that file, and whether the local optimisation engine is installed.
#include "MainController.h"

#include "CloudHook.h"
#include "MicrophoneSerial.h"
#include "adapter/Adapter.h"
#include "hnet/DeviceWord.h"
#include "platform/SafeName.h"
#include "platform/TextDecoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>

namespace
{
// The microphone level is taken to dB SPL with this offset over the adapter's dBFS reading.
constexpr int kFullScaleSplDb = 114;
constexpr int kLowestUsableLevel = 25;
constexpr int kHighestQuietLevel = 65;

constexpr const char* kDefaultSerial = "000000";
constexpr const char* kOtherDefaultSerial = "000001";
// Serials in this range share the first default correction; every other one the second.
constexpr long kFirstDefaultLowest = 100000;
constexpr long kFirstDefaultHighest = 204481;

constexpr int kHeaderLines = 10;
constexpr int kMaxDataLines = 250;
constexpr double kCorrectionRowHz = 1000.0;
constexpr double kCorrectionLimitDb = 10.0;   // a correction must lie strictly inside +/- this

constexpr const char* kEngineFileName = "Duet.exe";

// The whole dB of a stored double; 0 for a value no integer holds.
int wholeDbClamped (double dB)
{
    return (int) std::clamp<int64_t> (hnet::toDeviceWordTruncated (dB), -1000, 1000);
}

// The decimal value of the digits the text starts with (0 when it starts with none); counting
// stops once the value lies beyond every range it is compared with.
long leadingDecimalValue (const juce::String& text)
{
    long value = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
        if (value > kFirstDefaultHighest)
            return value;
    }
    return value;
}

// The correction file of a serial in the microphone folder; nothing when the serial would make
// the name leave that folder (the serial comes from the adapter or a setup file).
std::optional<juce::File> correctionFile (const juce::File& microphonesFolder, const juce::String& serial)
{
    const juce::String name = microphoneserial::correctionFileName (serial);
    if (! platform::isSafeFileName (name.toStdString()))
        return std::nullopt;
    return platform::childInside (microphonesFolder, name);
}

// A field of a correction-file row as a number: 0 when it is missing, not wholly a decimal
// number, or not finite.
double numberField (const juce::StringArray& fields, int index)
{
    if (index >= fields.size())
        return 0.0;
    std::string text = fields[index].toStdString();
    if (! text.empty() && text.front() == '+')
        text.erase (0, 1);
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars (text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || ! std::isfinite (value))
        return 0.0;
    return value;
}

// Split at every single blank: two blanks in a row give an empty field.
juce::StringArray splitAtBlanks (const juce::String& line)
{
    juce::StringArray fields;
    int start = 0;
    for (int i = 0; i <= line.length(); ++i)
    {
        if (i == line.length() || line[i] == ' ')
        {
            fields.add (line.substring (start, i));
            start = i + 1;
        }
    }
    return fields;
}

// The correction of the first row at or above 1 kHz among the data lines; nothing when no
// such row comes.
std::optional<double> readCorrectionAt1kHz (juce::InputStream& in)
{
    for (int i = 0; i < kHeaderLines && ! in.isExhausted(); ++i)
        (void) platform::readLineBytes (in);

    for (int i = 0; i < kMaxDataLines && ! in.isExhausted(); ++i)
    {
        const juce::StringArray fields = splitAtBlanks (platform::readExternalLine (in).trim());
        if (numberField (fields, 0) >= kCorrectionRowHz)
            return numberField (fields, 4);
    }
    return std::nullopt;
}
} // namespace

int MainController::getMeasurementLevelState()
{
    if (adapter == nullptr)
        return kMicrophoneLevelTooLow;

    int level = adapter->microphoneRmsDb();
    // The reference controller reports its level ready to judge; the USB adapter in dBFS.
    if (adapter->generation() != AdapterReferenceController)
        level += wholeDbClamped (adapter->microphoneSensitivity()) + wholeDbClamped (adapter->microphoneSensitivityCorrection())
                 + kFullScaleSplDb;

    if (level < kLowestUsableLevel)
        return kMicrophoneLevelTooLow;
    if (level > kHighestQuietLevel)
        return kBackgroundNoiseHigh;
    return kMicrophoneLevelFine;
}

juce::String MainController::findMicrophoneCalibration (const juce::String& kind, const juce::String& serial,
                                                        std::shared_ptr<platform::HttpCancelToken> cancel)
{
    juce::String status ("NoValue");
    bool found = false;
    juce::String workingSerial = serial == "0" ? juce::String (kDefaultSerial)
                                 : serial == "1" ? juce::String (kOtherDefaultSerial)
                                                 : serial;

    if (kind == "cloud")
    {
        CloudHook* hook = CloudHook::installed();
        status = hook != nullptr ? hook->CheckMicFileInCloud (serial, "correction", std::move (cancel)) : juce::String();
        found = status == "MicFoundInCloud";
    }
    else if (kind == "local")
    {
        try
        {
            (void) createDirectory (workingFolder);   // judged by the look-up below
            if (! microphonesFolder.isDirectory())
                (void) microphonesFolder.createDirectory();
            const auto file = correctionFile (microphonesFolder, workingSerial);
            found = file.has_value() && file->existsAsFile();
            status = found ? "MicFoundLocally" : "NotFoundLocally";
        }
        catch (const std::exception&)
        {
            status = "ExceptionCatched";
        }
    }

    if (! found)
    {
        const long value = leadingDecimalValue (workingSerial);
        workingSerial = value >= kFirstDefaultLowest && value <= kFirstDefaultHighest ? kDefaultSerial : kOtherDefaultSerial;
    }

    calibrationMicSerial.set (workingSerial);
    return status;
}

void MainController::loadMicrophoneSensitivity (const juce::String& microphoneSerial)
{
    if (adapter == nullptr || findMicrophoneCalibration ("local", microphoneSerial) != "MicFoundLocally")
        return;

    const auto file = correctionFile (microphonesFolder, calibrationMicSerial.get());
    if (! file.has_value() || ! file->existsAsFile())
        return;

    try
    {
        juce::FileInputStream in (*file);
        if (! in.openedOk())
            return;
        const auto correction = readCorrectionAt1kHz (in);
        if (correction.has_value() && std::abs (*correction) < kCorrectionLimitDb)
            adapter->setMicrophoneSensitivity (*correction);
    }
    catch (const std::exception&)
    {
        // The previous sensitivity stays.
    }
}

bool MainController::isLocalCalibrationEngineInstalled() const
{
    // The engine copy names it in lower case; Linux names are case-sensitive.
    for (const auto& file : engineInstallFolder.findChildFiles (juce::File::findFiles, false))
        if (file.getFileName().equalsIgnoreCase (kEngineFileName))
            return true;
    return false;
}
