#include "TAVv4Application.h"

#include "AppGlobals.h"
#include "BinaryData.h"
#include "ProgramCloudHook.h"
#include "Languages.h"
#include "MainComponent.h"
#include "PageMakers.h"
#include "RepaintRate.h"
#include "SimulatedCalibration.h"
#include "SimulatedFirmware.h"
#include "adapter/Adapter.h"
#include "core/FileAppProperties.h"
#include "core/MainController.h"
#include "core/MidiHandlerSeam.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "firmware/UpdaterFactory.h"
#include "platform/KnownFolders.h"
#include "cloud/Utils.h"
#include "remote/CompanionLink.h"
#include "remote/MidiHandler.h"
#include "ui/cloud/CloudDialogMakers.h"
#include "ui/cloud/CloudOrganizationSelector.h"
#include "ui/common/DelayedCall.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/ProgressWindowList.h"
#include "ui/common/ToolWindows.h"
#include "ui/common/CloudDialogs.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/RunWithProgress.h"
#include "ui/common/ShellHost.h"

#include <iostream>
#include <optional>

MainController* mainController = nullptr;
juce::FileLogger* fileLogger = nullptr;
juce::String logFilePath;
bool uiHidden = false;

namespace
{
// The welcome picture shows at least this long from when it appears.
constexpr int kSplashMinimumMs = 2000;
constexpr juce::int64 kMaxInitialLogBytes = 1000000;
constexpr int kBadNetworkFileExitCode = 2;

TAVv4Application* runningApplication()
{
    return dynamic_cast<TAVv4Application*> (juce::JUCEApplicationBase::getInstance());
}

// Outlives every node that asks it for an updater.
firmware::UpdaterFactory& programFirmwareUpdaters()
{
    static firmware::UpdaterFactory factory;
    return factory;
}
} // namespace

TAVv4Application::TAVv4Application() = default;
TAVv4Application::~TAVv4Application() = default;

const juce::String TAVv4Application::getApplicationName()
{
    return kAppName;
}

const juce::String TAVv4Application::getApplicationVersion()
{
    return kAppVersion;
}

bool TAVv4Application::initialiseApp()
{
    // One program per settings folder: another HOME is another program. The folder is made
    // first so that this start and the later ones key the lock by the same resolved path.
    const juce::File settingsFolder = FileAppProperties::userSettingsFile().getParentDirectory();
    (void) settingsFolder.createDirectory();
    instanceLock = std::make_unique<platform::UserInstanceLock> (kAppName, settingsFolder);
    const auto outcome = instanceLock->acquireOrHandOver (getCommandLineParameters(), [] (const juce::String& commandLine) {
        juce::MessageManager::callAsync ([commandLine] {
            if (auto* app = runningApplication())
                app->anotherInstanceStarted (commandLine);
        });
    });
    if (outcome == platform::UserInstanceLock::Outcome::handedOver)
    {
        // One line whatever the folder's name holds.
        std::cout << "TAV is already running with the settings in "
                  << settingsFolder.getFullPathName().replaceCharacters ("\r\n", "  ")
                  << ": its window was brought to the front." << std::endl;
        instanceLock.reset();
        return false;
    }
    if (outcome == platform::UserInstanceLock::Outcome::unavailable)
        instanceLock.reset();   // someone else holds the name: run without the lock
    return juce::JUCEApplicationBase::initialiseApp();   // the framework part adds nothing on Linux
}

TAVv4Application::PreviousSettings TAVv4Application::importPreviousSettings()
{
    const juce::File userFile = FileAppProperties::userSettingsFile();
    if (userFile.exists())
        return {};
    const juce::File previous = userFile.getSiblingFile ("tavv4.cfg");
    if (! previous.existsAsFile())
        return {};
    return { true, previous.copyFileTo (userFile), previous };
}

void TAVv4Application::initialise (const juce::String& commandLine)
{
    // The network is settled before anything shows: a bad description ends the run here.
    const auto choice = backendchoice::parseCommandLine (commandLine);
    sim::SimNetworkDescription simulatedNetwork;
    juce::String networkError;
    if (! backendchoice::loadNetwork (choice, simulatedNetwork, networkError))
    {
        std::cerr << networkError << std::endl;
        setApplicationReturnValue (kBadNetworkFileExitCode);
        quit();
        return;
    }
    // The cloud stand-in's hosts serve only the simulated network; a bad file ends the run too.
    const juce::File cloudSettings = backendchoice::parseCloudSettings (commandLine);
    std::optional<CloudHosts> simulatedCloud;
    if (cloudSettings != juce::File() && choice.mode != backendchoice::Mode::hardware)
    {
        CloudHosts hosts;
        const juce::Result read = CloudHosts::readFile (cloudSettings, hosts);
        if (read.failed())
        {
            std::cerr << read.getErrorMessage() << std::endl;
            setApplicationReturnValue (kBadNetworkFileExitCode);
            quit();
            return;
        }
        simulatedCloud = hosts;
    }

    // A quit asked for from here on waits for the message loop, so shutdown runs in full.
    quitSignals = std::make_unique<platform::QuitSignals> ([] {
        juce::MessageManager::callAsync ([] {
            if (auto* app = runningApplication())
                app->systemRequestedQuit();
        });
    });

    refreshClock = std::make_unique<platform::WindowRefreshClock> (kRepaintHz);

    // 1. Splash screen.
    {
        const juce::Image image = juce::ImageCache::getFromMemory (BinaryData::plashscreen5_png,
                                                                   BinaryData::plashscreen5_pngSize);
        if (image.isValid())
            splashScreen = new juce::SplashScreen ("Welcome to my app!", image, true);
    }

    // 2. and 3. Log file path; first-run migration of the previous version's settings.
    logFilePath = platform::programLogFile().getFullPathName();
    const auto previousSettings = importPreviousSettings();

    // 4. Logger.
    fileLogger = new juce::FileLogger (juce::File (logFilePath), "TAV starting...", kMaxInitialLogBytes);
    juce::Logger::setCurrentLogger (fileLogger);

    // 5. and 6. Settings object with its storage options, the tokens in the secret store.
    const juce::File userFile = FileAppProperties::userSettingsFile();
    const bool userFileExisted = userFile.existsAsFile();
    const juce::File commonFile = FileAppProperties::commonSettingsFile();
    appProperties = new FileAppProperties (userFile, commonFile,
                                           makeSecretStore != nullptr ? makeSecretStore() : nullptr);

    // 7. Each settings file that is read, by its role: every read and write goes to the user's
    // file; the common one, when there is one, only answers keys the user's file lacks.
    juce::Logger::writeToLog ("Using TAV version: " + juce::String (kAppVersion));
    if (previousSettings.imported)
        juce::Logger::writeToLog ("Settings " + juce::String (previousSettings.copied ? "taken over: " : "not taken over: ")
                                  + previousSettings.file.getFullPathName()
                                  + (previousSettings.copied ? " copied to " : " could not be copied to ")
                                  + userFile.getFullPathName());
    juce::Logger::writeToLog ("Using config file: " + userFile.getFullPathName() + " (user settings)");
    if (commonFile.existsAsFile())
        juce::Logger::writeToLog ("Using config file: " + commonFile.getFullPathName()
                                  + " (common settings, read only, for keys the user settings lack)");

    // 8. to 10.
    if (! userFileExisted)
        appProperties->setValue ("created", juce::Time::getCurrentTime().formatted ("%d.%m.%y %H:%M:%S"));
    appProperties->setValue ("configFileImported", previousSettings.imported);
    if (commandLine.contains ("X720"))
        appProperties->setValue ("configX720", true);
    else
        appProperties->removeValue ("configX720");

    // 11.
    applyLanguage();

    // 12. and 13. Controller (on the chosen network), the MIDI handler and the controller's start.
    cloudHook = std::make_unique<ProgramCloudHook>();
    CloudHook::install (cloudHook.get());
    uicommon::installCloudDialogs (cloud::makeCloudDialogs());
    Utils::installOrganizationChooser (&CloudOrganizationSelector::runModal);
    registerWindowMakers();
    registerPageMakers();
    FirmwareUpdaterFactory::install (&programFirmwareUpdaters());
    bool simulated = false;
    auto backend = backendchoice::makeBackend (choice, simulatedNetwork, makeHardwareBackend, &simulated);
    if (simulated)
    {
        simulatedfirmware::install();
        simulatedDevices = simulatedNetwork.network;
    }
    mainController = new MainController (std::move (backend));
    midiPorts = makeMidiPorts != nullptr ? makeMidiPorts() : nullptr;
    if (midiPorts != nullptr)
    {
        programMidiHandler = std::make_unique<MidiHandler> (
            *mainController, *midiPorts, [] (const juce::String& title, const juce::String& text) {
                uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text);
            });
        midiHandler = programMidiHandler.get();
    }
    companionLink = std::make_unique<CompanionLink> (*mainController, companionPort);
    CompanionLinkHook::install (companionLink.get());
    if (simulated)
        simulatedcalibration::useStandInEngine (*mainController);
    if (simulated && simulatedCloud.has_value())
        mainController->setCloudHosts (*simulatedCloud);
    else if (cloudSettings != juce::File())
        juce::Logger::writeToLog ("Not on the simulated network: the cloud settings " + cloudSettings.getFullPathName()
                                  + " are not used.");
    mainController->initialise (kAppVersion);
    // A first-generation flash holds the adapter busy, backs the stored settings up into the
    // "System" folder and moves the node's address under the node-list lock.
    if (auto* adapter = mainController->getAdapter())
        programFirmwareUpdaters().setGen1Context ({ &adapter->busy,
                                                    juce::File (mainController->getAppDataFolder()).getChildFile ("System"),
                                                    &mainController->nodeListMutex });

    // The commands exist before the first page: the monitor control panel attaches their key
    // mappings when it is made, and with a setup open at start it is the first page.
    if (commandManager == nullptr)
        commandManager = new juce::ApplicationCommandManager();
    commandManager->registerAllCommandsForTarget (this);

    // 14. Main window (its constructor creates MainComponent and shows the window).
    mainWindow = makeMainWindow();

    // 15. Tray icon.
    // (Made after the window: the user looks at the program while its window is shown and in front.)
    trayIcon = std::make_unique<SystemTrayComponent> (*mainController, *this,
                                                      [] { return ! uiHidden && juce::Process::isForegroundProcess(); });
    trayIcon->setTooltipText ("TAV running!");

    // 16.
    startTimer (splashScreenMs);

    // 18.
    if (midiHandler != nullptr)
        midiHandler->sendAllFeedback();

    // The operating system's sleep notifications, handed to the message thread.
    sleepListener = std::make_unique<platform::SleepListener> ([this] (bool goingToSleep) { onSleepSignal (goingToSleep); });
}

void TAVv4Application::onSleepSignal (bool goingToSleep)
{
    juce::MessageManager::callAsync ([goingToSleep] {
        auto* app = runningApplication();
        if (app == nullptr)
            return;
        if (goingToSleep)
        {
            app->suspended();
            if (app->sleepListener != nullptr)
                app->sleepListener->releaseSleepDelay();
        }
        else
        {
            app->resumed();
        }
    });
}

void TAVv4Application::shutdown()
{
    // A second quit signal (Ctrl+C again, a launcher's SIGTERM) cannot cut the shut-down short.
    if (quitSignals != nullptr)
        quitSignals->ignoreFromNow();
    quitSignals.reset();

    // Nothing reports to a program that is going, and no level panel outlives the controller.
    if (trayIcon != nullptr)
        trayIcon->detachFromController();
    sleepListener.reset();
    stopTimer();

    if (mainController != nullptr)
    {
        // The poll thread holds the node list while it brings devices online; asked now, it lets
        // go after its current device instead of after the whole network.
        mainController->signalThreadShouldExit();
        mainController->notify();
    }

    // What the user left open ends before the setup is written and before the controller goes:
    // the progress windows' workers are stopped and joined, every tool window takes back what
    // was not confirmed, as its Cancel does, and every dialog closes (an open MIDI settings
    // dialog writes back the values it held, while the handler and the settings still exist).
    uicommon::stopProgressWindows();
    uicommon::closeToolWindowsTakingBackEdits();
    uicommon::closeDialogWindows();
    // So do the call-out boxes (the reference controller's popup), message boxes and menus.
    uicommon::closeFrameworkHeldWindows();
    // A wizard page whose Cancel reads the setup back from its file takes it back the same way:
    // that file stays, and the page's unconfirmed work in memory is not written over it.
    const bool setupTakenBack = uicommon::shownPageTakesSetupBack();

    if (mainController != nullptr)
    {
        // 1. and 2.
        (void) mainController->autoShutDown();
        if (! setupTakenBack)
            (void) mainController->WriteSetup (mainController->getCurrentSetupPath(), false);
    }

    // 3.
    if (mainWindow != nullptr && mainWindow->isVisible() && appProperties != nullptr)
    {
        appProperties->setValue ("Window_Width", mainWindow->getWidth());
        appProperties->setValue ("Window_Height", mainWindow->getHeight());
        appProperties->setValue ("Window_X", mainWindow->getX());
        appProperties->setValue ("Window_Y", mainWindow->getY());
    }

    // 4.
    if (mainController != nullptr && mainController->loggedIn.load() && ! mainController->keepLoggedIn.load())
        if (CloudHook* hook = CloudHook::installed())
            (void) hook->ClearStoredLogin();

    // 5. (the tool windows are closed above) and 6.
    mainWindow.reset();
    if (splashScreen != nullptr)
        delete splashScreen.getComponent();

    // 7. The MIDI handler, after every window that may listen to it, before the settings it listens to.
    midiHandler = nullptr;
    programMidiHandler.reset();
    midiPorts.reset();

    // The companion link, after the panel that deletes its client, before the controller it uses.
    CompanionLinkHook::install (nullptr);
    companionLink.reset();

    // The headphone corrections still downloading, before the controller they load into.
    if (cloudHook != nullptr)
        cloudHook->stop();

    // 8. Settings: the user file, then the common file, each saved when changed.
    delete appProperties;
    appProperties = nullptr;

    // 9. Nothing waiting on a timer reaches the controller once it is gone, and no worker of a
    // progress window still runs (one cancelled just now ends at its window's next timer tick).
    uicommon::cancelDelayedCalls();
    uicommon::endProgressWork();
    programFirmwareUpdaters().clearGen1Context();
    delete mainController;
    mainController = nullptr;
    CloudHook::install (nullptr);
    cloudHook.reset();
    FirmwareUpdaterFactory::install (nullptr);
    simulatedfirmware::uninstall();
    uicommon::installCloudDialogs ({});
    Utils::installOrganizationChooser ({});
    unregisterWindowMakers();
    unregisterPageMakers();

    // 10. and 11. Only a run that got as far as its log ends it with a shut-down line: a start
    // turned away (a bad network file, a second start handing over) has nothing to close.
    if (fileLogger != nullptr)
        juce::Logger::writeToLog ("shutdown at: " + juce::Time::getCurrentTime().toString (true, true, true, true));
    juce::Logger::setCurrentLogger (nullptr);
    delete fileLogger;
    fileLogger = nullptr;

    trayIcon.reset();
    delete commandManager;
    commandManager = nullptr;
    uiHidden = false;
    instanceLock.reset();
    refreshClock.reset();
}

void TAVv4Application::anotherInstanceStarted (const juce::String&)
{
    perform (InvocationInfo (KeyboardCommands::resumeUi));
}

void TAVv4Application::systemRequestedQuit()
{
    quit();
}

void TAVv4Application::suspended()
{
    juce::Logger::writeToLog ("System suspeneded - TAV system will suspend.");
    if (mainController != nullptr)
        mainController->setPower (false, "controller");
}

void TAVv4Application::resumed()
{
    juce::Logger::writeToLog ("System resumed - TAV system will resume.");
    if (mainController != nullptr)
    {
        float startupLevel = 0.0f;
        bool haveSetup = false;
        {
            const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
            if (SetupModel* setup = mainController->getSetupModel())
            {
                startupLevel = setup->startupLevel;
                haveSetup = true;
            }
        }
        if (haveSetup)
            mainController->setVolume (startupLevel, "controller");
        mainController->setPower (true, "controller");
    }
    if (mainWindow != nullptr)
        mainWindow->repaint();
}

void TAVv4Application::timerCallback()
{
    stopTimer();
    if (splashScreen != nullptr)
        splashScreen->deleteAfterDelay (juce::RelativeTime::milliseconds (juce::jmin (kSplashMinimumMs, splashScreenMs)), true);
}

std::unique_ptr<TAVv4Application::MainWindow> TAVv4Application::makeMainWindow() const
{
    return std::make_unique<MainWindow> (windowName, *mainController, [] {
        if (auto* app = runningApplication())
            app->systemRequestedQuit();
    });
}

// ---- commands ----

void TAVv4Application::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    keyboardCommands.getAllCommands (commands);
}

void TAVv4Application::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    keyboardCommands.getCommandInfo (commandID, result);
}

bool TAVv4Application::perform (const InvocationInfo& info)
{
    return keyboardCommands.perform (info);
}

void TAVv4Application::hideUi()
{
    if (! uiHidden)
    {
        if (mainWindow != nullptr)
            mainWindow->setVisible (false);
        uiHidden = true;
    }
}

void TAVv4Application::resumeUi()
{
    if (uiHidden)
    {
        if (mainWindow == nullptr)
            mainWindow = makeMainWindow();
        uiHidden = false;
        mainWindow->restoreBounds();
    }
    if (mainWindow != nullptr)
    {
        mainWindow->setVisible (true);
        mainWindow->toFront (true);
    }
}
