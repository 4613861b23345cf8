#pragma once

#include <juce_core/juce_core.h>

class MainController;

// The cloud and file utilities.
class Utils
{
public:
    // The version this program announces to the cloud's latest-version check.
    static constexpr const char* kRunningVersion = "5.1.1";

    // "yes" when the cloud announces a program version newer than the running one, otherwise
    // "no". Waits up to 5 s for the cloud.
    static juce::String CheckLatestVersion (MainController& controller);

    // The microphone files of the cloud, through the installed cloud hook (none: "" and false).
    // "MicFoundInCloud" when the cloud holds the file of the kind ("correction", "filter") for
    // the serial.
    static juce::String CheckMicFileInCloud (const juce::String& serial, const juce::String& kind);
    // Downloads that file into the working folder's "Microphones" folder; true on success.
    static bool DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind);

    // 1 when the first dotted version is greater, -1 when smaller, 0 when equal. Each part is
    // read as decimal digits without checking them; a missing part counts 0.
    static int CompareVersions (const juce::String& first, const juce::String& second);
};
