/*
 * Runs the whole application inside the test process, on a temporary root folder and simulated
 * devices, and checks what it leaves behind: settings, log, secrets, windows and device state. A
 * test gets an initialised application from the fixture, acts on it directly or through globals
 * such as mainController and appProperties, and ends it with shutdown(), which sets those globals
 * back to null. Checks on saved files therefore come after shutdown(), checks on live objects
 * before it. Work done by timers, workers or the simulated link is awaited by pumping messages up
 * to a time limit. The last test starts no application: it puts a controller rig behind the same
 * mainController global to drive the cloud hook alone.
 */
#include "app/AppGlobals.h"
#include "support/SettingsFile.h"
#include "app/ProgramCloudHook.h"
#include "app/MainComponent.h"
#include "app/TAVv4Application.h"
#include "core/AppProperties.h"
#include "core/CompanionLinkHook.h"
#include "core/MainController.h"
#include "core/MidiHandlerSeam.h"
#include "core/GroupRecord.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "adapter/Adapter.h"
#include "firmware/FirmwareImages.h"
#include "sim/SimCompanion.h"
#include "sim/SimMicrophoneFiles.h"
#include "sim/cloud/CloudCorrectionFiles.h"
#include "support/core/CloudStandInRig.h"
#include "sim/SimMidiPorts.h"
#include "sim/SimNetworkJson.h"
#include "support/KeptQuitSignals.h"
#include "support/ScopedPauseScale.h"
#include "support/TemporaryRoot.h"
#include "support/core/ControllerRig.h"
#include "support/ui/GuiFixture.h"
#include "ui/common/DelayedCall.h"
#include "ui/common/Makers.h"
#include "ui/common/ShellHost.h"
#include "ui/common/ToolWindows.h"
#include "ui/device/MonitorSettingsComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/refcontroller/AdapterFirmwareLauncher.h"
#include "ui/refcontroller/PopupZ120Info.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <utility>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// A secret store whose content outlives the settings object, so tests can look into it.
class SharedSecretStore : public platform::SecretStore
{
public:
    explicit SharedSecretStore (std::shared_ptr<std::map<juce::String, juce::String>> shared) : values (std::move (shared)) {}
    // A missing key and an empty value look the same to the caller: both give an empty string.
    juce::String lookup (const juce::String& key) override
    {
        const auto found = values->find (key);
        return found != values->end() ? found->second : juce::String();
    }
    bool store (const juce::String& key, const juce::String& value) override
    {
        // An empty value removes the entry, so a test can tell a cleared secret from a kept one by
        // counting keys in the map.
        if (value.isEmpty())
            values->erase (key);
        else
            (*values)[key] = value;
        return true;
    }
    // True here because the map belongs to the fixture and is still there after an application and
    // its store have gone.
    bool keepsAcrossRuns() const override { return true; }

private:
    // The map is shared by the stores of all starts in one test, so secrets carry over from one
    // start to the next unless the test clears them.
    std::shared_ptr<std::map<juce::String, juce::String>> values;
};

// A window content that a group change leaves open, as the reference controller's windows are.
class SparedContent : public juce::Component, public ToolWindowContent
{
public:
    bool isSparedByGroupChange() const override { return true; }
};

// The framework treats the process as the program (X error handling, threads) only when it
// knows how to make the application; set before the framework starts.
struct StandaloneProgram
{
    StandaloneProgram()
    {
        // The lambda captures nothing, which lets it convert to the framework's plain function
        // pointer.
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new TAVv4Application(); };
    }
    // The pointer is static, so leaving it set would make later tests in this process count as a
    // standalone program too.
    ~StandaloneProgram() { juce::JUCEApplicationBase::createInstance = nullptr; }
};

// The application run in this process on a temporary root and the simulated network.
class Application : public ::testing::Test
{
protected:
    juce::File userFile() const { return root.at ("home/.config/Hovrin/TAVv5.cfg"); }
    // Lies beside the current settings file and is taken over only when that one is missing.
    juce::File previousFile() const { return root.at ("home/.config/Hovrin/tavv4.cfg"); }
    juce::File logFile() const { return root.at ("home/.local/state/Hovrin/tav5.log"); }

    // A settings file holding these keys, as the framework writes one.
    static void writeSettings (const juce::File& file, const std::map<juce::String, juce::String>& keys)
    {
        testsupport::writeSettingsFile (file, keys);
    }

    // The keys of the user settings file as it lies on disk.
    std::map<juce::String, juce::String> savedSettings() const
    {
        // A missing or unreadable file gives an empty map, so count() is then 0 for each key. The
        // values come from disk and not from appProperties, so call this after shutdown(), when
        // the settings have been written.
        std::map<juce::String, juce::String> keys;
        if (auto xml = juce::parseXML (userFile()))
            for (auto* e : xml->getChildIterator())
                keys[e->getStringAttribute ("name")] = e->getStringAttribute ("val");
        return keys;
    }

    std::unique_ptr<TAVv4Application> start (const juce::String& commandLine = "--simulate")
    {
        auto app = std::make_unique<TAVv4Application>();
        // The factory has to be set before initialise for the start to use it. It captures the
        // fixture, so the application must not outlive the test.
        app->makeSecretStore = [this] { return std::make_unique<SharedSecretStore> (secrets); };
        app->initialise (commandLine);
        return app;
    }

    // The application on the USB adapter, played by the default simulated network.
    std::unique_ptr<TAVv4Application> startOnUsbAdapter()
    {
        auto app = std::make_unique<TAVv4Application>();
        app->makeSecretStore = [this] { return std::make_unique<SharedSecretStore> (secrets); };
        // The command line carries no --simulate, so the application takes its USB path; the
        // simulation sits one level lower, behind the HID backend.
        app->makeHardwareBackend = [] { return sim::makeSimHidBackend (backendchoice::defaultSimulatedNetwork()); };
        app->initialise ("");
        return app;
    }

    // Runs the messages for `ms`, and on until what was posted before has arrived.
    static void pump (int ms = 100) { uitest::pump (ms); }

    // Blank lines are dropped and line ends removed, so contains() on the result compares whole
    // lines, not parts of them.
    juce::StringArray logLines() const
    {
        juce::StringArray lines;
        lines.addLines (logFile().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // The order of these members matters: they are made from top to bottom and destroyed in
    // reverse. quitSignals spans the framework's whole life, and standalone sets the program's
    // factory before gui starts the framework and resets it after gui has stopped.
    testsupport::KeptQuitSignals quitSignals;
    StandaloneProgram standalone;
    juce::ScopedJuceInitialiser_GUI gui;
    testsupport::ScopedPauseScale noPauses;
    testsupport::TemporaryRoot root;
    std::shared_ptr<std::map<juce::String, juce::String>> secrets = std::make_shared<std::map<juce::String, juce::String>>();
};
} // namespace

// Only a missing user settings file leads to an import or a new creation stamp. Rows two and three
// differ just in the log and expect the same; row four lacks the log but has settings, and nothing
// is imported or stamped.
TEST_F (Application, FirstRunIsDecidedByTheUserSettingsFile)
{
    struct Row
    {
        const char* what;
        bool settings;   // a user settings file with "theme" = "light" is there
        bool previous;   // tavv4.cfg with "theme" = "previous" is there
        bool log;        // a log file is there
        // The expected value of "configFileImported", and also whether the log names the file
        // taken over.
        bool imported;
        const char* theme;
        // Whether a creation stamp is expected: only when there was neither a current nor a
        // previous file.
        bool created;
    };
    const Row rows[] = {
        { "fresh root", false, false, false, false, "", true },
        { "previous version's file", false, true, false, true, "previous", false },
        { "previous file, log already there", false, true, true, true, "previous", false },
        { "settings present, log missing", true, true, false, false, "light", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        (void) root.root.deleteRecursively();
        // The root is emptied for each row, since the shutdown of the row before has left its own
        // settings and log there.
        ASSERT_TRUE (root.root.createDirectory());
        if (row.settings)
            writeSettings (userFile(), { { "theme", "light" } });
        if (row.previous)
            writeSettings (previousFile(), { { "theme", "previous" } });
        if (row.log)
        {
            ASSERT_TRUE (logFile().getParentDirectory().createDirectory());
            ASSERT_TRUE (logFile().replaceWithText ("earlier run\n"));
        }

        auto app = start();
        // The default is the opposite of the expected value, so a missing key fails too. With
        // imported = false the default is true, and the check passes only if the key is stored as
        // false.
        EXPECT_EQ (appProperties->getBoolValue ("configFileImported", ! row.imported), row.imported);
        EXPECT_EQ (appProperties->getValue ("theme", ""), juce::String (row.theme));
        const juce::String created = appProperties->getValue ("created", "");
        // regex_match has to cover the whole text: three two-digit groups with dots, a space, then
        // three with colons.
        const bool stamped = std::regex_match (created.toStdString(), std::regex (R"(\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d)"));
        EXPECT_EQ (stamped, row.created) << created;
        // Together with the check above this allows a full stamp or nothing. A malformed stamp in
        // a row without creation would pass the first check, as it does not match, but fails here
        // because it is not empty.
        EXPECT_EQ (created.isEmpty(), ! row.created) << created;
        app->shutdown();
        // The file taken over is named in the log, as every settings file read is.
        EXPECT_EQ (logLines().contains ("Settings taken over: " + previousFile().getFullPathName() + " copied to "
                                        + userFile().getFullPathName()),
                   row.imported);
    }
}

TEST_F (Application, StartLogsItsBannerAfterTheTrimmedLog)
{
    ASSERT_TRUE (logFile().getParentDirectory().createDirectory());
    {
        // The inner scope closes the stream, so the old log is completely on disk before the
        // application opens it.
        juce::FileOutputStream out (logFile());
        ASSERT_TRUE (out.openedOk());
        const juce::String line = juce::String::repeatedString ("x", 99) + "\n";
        for (int i = 0; i < 15000; ++i)   // 1.5 MB
            out << line;
    }

    auto app = start();
    app->shutdown();

    const juce::String text = logFile().loadFileAsString();
    const int banner = text.indexOf (juce::String::repeatedString ("*", 58) + "\r\nTAV starting...");
    // -1 would mean that no banner was found, and 0 that nothing of the earlier log was kept; both
    // fail.
    ASSERT_GT (banner, 0);
    // Of the 15000 lines of 100 bytes, 1500000 in all, at most 1000000 bytes may remain ahead of
    // the banner.
    EXPECT_LE (text.substring (0, banner).getNumBytesAsUTF8(), (size_t) 1000000);

    const auto lines = logLines();
    EXPECT_TRUE (lines.contains ("Using TAV version: 5.1.1"));
    EXPECT_TRUE (lines[lines.size() - 1].startsWith ("shutdown at: ")) << lines[lines.size() - 1];
}

TEST_F (Application, ConfigFileLinesNameEachFileReadByItsRole)
{
    const juce::File commonFile = root.at ("etc/Hovrin/TAVv5.cfg");
    const juce::String commonLine = "Using config file: " + commonFile.getFullPathName()
                                    + " (common settings, read only, for keys the user settings lack)";
    // The pass without the common file has to come first, because the root is not emptied in
    // between and the file would still be there. The log is deleted in each pass so that lines of
    // the first are not found in the second.
    for (bool common : { false, true })
    {
        SCOPED_TRACE (common ? "with a common settings file" : "without one");
        if (common)
            writeSettings (commonFile, { { "theme", "light" } });
        (void) logFile().deleteFile();

        auto app = start();
        app->shutdown();
        const auto lines = logLines();
        EXPECT_TRUE (lines.contains ("Using config file: " + userFile().getFullPathName() + " (user settings)"));
        EXPECT_EQ (lines.contains (commonLine), common);
    }
}

TEST_F (Application, X720AnywhereInTheCommandLineSetsTheKeyAndOtherwiseRemovesIt)
{
    struct Row
    {
        const char* commandLine;
        bool present;
    };
    // The order counts: the settings file stays between rows, so each "false" row follows one that
    // stored the key and shows that it is removed, not just left unwritten. The match is found
    // inside a word, as in "aX720b", and depends on case, as "x720" does not count.
    const Row rows[] = { { "aX720b --simulate", true }, { "--simulate", false }, { "--simulate X720", true },
                         { "--simulate x720", false } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.commandLine);
        auto app = start (row.commandLine);
        app->shutdown();
        const auto keys = savedSettings();
        EXPECT_EQ (keys.count ("configX720") == 1, row.present);
        if (row.present)
        {
            EXPECT_EQ (keys.at ("configX720"), "1");
        }
    }
}

TEST_F (Application, MainWindowIsTitledByVersionAndSetup)
{
    auto app = start();
    ASSERT_NE (app->getMainWindow(), nullptr);
    ASSERT_NE (getMainComponent(), nullptr);
    EXPECT_TRUE (app->getMainWindow()->isVisible());
    EXPECT_EQ (makeVersionText(), "TAV  5.1.1 [ New ]");
    EXPECT_EQ (app->getMainWindow()->getName(), "TAV  5.1.1 [ New ]");

    // The text is built anew on each call: "staging" appears in parentheses after the version,
    // while "prod", put back below, is not shown.
    mainController->cloudEnvironment = "staging";
    EXPECT_EQ (makeVersionText(), "TAV  5.1.1 (staging) [ New ]");
    mainController->cloudEnvironment = "prod";

    ASSERT_NE (app->getTrayIcon(), nullptr);
    EXPECT_EQ (app->getTrayIcon()->getTooltipText(), "TAV running!");
    app->shutdown();
    // Shutdown clears the globals as well as the objects, so anything a test needs from them must
    // be read before this point.
    EXPECT_EQ (getMainComponent(), nullptr);
    EXPECT_EQ (mainController, nullptr);
    EXPECT_EQ (appProperties, nullptr);
}

// The settings file is deleted before each pass, so bounds found afterwards can only come from
// this run's shutdown and not from the pass before.
TEST_F (Application, WindowBoundsAreStoredOnlyWhenTheWindowIsVisible)
{
    for (bool hide : { true, false })
    {
        SCOPED_TRACE (hide ? "hidden" : "visible");
        (void) userFile().deleteFile();
        auto app = start();
        if (hide)
        {
            // Command 20 hides the window and command 21 shows it again.
            EXPECT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (20)));
        }
        EXPECT_EQ (app->getMainWindow()->isVisible(), ! hide);
        // Taken before shutdown, to be compared with the size that the shutdown writes.
        const auto bounds = app->getMainWindow()->getBounds();
        app->shutdown();

        const auto keys = savedSettings();
        for (const char* key : { "Window_X", "Window_Y", "Window_Width", "Window_Height" })
        {
            // The four keys appear together or not at all. Only the size is compared by value
            // below; for the position, being stored is enough.
            EXPECT_EQ (keys.count (key) == 1, ! hide) << key;
        }
        if (! hide)
        {
            EXPECT_EQ (keys.at ("Window_Width"), juce::String (bounds.getWidth()));
            EXPECT_EQ (keys.at ("Window_Height"), juce::String (bounds.getHeight()));
        }
    }
}

TEST_F (Application, HideAndResumeUi)
{
    auto app = start();
    EXPECT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (20)));
    // Hiding twice is allowed: the second call is still handled and returns true, and the window
    // stays hidden.
    EXPECT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (20)));
    EXPECT_FALSE (app->getMainWindow()->isVisible());
    // A second start of the program brings the hidden window back whatever its command line says.
    // The log shows command 21 for it, so it goes through the same path as the resume command.
    app->anotherInstanceStarted ("--whatever");
    EXPECT_TRUE (app->getMainWindow()->isVisible());
    EXPECT_FALSE (uiHidden);
    // An unknown command returns false but is logged all the same, as the list of expected lines
    // below shows.
    EXPECT_FALSE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (99)));
    app->shutdown();

    const auto lines = logLines();
    for (const char* line : { "Command ID: 20 triggered", "Hiding UI", "Command ID: 21 triggered", "Resuming UI",
                              "Command ID: 99 triggered" })
        EXPECT_TRUE (lines.contains (line)) << line;
}

TEST_F (Application, ResumeUiOnAVisibleWindowKeepsItsBounds)
{
    auto app = start();
    // Chosen by hand, so that a resume which placed the window anew would show as a change.
    // Command 21 still returns true although nothing was hidden.
    app->getMainWindow()->setBounds (123, 145, 800, 600);
    EXPECT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (21)));
    EXPECT_EQ (app->getMainWindow()->getBounds(), juce::Rectangle<int> (123, 145, 800, 600));
    EXPECT_TRUE (app->getMainWindow()->isVisible());
    app->shutdown();
}

TEST_F (Application, ShutDownClearsTheLoginUnlessKept)
{
    const char* const loginKeys[] = { "LoginID", "OrganizationID", "OrganizationName", "AccessToken", "RefreshToken",
                                      "RefreshExpiresIn" };
    for (bool keep : { false, true })
    {
        SCOPED_TRACE (keep ? "kept" : "not kept");
        secrets->clear();
        auto app = start();
        // The test writes all six keys through the same call; the settings object itself sends the
        // two tokens to the secret store and the rest to the file.
        for (const char* key : loginKeys)
            appProperties->setValue (key, juce::String ("value of ") + key);
        // Logged in during both passes, so that keepLoggedIn is the one difference between them.
        mainController->loggedIn.store (true);
        mainController->keepLoggedIn.store (keep);
        app->shutdown();

        const auto keys = savedSettings();
        for (const char* key : { "LoginID", "OrganizationID", "OrganizationName", "RefreshExpiresIn" })
        {
            // A cleared key stays in the file with an empty value rather than vanishing. The
            // assertion also guards at() below, which throws for a missing key.
            ASSERT_EQ (keys.count (key), 1u) << key;
            EXPECT_EQ (keys.at (key), keep ? juce::String ("value of ") + key : juce::String()) << key;
        }
        for (const char* token : { "AccessToken", "RefreshToken" })
        {
            // Tokens stay out of the settings file in both passes; the secret map holds them only
            // when the login is kept.
            EXPECT_EQ (keys.count (token), 0u) << token;
            EXPECT_EQ (secrets->count (token) == 1, keep) << token;
        }
        // Searches the raw text, so a token written under some other key would be found as well.
        EXPECT_FALSE (userFile().loadFileAsString().contains ("value of AccessToken"));
    }
}

TEST_F (Application, TheMidiHandlerLivesFromStartToShutDown)
{
    // Written before the start, because the application reads its MIDI choice from the settings
    // while it initialises.
    writeSettings (userFile(), { { "midiEnabled", "1" }, { "midiInputDevice", "20:0" } });
    sim::SimMidiPorts* ports = nullptr;
    auto app = std::make_unique<TAVv4Application>();
    app->makeSecretStore = [this] { return std::make_unique<SharedSecretStore> (secrets); };
    // The application owns the ports; the test keeps a plain pointer to feed them, to be used only
    // until shutdown. The lambda runs during initialise, so the local it captures by reference is
    // still there.
    app->makeMidiPorts = [&ports] {
        auto made = std::make_unique<sim::SimMidiPorts>();
        // The address "20:0" equals the stored midiInputDevice, and that is what ties this port to
        // the setting.
        made->addInput ("Keys A", "20:0");
        ports = made.get();
        return made;
    };
    app->initialise ("--simulate");
    ASSERT_NE (midiHandler, nullptr);
    ASSERT_NE (ports, nullptr);
    // Mute has to be off beforehand, otherwise the wait below would succeed without the message.
    ASSERT_FALSE (mainController->isMuteActive());

    // 0xB0 is a control change on the first MIDI channel, here controller 23 with value 127. The
    // time stamp is in seconds, hence the factor 0.001 on the millisecond counter.
    ASSERT_TRUE (ports->send ("20:0", { 0xB0, 23, 127 }, juce::Time::getMillisecondCounterHiRes() * 0.001));
    EXPECT_TRUE (uitest::pumpUntil ([] { return mainController->isMuteActive(); }, 30000)) << "CC 23 127 mutes the system";

    app->shutdown();
    EXPECT_EQ (midiHandler, nullptr);
}

TEST_F (Application, ClearStoredLoginReportsAnEmptyLoginId)
{
    InMemoryAppProperties properties;
    // No application runs here, so the global is pointed at a local object and put back at the
    // end. The checks in between are EXPECTs, which do not leave the test early and so cannot skip
    // the restoring.
    AppProperties* previous = appProperties;
    appProperties = &properties;
    properties.setValue ("LoginID", "someone");
    properties.setValue ("MacAddress", "00:11");
    ProgramCloudHook hook;
    EXPECT_TRUE (hook.ClearStoredLogin());
    // The default "absent" tells a key with an empty value from a removed one: the hook has to
    // leave the key in place, emptied.
    EXPECT_EQ (properties.getValue ("LoginID", "absent"), "");
    EXPECT_EQ (properties.getValue ("MacAddress", ""), "00:11");
    appProperties = previous;
}

TEST_F (Application, ShutDownClosesToolWindowsSparedByAGroupChange)
{
    auto app = start();
    // A SafePointer turns null when its component is deleted, which is how the test sees a window
    // closed without touching freed memory.
    juce::Component::SafePointer<WindowWrapper> popup = new WindowWrapper ("popup", new SparedContent());
    juce::Component::SafePointer<WindowWrapper> settings = new WindowWrapper ("settings", new SparedContent());
    juce::Component::SafePointer<WindowWrapper> device = new WindowWrapper ("device", new juce::Component());
    openToolWindows = { popup, settings, device };

    // The plain juce::Component has no say in the matter and its window goes; the two with spared
    // content stay in the list.
    closeAllToolWindows ("group");
    EXPECT_EQ (device.getComponent(), nullptr);
    ASSERT_NE (popup.getComponent(), nullptr);
    ASSERT_NE (settings.getComponent(), nullptr);
    EXPECT_EQ (openToolWindows.size(), 2u);

    app->shutdown();
    EXPECT_EQ (popup.getComponent(), nullptr);
    EXPECT_EQ (settings.getComponent(), nullptr);
    EXPECT_TRUE (openToolWindows.empty());
}

TEST_F (Application, TheGroupPageIsMadeWhileTheProgramRuns)
{
    auto app = start();
    auto page = uicommon::makePage (uicommon::PageKind::group, *mainController);
    ASSERT_NE (dynamic_cast<EditGroupComponent*> (page.get()), nullptr);
    EXPECT_EQ (page->getComponentID(), "EditGroup");
    // The page was made with a reference to the controller, which shutdown deletes, so the page
    // has to go first. The other page tests keep the same order.
    page.reset();
    app->shutdown();
}

TEST_F (Application, ThePanelsDelayedCallMakesTheCompanionClientAndItsEndEndsTheConnection)
{
    sim::SimCompanion companion;
    ASSERT_TRUE (companion.isListening());
    std::vector<std::pair<int, std::function<void()>>> delayed;
    // Delayed calls are collected instead of timed, so the test chooses which to run and when.
    uicommon::setDelayedCallRunner ([&delayed] (int ms, std::function<void()> call) { delayed.emplace_back (ms, std::move (call)); });
    auto app = std::make_unique<TAVv4Application>();
    app->makeSecretStore = [this] { return std::make_unique<SharedSecretStore> (secrets); };
    // Has to be set before initialise, so that the link is made for the simulated companion's
    // port.
    app->companionPort = companion.port();
    app->initialise ("--simulate");
    CompanionLinkHook* link = CompanionLinkHook::installed();
    ASSERT_NE (link, nullptr) << "the program installs its link";

    // Drops the calls collected during the start, leaving only those that the panel itself asks
    // for.
    delayed.clear();
    auto page = uicommon::makePage (uicommon::PageKind::monitorControlPanel, *mainController);
    auto* panel = dynamic_cast<MonitorControllerComponent*> (page.get());
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (link->clientExists());
    // The exchange empties the vector before the calls run, so a call that asks for another delay
    // appends to the empty one and does not disturb this loop. Only the 2000 ms call is run; the
    // others are dropped.
    for (auto& [ms, call] : std::exchange (delayed, {}))
        if (ms == 2000)
            call();
    EXPECT_TRUE (link->clientExists()) << "the panel's call 2000 ms after it was made";

    // Waits for the connection and for the adapter's tid setting, since the icon checked below
    // needs more than an open connection. It gives up after 10 seconds.
    const auto until = juce::Time::getMillisecondCounter() + 10000;
    while (! (companion.isConnected() && mainController->getAdapter()->audioSettings().tid)
           && juce::Time::getMillisecondCounter() < until)
        pump (20);
    ASSERT_TRUE (companion.isConnected()) << "the client's timer connects";
    // Works on a copy that is changed and set back as a whole; changing the copy alone would leave
    // the adapter as it was.
    auto connectors = mainController->getAdapter()->connectorSettings();
    connectors.out = "HEADPHONE";
    mainController->getAdapter()->conn.set (connectors);
    panel->updateTesselIdStatus();
    EXPECT_TRUE (panel->tesselIdIcon.isVisible());
    EXPECT_EQ (panel->tesselIdIcon.getTooltip(), "TesselID On");

    // Destroying the page runs the panel's destructor, which has to end the client at once; the
    // companion notices the closed connection a little later, so that is awaited.
    page.reset();
    EXPECT_FALSE (link->clientExists());
    const auto closeUntil = juce::Time::getMillisecondCounter() + 10000;
    while (! companion.peerClosed() && juce::Time::getMillisecondCounter() < closeUntil)
        pump (20);
    EXPECT_TRUE (companion.peerClosed()) << "the panel's destructor ended the connection";

    app->shutdown();
    EXPECT_EQ (CompanionLinkHook::installed(), nullptr);
    // The runner refers to the local vector and must be taken out before that vector goes out of
    // scope.
    uicommon::setDelayedCallRunner (nullptr);
}

TEST_F (Application, TheMonitorControlPanelIsMadeWhileTheProgramRuns)
{
    // The panel's delayed start-up calls are dropped rather than left to the framework's timers.
    uicommon::setDelayedCallRunner ([] (int, std::function<void()>) {});
    auto app = start();
    auto page = uicommon::makePage (uicommon::PageKind::monitorControlPanel, *mainController);
    EXPECT_NE (dynamic_cast<MonitorControllerComponent*> (page.get()), nullptr);
    EXPECT_EQ (page->getComponentID(), "MonitorController");
    page.reset();
    app->shutdown();
    uicommon::setDelayedCallRunner (nullptr);
}

TEST_F (Application, ACallStillWaitingWhenTheProgramEndsNeverRuns)
{
    // The panel's delayed calls reach the controller, which the shutdown deletes.
    auto app = start();
    bool ran = false;
    uicommon::callAfterDelay (50, [&ran] { ran = true; });
    app->shutdown();
    // The loop runs five times as long as the 50 ms delay, so a call that survived the shutdown
    // would have had time to run. The flag is captured by reference and is still in scope for it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_FALSE (ran);
}

TEST_F (Application, ResumeSetsTheStartupLevelEvenWithTheOptionOff)
{
    auto app = start();
    // The start applies its own level, and the controller's link pushes the group and reads the
    // controller back, before the link is online: the resume comes after all of it.
    Adapter* adapter = mainController->getAdapter();
    ASSERT_NE (adapter, nullptr);
    ASSERT_TRUE (uitest::pumpUntil ([adapter] { return adapter->online.load(); }, 30000));
    {
        // The setup model is reached under the node list lock. The block ends before setVolume, so
        // the lock is not held across that call or the pumping.
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        SetupModel* setup = mainController->getSetupModel();
        ASSERT_NE (setup, nullptr);
        setup->startupLevel = -33.0f;
        setup->startupLevelEnabled = false;
    }
    // Moves the volume away from the startup level: a resume that did nothing would leave -50, and
    // only applying the level gives -33.
    mainController->setVolume (-50.0f, "tav");

    // True means suspend and false resume. Pumping in between lets the suspend be handled before
    // the resume arrives.
    app->onSleepSignal (true);
    pump();
    app->onSleepSignal (false);
    pump();
    EXPECT_FLOAT_EQ (mainController->getVolume(), -33.0f);
    app->shutdown();

    const auto lines = logLines();
    EXPECT_TRUE (lines.contains ("System suspeneded - TAV system will suspend."));
    EXPECT_TRUE (lines.contains ("System resumed - TAV system will resume."));
    // indexOf gives -1 for a missing line, which would pass as the smaller one; the two contains()
    // checks above rule that out.
    EXPECT_LT (lines.indexOf ("System suspeneded - TAV system will suspend."),
               lines.indexOf ("System resumed - TAV system will resume."));
}

TEST_F (Application, OnTheSimulatedNetworkTheSimulatorsFirmwareAndMicrophoneStandIn)
{
    auto app = start();
    Adapter* adapter = mainController->getAdapter();
    ASSERT_NE (adapter, nullptr);
    ASSERT_TRUE (uitest::pumpUntil ([adapter] { return adapter->online.load(); }, 30000));

    juce::String stateText, image;
    // A status of 1 means that an update is available, -1 that the firmware is up to date; the
    // text comes back through the argument.
    EXPECT_EQ (adapter->firmwareStatus (stateText), 1);
    EXPECT_EQ (stateText, "Update available.");
    ASSERT_NE (adapter->firmwareUpdater(), nullptr);
    EXPECT_TRUE (adapter->firmwareUpdater()->lookupImage (adapter->versionText(), image));
    EXPECT_EQ (image, "_Z120A_sw1_3_3_hw0_0_0_bin");
    EXPECT_EQ (adapter->readMicrophoneSerial(), "102030") << "the studio's microphone, read back when the controller was linked";
    app->shutdown();
}

TEST_F (Application, OnTheSimulatedNetworkTheStandInEngineAndTheCloudsCorrectionFilesServeACalibration)
{
    controllertest::CloudStandInRig cloud { root.at ("cloud-standin") };
    ASSERT_TRUE (cloud.started);
    const sim::CloudCorrectionFiles files (*cloud.server);
    const CloudHosts hosts = cloud.hosts();
    // A reference-counted object: the juce::var made from it below takes it over and deletes it.
    auto* settings = new juce::DynamicObject();
    for (const char* key : { "servicesHost", "apiHost", "authorizationHost" })
        settings->setProperty (key, hosts.servicesHost);
    settings->setProperty ("portalHost", hosts.portalHost);
    settings->setProperty ("geolocationBase", hosts.geolocationBase);
    settings->setProperty ("caBundle", hosts.caBundle.getFullPathName());
    const juce::File cloudFile = root.at ("cloud-standin/cloud.json");
    ASSERT_TRUE (cloudFile.replaceWithText (juce::JSON::toString (juce::var (settings))));

    // The cloud file is complete on disk before this, since the application learns the hosts from
    // the path in its command line.
    auto app = start ("--simulate --cloud=" + cloudFile.getFullPathName());
    const juce::File working (mainController->workingFolder);
    EXPECT_TRUE (mainController->isLocalCalibrationEngineInstalled());
    EXPECT_TRUE (working.getChildFile ("duet.exe").existsAsFile());

    // The hook asks the program's cloud, here the stand-in.
    CloudHook* hook = CloudHook::installed();
    ASSERT_NE (hook, nullptr);
    EXPECT_EQ (hook->CheckMicFileInCloud ("123456", "correction"), "MicFoundInCloud");
    EXPECT_TRUE (hook->DownloadMicFileFromCloud ("123456", "correction"));
    EXPECT_EQ (working.getChildFile ("Microphones/HovrinU720A123456.txt").loadFileAsString().toStdString(),
               sim::flatMicrophoneCorrectionText ("123456"));
    // A serial holding path parts is refused with false, because the serial becomes part of a file
    // name, as in HovrinU720A123456.txt above.
    EXPECT_FALSE (hook->DownloadMicFileFromCloud ("../a", "correction"));
    EXPECT_FALSE (working.getChildFile ("HovrinU720A..").exists());
    app->shutdown();
}

TEST_F (Application, OnTheUsbAdapterNoEngineIsMadeUp)
{
    auto app = startOnUsbAdapter();
    EXPECT_FALSE (mainController->isLocalCalibrationEngineInstalled());
    app->shutdown();
}

TEST_F (Application, OnTheUsbAdapterOnlyEmbeddedFirmwareCounts)
{
    auto app = startOnUsbAdapter();
    EXPECT_NE (FirmwareUpdaterFactory::installed(), nullptr);
    // The same image name that the simulated network's updater finds. Here a factory is installed
    // as well, but the simulator's image must not count.
    EXPECT_FALSE (firmware::firmwareImageExists ("_Z120A_sw1_3_3_hw0_0_0_bin"));
    app->shutdown();
}

TEST_F (Application, NodeSettingsDialogsAreMadeWhileTheProgramRuns)
{
    auto app = start();
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    // The nodes appear some time after the start. The loop ends with the first non-empty copy or
    // after 200 turns of 50 ms, about 10 seconds.
    for (int i = 0; i < 200 && mainController->copyNodeList (nodes).empty(); ++i)
        pump (50);
    ASSERT_FALSE (nodes.empty());
    uicommon::MakerArguments arguments;
    // A plain pointer; the shared pointer in the vector keeps the record alive while the dialog
    // exists. The dialog itself is a temporary, gone at the end of its statement.
    arguments.node = nodes.front().get();
    EXPECT_NE (dynamic_cast<MonitorSettingsComponent*> (
                   uicommon::makeContent (uicommon::ContentKind::nodeSettingsDialog, *mainController, arguments).get()),
               nullptr);
    // Lets go of the records before shutdown, so that the test does not hold them beyond the
    // controller's life.
    nodes.clear();
    app->shutdown();
}

TEST_F (Application, TheReferenceControllerPopupIsMadeWhileTheProgramRuns)
{
    auto app = start();
    Adapter* adapter = mainController->getAdapter();
    ASSERT_NE (adapter, nullptr);
    uicommon::MakerArguments arguments;
    arguments.adapter = adapter;
    auto popup = uicommon::makeContent (uicommon::ContentKind::referenceControllerPopup, *mainController, arguments);
    auto* made = dynamic_cast<PopupZ120Info*> (popup.get());
    ASSERT_NE (made, nullptr);
    EXPECT_TRUE (made->isSparedByGroupChange());
    // The popup was given the adapter, so it is destroyed while the adapter is still there.
    popup.reset();
    app->shutdown();
}

TEST_F (Application, ThePopupsFirmwareLauncherUpdatesTheReferenceController)
{
    auto app = start();
    Adapter* adapter = mainController->getAdapter();
    ASSERT_NE (adapter, nullptr);
    // Online, its identity read: the simulator's reference controller runs 1.2.0.0.
    juce::String stateText;
    // Being online is not enough, as the status becomes 1 only once the version is known. The wait
    // ends when both hold or after about 10 seconds.
    for (int i = 0; i < 200 && ! (adapter->online.load() && adapter->firmwareStatus (stateText) == 1); ++i)
        pump (50);
    ASSERT_EQ (adapter->firmwareStatus (stateText), 1) << adapter->versionText();

    // The popup shows the firmware the controller runs, before and after the update.
    const auto popupFirmwareText = [&] {
        // Each call makes a new popup, so the text is what the adapter reports at that moment. A
        // failed making returns "no popup", which shows up in the comparison instead of crashing.
        uicommon::MakerArguments arguments;
        arguments.adapter = adapter;
        auto popup = uicommon::makeContent (uicommon::ContentKind::referenceControllerPopup, *mainController, arguments);
        auto* made = dynamic_cast<PopupZ120Info*> (popup.get());
        return made != nullptr ? made->firmwareVersionText().getText() : juce::String ("no popup");
    };
    // The device info carries three parts, "1.2.0", where the version text has four, such as
    // 1.3.3.0. The popup shows the short form, so it is awaited separately, here and after the
    // update.
    for (int i = 0; i < 200 && adapter->deviceInfo().fwVer != "1.2.0"; ++i)
        pump (50);
    EXPECT_EQ (popupFirmwareText(), "1.2.0");

    // Returns while the update is still going on, so the new version is awaited afterwards, for up
    // to 400 turns of 50 ms, about 20 seconds.
    refcontroller::launchAdapterFirmwareUpdate (*adapter);
    for (int i = 0; i < 400 && ! adapter->versionText().contains ("1.3.3.0"); ++i)
        pump (50);
    EXPECT_TRUE (adapter->versionText().contains ("1.3.3.0")) << adapter->versionText();
    EXPECT_EQ (adapter->firmwareStatus (stateText), -1);
    EXPECT_EQ (stateText, "Up-to-date");
    for (int i = 0; i < 200 && adapter->deviceInfo().fwVer != "1.3.3"; ++i)
        pump (50);
    EXPECT_EQ (popupFirmwareText(), "1.3.3");

    // The window deletes itself on the message thread once its worker has ended.
    const auto updateWindowOpen = [] {
        // The launcher gives back no handle, so the window is looked for by its title among the
        // top-level windows.
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (juce::TopLevelWindow::getTopLevelWindow (i)->getName() == "Firmware update")
                return true;
        return false;
    };
    for (int i = 0; i < 200 && updateWindowOpen(); ++i)
        pump (50);
    EXPECT_FALSE (updateWindowOpen());
    app->shutdown();
}

namespace
{
using GroupLock = std::lock_guard<NodeListLock>;

// The program's controller is the rig's while the test runs.
struct ProgramControllerIs
{
    // Declare it after the rig: locals are destroyed in reverse order, so the global is null again
    // before the controller it pointed to is deleted.
    explicit ProgramControllerIs (MainController& controller) { mainController = &controller; }
    ~ProgramControllerIs() { mainController = nullptr; }
};

// A group activation's headphone correction, downloaded on the hook's worker and loaded on the
// message thread only while the group that asked is active.
TEST (ProgramCloudHookHeadphone, ASilentLoadWaitsForNobodyAndLoadsOnlyIntoTheGroupThatAsked)
{
    controllertest::ControllerRig rig;
    rig.addAdapter (6);
    ASSERT_TRUE (rig.start());
    controllertest::CloudStandInRig cloud { rig.folders.root };
    ASSERT_TRUE (cloud.started);
    const sim::CloudCorrectionFiles files (*cloud.server);
    cloud.connect (*rig.controller);
    const ProgramControllerIs program (*rig.controller);
    ProgramCloudHook hook;
    // Installed as a plain pointer to a local, which is why it has to be replaced by null before
    // the test ends.
    CloudHook::install (&hook);

    // Takes a copy of the group's headphone settings under the lock, changes the serial and sets
    // the whole back, so the other values stay.
    const auto setHeadphone = [&] (int group, const juce::String& serial) {
        const GroupLock lock (rig.controller->nodeListMutex);
        GroupRecord* record = rig.setup().groupRecord (group);
        auto hp = record->headphone.get();
        hp.sn = serial;
        record->headphone.set (hp);
    };
    const auto headphoneOf = [&] (int group) {
        const GroupLock lock (rig.controller->nodeListMutex);
        return rig.setup().groupRecord (group)->headphone.get();
    };
    rig.setup().addGroup();
    // The new group becomes the active one, so activating group 1 below is a real change and sets
    // off the download.
    ASSERT_EQ (rig.setup().getActiveGroupIndex(), 2);
    setHeadphone (1, "1234");
    // The download is stored under the serial's name, so the appearance of this file marks its
    // end.
    const juce::File file = rig.controller->systemFolder.getChildFile ("1234.json");

    // The reply is held: the activation returns, and the group activated meanwhile gets nothing.
    sim::CloudRoute held;
    // The server accepts the request but keeps the answer back until openGate(), which gives the
    // test time to change the group in between.
    held.held = true;
    held.body = sim::CloudCorrectionFiles::headphoneText ("1234");
    cloud.server->setRoute ("GET", std::string (sim::CloudServer::kFitoraRootPath) + "download-hp.php", held);
    rig.controller->activateGroup (1);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! cloud.server->requests().empty(); }, 30000)) << "asked on the worker";
    // Happens while the answer is still held, so group 1, which asked, is no longer active when
    // the file arrives.
    rig.controller->activateGroup (2);
    cloud.server->openGate();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return file.existsAsFile(); }, 30000));
    // The file is written before anything is loaded, so a mistaken load could still follow; 300 ms
    // of messages give it the chance to show.
    uitest::pump (300);
    // 0.1 is the value that the served correction brings, as the second half shows. It must be in
    // neither group nor in the adapter, although the file itself was kept.
    EXPECT_NE (headphoneOf (1).spl1vrms, 0.1);
    EXPECT_NE (headphoneOf (2).spl1vrms, 0.1);
    EXPECT_NE (rig.adapter().currentGroupHeadphoneSettings().spl1vrms, 0.1);

    // Asked again with the group staying active: loaded silently.
    ASSERT_TRUE (file.deleteFile());
    // The plain route replaces the held one, and the new CloudCorrectionFiles object then sets the
    // server up to answer again.
    cloud.server->setRoute ("GET", std::string (sim::CloudServer::kFitoraRootPath) + "download-hp.php", sim::CloudRoute {});
    const sim::CloudCorrectionFiles served (*cloud.server);
    rig.controller->activateGroup (1);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return headphoneOf (1).spl1vrms == 0.1; }, 30000));
    EXPECT_EQ (headphoneOf (1).sn, "1234");
    EXPECT_TRUE (file.existsAsFile());

    // The worker is stopped first, then the hook is uninstalled; both come before the locals they
    // use are destroyed.
    hook.stop();
    CloudHook::install (nullptr);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
