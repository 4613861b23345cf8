// The menus' contents and the steps their items share.

#include "MainMenus.h"

#include "MainComponent.h"
#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceRecord.h"
#include "ui/common/CloudDialogs.h"
#include "ui/common/Makers.h"
#include "ui/common/SetupNotSaved.h"
#include "ui/common/ShellHost.h"
#include "ui/panel/MonitorControllerComponent.h"

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// Upper limit for the entries read into "Open Recent"; their ids run from fileFirstRecent to
// fileFirstRecent + 9.
constexpr int kMostRecentFiles = 10;

// One item of a group in which the current value is ticked: the menu item's id, the text that
// TRANS looks up, and the value compared with the setting. Changing a text also changes the key
// its translation is found by.
struct Choice
{
    int id;
    const char* text;
    int value;
};

// Values are in minutes, so "2 hour" is 120. The -1 of "Never Sleep" is a marker: buildSetupMenu
// ticks that item for a delay below 1.
const Choice kZpsDelays[] { { 21, "Never Sleep", -1 }, { 22, "2 min", 2 },    { 23, "10 min", 10 },  { 24, "30 min", 30 },
                            { 25, "1 hour", 60 },      { 26, "2 hour", 120 }, { 27, "3 hour", 180 }, { 28, "4 hour", 240 } };
const Choice kZpsSensitivities[] { { 31, "High", 0 }, { 32, "Medium", 1 }, { 33, "Low", 2 } };
// Values are in seconds and compared as they are with "toastPanelDelay_s"; -1 is also the
// fallback, so an absent setting ticks "Never".
const Choice kPanelDelays[] { { 4, "Never", -1 }, { 5, "For 2sec.", 2 }, { 6, "For 3sec.", 3 }, { 7, "For 4sec.", 4 }, { 8, "For 5sec.", 5 } };
// A text's place in this array is both the stored "toastPanelLocation" and the offset of its item
// id from settingsPanelLeftTop: "Center Center" is 4. Reordering the texts would give stored
// locations another meaning.
const char* const kPanelPositions[] { "Left Top",      "Left Center",  "Left Bottom",   "Center Top.", "Center Center",
                                      "Center Bottom", "Right Top",    "Right Center",  "Right Bottom" };

bool storedBool (const char* key, bool fallback)
{
    return appProperties != nullptr ? appProperties->getBoolValue (key, fallback) : fallback;
}

// The fallback serves an absent key only; a stored text that does not start with a number reads as
// 0.
int storedInt (const char* key, int fallback)
{
    return appProperties != nullptr ? appProperties->getValue (key, juce::String (fallback)).getIntValue() : fallback;
}

juce::String storedText (const char* key, const char* fallback)
{
    return appProperties != nullptr ? appProperties->getValue (key, fallback) : juce::String (fallback);
}

// The title of a level submenu: the translated name, " : ", the level and "dB".
juce::String levelTitle (const char* name, float level)
{
    return TRANS (name) + " : " + devicerecord::formatDecimal (level) + "dB";
}
} // namespace

// Runs while MainComponent is still under construction, so it may only keep the reference to it
// and must not call it.
MainMenus::MainMenus (MainController& controllerToUse, MainComponent& mainToUse, std::function<void()> quit)
    : controller (controllerToUse), main (mainToUse), requestQuit (std::move (quit))
{
}

// A name's position is the index the framework later passes to build and run, so the order here
// must agree with the menu constants they switch on.
juce::StringArray MainMenus::names()
{
    return { TRANS ("File"), TRANS ("Group Preset"), TRANS ("Setup"), TRANS ("Settings"), TRANS ("Services"), TRANS ("Help") };
}

// Gathers what the menus show into a plain copy, so the menus are built without holding the node
// list lock. Without a setup the fields read from it keep their defaults, while the page, login,
// recent files and loudness are filled in already.
MenuState MainMenus::readState()
{
    MenuState state;
    state.monitorPageShown = monitorPage() != nullptr;
    state.loggedIn = controller.loggedIn.load();
    if (state.loggedIn)
        state.userName = controller.userName();
    for (int index = 0; index < kMostRecentFiles; ++index)
    {
        juce::String path;
        // The first index without a file ends the list, so item ids and recent-file indices stay
        // in step without gaps.
        if (! controller.getRecentFile (index, path))
            break;
        state.recentFiles.add (path);
    }

    int signal = 0, target = 0;
    // Called before the lock below is taken. Only the calibrated loudness is kept; signal and
    // target are there because the call needs somewhere to write them.
    controller.getActiveGroupLoudness (signal, target, state.calibratedLoudness);

    const Lock lock (controller.nodeListMutex);
    const SetupModel* setup = controller.getSetupModel();
    if (setup == nullptr)
        return state;
    // An active group alone is not enough: the group items also need the monitor page. An index of
    // 0 or below counts as no usable group.
    state.groupUsable = state.monitorPageShown && setup->getActiveGroupIndex() > 0;
    state.groupCount = setup->groupCount();
    state.zpsDelay = (int) setup->getZpsDelay();
    state.zpsSensitivity = (int) setup->getZpsSensitivity();
    state.signalDetectionEnabled = setup->signalDetectionEnabled;
    state.automaticPowerUp = setup->automaticPowerUp;
    state.automaticShutDown = setup->automaticShutDown;
    state.shutDownGroupOffDevices = setup->shutDownGroupOffDevices;
    state.powerMateEnabled = setup->isPowerMateEnabled();
    state.rfRemoteEnabled = setup->rfRemoteEnabled;
    state.startupLevel = setup->startupLevel;
    state.startupLevelEnabled = setup->startupLevelEnabled;
    state.maxLevelLimit = setup->getMaxLevelLimit();
    state.ledOff = setup->getLedState() == 1;
    return state;
}

// Reads the state anew for each menu opened, so ticks and disabled items follow changes made
// elsewhere. The settings menu needs no such state: it reads the user settings itself.
juce::PopupMenu MainMenus::build (int menuIndex)
{
    switch (menuIndex)
    {
        case fileMenu:        return buildFileMenu (readState());
        case groupPresetMenu: return buildGroupPresetMenu (readState());
        case setupMenu:       return buildSetupMenu (readState());
        case settingsMenu:    return buildSettingsMenu (main.getLanguageList().getAllKeys());
        case servicesMenu:    return buildServicesMenu (readState());
        case helpMenu:        return buildHelpMenu (readState());
        default:              return {};
    }
}

// The result tells MainComponent whether to have the menus rebuilt. Only a file item can return
// false; the other menus give true, whatever became of their item.
bool MainMenus::run (int itemId, int menuIndex)
{
    switch (menuIndex)
    {
        case fileMenu:        return runFileItem (itemId);
        case groupPresetMenu: runGroupPresetItem (itemId); break;
        case setupMenu:       runSetupItem (itemId); break;
        case settingsMenu:    runSettingsItem (itemId); break;
        case servicesMenu:    runServicesItem (itemId); break;
        case helpMenu:        runHelpItem (itemId); break;
        default:              break;
    }
    return true;
}

// Items that work on the open setup are enabled only while the monitor page is shown; opening,
// importing and leaving are possible from any page.
juce::PopupMenu MainMenus::buildFileMenu (const MenuState& state)
{
    juce::PopupMenu menu;
    menu.addItem (fileNew, TRANS ("New"), state.monitorPageShown);
    menu.addSeparator();
    menu.addItem (fileOpen, TRANS ("Open..."));
    juce::PopupMenu recent;
    // The offset from fileFirstRecent is the index given to getRecentFile, so the third file has
    // fileFirstRecent + 2.
    for (int index = 0; index < state.recentFiles.size(); ++index)
        recent.addItem (fileFirstRecent + index, state.recentFiles[index]);
    menu.addSubMenu (TRANS ("Open Recent"), recent);
    menu.addSeparator();
    menu.addItem (fileSave, TRANS ("Save"), state.monitorPageShown);
    menu.addItem (fileSaveAs, TRANS ("Save As..."), state.monitorPageShown);
    menu.addSeparator();
    menu.addItem (fileOpenFromCloud, TRANS ("Open from Cloud"));
    menu.addItem (fileSaveToCloud, TRANS ("Save to Cloud"), state.monitorPageShown);
    menu.addSeparator();
    menu.addItem (fileImport, TRANS ("Import Setup..."));
    menu.addSeparator();
    menu.addItem (fileExit, TRANS ("Exit"));
    return menu;
}

// One flag governs the whole menu, so without a usable group its items are shown but disabled.
juce::PopupMenu MainMenus::buildGroupPresetMenu (const MenuState& state)
{
    const bool usable = state.groupUsable;
    juce::PopupMenu menu;
    menu.addItem (groupAdd, TRANS ("Add"), usable);
    menu.addItem (groupDuplicate, TRANS ("Duplicate"), usable);
    menu.addItem (groupEdit, TRANS ("Edit"), usable);
    menu.addItem (groupCalibrate, TRANS ("Calibrate"), usable);
    menu.addSeparator();
    menu.addItem (groupDelete, TRANS ("Delete"), usable);
    menu.addSeparator();
    menu.addItem (groupProfiler, TRANS ("Tonal Balance Profiler"), usable);
    menu.addItem (groupLoudnessCalibration, TRANS ("Standard Loudness SPL Calibration"), usable);
    menu.addItem (groupWooferCalibration, TRANS ("Woofer System Calibration"), usable);
    juce::PopupMenu presets;
    // The first preset is the level the loudness calibration would otherwise set.
    presets.addItem (groupSetPreset1, TRANS ("Set Current Level to Preset1"), usable && state.calibratedLoudness <= -120.0f);
    presets.addItem (groupSetPreset2, TRANS ("Set Current Level to Preset2"), usable);
    menu.addSubMenu (TRANS ("Set Preset Levels"), presets, usable);
    menu.addSeparator();
    menu.addItem (groupStore, TRANS ("Store to Loudspeakers"), usable);
    menu.addSeparator();
    menu.addItem (groupSummary, TRANS ("View Summary"), usable);
    return menu;
}

// Builds the submenus first and attaches them at the end; addSubMenu takes a copy, so an item
// added to a submenu afterwards would not appear.
juce::PopupMenu MainMenus::buildSetupMenu (const MenuState& state)
{
    juce::PopupMenu delays;
    // A delay of 0 or -1 ticks "Never Sleep", 60 ticks "1 hour", and a value outside the table,
    // such as 45, ticks nothing.
    for (const auto& choice : kZpsDelays)
        delays.addItem (choice.id, TRANS (choice.text), true,
                        choice.value < 0 ? state.zpsDelay < 1 : state.zpsDelay == choice.value);
    juce::PopupMenu sensitivities;
    for (const auto& choice : kZpsSensitivities)
        sensitivities.addItem (choice.id, TRANS (choice.text), true, state.zpsSensitivity == choice.value);
    juce::PopupMenu power;
    power.addSubMenu (TRANS ("ZPS Delay"), delays, state.monitorPageShown);
    power.addSubMenu (TRANS ("ZPS Sensitivity"), sensitivities, state.monitorPageShown);
    power.addItem (setupZpsWithTav, TRANS ("Enable ZPS with TAV Online"), true, state.signalDetectionEnabled);

    juce::PopupMenu startup;
    startup.addItem (setupStartupLevelToCurrent, TRANS ("Set to Current Level"));
    startup.addItem (setupStartupLevelEnabled, TRANS ("Startup Level Enabled"), true, state.startupLevelEnabled);
    juce::PopupMenu maxLevel;
    maxLevel.addItem (setupMaxLevelToCurrent, TRANS ("Set to Current Level"));
    maxLevel.addItem (setupMaxLevelRemove, TRANS ("Remove"));
    juce::PopupMenu leds;
    // Both items follow the same flag, so exactly one of them is ticked.
    leds.addItem (setupLedOn, TRANS ("On"), true, ! state.ledOff);
    leds.addItem (setupLedOff, TRANS ("Off"), true, state.ledOff);

    juce::PopupMenu menu;
    menu.addSubMenu (TRANS ("RUX System Power"), power);
    menu.addSeparator();
    menu.addItem (setupAutomaticPowerUp, TRANS ("Automatic Wake Up System with TAV"), true, state.automaticPowerUp);
    menu.addItem (setupAutomaticShutDown, TRANS ("Automatic Shut Down System with TAV"), true, state.automaticShutDown);
    menu.addSeparator();
    menu.addItem (setupShutDownGroupOff, TRANS ("Shut Down Group Off Monitors"), true, state.shutDownGroupOffDevices);
    menu.addItem (setupUsbController, TRANS ("Enable USB Controller"), true, state.powerMateEnabled);
    menu.addItem (setupRfRemote, TRANS ("Enable RF Remote"), true, state.rfRemoteEnabled);
    menu.addSeparator();
    // The level stands in the submenu's title, so the current value can be read without opening
    // it.
    menu.addSubMenu (levelTitle ("System Startup Level", state.startupLevel), startup);
    menu.addSubMenu (levelTitle ("Max Level Restriction", state.maxLevelLimit), maxLevel);
    menu.addSeparator();
    menu.addSubMenu (TRANS ("LED State"), leds);
    menu.addSeparator();
    menu.addItem (setupEditLayout, TRANS ("Edit Layout"), state.monitorPageShown);
    return menu;
}

// The fallbacks used here decide what is ticked before the user has chosen anything, so they must
// agree with those used where the settings take effect.
juce::PopupMenu MainMenus::buildSettingsMenu (const juce::StringArray& languages)
{
    // Case is ignored, as it is when MainComponent chooses the look and feel.
    const bool dark = storedText ("theme", "dark").equalsIgnoreCase ("dark");
    juce::PopupMenu theme;
    theme.addItem (settingsDarkTheme, TRANS ("Use Dark Theme"), true, dark);
    theme.addItem (settingsLightTheme, TRANS ("Use Light Theme"), true, ! dark);

    const int delay = storedInt ("toastPanelDelay_s", -1);
    juce::PopupMenu visible;
    for (const auto& choice : kPanelDelays)
        visible.addItem (choice.id, TRANS (choice.text), true, delay == choice.value);
    const int location = storedInt ("toastPanelLocation", 0);
    juce::PopupMenu position;
    for (int place = 0; place < (int) std::size (kPanelPositions); ++place)
        position.addItem (settingsPanelLeftTop + place, TRANS (kPanelPositions[place]), true, location == place);
    juce::PopupMenu levelPanel;
    levelPanel.addSubMenu (TRANS ("Visible"), visible);
    levelPanel.addSubMenu (TRANS ("Position"), position);

    // The same key and fallback as KeyboardCommands::shortcutsEnabled, so the tick matches what is
    // registered.
    const bool shortcuts = storedBool ("keyboardshortcutsenabled", false);
    juce::PopupMenu keys;
    keys.addItem (settingsShortcutsOn, TRANS ("Enabled"), true, shortcuts);
    keys.addItem (settingsShortcutsOff, TRANS ("Disabled"), true, ! shortcuts);

    const juce::String chosen = storedText ("language", "");
    juce::PopupMenu language;
    // The id carries the position in the list: in MainComponent's order "German" is at 4. The
    // names are shown untranslated because the tick compares them directly with the stored value.
    for (int index = 0; index < languages.size(); ++index)
        language.addItem (settingsFirstLanguage + index, languages[index], true, languages[index] == chosen);

    const bool tooltips = storedBool ("EnableTooltips", true);
    juce::PopupMenu tips;
    tips.addItem (settingsTooltipsOn, TRANS ("Enabled"), true, tooltips);
    tips.addItem (settingsTooltipsOff, TRANS ("Disabled"), true, ! tooltips);

    juce::PopupMenu menu;
    menu.addItem (settingsMidi, TRANS ("MIDI Settings"));
    menu.addSubMenu (TRANS ("Theme"), theme);
    menu.addSubMenu (TRANS ("Level Panel"), levelPanel);
    menu.addSubMenu (TRANS ("Keyboard shortcuts"), keys);
    menu.addSubMenu (TRANS ("Language"), language);
    menu.addSubMenu (TRANS ("Tooltips"), tips);
    menu.addSeparator();
    menu.addItem (settingsLevelMeters, TRANS ("Show Level Meters"), true, storedBool ("ShowLevelMeter", false));
    return menu;
}

// Login state decides both the first item's text and whether the others can be used. The account
// item has the same id either way, so its handler has to tell the two cases apart.
juce::PopupMenu MainMenus::buildServicesMenu (const MenuState& state)
{
    juce::PopupMenu menu;
    if (state.loggedIn)
        menu.addItem (servicesAccount, TRANS ("MyHovrin") + " (" + state.userName + ")");
    else
        menu.addItem (servicesAccount, TRANS ("Login to MyHovrin"));
    menu.addSeparator();
    menu.addItem (servicesReportOrder, TRANS ("KORVE Report Order"), state.loggedIn);
    menu.addItem (servicesRegistration, TRANS ("Product Registration"), state.loggedIn);
    menu.addSeparator();
    menu.addItem (servicesSupport, TRANS ("Get Support"), state.loggedIn);
    return menu;
}

// The online items are numbered from helpWebsite in the order of the names, and helpAddress is
// asked with the same id, so names and ids must be extended together.
juce::PopupMenu MainMenus::buildHelpMenu (const MenuState& state)
{
    static const char* const onlineNames[] { "Website", "YouTube", "Facebook", "Instagram", "Twitter", "LinkedIn" };
    // An item without an address would open nothing: it is shown disabled.
    juce::PopupMenu online;
    bool anyOnline = false;
    for (int index = 0; index < (int) std::size (onlineNames); ++index)
    {
        const bool hasAddress = helpAddress (helpWebsite + index).isNotEmpty();
        online.addItem (helpWebsite + index, TRANS (onlineNames[index]), hasAddress);
        anyOnline = anyOnline || hasAddress;
    }

    juce::PopupMenu menu;
    menu.addItem (helpManual, TRANS ("TAV Manual"));
    menu.addItem (helpVideos, TRANS ("Using TAV | The Complete Series (YouTube Video)"), helpAddress (helpVideos).isNotEmpty());
    menu.addSeparator();
    // With no address for any of the sites the submenu itself is disabled too.
    menu.addSubMenu (TRANS ("Hovrin Online"), online, anyOnline);
    menu.addSeparator();
    menu.addItem (helpExport, TRANS ("Export Setup to Desktop"), state.monitorPageShown);
    menu.addItem (helpAbout, TRANS ("About"));
    return menu;
}

// ---- shared steps ----

MonitorControllerComponent* MainMenus::monitorPage() const
{
    // Null both when another kind of page is shown and when there is none. Callers must not keep
    // the pointer past a page change, because setContentComponent deletes the old page.
    return dynamic_cast<MonitorControllerComponent*> (main.currentPage());
}

void MainMenus::showPage (std::unique_ptr<juce::Component> page)
{
    // Without a maker for the kind the page stays where it is.
    if (page != nullptr)
        main.setContentComponent (page.release());
}

// The result is read back from the main component, not taken from the maker: if no page was made,
// it is the monitor page already there, or null when another page is shown.
MonitorControllerComponent* MainMenus::showNewMonitorPage()
{
    showPage (uicommon::makePage (uicommon::PageKind::monitorControlPanel, controller));
    return monitorPage();
}

void MainMenus::showGroupPage()
{
    showPage (uicommon::makePage (uicommon::PageKind::group, controller));
}

void MainMenus::closeToolWindows()
{
    main.closeAllToolWindows ({});
}

// False means the file was not written and the user has already been told, so callers need no
// message of their own. It writes to the current path and does not test for an empty one.
bool MainMenus::writeSetup()
{
    // A failed save leaves the old file whole; the user is told before the step goes on.
    if (controller.WriteSetup (controller.getCurrentSetupPath(), false))
        return true;
    uicommon::showSetupNotSavedBox();
    return false;
}

// For steps that save along the way: a setup that has never been given a file is passed over. The
// result is dropped because writeSetup has already shown the failure.
void MainMenus::writeSetupWithPath()
{
    if (controller.getCurrentSetupPath().isNotEmpty())
        (void) writeSetup();
}

// The lock is held through the call, not just the look-up, so the setup cannot be changed under it
// by another holder of the lock. Without a setup nothing happens.
void MainMenus::setAllNormal()
{
    const Lock lock (controller.nodeListMutex);
    if (SetupModel* setup = controller.getSetupModel())
        setup->setAllNormal();
}

// Does nothing when no login maker is set. release() gives up ownership here, so the dialog
// component is in showDialog's hands from then on.
void MainMenus::showCloudLogin()
{
    if (const auto& makeLogin = uicommon::cloudDialogs().makeLogin)
        (void) main.showDialog (makeLogin (controller).release(), TRANS ("Hovrin Cloud Login"), 800, 650);
}

// Without an adapter there is no user level to ask for, and -60 stands in for it; callers cannot
// tell this from a real level of -60.
float MainMenus::currentLevel() const
{
    return controller.getAdapter() != nullptr ? controller.getUserLevel() : -60.0f;
}
