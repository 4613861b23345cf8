/*
 * Runs the file-backed settings against a temporary root, and the in-memory settings through the
 * same shared expectations. The fixture reopens FileAppProperties on the same two files and gives
 * each instance a store over one map, so a test can look for what a closed instance left behind in
 * the file, in the map or through a new instance. Tokens are expected in the secret store and
 * other keys in the user's file, with the common file as a fallback for display keys.
 * Announcements are counted by a listener that dispatches pending messages itself, so those tests
 * first need JUCE's message system running.
 */
#include "core/FileAppProperties.h"
#include "support/SettingsFile.h"
#include "support/CapturedLog.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Secrets that outlive the settings object, so a test can look into the store.
class SharedSecretStore : public platform::SecretStore
{
public:
    explicit SharedSecretStore (std::map<juce::String, juce::String>& shared) : values (shared) {}
    // The count comes first because operator[] would insert an empty entry for a missing key, and
    // the tests count keys to see whether a secret is gone.
    juce::String lookup (const juce::String& key) override { return values.count (key) ? values[key] : juce::String(); }
    bool store (const juce::String& key, const juce::String& value) override
    {
        // Storing an empty value erases the key, so clearing a token and removing it leave the map
        // in the same state.
        if (value.isEmpty())
            values.erase (key);
        else
            values[key] = value;
        return true;
    }
    bool keepsAcrossRuns() const override { return true; }

private:
    // Held by reference: the map must outlive the store and the settings object that owns it. The
    // fixture's member does, as test bodies keep their settings in locals.
    std::map<juce::String, juce::String>& values;
};

class FileSettings : public ::testing::Test
{
protected:
    juce::File userFile() const { return FileAppProperties::userSettingsFile(); }
    juce::File commonFile() const { return FileAppProperties::commonSettingsFile(); }

    static void writeSettings (const juce::File& file, const std::map<juce::String, juce::String>& keys)
    {
        testsupport::writeSettingsFile (file, keys);
    }

    // Builds a new instance over the same files and the same secrets, as a restart of the program
    // would. A test that wants to read back saved values ends the earlier instance's scope first.
    std::unique_ptr<FileAppProperties> open()
    {
        return std::make_unique<FileAppProperties> (userFile(), commonFile(), std::make_unique<SharedSecretStore> (secrets));
    }

    testsupport::TemporaryRoot root;
    std::map<juce::String, juce::String> secrets;
};
} // namespace

TEST_F (FileSettings, PlacesOfTheFiles)
{
    EXPECT_EQ (userFile(), root.at ("home/.config/Hovrin/TAVv5.cfg"));
    EXPECT_EQ (commonFile(), root.at ("etc/Hovrin/TAVv5.cfg"));
    const auto options = FileAppProperties::storageOptions();
    EXPECT_EQ (options.applicationName, "TAVv5");
    // With a delay of three seconds before saving, a test can't wait for the timer; it closes the
    // settings or calls saveIfNeeded() before looking at the file.
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);
}

TEST_F (FileSettings, KeysAreCaseSensitiveAndSavedAsXml)
{
    {
        // Nothing here saves explicitly: the end of this scope destroys the settings, and that
        // must write the file parsed below.
        auto settings = open();
        settings->setValue ("theme", "light");
        settings->setValue ("ShowLevelMeter", true);
        EXPECT_EQ (settings->getValue ("Theme", "none"), "none");
    }
    // parseXML gives null for text that is not well-formed XML, so this checks the format apart
    // from the settings' own reader.
    auto xml = juce::parseXML (userFile());
    ASSERT_NE (xml, nullptr);
    auto settings = open();
    EXPECT_EQ (settings->getValue ("theme", ""), "light");
    EXPECT_TRUE (settings->getBoolValue ("ShowLevelMeter", false));
}

TEST_F (FileSettings, TokensNeverReachTheFile)
{
    {
        auto settings = open();
        settings->setValue ("AccessToken", "secret-access");
        settings->setValue ("RefreshToken", "secret-refresh");
        settings->setValue ("LoginID", "someone");
        EXPECT_EQ (settings->getValue ("AccessToken", ""), "secret-access");
        EXPECT_TRUE (settings->saveIfNeeded());
    }
    const juce::String text = userFile().loadFileAsString();
    // Finding the login id proves that the file was written; without it the two absence checks
    // below would also pass on an empty text.
    EXPECT_TRUE (text.contains ("someone"));
    EXPECT_FALSE (text.contains ("secret-"));
    EXPECT_FALSE (text.contains ("Token"));
    EXPECT_EQ (secrets["AccessToken"], "secret-access");

    // This second instance sees the tokens of the first only through the shared map, so its
    // removals must reach the store itself.
    auto settings = open();
    settings->removeValue ("RefreshToken");
    EXPECT_EQ (secrets.count ("RefreshToken"), 0u);
    settings->setValue ("AccessToken", "");
    EXPECT_EQ (secrets.count ("AccessToken"), 0u);
    EXPECT_EQ (settings->getValue ("AccessToken", "default"), "default");
}

TEST_F (FileSettings, TokensFoundInTheFileMoveToTheStore)
{
    // The tokens are in the file before the settings open, and the map is checked before any
    // getValue call: opening alone has to move them.
    writeSettings (userFile(), { { "AccessToken", "old-access" }, { "RefreshToken", "old-refresh" }, { "LoginID", "me" } });
    auto settings = open();
    EXPECT_EQ (secrets["AccessToken"], "old-access");
    EXPECT_EQ (secrets["RefreshToken"], "old-refresh");
    EXPECT_EQ (settings->getValue ("RefreshToken", ""), "old-refresh");
    // Read while the settings are still open and without a requested save, so the old tokens must
    // already have been taken out of the file on disk.
    const juce::String text = userFile().loadFileAsString();
    EXPECT_FALSE (text.contains ("old-"));
    // The quotes make this match a whole attribute value; a bare "me" would also be found inside a
    // word such as "name".
    EXPECT_TRUE (text.contains ("\"me\""));
}

TEST_F (FileSettings, WithoutASecretServiceTokensLastOneRun)
{
    testsupport::CapturedLog log;
    // The environment belongs to the whole process, so the bus address is kept and put back for
    // the tests that follow. It must be unset before makeSecretStore() runs.
    const juce::String bus = juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {});
    ::unsetenv ("DBUS_SESSION_BUS_ADDRESS");
    {
        FileAppProperties settings (userFile(), commonFile(), platform::makeSecretStore());
        EXPECT_FALSE (settings.canKeepLogin());
        settings.setValue ("AccessToken", "for-this-run");
        EXPECT_EQ (settings.getValue ("AccessToken", ""), "for-this-run");
    }
    if (bus.isNotEmpty())
        ::setenv ("DBUS_SESSION_BUS_ADDRESS", bus.toRawUTF8(), 1);
    // One message for the whole run, although the token was both written and read.
    EXPECT_EQ (log.count ("No secret store available: the login is kept for this run only."), 1);

    FileAppProperties again (userFile(), commonFile(), std::make_unique<platform::MemorySecretStore>());
    EXPECT_EQ (again.getValue ("AccessToken", ""), "");
    EXPECT_FALSE (userFile().loadFileAsString().contains ("for-this-run"));
}

TEST_F (FileSettings, CommonFileGivesOnlyDisplayKeysAndOnlyWhenTrusted)
{
    // "theme" stands only in the common file, so it shows whether that file was used; "language"
    // stands in both and shows which wins. The other two keys must be ignored whatever the file's
    // mode.
    writeSettings (commonFile(), { { "theme", "light" }, { "language", "German" }, { "lastUsedSetup", "/x.rux" },
                                   { "LoginID", "planted" } });
    writeSettings (userFile(), { { "language", "French" } });

    struct Row
    {
        const char* what;
        mode_t mode;
        bool trusted;
    };
    // Each refused mode has one write permission too many: 0664 gives it to the group, 0646 to
    // everybody else.
    const Row rows[] = { { "root's, 0644", 0644, true }, { "group-writable", 0664, false }, { "world-writable", 0646, false } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        if (row.trusted && ::getuid() != 0)
            continue;   // only root can make a file root owns
        // The mode is set before open(), and each row gets a new instance, so nothing read under
        // an earlier mode carries over.
        ASSERT_EQ (::chmod (commonFile().getFullPathName().toRawUTF8(), row.mode), 0);
        auto settings = open();
        EXPECT_EQ (settings->getValue ("theme", "dark"), row.trusted ? "light" : "dark");
        EXPECT_EQ (settings->getValue ("language", ""), "French");   // the user's file first
        EXPECT_EQ (settings->getValue ("lastUsedSetup", ""), "");
        EXPECT_EQ (settings->getValue ("LoginID", ""), "");
    }
}

namespace
{
// Counts the announcements that reach it, delivered on demand.
struct Announcements : juce::ChangeListener
{
    // Registers on construction and unregisters on destruction, so the watched settings must
    // outlive this object; declare it after them.
    explicit Announcements (AppProperties& watched) : settings (watched) { settings.changes().addChangeListener (this); }
    ~Announcements() override { settings.changes().removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    // The announcements since the last call (several coalesce into one).
    int take()
    {
        // Delivers a pending change message right here, without a running message loop, so the
        // count is settled when it is read.
        settings.changes().dispatchPendingMessages();
        return std::exchange (count, 0);
    }

    AppProperties& settings;
    int count = 0;
};

// Both kinds of settings store, announce and read numbers alike.
void expectStoresAnnouncesAndReadsNumbers (AppProperties& settings)
{
    Announcements announced (settings);
    settings.setValue ("flag", true);
    settings.setValue ("off", false);
    settings.setValue ("count", 20);
    // The stored text keeps the type: the double 20.0 becomes "20.0", while the int 20 above
    // becomes "20".
    settings.setValue ("whole", 20.0);
    settings.setValue ("step", 1.5);
    EXPECT_EQ (settings.getValue ("flag", {}), "1");
    EXPECT_EQ (settings.getValue ("off", {}), "0");
    EXPECT_EQ (settings.getValue ("count", {}), "20");
    EXPECT_EQ (settings.getValue ("whole", {}), "20.0");
    EXPECT_EQ (settings.getValue ("step", {}), "1.5");
    EXPECT_EQ (announced.take(), 1) << "five writes, one callback";

    // "count" already holds "20", so this write changes no text and must stay silent.
    settings.setValue ("count", 20);
    EXPECT_EQ (announced.take(), 0) << "the same text again";
    settings.setValue ("count", "21");
    EXPECT_EQ (announced.take(), 1);
    settings.announceChange();
    EXPECT_EQ (announced.take(), 1) << "announced without a change";

    struct Row
    {
        const char* stored;
        int asInt;
        double asDouble;
    };
    // Numbers are parsed from the stored text: " 7x" skips the space and stops at the x, "1.5" is
    // cut to 1 as an int, and the last value is clamped to INT_MAX. "abc" gives 0 and not the
    // default 5, because the key exists.
    for (const Row& row : { Row { "20.0", 20, 20.0 }, Row { " 7x", 7, 7.0 }, Row { "-3", -3, -3.0 }, Row { "1.5", 1, 1.5 },
                            Row { "abc", 0, 0.0 }, Row { "99999999999", INT_MAX, 99999999999.0 } })
    {
        settings.setValue ("number", juce::String (row.stored));
        EXPECT_EQ (settings.getIntValue ("number", 5), row.asInt) << row.stored;
        EXPECT_EQ (settings.getDoubleValue ("number", 5.0), row.asDouble) << row.stored;
    }
    EXPECT_EQ (settings.getIntValue ("missing", 5), 5);
    EXPECT_EQ (settings.getDoubleValue ("missing", 0.5), 0.5);
    // Text that parses to a non-finite double gives the default instead; "1e999" belongs here
    // because it overflows to infinity.
    for (const char* notFinite : { "nan", "inf", "-inf", "1e999" })
    {
        settings.setValue ("number", juce::String (notFinite));
        EXPECT_EQ (settings.getDoubleValue ("number", 0.5), 0.5) << notFinite;
    }
}
} // namespace

TEST_F (FileSettings, WritesAreAnnouncedAndNumbersReadAsTheyAreStored)
{
    // Declared first so that it is destroyed last: the broadcaster and its listeners need the
    // message manager for their whole life.
    juce::ScopedJuceInitialiser_GUI messages;
    auto settings = open();
    expectStoresAnnouncesAndReadsNumbers (*settings);

    Announcements announced (*settings);
    settings->removeValue ("count");
    // Also drains whatever the shared expectations left pending, so the token check below starts
    // with nothing queued.
    EXPECT_EQ (announced.take(), 1);
    settings->setValue ("AccessToken", "secret");
    EXPECT_EQ (announced.take(), 0) << "the secret store is not the file";
}

TEST (InMemorySettings, WritesAreAnnouncedAndNumbersReadAsTheyAreStored)
{
    juce::ScopedJuceInitialiser_GUI messages;
    InMemoryAppProperties settings;
    expectStoresAnnouncesAndReadsNumbers (settings);

    Announcements announced (settings);
    // "count" is still there, left at "21" by the shared expectations, so this removal is a real
    // change.
    settings.removeValue ("count");
    settings.removeValue ("never there");
    EXPECT_EQ (announced.take(), 1);
}
} // namespace
} // namespace TAV_FILE_ID
