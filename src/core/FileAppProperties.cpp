/*
 * Routes each setting to one of two stores: the two token keys to the secret store, all other keys
 * to the user's XML file. Keys missing from that file fall back to a filtered copy of the common
 * file, taken once in the constructor, so later edits of the common file are not seen. The
 * constructor also clears tokens out of the user file before any caller can read or write through
 * the object.
 */
#include "FileAppProperties.h"

#include "platform/KnownFolders.h"

#include <sys/stat.h>

namespace
{
bool ownedByRootAndWritableByNoOneElse (const juce::File& file)
{
    struct stat info {};
    // stat follows symbolic links, so the owner and mode tested are those of the target; a missing
    // file or anything but a regular file is refused.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
    // Root-owned with mode 0644 passes; 0664 fails on the group's write bit.
    return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

juce::PropertiesFile::Options FileAppProperties::storageOptions()
{
    juce::PropertiesFile::Options options;
    // The constructor opens both files by explicit path, so the name, suffix and folder given here
    // do not decide where they lie.
    options.applicationName = "TAVv5";
    options.filenameSuffix = "cfg";
    options.folderName = "Hovrin";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File FileAppProperties::userSettingsFile()
{
    return platform::knownFolder (platform::KnownFolder::userApplicationData).getChildFile ("Hovrin").getChildFile ("TAVv5.cfg");
}

juce::File FileAppProperties::commonSettingsFile()
{
    return platform::knownFolder (platform::KnownFolder::commonApplicationData).getChildFile ("Hovrin").getChildFile ("TAVv5.cfg");
}

bool FileAppProperties::isCommonKey (const juce::String& key)
{
    static const juce::StringArray keys { "language", "theme", "EnableTooltips", "ShowLevelMeter",
                                          "toastPanelDelay_s", "toastPanelLocation", "keyboardshortcutsenabled" };
    // The comparison regards case, as the files' own key lookup does: "Theme" is not a common key.
    return keys.contains (key, false);
}

bool FileAppProperties::isSecretKey (const juce::String& key)
{
    return key == "AccessToken" || key == "RefreshToken";
}

// With a null store the tokens go to a MemorySecretStore, so `secretStore` is never null in the
// other methods.
FileAppProperties::FileAppProperties (const juce::File& userFile, const juce::File& commonFile,
                                      std::unique_ptr<platform::SecretStore> secrets)
    : secretStore (secrets != nullptr ? std::move (secrets) : std::make_unique<platform::MemorySecretStore>())
{
    auto options = storageOptions();
    if (commonFile.existsAsFile())
    {
        // Read only: the program never saves it.
        auto commonOptions = options;
        commonOptions.doNotSave = true;
        commonSettings = std::make_unique<juce::PropertiesFile> (commonFile, commonOptions);
        // When the check fails the fallback set stays empty and missing keys get the caller's
        // default.
        if (ownedByRootAndWritableByNoOneElse (commonFile))
        {
            // The allowed keys are copied into a set of their own, because the whole file as
            // fallback would also let its other keys through.
            const auto& all = commonSettings->getAllProperties();
            for (int i = 0; i < all.size(); ++i)
                if (isCommonKey (all.getAllKeys()[i]))
                    commonFallback.setValue (all.getAllKeys()[i], all.getAllValues()[i]);
        }
    }

    userSettings = std::make_unique<juce::PropertiesFile> (userFile, options);
    // The user file keeps a bare pointer to this set, so `commonFallback` must stay declared
    // before `userSettings` to be destroyed after it.
    userSettings->setFallbackPropertySet (&commonFallback);
    moveSecretsOutOfFile();
}

FileAppProperties::~FileAppProperties()
{
    userSettings.reset();
    commonSettings.reset();
}

void FileAppProperties::moveSecretsOutOfFile()
{
    bool moved = false;
    for (const char* key : { "AccessToken", "RefreshToken" })
    {
        if (! userSettings->containsKey (key))
            continue;
        const juce::String value = userSettings->getValue (key);
        // A token found in the file replaces the one in the store. If storing fails it is still
        // removed below: it is lost rather than left readable in the XML. The log names the key,
        // never the value.
        if (value.isNotEmpty() && ! secretStore->store (key, value))
            juce::Logger::writeToLog (juce::String ("Could not keep ") + key + " in the secret store.");
        userSettings->removeValue (key);
        moved = true;
    }
    // Written at once, not after the usual 3000 ms, so the tokens leave the disk as early as
    // possible.
    if (moved)
        (void) userSettings->saveIfNeeded();
}

juce::String FileAppProperties::getValue (const juce::String& key, const juce::String& defaultValue) const
{
    if (isSecretKey (key))
    {
        const juce::String value = secretStore->lookup (key);
        // The store's empty text means "no token", which is why containsKey tests for it as well.
        return value.isNotEmpty() ? value : defaultValue;
    }
    return userSettings->getValue (key, defaultValue);
}

bool FileAppProperties::getBoolValue (const juce::String& key, bool defaultValue) const
{
    // A token has no meaning as a flag, so the store is not even asked.
    if (isSecretKey (key))
        return defaultValue;
    return userSettings->getBoolValue (key, defaultValue);
}

bool FileAppProperties::containsKey (const juce::String& key) const
{
    if (isSecretKey (key))
        return secretStore->lookup (key).isNotEmpty();
    // PropertySet::containsKey looks only at its own entries, unlike getValue, so the fallback has
    // to be asked separately.
    return userSettings->containsKey (key) || commonFallback.containsKey (key);
}

void FileAppProperties::setValue (const juce::String& key, const juce::var& value)
{
    if (isSecretKey (key))
    {
        if (! secretStore->store (key, value.toString()))
            juce::Logger::writeToLog ("Could not keep " + key + " in the secret store.");
        return;
    }
    userSettings->setValue (key, value);
}

void FileAppProperties::removeValue (const juce::String& key)
{
    // Storing empty text is how a token is removed.
    if (isSecretKey (key))
    {
        (void) secretStore->store (key, {});
        return;
    }
    // A common key reads the common file's value again after this, if that file gave one.
    userSettings->removeValue (key);
}

bool FileAppProperties::saveIfNeeded()
{
    return userSettings->saveIfNeeded();
}
