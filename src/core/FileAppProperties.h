#pragma once

#include "AppProperties.h"
#include "platform/SecretStore.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The user settings kept in files: the user's file, read and written, and the common file,
// read only, giving a few display keys the user file lacks. The cloud tokens never reach a
// file: they live in the secret store, and any found in the user file are moved there.
class FileAppProperties : public AppProperties
{
public:
    // The storage options of both files (XML, saved 3000 ms after a change, keys compared with
    // regard to case, no process lock).
    static juce::PropertiesFile::Options storageOptions();
    // "TAVv5.cfg" in "Hovrin" of the user's and of the common application data.
    static juce::File userSettingsFile();
    static juce::File commonSettingsFile();

    FileAppProperties (const juce::File& userFile, const juce::File& commonFile,
                       std::unique_ptr<platform::SecretStore> secrets);
    // Deletes the user file's object, then the common one's; each saves unsaved changes.
    ~FileAppProperties() override;

    juce::String getValue (const juce::String& key, const juce::String& defaultValue) const override;
    bool getBoolValue (const juce::String& key, bool defaultValue) const override;
    bool containsKey (const juce::String& key) const override;
    void setValue (const juce::String& key, const juce::var& value) override;
    void removeValue (const juce::String& key) override;
    bool canKeepLogin() const override { return secretStore->keepsAcrossRuns(); }
    // The user file's own announcements (its writes, not the secret store's).
    juce::ChangeBroadcaster& changes() override { return *userSettings; }

    // Writes the user file now when it has unsaved changes.
    bool saveIfNeeded();

    // The only keys the common file may give, and only when root owns it and no one else may
    // write it: it must not steer anything beyond the display.
    static bool isCommonKey (const juce::String& key);
    static bool isSecretKey (const juce::String& key);

private:
    void moveSecretsOutOfFile();

    std::unique_ptr<platform::SecretStore> secretStore;
    std::unique_ptr<juce::PropertiesFile> commonSettings;
    juce::PropertySet commonFallback { false };
    std::unique_ptr<juce::PropertiesFile> userSettings;
};
