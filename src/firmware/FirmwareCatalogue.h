#pragma once

#include <juce_core/juce_core.h>

// Which embedded firmware image fits a device, and whether it is newer than what the device
// runs. Stateless: the tables are constants and every lookup parses its own identity.
namespace firmware
{
// The firmware state of one device.
constexpr int kUpdateAvailable = 1;   // "Update available."
constexpr int kAtImageBuild = 0;      // "Up-to-date." (the update may still be run)
constexpr int kNoUpdate = -1;         // "Up-to-date"

extern const char* const kUpdateAvailableText;
extern const char* const kAtImageBuildText;
extern const char* const kNoUpdateText;

// The state code a state text stands for; any unknown text is kNoUpdate.
int updateStateOf (const juce::String& stateText);

// The parts of a second-generation identity text that the table compares; empty when the
// identity does not supply them.
struct FirmwareIdentity
{
    juce::String firmwareModelName;
    juce::String firmwareHardwareVersion;
    juce::String firmwareBuildNumber;
};

FirmwareIdentity parseFirmwareIdentity (const juce::String& identity);

// The outcome of one second-generation table lookup.
struct Gen2Lookup
{
    juce::String modelName;   // parsed model name, empty below four words
    juce::String imageName;   // the row's image, empty when no row matched
    juce::String stateText;   // one of the three state texts
    bool found = false;       // an image was named and the source has it
};

Gen2Lookup lookupGen2FirmwareImage (const juce::String& identity);

// Trims the identity and splits it at single blanks; true only for exactly five words.
bool splitGen1Identity (const juce::String& identity, juce::String& model, juce::String& deviceClass,
                        juce::String& hardware, juce::String& microVersion, juce::String& dspVersion);

// The first-generation chains: sets imageName only when the result is true.
bool lookupGen1FirmwareImage (const juce::String& identity, juce::String& imageName);
} // namespace firmware
