#pragma once

#include "HidBackendChoice.h"
#include "KeyboardCommands.h"
#include "SystemTrayComponent.h"
#include "platform/HidBackend.h"
#include "platform/MidiPorts.h"
#include "platform/QuitSignals.h"
#include "platform/SecretStore.h"
#include "platform/SleepListener.h"
#include "platform/UserInstanceLock.h"
#include "platform/WindowRefreshClock.h"
#include "platform/XEventQueueWatch.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

class ProgramCloudHook;
class MainController;
class MidiHandler;
class CompanionLink;

// The program: starts and stops everything, owns the main window and the tray icon, and is
// the one command target.
class TAVv4Application : public juce::JUCEApplication, public juce::Timer   // the framework class is also the command target
{
public:
    class MainWindow : public juce::DocumentWindow
    {
    public:
        // `quit` is the quit request the close button ends with.
        MainWindow (const juce::String& name, MainController& controller, std::function<void()> quit);

        // The stored bounds when they fit the displays, else the current size centred.
        void restoreBounds();
        // Off the monitor control panel the user confirms first; then the bounds are stored
        // and the quit is requested.
        void closeButtonPressed() override;
        void activeWindowStatusChanged() override;

    private:
        std::function<void()> requestQuit;
        // Without it, what a closed menu or box uncovered could stay drawn until the next input.
        platform::XEventQueueWatch xEventQueueWatch { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    TAVv4Application();
    ~TAVv4Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    // True: a second launch is turned away per user and settings folder by initialiseApp (the
    // framework's own check is machine-wide and would keep a second user from starting the
    // program).
    bool moreThanOneInstanceAllowed() override { return true; }
    // Takes the instance lock of this user's settings folder, or hands the command line to the
    // instance holding it, says so in one line on standard output and quits.
    bool initialiseApp() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    void timerCallback() override;

    // What the sleep listener reports (its thread): handed to the message thread as suspended
    // or resumed; the system may sleep once suspended has returned.
    void onSleepSignal (bool goingToSleep);

    MainWindow* getMainWindow() const { return mainWindow.get(); }
    SystemTrayComponent* getTrayIcon() const { return trayIcon.get(); }
    // The simulated network the program runs on (its devices' state, its room); null on hardware.
    std::shared_ptr<sim::SimNetwork> getSimulatedNetwork() const { return simulatedDevices; }

    // Where the program's parts come from; tests put their own in before initialise.
    std::function<std::unique_ptr<platform::SecretStore>()> makeSecretStore = platform::makeSecretStore;
    std::function<std::unique_ptr<platform::HidBackend>()> makeHardwareBackend = platform::makeHidapiBackend;
    // The MIDI devices, on the simulated network too (a controller is real hardware either way).
    std::function<std::unique_ptr<platform::MidiPorts>()> makeMidiPorts = platform::makeAlsaMidiPorts;
    // The companion application's loopback port.
    int companionPort = 10112;
    // How long the welcome picture shows; tests shorten it, as nothing they check lies under it.
    int splashScreenMs = 3000;

private:
    // The first-run migration: without a user settings file, the previous version's file
    // becomes it. `imported` when that file existed, whether or not the copy succeeded.
    struct PreviousSettings
    {
        bool imported = false;
        bool copied = false;
        juce::File file;
    };
    static PreviousSettings importPreviousSettings();
    void hideUi();
    void resumeUi();
    std::unique_ptr<MainWindow> makeMainWindow() const;

    // Repaints every window; made before the first and gone after the last.
    std::unique_ptr<platform::WindowRefreshClock> refreshClock;
    std::unique_ptr<SystemTrayComponent> trayIcon;
    juce::String windowName;
    std::unique_ptr<MainWindow> mainWindow;
    KeyboardCommands keyboardCommands { [this] { hideUi(); }, [this] { resumeUi(); } };

    std::unique_ptr<platform::UserInstanceLock> instanceLock;
    std::unique_ptr<ProgramCloudHook> cloudHook;
    std::shared_ptr<sim::SimNetwork> simulatedDevices;   // kept while the program runs on it
    std::unique_ptr<platform::MidiPorts> midiPorts;       // outlives the handler
    std::unique_ptr<MidiHandler> programMidiHandler;    // the one `midiHandler` points to
    std::unique_ptr<CompanionLink> companionLink;       // installed as the CompanionLinkHook
    std::unique_ptr<platform::QuitSignals> quitSignals;
    std::unique_ptr<platform::SleepListener> sleepListener;
    juce::Component::SafePointer<juce::SplashScreen> splashScreen;

    JUCE_DECLARE_NON_COPYABLE (TAVv4Application)
};
