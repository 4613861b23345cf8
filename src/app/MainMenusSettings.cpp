// What the Settings and Services menus' items do: the user's preferences and the cloud.

#include "MainMenus.h"

#include "KeyboardCommands.h"
#include "Languages.h"
#include "MainComponent.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudOpen.h"
#include "ui/cloud/CloudSupport.h"
#include "ui/cloud/CloudUserSpace.h"
#include "ui/cloud/ProductRegistration.h"
#include "core/AppProperties.h"
#include "core/MainController.h"
#include "remote/MidiHandler.h"
#include "ui/remote/MidiSettingsComponent.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/calibration/RiVozComponent.h"
#include "ui/common/CloudDialogs.h"
#include "ui/common/Makers.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/panel/MonitorControllerComponent.h"

namespace
{
// The position in this table is the item's offset from settingsPanelNever: offset 0 stores -1 and
// offset 2 stores 3. The range test takes its length from the table, so a further delay needs only
// an entry here and a free item id.
constexpr int kPanelDelaySeconds[] { -1, 2, 3, 4, 5 };   // items 4 to 8

// Without a properties object the choice is dropped silently, so callers need no null check of
// their own.
void store (const char* key, const juce::var& value)
{
    if (appProperties != nullptr)
        appProperties->setValue (key, value);
}
} // namespace

// Items that form a run are handled by range, single items by the switch. The switch runs after
// the range tests in either case, so an id inside a range must not also be one of its cases.
void MainMenus::runSettingsItem (int itemId)
{
    // A language item is an offset into this key list, so the menu must number its languages in
    // the same order.
    const juce::StringArray languages = main.getLanguageList().getAllKeys();
    if (itemId >= settingsPanelNever && itemId < settingsPanelNever + (int) std::size (kPanelDelaySeconds))
        store ("toastPanelDelay_s", kPanelDelaySeconds[itemId - settingsPanelNever]);
    else if (itemId >= settingsPanelLeftTop && itemId <= settingsPanelLeftTop + 8)
        store ("toastPanelLocation", itemId - settingsPanelLeftTop);
    else if (itemId >= settingsFirstLanguage && itemId < settingsFirstLanguage + languages.size())
        chooseLanguage (languages[itemId - settingsFirstLanguage]);

    switch (itemId)
    {
        case settingsMidi:
            // The program's handler, which outlives every dialog; without one there is nothing to set.
            if (auto* handler = dynamic_cast<MidiHandler*> (midiHandler))
                (void) main.showDialog (new MidiSettingsComponent (*handler), TRANS ("TAV MIDI Settings"), 900, 750);
            else
                juce::Logger::writeToLog ("MIDI Settings: no MIDI handler");
            break;
        case settingsDarkTheme:
        case settingsLightTheme:
            chooseTheme (itemId == settingsDarkTheme);
            break;
        case settingsShortcutsOn:
        case settingsShortcutsOff:
            setShortcutsEnabled (itemId == settingsShortcutsOn);
            break;
        case settingsTooltipsOn:
        case settingsTooltipsOff:
            store ("EnableTooltips", itemId == settingsTooltipsOn);
            break;
        case settingsLevelMeters:
            // A missing key reads as false, so the first click stores true and the next one false.
            store ("ShowLevelMeter", ! (appProperties != nullptr && appProperties->getBoolValue ("ShowLevelMeter", false)));
            break;
        default:
            break;
    }
}

void MainMenus::chooseTheme (bool dark)
{
    HovrinLookAndFeel* chosen = dark ? main.getDarkLookAndFeel() : main.getLightLookAndFeel();
    // Stored first: the logo the look-and-feel change reloads follows the stored theme.
    store ("theme", dark ? "dark" : "light");
    // The window gets the look-and-feel directly, and the default covers components that find none
    // on themselves or a parent. Setting only one of the two would leave the other group in the
    // old theme.
    main.setLookAndFeel (chosen);
    juce::LookAndFeel::setDefaultLookAndFeel (chosen);
    applyLanguage();
}

void MainMenus::setShortcutsEnabled (bool enabled)
{
    if (appProperties != nullptr)
    {
        // Off is stored by removing the key, not by writing false, so a reader has to treat a
        // missing key as off.
        if (enabled)
            appProperties->setValue ("keyboardshortcutsenabled", true);
        else
            appProperties->removeValue ("keyboardshortcutsenabled");
    }
    // The command carries only its id, not the chosen state, so the property has to be written
    // before it is performed.
    if (auto* application = juce::JUCEApplication::getInstance())
        (void) application->perform (juce::ApplicationCommandTarget::InvocationInfo (KeyboardCommands::keypressEnableDisable));
}

// The order matters: the language is stored, then applied, and the page is rebuilt last, so that
// its texts are looked up after the change.
void MainMenus::chooseLanguage (const juce::String& language)
{
    store ("language", language);
    applyLanguage();
    rebuildPageForLanguage();
}

// Finds out what the shown page is, by its class or its component id, and builds a new one of the
// same kind. With no page, or one that no test matches, the layout page is built. A new kind of
// page needs a branch here, or a language change would replace it with the layout page.
void MainMenus::rebuildPageForLanguage()
{
    juce::Component* page = main.currentPage();
    // The support page is opened again through showDialog with its own title and size, so it
    // returns before showPage.
    if (dynamic_cast<CloudSupport*> (page) != nullptr)
    {
        (void) main.showDialog (new CloudSupport (controller), TRANS ("Hovrin Cloud Support"), 800, 650);
        return;
    }

    using uicommon::PageKind;
    std::unique_ptr<juce::Component> fresh;
    // A null page gives an empty id, and the casts of a null pointer give null as well, so no test
    // below needs a check of its own.
    const juce::String pageId = page != nullptr ? page->getComponentID() : juce::String();
    if (dynamic_cast<MonitorControllerComponent*> (page) != nullptr)
        fresh = uicommon::makePage (PageKind::monitorControlPanel, controller);
    else if (dynamic_cast<EditGroupComponent*> (page) != nullptr)
        fresh = uicommon::makePage (PageKind::group, controller);
    else if (pageId == "FitOra")
    {
        // The calibration page keeps its run: the working folder and the confirmation.
        uicommon::MakerArguments sameRun;
        // The calibration maker takes over the run from this page while it constructs the new one,
        // so the old page must still exist then; showPage is called only afterwards.
        sameRun.replacedPage = page;
        fresh = uicommon::makePage (PageKind::calibration, controller, sameRun);
    }
    else if (pageId == "Syncora")
        fresh = uicommon::makePage (PageKind::syncora, controller);
    else if (dynamic_cast<RiVozComponent*> (page) != nullptr)
        fresh = std::make_unique<RiVozComponent> (controller);
    else if (dynamic_cast<RefCalComponent*> (page) != nullptr)
        fresh = std::make_unique<RefCalComponent> (controller);
    else if (dynamic_cast<CloudLogin*> (page) != nullptr)
        fresh = std::make_unique<CloudLogin> (controller);
    else if (dynamic_cast<CloudOpen*> (page) != nullptr)
        fresh = std::make_unique<CloudOpen> (controller);
    else if (dynamic_cast<CloudUserSpace*> (page) != nullptr)
        fresh = std::make_unique<CloudUserSpace> (controller);
    else
    {
        // The layout maker passes this flag to the page's constructor. The Setup menu's layout
        // item sets it to true instead.
        uicommon::MakerArguments wizardMode;
        wizardMode.editMode = false;
        fresh = uicommon::makePage (PageKind::layout, controller, wizardMode);
    }
    showPage (std::move (fresh));
    main.repaint();
}

// Support opens with or without a login. The account item leads to the login page when nobody is
// logged in, while the report order and the registration do nothing in that case.
void MainMenus::runServicesItem (int itemId)
{
    if (itemId == servicesSupport)
        (void) main.showDialog (new CloudSupport (controller), TRANS ("TAV Support"), 800, 650);
    else if (itemId == servicesAccount)
    {
        if (! controller.loggedIn.load())
        {
            showCloudLogin();
            return;
        }
        // The maker may be unset, and the item then does nothing. Its result is released because
        // showDialog is given a raw pointer, as in the other calls here.
        if (const auto& makeUserInfo = uicommon::cloudDialogs().makeUserInfo)
            (void) main.showDialog (makeUserInfo (controller).release(), TRANS ("Hovrin Cloud Login Info"), 800, 650);
    }
    else if (itemId == servicesReportOrder && controller.loggedIn.load())
        checkKorveStatus();
    else if (itemId == servicesRegistration && controller.loggedIn.load())
        (void) main.showDialog (new ProductRegistration (controller), TRANS ("Hovrin Product Registration"), 800, 650);
}
