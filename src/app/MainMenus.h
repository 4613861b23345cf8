#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cloudrequest
{
struct Reply;
}

class MainComponent;
class MainController;
class MonitorControllerComponent;
class SetupModel;

// What the menus show, read once each time a menu is built.
struct MenuState
{
    bool monitorPageShown = false;
    bool groupUsable = false;   // an active group and the monitor page shown
    bool loggedIn = false;
    juce::String userName;
    juce::StringArray recentFiles;   // from the first entry up to the first empty one
    int groupCount = 0;
    float calibratedLoudness = -120.0f;
    int zpsDelay = 0;
    int zpsSensitivity = 0;
    bool signalDetectionEnabled = false;
    bool automaticPowerUp = false;
    bool automaticShutDown = false;
    bool shutDownGroupOffDevices = false;
    bool powerMateEnabled = false;
    bool rfRemoteEnabled = false;
    float startupLevel = -60.0f;
    bool startupLevelEnabled = false;
    float maxLevelLimit = 0.0f;
    bool ledOff = false;
};

// The main window's six menus: which items each holds, when they are enabled or ticked, and
// what a chosen item does. The item ids are those the menu bar hands back.
class MainMenus
{
public:
    enum Menu
    {
        fileMenu,
        groupPresetMenu,
        setupMenu,
        settingsMenu,
        servicesMenu,
        helpMenu,
    };

    enum FileItem
    {
        fileNew = 1,
        fileOpen = 2,
        fileSave = 3,
        fileSaveAs = 4,
        fileOpenFromCloud = 5,
        fileSaveToCloud = 6,
        fileImport = 7,
        fileExit = 8,
        fileFirstRecent = 20,   // to 29
    };

    enum GroupPresetItem
    {
        groupAdd = 1,
        groupDuplicate = 2,
        groupEdit = 3,
        groupCalibrate = 4,
        groupDelete = 5,
        groupProfiler = 6,
        groupStore = 7,
        groupLoudnessCalibration = 10,
        groupWooferCalibration = 11,
        groupSetPreset1 = 12,
        groupSetPreset2 = 13,
        groupSummary = 96,
    };

    enum SetupItem
    {
        setupAutomaticPowerUp = 1,
        setupAutomaticShutDown = 2,
        setupShutDownGroupOff = 3,
        setupUsbController = 6,
        setupMaxLevelToCurrent = 7,
        setupMaxLevelRemove = 8,
        setupStartupLevelToCurrent = 9,
        setupLedOn = 10,
        setupLedOff = 11,
        setupEditLayout = 12,
        setupRfRemote = 16,
        setupZpsNeverSleep = 21,   // to 28
        setupZpsHigh = 31,         // to 33
        setupZpsWithTav = 34,
        setupStartupLevelEnabled = 1976,
    };

    enum SettingsItem
    {
        settingsMidi = 1,
        settingsDarkTheme = 2,
        settingsLightTheme = 3,
        settingsPanelNever = 4,      // to 8
        settingsPanelLeftTop = 10,   // to 18
        settingsShortcutsOn = 19,
        settingsShortcutsOff = 20,
        settingsFirstLanguage = 21,   // to 30
        settingsTooltipsOn = 101,
        settingsTooltipsOff = 102,
        settingsLevelMeters = 103,
    };

    enum ServicesItem
    {
        servicesAccount = 1,
        servicesReportOrder = 2,
        servicesRegistration = 3,
        servicesSupport = 4,
    };

    enum HelpItem
    {
        helpManual = 1,
        helpVideos = 2,
        helpExport = 3,
        helpAbout = 4,
        helpWebsite = 10,   // to 15
    };

    // `requestQuit` is the framework's quit request (File > Exit).
    MainMenus (MainController& controller, MainComponent& main, std::function<void()> requestQuit);

    static juce::StringArray names();
    // The menu of that index, built afresh; empty outside 0 to 5.
    juce::PopupMenu build (int menuIndex);
    // Runs the item; false when the menus need no rebuild afterwards (the refused save).
    bool run (int itemId, int menuIndex);

    // The values the menus show, read now.
    MenuState readState();

    // The builders, from a state read before.
    static juce::PopupMenu buildFileMenu (const MenuState& state);
    static juce::PopupMenu buildGroupPresetMenu (const MenuState& state);
    static juce::PopupMenu buildSetupMenu (const MenuState& state);
    static juce::PopupMenu buildSettingsMenu (const juce::StringArray& languages);
    static juce::PopupMenu buildServicesMenu (const MenuState& state);
    static juce::PopupMenu buildHelpMenu (const MenuState& state);
    // The web address a Help item opens; empty while it is not chosen.
    static juce::String helpAddress (int itemId);

private:
    bool runFileItem (int itemId);
    void runGroupPresetItem (int itemId);
    void runSetupItem (int itemId);
    void runSettingsItem (int itemId);
    void runServicesItem (int itemId);
    void runHelpItem (int itemId);

    // ---- file ----
    void openSetup (const juce::String& path);
    // False when the chosen name was refused.
    bool saveSetupAs();
    void openFromCloud();
    // What the listing of Open from Cloud answered: the boxes or the dialog of the listed setups.
    void openFromCloudAnswered (const juce::String& status, const juce::String& count, const juce::String& listing);
    void saveToCloud();
    // What the space check of Save to Cloud answered: the boxes, the save window or the stored
    // listing of a full space.
    void saveToCloudAnswered (const juce::String& status, const juce::String& spaceStatus, const juce::String& listing);

    // ---- group presets ----
    // The information box when the setup holds as many group presets as it may; true then.
    bool refuseMoreGroups();
    void deleteGroup();
    void openProfiler();
    void setPresetToCurrentLevel (int which);

    // ---- setup options ----
    void setZpsDelay (int minutes);
    void setZpsSensitivity (int sensitivity);
    void changeSetup (const std::function<void (SetupModel&)>& change);
    // An option the item changes without writing the setup; `documentKey` names it in the
    // setup file.
    void changeSetupOption (const char* documentKey, const std::function<void (SetupModel&)>& change);
    // Writes the setup after an item that writes it changed the option `documentKey`: whole,
    // or that option alone while the page shown reads the setup back from its file; nothing
    // while the setup has no file yet.
    void writeSetupOption (const char* documentKey);
    // The option alone into the setup file; a failure shows the "Error" box.
    void writeSetupValueAlone (const char* documentKey);
    // Whether the page shown reads the open setup back from its file on its Cancel (and on a
    // quit there).
    bool pageReadsTheSetupFileBack() const;
    void setStartupLevelToCurrent();
    void setMaxLevelToCurrent();
    void removeMaxLevel();

    // ---- settings ----
    void chooseTheme (bool dark);
    void setShortcutsEnabled (bool enabled);
    void chooseLanguage (const juce::String& language);
    void rebuildPageForLanguage();

    // ---- services ----
    // The report order's status check behind a progress window, then its boxes or question.
    void checkKorveStatus();
    void korveStatusAnswered (const cloudrequest::Reply& reply);

    // ---- help ----
    void openManual();
    void exportToDesktop();

    // ---- shared steps ----
    MonitorControllerComponent* monitorPage() const;
    void showPage (std::unique_ptr<juce::Component> page);
    MonitorControllerComponent* showNewMonitorPage();
    void showGroupPage();
    void closeToolWindows();
    // Saves the setup to its current path (no data-folder copy); a failed save shows the
    // "Error" box and gives false.
    bool writeSetup();
    // The same, only when the setup has a path.
    void writeSetupWithPath();
    void setAllNormal();
    void showCloudLogin();
    float currentLevel() const;

    MainController& controller;
    MainComponent& main;
    std::function<void()> requestQuit;
};
