#include "MainPagesFixture.h"

#include "BinaryData.h"
#include "app/Languages.h"
#include "app/TAVv4Application.h"
#include "cloud/Utils.h"
#include "core/AppProperties.h"
#include "core/GroupRecord.h"
#include "devices/FilterBand.h"
#include "devices/ModelCatalogue.h"
#include "platform/AtomicFile.h"
#include "platform/DefaultProgram.h"
#include "platform/KnownFolders.h"
#include "core/MidiHandlerSeam.h"
#include "remote/MidiHandler.h"
#include "sim/cloud/CloudBackupService.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudLoginService.h"
#include "sim/cloud/CloudReportService.h"
#include "support/core/CloudStandInRig.h"
#include "sim/SimMidiPorts.h"
#include "sim/SimReferenceController.h"
#include "support/WireAndPauses.h"
#include "support/ui/RecordingCalibrationOwner.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/OptimizationProgressWindow.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudOpen.h"
#include "ui/cloud/CloudSupport.h"
#include "ui/common/ToolWindows.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/remote/MidiSettingsComponent.h"

#include <mutex>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Kind = uitest::ScriptedPrompts::Kind;
using Lock = std::lock_guard<NodeListLock>;
using Texts = std::vector<std::string>;

// The order matches the names in the menu bar, so a value serves directly as the menu index: file
// is 0 and help is 5. It is unscoped because the menu calls take plain ints.
enum Menu
{
    file,
    groupPreset,
    setup,
    settings,
    services,
    help
};

// The main component with its dialogs recorded (and kept) instead of shown, and the closing
// of tool windows noted; tool windows open for real (only while a window is active).
class RecordingMainComponent : public MainComponent
{
public:
    RecordingMainComponent (MainController& controllerToUse, std::function<void()> quit)
        : MainComponent (controllerToUse, std::move (quit))
    {
    }

    // Takes ownership of the content and returns null instead of a window, so no dialog blocks the
    // test and the content stays available for inspection until the record is cleared.
    juce::DialogWindow* showDialog (juce::Component* content, const juce::String& title, int width, int height) override
    {
        dialogs.push_back ({ uitest::classNameOf (*content), title, width, height, std::unique_ptr<juce::Component> (content) });
        return nullptr;
    }

    void openInToolWindow (juce::Component* content, const juce::String& title, int ignored, int width, int height) override
    {
        // Only the class name and measures are kept; the content is passed on to the base call
        // below, so the record holds null and the name has to be read first.
        toolWindows.push_back ({ uitest::classNameOf (*content), title, width, height, nullptr });
        MainComponent::openInToolWindow (content, title, ignored, width, height);
    }

    void closeAllToolWindows (const juce::String& filter) override
    {
        // Noted before the base call, so a test can see that closing was requested even when no
        // tool window was open.
        closeFilters.add (filter);
        MainComponent::closeAllToolWindows (filter);
    }

    // These entries own their content, so clearing the list deletes the recorded dialogs.
    std::vector<uitest::RecordingShellHost::Opened> dialogs;
    std::vector<uitest::RecordingShellHost::Opened> toolWindows;
    juce::StringArray closeFilters;
};

// A dialog or tool window as "class | title | width x height".
juce::String opened (const uitest::RecordingShellHost::Opened& window)
{
    return window.className + " | " + window.title + " | " + juce::String (window.width) + " x " + juce::String (window.height);
}

// Counts reports that the menus changed. The command callback is pure virtual in the listener, so
// it needs an empty body.
struct MenuChanges : juce::MenuBarModel::Listener
{
    void menuBarItemsChanged (juce::MenuBarModel*) override { ++count; }
    void menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override {}
    int count = 0;
};

class MainMenusTest : public apptest::MainPagesFixture
{
protected:
    ~MainMenusTest() override
    {
        // Tool windows go first, while the component and controller they were opened from still
        // exist. The launcher, the write fault and the translations are global to the process and
        // would carry over into the next test.
        uicommon::closeToolWindows ({});
        main.reset();
        platform::setProgramLauncher ({});
        platform::setWriterFaultAfterBytes (-1);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    RecordingMainComponent& openMain()
    {
        // Deletes the old component before making the new one, so two never exist together.
        main.reset();
        main = std::make_unique<RecordingMainComponent> (rig.controller(), [this] { ++quits; });
        // A new component is a new menu model, so the listener has to be added again at each
        // opening. The count is not cleared here.
        main->addListener (&changes);
        return *main;
    }

    // The setup "A.rux" open and the main window on its monitor page.
    void startOnMonitorPage (uitest::PageRig::AddressOne addressOne = uitest::PageRig::AddressOne::adapter)
    {
        start (addressOne);
        // Has to come before openMain(), because the component picks its monitor page from the
        // setup that is open while it is built.
        setupFile = openSetupFile ("A.rux");
        rig.controllerRig.passes (1);   // links the adapter again after the read
        openMain();
        ASSERT_EQ (pageId(), "MonitorController");
    }

    // An empty id stands for no page, so a comparison fails cleanly instead of reading through
    // null.
    juce::String pageId() { return main->currentPage() != nullptr ? main->currentPage()->getComponentID() : juce::String(); }

    // The item of that id in the menu, built now; its copy outlives the menu.
    std::optional<juce::PopupMenu::Item> item (int menu, int id)
    {
        // The menu is a local and its items end with it, which is why the match is returned as a
        // copy and not as a pointer.
        const juce::PopupMenu built = main->getMenuForIndex (menu, {});
        // The true makes the search go into submenus as well. The first item with the id wins.
        for (juce::PopupMenu::MenuItemIterator it (built, true); it.next();)
            if (it.getItem().itemID == id)
            {
                // Only text, id, enabled and ticked are carried over; a caller that needs a
                // submenu has to walk the menu itself.
                juce::PopupMenu::Item copy;
                copy.text = it.getItem().text;
                copy.itemID = id;
                copy.isEnabled = it.getItem().isEnabled;
                copy.isTicked = it.getItem().isTicked;
                return copy;
            }
        return std::nullopt;
    }

    bool enabled (int menu, int id)
    {
        const auto found = item (menu, id);
        // An id that is not in the menu fails the test here. Without this, an expectation of
        // "disabled" would pass for an item that does not exist.
        EXPECT_TRUE (found.has_value()) << "menu " << menu << " item " << id;
        return found.has_value() && found->isEnabled;
    }

    // The ids of the ticked items among `ids`.
    std::vector<int> ticked (int menu, std::initializer_list<int> ids)
    {
        std::vector<int> result;
        // The result keeps the order of the ids given. An id that is not in the menu is passed
        // over without a failure and counts as not ticked.
        for (const int id : ids)
            if (const auto found = item (menu, id); found.has_value() && found->isTicked)
                result.push_back (id);
        return result;
    }

    // The model takes the item id first and the menu index second, the reverse of this helper. The
    // call goes straight to the handler, so it also reaches items shown as disabled.
    void choose (int menu, int id) { main->menuItemSelected (id, menu); }

    // Runs the messages the menu bar model posts; the count of "items changed" reports since the last call.
    int takeMenuChanges()
    {
        // The model reports changes asynchronously and merges several pending ones into a single
        // report, so messages must run before the count is read. Reading it also sets it back to
        // 0.
        uitest::pump (20);
        return std::exchange (changes.count, 0);
    }

    SetupModel& setupModel() { return rig.setup(); }

    // Takes the node list lock itself, so the tests call it outside their own locked scopes.
    int groupCount()
    {
        const Lock lock (rig.controller().nodeListMutex);
        return setupModel().groupCount();
    }

    void addGroups (int count)
    {
        // One lock covers the whole loop, so the groups appear together. A count of 0 adds
        // nothing.
        const Lock lock (rig.controller().nodeListMutex);
        for (int i = 0; i < count; ++i)
            setupModel().addGroup();
    }

    // With nothing shown, the test fails and an empty record is returned, because back() on an
    // empty vector is undefined. The reference points into the list, so it must not be kept across
    // another prompt or a clear().
    const uitest::ScriptedPrompts::Shown& lastShown()
    {
        static const uitest::ScriptedPrompts::Shown none {};
        EXPECT_FALSE (rig.prompts.shown.empty());
        return rig.prompts.shown.empty() ? none : rig.prompts.shown.back();
    }

    // Declared before main, so it is destroyed after the component that holds it as a listener.
    MenuChanges changes;
    std::unique_ptr<RecordingMainComponent> main;
    juce::File setupFile;
    int quits = 0;
};

// ---- enabled and ticked ----

TEST_F (MainMenusTest, EnabledOnTheLayoutAndTheMonitorPage)
{
    start();
    rig.controller().newSetup();
    openMain();
    ASSERT_EQ (pageId(), "CreateLayout");

    // The flag is the state expected on the layout page. On the monitor page these same items are
    // expected to be enabled, apart from Group Preset 12, which has its own check.
    struct Case
    {
        int menu;
        int id;
        bool onLayoutPage;
    };
    const Case cases[] = {
        { file, 1, false },   { file, 3, false },   { file, 4, false },  { file, 6, false },  { setup, 12, false },
        { help, 3, false },   { file, 2, true },    { file, 5, true },   { file, 7, true },   { file, 8, true },
        { groupPreset, 1, false }, { groupPreset, 2, false }, { groupPreset, 3, false }, { groupPreset, 4, false },
        { groupPreset, 5, false }, { groupPreset, 6, false }, { groupPreset, 10, false }, { groupPreset, 11, false }, { groupPreset, 12, false },
        { groupPreset, 13, false }, { groupPreset, 7, false }, { groupPreset, 96, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (enabled (c.menu, c.id), c.onLayoutPage) << "menu " << c.menu << " item " << c.id;
    const juce::PopupMenu fileMenu = main->getMenuForIndex (file, {});
    bool recentFound = false;
    // This iterator stays on the top level, so a submenu appears as one item with a subMenu
    // pointer.
    for (juce::PopupMenu::MenuItemIterator it (fileMenu); it.next();)
        recentFound = recentFound || (it.getItem().text == "Open Recent" && it.getItem().subMenu != nullptr);
    EXPECT_TRUE (recentFound) << "(the framework shows a submenu without items disabled)";

    (void) openSetupFile ("A.rux");
    openMain();
    ASSERT_EQ (pageId(), "MonitorController");
    for (const auto& c : cases)
    {
        // Left out because this item depends on the group's stored loudness as well as on the
        // page; the next loop sets that value.
        if (! (c.menu == groupPreset && c.id == 12))
        {
            EXPECT_TRUE (enabled (c.menu, c.id)) << "menu " << c.menu << " item " << c.id;
        }
    }

    // With a stored value of -100 the item is disabled, and with -120 it is enabled.
    for (const float calibrated : { -100.0f, -120.0f })
    {
        {
            // The lock ends with this inner block, before enabled() builds the menu.
            const Lock lock (rig.controller().nodeListMutex);
            rig.controller().getActiveGroup()->setLoudness (0, 0, calibrated);
        }
        EXPECT_EQ (enabled (groupPreset, 12), calibrated <= -120.0f) << calibrated;
    }
    // Index 6 is one past Help and gives an empty menu.
    EXPECT_EQ (main->getMenuForIndex (6, {}).getNumItems(), 0);
}

TEST_F (MainMenusTest, Ticks)
{
    startOnMonitorPage();
    // These are the ticks for preferences that have not been stored, one in each of the four sets
    // of alternatives.
    EXPECT_EQ (ticked (settings, { 4, 5, 6, 7, 8 }), std::vector<int> { 4 }) << "level panel never visible";
    EXPECT_EQ (ticked (settings, { 10, 11, 12, 13, 14, 15, 16, 17, 18 }), std::vector<int> { 10 });
    EXPECT_EQ (ticked (settings, { 19, 20 }), std::vector<int> { 20 });
    EXPECT_EQ (ticked (settings, { 101, 102 }), std::vector<int> { 101 });

    const std::initializer_list<int> delays { 21, 22, 23, 24, 25, 26, 27, 28 };
    // A delay of -1 ticks item 21 and 30 ticks item 24. No item offers 45, so nothing is ticked
    // for it.
    for (const auto& [minutes, expected] : std::vector<std::pair<int, std::vector<int>>> { { -1, { 21 } }, { 30, { 24 } }, { 45, {} } })
    {
        {
            const Lock lock (rig.controller().nodeListMutex);
            setupModel().setZpsDelay ((float) minutes);
        }
        EXPECT_EQ (ticked (setup, delays), expected) << minutes;
    }

    rig.properties.removeValue ("theme");
    EXPECT_EQ (ticked (settings, { 2, 3 }), std::vector<int> { 2 }) << "dark by default";
    rig.properties.setValue ("theme", "automatic");
    // Item 3 is ticked for "automatic" too, so its tick does not prove that the stored theme is
    // "light".
    EXPECT_EQ (ticked (settings, { 2, 3 }), std::vector<int> { 3 });
    rig.properties.setValue ("theme", "DARK");
    EXPECT_EQ (ticked (settings, { 2, 3 }), std::vector<int> { 2 });

    // Ids 21 to 30 follow the order of the language list: German is fifth, hence 25. The Setup
    // menu uses 21 to 28 for its delays, so an id means something only together with its menu.
    const std::initializer_list<int> languages { 21, 22, 23, 24, 25, 26, 27, 28, 29, 30 };
    EXPECT_TRUE (ticked (settings, languages).empty());
    EXPECT_EQ (item (settings, 25)->text, "German");
    rig.properties.setValue ("language", "German");
    EXPECT_EQ (ticked (settings, languages), std::vector<int> { 25 });
    // The language must match exactly, whereas the theme above was accepted in capitals.
    rig.properties.setValue ("language", "german");
    EXPECT_TRUE (ticked (settings, languages).empty()) << "exact text";
}

TEST_F (MainMenusTest, RecentFilesUpToTheFirstEmptyEntry)
{
    startOnMonitorPage();
    // An entry's id is 20 plus its index. The empty third entry ends the list, so the fourth is
    // not offered although it has a path.
    rig.controller().recentFiles = { "/S/One.rux", "/S/Two #2.rux", "", "/S/Four.rux" };
    const juce::PopupMenu fileMenu = main->getMenuForIndex (file, {});
    juce::StringArray recent;
    for (juce::PopupMenu::MenuItemIterator it (fileMenu); it.next();)
        if (it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                recent.add (juce::String (sub.getItem().itemID) + " " + sub.getItem().text);
    EXPECT_EQ (recent, juce::StringArray ({ "20 /S/One.rux", "21 /S/Two #2.rux" }));
}

TEST_F (MainMenusTest, LevelSubmenuTitlesAndStartupLevelTick)
{
    startOnMonitorPage();
    {
        const Lock lock (rig.controller().nodeListMutex);
        // The title shows -12.5 with its decimal, while the limit of -10.0 appears as -10 without
        // one.
        setupModel().startupLevel = -12.5f;
        setupModel().setMaxLevelLimit (-10.0f);
        // Switched off so that the item starts without a tick and the pick below has to set it.
        setupModel().startupLevelEnabled = false;
    }
    const juce::PopupMenu menu = main->getMenuForIndex (setup, {});
    juce::StringArray submenus;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            submenus.add (it.getItem().text);
    EXPECT_EQ (submenus, juce::StringArray ({ "RUX System Power", "System Startup Level : -12.5dB", "Max Level Restriction : -10dB",
                                              "LED State" }));
    EXPECT_TRUE (ticked (setup, { 1976 }).empty());
    choose (setup, 1976);
    EXPECT_EQ (ticked (setup, { 1976 }), std::vector<int> { 1976 });
}

// ---- File ----

TEST_F (MainMenusTest, NewSavesEntersLayoutModeAndShowsTheWizard)
{
    startOnMonitorPage();
    // With the file gone from disk, finding it again after the pick proves that the open setup was
    // written.
    ASSERT_TRUE (setupFile.deleteFile());
    // Has to be in place before the pick, as it records frames and pauses while they happen.
    testsupport::WireAndPauses wire (rig.controllerRig.network());
    choose (file, 1);
    EXPECT_EQ (main->closeFilters, juce::StringArray ({ "" }));
    EXPECT_TRUE (setupFile.existsAsFile()) << "the open setup is saved first";
    const auto events = wire.withCommand (0x1F);
    ASSERT_GE (events.size(), 2u);
    // Order matters here: the frame goes out first, and the pause follows it.
    EXPECT_EQ (events[0], "FF 1F 00 00 08");
    EXPECT_EQ (events[1], "pause 150");
    for (const auto& node : rig.controllerRig.nodes())
        EXPECT_EQ (node->state(), "layout");
    // The new setup has no file yet, so the current path is empty.
    EXPECT_EQ (rig.controller().getCurrentSetupPath(), "");
    EXPECT_EQ (pageId(), "CreateLayout");
    EXPECT_EQ (takeMenuChanges(), 1);
}

TEST_F (MainMenusTest, OpenOpenRecentAndImport)
{
    startOnMonitorPage();
    const juce::File other = openSetupFile ("B.rux");
    // Opening B made it the current setup. Reading A again puts the controller back, and the
    // component is rebuilt on that state.
    ASSERT_TRUE (rig.controller().ReadSetup (setupFile.getFullPathName()));
    openMain();

    // Open: the chooser, the current setup saved, the chosen one read, a new monitor page.
    ASSERT_TRUE (setupFile.deleteFile());
    // One scripted file serves one chooser. The pick further down finds none left and so counts as
    // cancelled.
    rig.prompts.files = { other };
    // Becomes null once the old page is deleted, which tells a new monitor page from the old one
    // although both have the same id.
    juce::Component::SafePointer<juce::Component> before (main->currentPage());
    choose (file, 2);
    const auto& chooser = rig.prompts.shown.at (0);
    EXPECT_EQ (chooser.kind, Kind::openChooser);
    EXPECT_EQ (chooser.title, "TAV - Open the RUX File...");
    EXPECT_EQ (chooser.folder.getFullPathName(), rig.controller().getSetupFilesFolder());
    EXPECT_EQ (chooser.text, "*.rux");
    EXPECT_TRUE (setupFile.existsAsFile());
    EXPECT_EQ (rig.controller().getCurrentSetupPath(), other.getFullPathName());
    EXPECT_EQ (before, nullptr);
    EXPECT_EQ (pageId(), "MonitorController");

    // Open cancelled: nothing read, the page stays.
    rig.prompts.shown.clear();
    before = main->currentPage();
    choose (file, 2);
    EXPECT_EQ (before.getComponent(), main->currentPage());
    EXPECT_EQ (rig.controller().getCurrentSetupPath(), other.getFullPathName());

    // Open Recent: entry 1 of the list.
    rig.controller().recentFiles = { other.getFullPathName(), setupFile.getFullPathName() };
    // Id 21 is 20 + 1, the second entry of the list, so A is opened again.
    choose (file, 21);
    EXPECT_EQ (rig.controller().getCurrentSetupPath(), setupFile.getFullPathName());
    EXPECT_EQ (pageId(), "MonitorController");

    // A file that cannot be read still ends on a monitor page.
    const juce::File broken = rig.controllerRig.folders.at ("S/Broken.rux");
    ASSERT_TRUE (broken.replaceWithText ("not a setup"));
    rig.prompts.files = { broken };
    before = main->currentPage();
    choose (file, 2);
    // The page is rebuilt even though the read failed, while the current path still names the
    // setup that was open before.
    EXPECT_EQ (before, nullptr);
    EXPECT_EQ (pageId(), "MonitorController");
    EXPECT_EQ (rig.controller().getCurrentSetupPath(), setupFile.getFullPathName());

    // Import: the previous version's folder.
    rig.prompts.shown.clear();
    // No file is scripted, so the import is cancelled and only the chooser's title, folder and
    // filter are checked.
    rig.prompts.files = {};
    choose (file, 7);
    EXPECT_EQ (lastShown().title, "TAV - Import Setup...");
    EXPECT_EQ (lastShown().folder.getFullPathName(), rig.controller().getLegacySetupFolder());
    EXPECT_EQ (lastShown().text, "*.rux");
}

TEST_F (MainMenusTest, SaveAs)
{
    startOnMonitorPage();
    // The data folder sits beside the setup and is named with an underscore and the setup's name:
    // "_A" for "A.rux", "_Mix 1" for "Mix 1.rux".
    const juce::File dataFolder = rig.controllerRig.folders.at ("S/_A");
    ASSERT_TRUE (dataFolder.getChildFile ("Group_1").createDirectory());
    ASSERT_TRUE (dataFolder.getChildFile ("Group_1/levels.txt").replaceWithText ("1"));
    (void) takeMenuChanges();

    // A refused name: the box, nothing written, the page kept and the menus left alone.
    const juce::File refused = rig.controllerRig.folders.at ("S/Mix #1.rux");
    // The name contains "#", one of the characters the error box lists.
    rig.prompts.files = { refused };
    juce::Component::SafePointer<juce::Component> before (main->currentPage());
    choose (file, 4);
    // The chooser comes first and the error box second; both are indexed below, so the count is a
    // fatal check.
    ASSERT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (rig.prompts.shown[0].kind, Kind::saveChooser);
    EXPECT_EQ (rig.prompts.shown[0].title, "TAV - Save As...");
    EXPECT_EQ (rig.prompts.shown[0].folder.getFullPathName(), rig.controller().getSetupFilesFolder());
    EXPECT_EQ (rig.prompts.shown[0].text, "*.rux");
    EXPECT_TRUE (rig.prompts.shown[0].warnAboutOverwriting);
    EXPECT_EQ (rig.prompts.shown[1].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.prompts.shown[1].title, "Error");
    EXPECT_EQ (rig.prompts.shown[1].text,
               "Setup name contains invalid charaters, please type in a name without special characters.\n"
               "\\ / : * ? | < > \" # % & { } $ ! ' @ + = `");
    EXPECT_FALSE (refused.exists());
    EXPECT_EQ (before.getComponent(), main->currentPage());
    EXPECT_EQ (takeMenuChanges(), 0);

    // A valid name: written with the data folder copied, then a new monitor page.
    const juce::File saved = rig.controllerRig.folders.at ("S/Mix 1.rux");
    rig.prompts.files = { saved };
    choose (file, 4);
    EXPECT_TRUE (saved.existsAsFile());
    // The file lies one folder down, so this shows that the copy includes subfolders and their
    // contents.
    EXPECT_TRUE (rig.controllerRig.folders.at ("S/_Mix 1/Group_1/levels.txt").existsAsFile());
    EXPECT_EQ (rig.controller().getCurrentSetupPath(), saved.getFullPathName());
    EXPECT_EQ (before, nullptr);
    EXPECT_EQ (takeMenuChanges(), 1);

    // Cancelled: a new monitor page all the same.
    rig.prompts.files = {};
    // A cancelled chooser replaces the page, unlike the refused name above, which kept it.
    before = main->currentPage();
    choose (file, 4);
    EXPECT_EQ (before, nullptr);
    EXPECT_EQ (pageId(), "MonitorController");
}

// Every save that fails is told with one box, and what needs the save stops: Save As keeps the
// page, the wizard keeps its last page, the optimisation applies and confirms nothing. The
// writes go below a plain file, where no file can be made.
TEST_F (MainMenusTest, FailedSavesAreTold)
{
    startOnMonitorPage();
    const juce::File plainFile = rig.controllerRig.folders.at ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    // Nothing can be created below a plain file, whatever rights the tests run with.
    const juce::File unwritable = plainFile.getChildFile ("A.rux");
    uitest::RecordingCalibrationOwner owner;

    // makePage returns an owning pointer; release() hands the page to the main component, which
    // deletes it when the next page is set.
    const auto showPage = [this] (uicommon::PageKind kind) {
        main->setContentComponent (uicommon::makePage (kind, rig.controller()).release());
    };
    const auto monitorPage = [&] { showPage (uicommon::PageKind::monitorControlPanel); };
    const auto calibrationPage = [&] { showPage (uicommon::PageKind::calibration); };

    // prepare runs while the setup path is still writable, so building the page cannot add a
    // failure of its own. Then the path is switched and run does the failing save. A false
    // samePage only skips the check that the page object is unchanged.
    struct Case
    {
        const char* path;
        std::function<void()> prepare;   // before the setup's path is made unwritable
        std::function<void()> run;
        const char* pageAfter;
        bool samePage;
    };
    // Edit is the row that moves on: it reports the failed save and still opens the group page.
    // The other rows stay on the page object they started from.
    const Case cases[] = {
        { "File > Save", monitorPage, [&] { choose (file, 3); }, "MonitorController", true },
        { "File > Save As...", monitorPage,
          [&] {
              rig.prompts.files = { plainFile.getChildFile ("B.rux") };
              choose (file, 4);
          },
          "MonitorController", true },
        { "Group Preset > Edit, which saves first", monitorPage, [&] { choose (groupPreset, 3); }, "EditGroup", false },
        { "Setup > Automatic Wake Up, which saves after", monitorPage, [&] { choose (setup, 1); }, "MonitorController", true },
        { "the wizard's last save (Confirm FitOra)", calibrationPage,
          [&] {
              auto* page = dynamic_cast<CalibrateComponent*> (main->currentPage());
              ASSERT_NE (page, nullptr);
              // Marks the run as confirmed first, so that the button click below goes on to the
              // last save. triggerClick posts its click, which is why the loop runs messages after
              // run().
              page->confirmFitOra();
              page->skipButton.triggerClick();
          },
          "FitOra", true },
        { "the local optimisation's Save As", calibrationPage,
          [&] {
              // With no current path, the completion has to ask for a file name, and the scripted
              // answer lies below the plain file.
              rig.controller().currentSetupPath = {};
              rig.prompts.files = { plainFile.getChildFile ("B.rux") };
              // The run has ended well; its completion names the setup first.
              (new OptimizationProgressWindow (rig.controller(), owner, 1, 2, OptimizationProgressWindow::kLocalMethod))
                  ->threadComplete (false);
          },
          "FitOra", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Restores the writable path the previous row replaced.
        rig.controller().currentSetupPath = setupFile.getFullPathName();
        c.prepare();
        rig.controller().currentSetupPath = unwritable.getFullPathName();
        rig.prompts.shown.clear();
        juce::Component::SafePointer<juce::Component> before (main->currentPage());

        c.run();
        uitest::pump();

        // Choosers are recorded in the same list. A Save As row has a chooser and a box, so only
        // boxes are counted and one total fits every row.
        std::vector<uitest::ScriptedPrompts::Shown> boxes;
        for (const auto& shown : rig.prompts.shown)
            if (shown.kind == Kind::modalBox || shown.kind == Kind::asyncBox)
                boxes.push_back (shown);
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (boxes[0].title, "Error");
        EXPECT_EQ (boxes[0].text, "The setup could not be saved.");
        EXPECT_EQ (pageId(), c.pageAfter);
        if (c.samePage)
        {
            EXPECT_EQ (before.getComponent(), main->currentPage());
        }
        // A refused save must not leave a partial file behind either.
        EXPECT_FALSE (plainFile.getChildFile ("B.rux").exists());
    }
    // Counted over all rows: the failed save stopped the optimisation before it confirmed
    // anything. The group's calibration text, read below, must be untouched as well.
    EXPECT_EQ (owner.confirmations, 0);
    {
        const Lock lock (rig.controller().nodeListMutex);
        juce::String user, date;
        rig.controller().getActiveGroup()->getCalibrationTexts (user, date);
        EXPECT_FALSE (date.contains ("Calibrated")) << date;
    }
}

TEST_F (MainMenusTest, CloudItemsLoggedOutAskForTheLogin)
{
    startOnMonitorPage();
    rig.controller().loggedIn = false;
    choose (file, 6);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Action Required");
    EXPECT_EQ (rig.prompts.shown[0].text, "Please log in to the Hovrin Cloud and try again!");
    // The counter runs through the whole test, so later checks expect 2 and then 3.
    EXPECT_EQ (rig.cloudDialogs.loginsMade, 1);
    ASSERT_EQ (main->dialogs.size(), 1u);
    EXPECT_EQ (opened (main->dialogs[0]), "juce::Component | Hovrin Cloud Login | 800 x 650");

    // Deleted to show that this item saves the setup before it finds out that nobody is logged in.
    ASSERT_TRUE (setupFile.deleteFile());
    choose (file, 5);
    EXPECT_TRUE (setupFile.existsAsFile()) << "saved first";
    EXPECT_EQ (rig.cloudDialogs.loginsMade, 2);
    // One entry for each of the two cloud picks, both with an empty filter.
    EXPECT_EQ (main->closeFilters, juce::StringArray ({ "", "" }));

    EXPECT_EQ (item (services, 1)->text, "Login to MyHovrin");
    for (const int id : { 2, 3, 4 })
        EXPECT_FALSE (enabled (services, id)) << id;
    choose (services, 1);
    EXPECT_EQ (rig.cloudDialogs.loginsMade, 3);
    EXPECT_EQ (main->dialogs.back().title, "Hovrin Cloud Login");

    // The flag and the user name are set directly, without a server, because only the menu's texts
    // and states depend on them here.
    rig.controller().loggedIn = true;
    rig.controller().cloudUser.update ([] (CloudUserState& user) { user.userName = "Ann"; });
    EXPECT_EQ (item (services, 1)->text, "MyHovrin (Ann)");
    for (const int id : { 2, 3, 4 })
        EXPECT_TRUE (enabled (services, id)) << id;
    choose (services, 1);
    EXPECT_EQ (rig.cloudDialogs.userInfosMade, 1);
    EXPECT_EQ (main->dialogs.back().title, "Hovrin Cloud Login Info");
    choose (services, 4);
    EXPECT_EQ (opened (main->dialogs.back()), "CloudSupport | TAV Support | 800 x 650");
    // Puts back the logged-out state before the fixture is taken down.
    rig.controller().loggedIn = false;
}

// The main window on the setup "Studio", logged in to the stand-in with its backup service.
class MainMenusCloudTest : public MainMenusTest
{
protected:
    void SetUp() override
    {
        start();
        ASSERT_TRUE (cloud.started);
        cloud.connect (rig.controller());
        ASSERT_EQ (Utils::Login (rig.controller(), "user@localhost", juce::String (accounts.account().password), {}), "LoginOK");
        setupFile = openSetupFile ("Studio.rux");
        rig.controllerRig.passes (1);
        openMain();
        ASSERT_EQ (pageId(), "MonitorController");
        // Drops the login's requests, so a test sees only those its own picks cause.
        cloud.server->clearRequests();
    }

    // The paths the stand-in was asked, in order.
    std::vector<std::string> requestedPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& request : cloud.server->requests())
            paths.push_back (request.path);
        return paths;
    }

    bool requested (const std::string& script) const
    {
        const auto paths = requestedPaths();
        // Compares whole paths, so a script name that is merely part of another does not match.
        return std::find (paths.begin(), paths.end(), kBackupRoot + script) != paths.end();
    }

    // File > Save to Cloud, then waits until every window it opened has gone.
    void saveToCloud()
    {
        choose (file, 6);
        // Progress windows are modal, so the wait lasts until no modal component is left. The pump
        // after it runs what was posted when the last window closed.
        EXPECT_TRUE (uitest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 20000));
        uitest::pump (50);
    }

    // File > Open from Cloud, then waits until every window it opened has gone.
    void openFromCloud()
    {
        // Waits in the same way as saveToCloud(), so on return the prompts and recorded dialogs
        // can be read directly.
        choose (file, 5);
        EXPECT_TRUE (uitest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 20000));
        uitest::pump (50);
    }

    // Stores an archive for each name in the stand-in, as three saves would.
    void storeBackups (std::initializer_list<const char*> names)
    {
        // The upload takes its data from this archive in the setup folder, so a small text file
        // stands in for a real one. It is deleted again below, and so are the recorded requests,
        // to leave no trace for the test.
        const juce::File archive = juce::File (rig.controller().getSetupFilesFolder()).getChildFile ("setup.zip");
        ASSERT_TRUE (archive.replaceWithText ("zip"));
        const CloudUserState user = rig.controller().cloudUser.get();
        for (const char* name : names)
            ASSERT_EQ (Utils::UploadSetupToCloud (rig.controller(), user.userId, user.loginId, name), R"({"status":"success"})");
        ASSERT_TRUE (archive.deleteFile());
        cloud.server->clearRequests();
    }

    void scriptSpaceCheck (int status, const std::string& body)
    {
        sim::CloudRoute route;
        route.status = status;
        route.body = body;
        cloud.server->setRoute ("GET", kBackupRoot + "check-user-space.php", route);
    }

    const std::string kBackupRoot = sim::CloudBackupService::kBackupRootPath;
    // Declaration order matters: the services below are built on this rig's server, and the
    // backups also on the accounts. They are destroyed in reverse, before the server.
    controllertest::CloudStandInRig cloud { rig.controllerRig.folders.root };
    sim::CloudLoginService accounts { *cloud.server };
    sim::CloudBackupService backups { *cloud.server, accounts };
};

TEST_F (MainMenusCloudTest, SaveToCloudTellsWhatTheSpaceCheckAnswered)
{
    const juce::String title = "Error saving to the Cloud";
    struct Row
    {
        int status;
        const char* body;
        const char* text;   // empty: nothing shown
    };
    // The code in the body may be a number or text, as "401" shows. Nothing is uploaded and
    // nothing is said for an unknown space status, or for a body without a code even if it reports
    // room. A body that is not JSON is reported like a lost connection.
    const Row rows[] {
        { 400, R"({"status_code":400})", "Bad request to the cloud. Please re-login to TAV and try again!" },
        { 401, R"({"status_code":"401"})", "Unauthorized access to the cloud. Please re-login to TAV and try again!" },
        { 409, R"({"status_code":409})", "Failed to save setup to cloud. Please update TAV and try again!" },
        { 200, R"({"status_code":200,"space_status":"Partly"})", "" },
        { 200, R"({"space_status":"NotFull"})", "" },
        { 200, "<html>", "Cannot connect to the Hovrin Cloud, please check your Internet connection and try again!" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.body);
        scriptSpaceCheck (row.status, row.body);
        rig.prompts.shown.clear();
        saveToCloud();
        EXPECT_TRUE (requested ("check-user-space.php"));
        // None of these answers may lead to an upload; that takes both the code 200 and a known
        // status with room.
        EXPECT_FALSE (requested ("upload-setup.php"));
        if (juce::String (row.text).isEmpty())
        {
            EXPECT_TRUE (rig.prompts.shown.empty());
            continue;
        }
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (rig.prompts.shown[0].title, title);
        EXPECT_EQ (rig.prompts.shown[0].text, row.text);
    }

    // A full space: the listing is kept for the dialog that shows it.
    scriptSpaceCheck (200, R"({"status_code":200,"space_status":"Full"})");
    rig.prompts.shown.clear();
    saveToCloud();
    EXPECT_TRUE (rig.prompts.shown.empty());
    EXPECT_EQ (rig.controller().cloudSetupList, R"({"status_code":200,"number_of_setups":0,"setups":[]})");

    cloud.server->stop();
    // With the server stopped there is no reply at all, and the user gets the same text as for an
    // unreadable one.
    saveToCloud();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, title);
    EXPECT_EQ (rig.prompts.shown[0].text, "Cannot connect to the Hovrin Cloud, please check your Internet connection and try again!");
}

// With room in the cloud: a refused token is refreshed once before the space check, which
// carries the new one, and the archive holds the setup as it is now, saved first.
TEST_F (MainMenusCloudTest, SaveToCloudWithRoomStoresTheSetupAsItIsNow)
{
    // Kept for comparison, because the refresh replaces the token in the user state.
    const juce::String oldToken = rig.controller().cloudUser.get().accessToken;
    accounts.revokeAccessTokens();
    // Read before the group is added. The change exists only in memory until the pick saves it, so
    // the archive must differ from this text.
    const juce::String before = setupFile.loadFileAsString();
    addGroups (1);
    saveToCloud();
    // The closing message can come after the last progress window has gone, so it gets a wait of
    // its own.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return ! rig.prompts.shown.empty(); }, 20000));
    EXPECT_EQ (lastShown().text, "Setup file saved to Hovrin Cloud.");

    const auto paths = requestedPaths();
    const auto refresh = std::find (paths.begin(), paths.end(), sim::CloudLoginService::kRefreshPath);
    const auto check = std::find (paths.begin(), paths.end(), kBackupRoot + "check-user-space.php");
    ASSERT_NE (check, paths.end());
    // Exactly one refresh also means that the search above found it, so the two positions can be
    // compared: the smaller one was requested first.
    EXPECT_EQ (std::count (paths.begin(), paths.end(), sim::CloudLoginService::kRefreshPath), 1);
    EXPECT_LT (refresh, check);
    const juce::String newToken = rig.controller().cloudUser.get().accessToken;
    EXPECT_NE (newToken, oldToken);
    for (const auto& request : cloud.server->requests())
    {
        if (request.path == kBackupRoot + "check-user-space.php")
        {
            // Comparing the whole list also rules out a second Authorization header that still
            // carries the old token.
            EXPECT_EQ (request.headerValues ("Authorization"), std::vector<std::string> { "Bearer " + newToken.toStdString() });
        }
    }

    const auto stored = backups.storedSetups();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].first, "Studio");
    // The false means the stream reads the stored bytes in place, so stored must stay alive as
    // long as the archive is read.
    juce::MemoryInputStream archive (stored[0].second.data(), stored[0].second.size(), false);
    juce::ZipFile zip (archive);
    std::unique_ptr<juce::InputStream> document (zip.createStreamForEntry (0));
    ASSERT_NE (document, nullptr);
    const juce::String archived = document->readEntireStreamAsString();
    // The archived document equals the file on disk, so the save came before the packing.
    EXPECT_EQ (archived, setupFile.loadFileAsString());
    EXPECT_NE (archived, before) << "the group added since the last save";
}

TEST_F (MainMenusCloudTest, SaveToCloudCancelledOrUnsavedAsksNothingMore)
{
    sim::CloudRoute held;
    held.held = true;
    held.body = R"({"status_code":200,"space_status":"NotFull"})";
    cloud.server->setRoute ("GET", kBackupRoot + "check-user-space.php", held);
    choose (file, 6);
    // The cancel is to fall into the running request, so the test first waits until the server has
    // seen it.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return requested ("check-user-space.php"); }, 20000));
    auto* progress = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (progress, nullptr);
    EXPECT_EQ (progress->getName(), "Save to Cloud");
    ASSERT_TRUE (uitest::cancelProgressWindow (*progress, 20000));
    uitest::pump (50);
    EXPECT_TRUE (rig.prompts.shown.empty());
    EXPECT_FALSE (requested ("upload-setup.php"));

    // A setup that cannot be written is not backed up.
    cloud.server->clearRequests();
    const juce::File plainFile = rig.controllerRig.folders.at ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    // Below a plain file nothing can be written, so the save in front of the backup fails.
    rig.controller().currentSetupPath = plainFile.getChildFile ("Studio.rux").getFullPathName();
    saveToCloud();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Error");
    EXPECT_EQ (rig.prompts.shown[0].text, "The setup could not be saved.");
    // No request at all: the failed save ends the pick before even the space check.
    EXPECT_TRUE (cloud.server->requests().empty());
}

TEST_F (MainMenusCloudTest, OpenFromCloudTellsWhatTheListingAnswered)
{
    const juce::String title = "Error opening from Cloud";
    struct Row
    {
        int status;
        const char* body;
        const char* title;
        const char* text;   // empty: nothing shown
    };
    // A listing with 0 setups has a title and text of its own. The code 500 is passed over in
    // silence, and a body that is JSON but not an object counts as no connection.
    const Row rows[] {
        { 400, R"({"status_code":400})", "Error opening from Cloud", "Bad request to the cloud. Please re-login to TAV and try again!" },
        { 401, R"({"status_code":401})", "Error opening from Cloud", "Unauthorized access to the cloud. Please re-login to TAV and try again!" },
        { 409, R"({"status_code":"409"})", "Error opening from Cloud", "Failed to open setup from cloud. Please update TAV and try again!" },
        { 200, R"({"status_code":200,"number_of_setups":0,"setups":[]})", "Cloud space is empty", "There is no setup in your Cloud space!" },
        { 500, R"({"status_code":500})", "", "" },
        { 200, "[]", "Error opening from Cloud", "Cannot connect to the Cloud, please check your Internet connection and try again!" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.body);
        sim::CloudRoute route;
        route.status = row.status;
        route.body = row.body;
        cloud.server->setRoute ("GET", kBackupRoot + "list-setups.php", route);
        rig.prompts.shown.clear();
        openFromCloud();
        EXPECT_TRUE (requested ("list-setups.php"));
        // Only a listing that names setups opens the dialog, so none of these rows may record one.
        EXPECT_TRUE (main->dialogs.empty());
        if (juce::String (row.text).isEmpty())
        {
            EXPECT_TRUE (rig.prompts.shown.empty());
            continue;
        }
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (rig.prompts.shown[0].title, row.title);
        EXPECT_EQ (rig.prompts.shown[0].text, row.text);
    }

    rig.prompts.shown.clear();
    cloud.server->stop();
    openFromCloud();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, title);
    EXPECT_EQ (rig.prompts.shown[0].text, "Cannot connect to the Cloud, please check your Internet connection and try again!");
}

TEST_F (MainMenusCloudTest, CloudDialogsOfTheListedSetups)
{
    // Stored by direct uploads, so the listing has two entries although this test has not picked
    // Save to Cloud yet.
    storeBackups ({ "A", "B" });
    openFromCloud();
    EXPECT_TRUE (rig.prompts.shown.empty());
    EXPECT_EQ (rig.controller().cloudSetupList,
               R"({"status_code":200,"number_of_setups":2,"setups":[{"file":"A.rux"},{"file":"B.rux"}]})");
    ASSERT_EQ (main->dialogs.size(), 1u);
    EXPECT_EQ (opened (main->dialogs[0]), "CloudOpen | Open from Cloud | 800 x 650");

    // Save to Cloud with three others stored: the full space's dialog.
    storeBackups ({ "C" });
    saveToCloud();
    EXPECT_TRUE (rig.prompts.shown.empty());
    ASSERT_EQ (main->dialogs.size(), 2u);
    EXPECT_EQ (opened (main->dialogs[1]), "CloudUserSpace | Cloud Space is Full | 800 x 650");
    EXPECT_TRUE (rig.controller().cloudSetupList.contains ("C.rux"));

    // A new language makes the dialog's page anew.
    juce::Component::SafePointer<juce::Component> openPage (new CloudOpen (rig.controller()));
    // The main component takes the page over. The SafePointer then shows whether the language
    // change deleted it.
    main->setContentComponent (openPage.getComponent());
    // Item 22 is English. The page made in place of the old one must be of the same class.
    choose (settings, 22);
    EXPECT_EQ (openPage, nullptr);
    EXPECT_NE (dynamic_cast<CloudOpen*> (main->currentPage()), nullptr);

    // A held listing cancelled: nothing more.
    sim::CloudRoute held;
    held.held = true;
    held.body = R"({"status_code":200,"number_of_setups":1,"setups":[{"file":"A.rux"}]})";
    cloud.server->setRoute ("GET", kBackupRoot + "list-setups.php", held);
    // The earlier listings would satisfy the wait below at once, so they are cleared first.
    cloud.server->clearRequests();
    choose (file, 5);
    ASSERT_TRUE (uitest::pumpUntil ([this] { return requested ("list-setups.php"); }, 20000));
    auto* progress = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (progress, nullptr);
    EXPECT_EQ (progress->getName(), "Open from Cloud");
    EXPECT_TRUE (uitest::cancelProgressWindow (*progress, 20000));
    uitest::pump (50);
    EXPECT_TRUE (rig.prompts.shown.empty());
    // Still the two dialogs from before: the cancelled listing added none, although its held body
    // names a setup.
    EXPECT_EQ (main->dialogs.size(), 2u);
}

// Logged in to the stand-in with its report service and the calibration record it reads.
class MainMenusReportOrderTest : public MainMenusCloudTest
{
protected:
    // Services > KORVE Report Order, then waits until every window it opened has gone.
    void orderReport()
    {
        rig.prompts.shown.clear();
        choose (services, 2);
        // Waits twice, because an answer to the question can start the order, which opens a
        // further window after the first one has closed.
        EXPECT_TRUE (uitest::pumpUntil (noModalWindow, 20000));
        uitest::pump (50);
        EXPECT_TRUE (uitest::pumpUntil (noModalWindow, 20000));
        uitest::pump (50);
    }

    // Static and without captures, so it can be passed directly as the condition to wait for.
    static bool noModalWindow() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }

    void scriptStatus (int status, const std::string& body)
    {
        sim::CloudRoute route;
        route.status = status;
        route.body = body;
        cloud.server->setRoute ("GET", kKorveRoot + "check-korve-status.php", route);
    }

    const std::string kKorveRoot = sim::CloudReportService::kKorveRootPath;
    // Declared before the report service, which is built on it and on the accounts of the base
    // fixture.
    sim::CloudCalibrationService calibrations { *cloud.server };
    sim::CloudReportService reports { *cloud.server, accounts, calibrations };
};

TEST_F (MainMenusReportOrderTest, TheStatusCheckTellsWhatTheCloudAnswered)
{
    struct Row
    {
        int status;
        const char* body;
        const char* text;
    };
    // The bodies of the first five rows carry no code, so the HTTP status alone picks the text. A
    // status without a text of its own, such as 418, is named by its number. The last row succeeds
    // but its body is not an object, so it cannot be parsed.
    const Row rows[] {
        { 401, "{}", "Unauthorized access to the cloud. Please re-login to TAV and try again!" },
        { 404, "{}", "Failed to get your latest calibration details from the cloud. Please re-calibrate your system and try again!" },
        { 409, "{}", "Failed to get your KORVE status from cloud. Please update TAV and try again!" },
        { 503, "{}", "Currently, you have another KORVE report in process, please try again later!" },
        { 418, "{}", "Failed to get your KORVE status from cloud! Error code: 418" },
        { 200, "[1]", "Failed to get your KORVE status from cloud! Could not parse the data." },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.status);
        scriptStatus (row.status, row.body);
        // The 401 row leaves a login dialog behind, which the next row must not count.
        main->dialogs.clear();
        orderReport();
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (rig.prompts.shown[0].title, "KORVE Order");
        EXPECT_EQ (rig.prompts.shown[0].text, row.text);
        // Only the refused login also offers the login dialog; the other answers end with the
        // message.
        if (row.status == 401)
        {
            ASSERT_EQ (main->dialogs.size(), 1u);
            EXPECT_EQ (opened (main->dialogs[0]), "CloudLogin | Hovrin Cloud Login | 800 x 650");
        }
        else
            EXPECT_TRUE (main->dialogs.empty());
    }

    const auto requests = cloud.server->requests();
    ASSERT_FALSE (requests.empty());
    // The last request on record is the status check of the last row; it must carry the three ids
    // in this order and the current token.
    const auto& check = requests.back();
    EXPECT_EQ (check.method, "GET");
    EXPECT_EQ (check.fields, (std::vector<std::pair<std::string, std::string>> {
                                 { "user_id", "1207" }, { "login_id", "5001" }, { "organization", "301" } }));
    EXPECT_EQ (check.headerValues ("Authorization"),
               std::vector<std::string> { "Bearer " + rig.controller().cloudUser.get().accessToken.toStdString() });

    // A held check cancelled: nothing more.
    sim::CloudRoute held;
    held.held = true;
    held.body = "{}";
    cloud.server->setRoute ("GET", kKorveRoot + "check-korve-status.php", held);
    cloud.server->clearRequests();
    rig.prompts.shown.clear();
    choose (services, 2);
    // The test for an empty list comes first, because back() needs at least one element.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return ! cloud.server->requests().empty()
                                                    && cloud.server->requests().back().path == kKorveRoot + "check-korve-status.php"; }, 20000));
    auto* progress = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (progress, nullptr);
    EXPECT_EQ (progress->getName(), "KORVE Order");
    // The window goes only once its timer has seen the cancel; until then a reply would count.
    EXPECT_TRUE (uitest::cancelProgressWindow (*progress, 20000));
    uitest::pump (50);
    EXPECT_TRUE (rig.prompts.shown.empty());

    // No reply at all: the code 0, and the address logged.
    cloud.server->stop();
    orderReport();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].text, "Failed to get your KORVE status from cloud! Error code: 0");
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("Using URL " + rig.controller().cloudKorveUrl + "check-korve-status.php failed!"));
}

TEST_F (MainMenusReportOrderTest, TheQuestionNamesTheLastCalibrationAndYesOrders)
{
    // These texts must turn up unchanged in the question, so the date and time parts keep their
    // single digits without padding.
    calibrations.setLastCalibration (sim::CloudCalibrationService::LastCalibration { "2026-3-4", "10:5:7", "Studio", "Mix" });
    const juce::String question = "Do you want to order a KORVE report for your latest calibration?\r\nCalibration Date: 2026-3-4 at 10:5:7"
                                  "\r\nSetup: Studio\r\nGroup Preset: Mix";

    rig.prompts.answers = { false };
    (void) takeMenuChanges();
    orderReport();
    EXPECT_EQ (takeMenuChanges(), 1) << "the menu pick's own, none for the answer";
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].kind, Kind::question);
    EXPECT_EQ (rig.prompts.shown[0].title, "KORVE Order");
    EXPECT_EQ (rig.prompts.shown[0].text, question);
    // The status check already hands out an order item id and the controller keeps it, although
    // the answer was no and no order was placed.
    EXPECT_EQ (rig.controller().cloudUser.get().reportOrderItemId, juce::String (sim::CloudReportService::kFirstOrderItemId));
    EXPECT_TRUE (reports.placedOrders().empty());
    EXPECT_TRUE (main->dialogs.empty());

    rig.prompts.answers = { true };
    orderReport();
    // The question is the first entry and the confirmation the second. The latter comes from the
    // order's own reply, hence the extra wait.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return rig.prompts.shown.size() == 2; }, 20000));
    EXPECT_EQ (rig.prompts.shown[1].title, "KORVE order");
    EXPECT_TRUE (rig.prompts.shown[1].text.contains ("user@localhost"));
    // The second status check handed out the next id, so the order carries the first id + 1.
    EXPECT_EQ (reports.placedOrders(), std::vector<long long> { sim::CloudReportService::kFirstOrderItemId + 1 });
}

TEST_F (MainMenusTest, ExitQuitsWithoutAQuestion)
{
    start();
    openMain();
    // The menu item runs the quit callback directly; the question asked by the window's close
    // button is not part of this path.
    choose (file, 8);
    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (rig.prompts.shown.empty());
}

// ---- Group Preset ----

TEST_F (MainMenusTest, AddAndDuplicateStopAtFifteenGroups)
{
    startOnMonitorPage();
    // Makes 2 groups, so that adding one through the menu leads to 3, well below the limit.
    addGroups (1);
    ASSERT_EQ (groupCount(), 2);
    choose (groupPreset, 1);
    EXPECT_EQ (groupCount(), 3);
    EXPECT_EQ (pageId(), "EditGroup");
    for (const auto& node : rig.controllerRig.nodes())
        EXPECT_EQ (node->state(), "normal") << node->name();

    (void) openSetupFile ("A.rux");
    openMain();
    // Fills up to the limit: with one group present, 14 are added. The argument is worked out
    // before addGroups() takes the lock.
    addGroups (15 - groupCount());
    // Adding and duplicating share the limit: at 15 both show the box, change no group and stay on
    // the monitor page.
    for (const int id : { 1, 2 })
    {
        rig.prompts.shown.clear();
        choose (groupPreset, id);
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (rig.prompts.shown[0].title, "Info");
        EXPECT_EQ (rig.prompts.shown[0].text, "No more group presets allowed.");
        EXPECT_EQ (groupCount(), 15);
        EXPECT_EQ (pageId(), "MonitorController");
    }
}

TEST_F (MainMenusTest, Delete)
{
    startOnMonitorPage();
    addGroups (1);

    rig.prompts.answers = { false };
    choose (groupPreset, 5);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].kind, Kind::question);
    EXPECT_EQ (rig.prompts.shown[0].title, "Notification");
    EXPECT_EQ (rig.prompts.shown[0].text, "The current group will be deleted, are you sure you want to proceed?");
    EXPECT_EQ (rig.prompts.shown[0].firstButton, "Yes");
    EXPECT_EQ (rig.prompts.shown[0].secondButton, "No");
    // Tool windows are closed before the answer is known, so this happens even when the deletion
    // is declined.
    EXPECT_EQ (main->closeFilters, juce::StringArray ({ "" }));
    EXPECT_EQ (groupCount(), 2);

    {
        // Removes a group behind the menu's back, so the next pick finds only one left.
        const Lock lock (rig.controller().nodeListMutex);
        (void) setupModel().removeActiveGroup();
    }
    ASSERT_EQ (groupCount(), 1);
    rig.prompts.shown.clear();
    rig.prompts.answers = { true };
    choose (groupPreset, 5);
    // Two entries: the question is asked first, and only after the yes is the last group refused.
    ASSERT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (rig.prompts.shown[1].title, "Info");
    EXPECT_EQ (rig.prompts.shown[1].text, "The last group cannot be deleted, there must be at least one group.");
    EXPECT_EQ (groupCount(), 1);
}

TEST_F (MainMenusTest, DeleteWithTheReferenceController)
{
    startOnMonitorPage (uitest::PageRig::AddressOne::referenceController);
    // The device is looked up by its unique id; the cast gives null if another kind of device sits
    // there, and the check below then ends the test.
    auto* device = dynamic_cast<sim::SimReferenceController*> (
        rig.controllerRig.network().findDevice (sim::makeAdapterState (6).uniqueId));
    ASSERT_NE (device, nullptr);
    {
        // The copy becomes the active group, since the second rename gives it the name "Film".
        // Deleting the active group therefore leaves "Music".
        const Lock lock (rig.controller().nodeListMutex);
        ASSERT_TRUE (setupModel().renameActiveGroup ("Music"));
        setupModel().addGroupCopy();
        ASSERT_TRUE (setupModel().renameActiveGroup ("Film"));
    }
    ASSERT_TRUE (setupFile.deleteFile());
    // Drops what the device received while starting up, so the first message left is the one the
    // deletion causes.
    device->messages.clear();
    juce::Component::SafePointer<juce::Component> before (main->currentPage());

    rig.prompts.answers = { true };
    choose (groupPreset, 5);
    EXPECT_EQ (groupCount(), 1);
    EXPECT_TRUE (setupFile.existsAsFile());
    ASSERT_FALSE (device->messages.empty());
    // The message has four name slots. The remaining group fills the first and the others are sent
    // empty, which clears the deleted name.
    EXPECT_EQ (device->messages.front(), R"({"group": {"active": 1, "name": ["Music", "", "", ""]}})");
    EXPECT_EQ (before, nullptr);
    EXPECT_EQ (pageId(), "MonitorController");
}

TEST_F (MainMenusTest, ProfilerWindowAndItsVersionWarning)
{
    startOnMonitorPage();
    juce::DocumentWindow window ("main", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    window.setBounds (100, 100, 900, 650);
    window.setVisible (true);
    // Tool windows open only while a window is active, and the test's own window plays that part.
    rig.screens.activeWindow = &window;

    {
        const Lock lock (rig.controller().nodeListMutex);
        rig.controller().getActiveGroup()->setRoomResponse (2);   // its high shelf at -4 dB
    }
    choose (groupPreset, 6);
    ASSERT_EQ (main->toolWindows.size(), 1u);
    EXPECT_EQ (opened (main->toolWindows[0]), "ProfilerComponent | Tonal Balance Profiler | 800 x 600");
    EXPECT_TRUE (rig.prompts.shown.empty());

    {
        const Lock lock (rig.controller().nodeListMutex);
        GroupRecord* group = rig.controller().getActiveGroup();
        FilterBand low, high;
        // Reads both shelves, changes the gain of the high one only and applies the pair again, so
        // the low shelf keeps its values.
        group->shelves (low, high);
        high.gain = 0.0;
        group->applyShelves (low, high);
    }
    // With the high shelf at 0 dB the same pick now shows the version warning.
    choose (groupPreset, 6);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Tonal Balance Profiler Version Warning");
    EXPECT_TRUE (rig.prompts.shown[0].text.startsWith ("Tonal Balance Profiler functionality updated, it now uses LF Shelf1"));

    // The list can hold null entries for windows that have closed, so only live ones are counted.
    int open = 0;
    for (auto& entry : openToolWindows)
        open += entry != nullptr ? 1 : 0;
    EXPECT_EQ (open, 1) << "the second profiler came to the front of the first";
    EXPECT_EQ (main->toolWindows.size(), 1u) << "no second profiler was made";

    // No second backup was taken: the first one's Cancel puts back the -4 dB found at opening.
    for (auto& entry : openToolWindows)
        if (entry != nullptr)
            entry->closeButtonPressed();
    {
        const Lock lock (rig.controller().nodeListMutex);
        int members = 0;
        for (const auto& member : rig.controller().getActiveGroup()->getMembers())
        {
            // Members that are switched off are skipped; the count at the end makes sure that the
            // check ran on two monitors and did not pass on an empty loop.
            if (! member->getGroupOn())
                continue;
            float frequency = 0.0f, gain = 0.0f;
            member->getHighShelf (0, &frequency, &gain);
            EXPECT_EQ (gain, -4.0f);
            ++members;
        }
        EXPECT_EQ (members, 2);
    }
    uicommon::closeToolWindows ({});
    // The pointer refers to a local window, so it is cleared before that window goes out of scope.
    rig.screens.activeWindow = nullptr;
}

TEST_F (MainMenusTest, PagesAndDialogsOfTheGroup)
{
    startOnMonitorPage();
    choose (groupPreset, 7);
    ASSERT_EQ (main->toolWindows.size(), 1u);
    EXPECT_EQ (opened (main->toolWindows[0]), "StoreSettingsComponent | Store Group Settings to the Monitors | 800 x 600");
    EXPECT_EQ (main->closeFilters, juce::StringArray ({ "" }));

    choose (groupPreset, 96);
    ASSERT_EQ (main->dialogs.size(), 1u);
    EXPECT_EQ (opened (main->dialogs[0]), "GroupPresetInfo | Group Preset Summary | 600 x 700");

    choose (groupPreset, 3);
    EXPECT_EQ (pageId(), "EditGroup");
    choose (groupPreset, 10);
    EXPECT_EQ (pageId(), "RefCal");

    // The woofer-system calibration follows the loudness calibration in the menu.
    juce::StringArray items;
    // Kept in a named variable, because the iterator refers to the menu and would outlive a
    // temporary.
    const juce::PopupMenu groupPresetItems = main->getMenuForIndex (groupPreset, {});
    for (juce::PopupMenu::MenuItemIterator it (groupPresetItems); it.next();)
        items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    const int loudness = items.indexOf ("10 Standard Loudness SPL Calibration");
    // An item that is not found gives -1. The check stops the test then, as the next line would
    // compare with entry 0 instead.
    ASSERT_GE (loudness, 0) << items.joinIntoString (", ");
    EXPECT_EQ (items[loudness + 1], "11 Woofer System Calibration");
    // The log already contains saves from earlier picks, so the test compares the count before and
    // after.
    const int saves = rig.controllerRig.capturedLog.count ("WriteSetup START");
    choose (groupPreset, 11);
    EXPECT_EQ (pageId(), "ZudovaVuz");
    EXPECT_EQ (rig.controllerRig.capturedLog.count ("WriteSetup START"), saves + 1) << "saved first, as Calibrate does";

    // While this object is in scope it replaces the maker of the calibration page with a simple
    // one that counts its calls.
    uitest::ScopedTestMaker calibration (uicommon::PageKind::calibration, "FitOra");
    choose (groupPreset, 4);
    EXPECT_EQ (calibration.made, 1);
}

TEST_F (MainMenusTest, PresetLevelsFromTheCurrentLevel)
{
    startOnMonitorPage (uitest::PageRig::AddressOne::referenceController);
    auto* device = dynamic_cast<sim::SimReferenceController*> (
        rig.controllerRig.network().findDevice (sim::makeAdapterState (6).uniqueId));
    ASSERT_NE (device, nullptr);
    // This becomes the current level, which both picks below store as a preset.
    rig.controller().setVolume (-30.0f, "tav");
    ASSERT_TRUE (setupFile.deleteFile());
    device->messages.clear();

    // Item 13 stores preset 2 and item 12 preset 1. Both reach the setup, but only preset 1 is
    // passed on to the device.
    choose (groupPreset, 13);
    {
        const Lock lock (rig.controller().nodeListMutex);
        EXPECT_EQ (setupModel().getPresetLevel (2), -30.0f);
    }
    EXPECT_TRUE (setupFile.existsAsFile());
    // Reads the device's list again on each call, so the same filter serves before and after the
    // second pick.
    const auto presetMessages = [device] {
        Texts found;
        for (const auto& message : device->messages)
            if (message.find ("\"preset\"") != std::string::npos)
                found.push_back (message);
        return found;
    };
    EXPECT_TRUE (presetMessages().empty()) << "only the first preset goes to the reference controller";

    choose (groupPreset, 12);
    {
        const Lock lock (rig.controller().nodeListMutex);
        EXPECT_EQ (setupModel().getPresetLevel (1), -30.0f);
    }
    // The adapter's own volume settings must hold the level as well, besides the message checked
    // below.
    EXPECT_EQ (rig.controllerRig.adapter().volumeSettings().presetLevel, -30.0);
    ASSERT_FALSE (presetMessages().empty());
    EXPECT_NE (presetMessages()[0].find (R"("preset": {"level": -30.0})"), std::string::npos) << presetMessages()[0];
}

// ---- Setup ----

TEST_F (MainMenusTest, StartupAndMaxLevel)
{
    startOnMonitorPage();
    // The picks below take this current level of -30 as the value to set.
    rig.controller().setVolume (-30.0f, "tav");
    {
        const Lock lock (rig.controller().nodeListMutex);
        setupModel().startupLevel = -20.0f;
    }
    // Refused, because a limit of -30 would lie below the startup level of -20.
    choose (setup, 7);
    EXPECT_EQ (lastShown().title, "Info");
    EXPECT_EQ (lastShown().text, "Max level restriction cannot be below the Startup Level: -20 dB.");

    {
        const Lock lock (rig.controller().nodeListMutex);
        setupModel().startupLevel = -60.0f;
        setupModel().setMaxLevelLimit (-40.0f);
    }
    // The mirror case: a startup level of -30 would lie above the limit of -40.
    choose (setup, 9);
    EXPECT_EQ (lastShown().text, "Startup Level cannot be above the Max Level Restriction: -40 dB.");

    {
        const Lock lock (rig.controller().nodeListMutex);
        setupModel().setMaxLevelLimit (0.0f);
    }
    ASSERT_TRUE (setupFile.deleteFile());
    // The frames are compared as a complete list, so earlier traffic has to go first; the pick
    // must send these two in this order and nothing else.
    rig.controllerRig.network().clearLog();
    choose (setup, 9);
    EXPECT_EQ (lastShown().icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (lastShown().text, "Startup Level is set to -30 dB.");
    EXPECT_EQ (rig.controllerRig.frames(), (Texts { "01 10 01 05 04 0C 37", "01 33 00" }));
    EXPECT_TRUE (setupFile.existsAsFile());
    {
        const Lock lock (rig.controller().nodeListMutex);
        EXPECT_EQ (setupModel().startupLevel, -30.0f);
    }

    // The picks that follow change the page's controls without replacing the page, so this pointer
    // can be used to the end of the test.
    auto* page = dynamic_cast<MonitorControllerComponent*> (main->currentPage());
    ASSERT_NE (page, nullptr);
    // Startup level and limit are now both -30. Equal values are allowed, and the slider's top
    // follows the limit at once.
    choose (setup, 7);
    EXPECT_EQ (lastShown().text, "Max level restriction is set to -30 dB.");
    EXPECT_EQ (page->volumeSlider.getMaximum(), -30.0);
    {
        const Lock lock (rig.controller().nodeListMutex);
        EXPECT_EQ (setupModel().getMaxLevelLimit(), -30.0f);
    }

    // Removing the restriction stores 0 as the limit, which gives the slider its full range again.
    choose (setup, 8);
    EXPECT_EQ (lastShown().text, "Max level restriction is removed.");
    EXPECT_FALSE (page->maxLevelLabel.isVisible());
    EXPECT_EQ (page->volumeSlider.getMaximum(), 0.0);
    {
        const Lock lock (rig.controller().nodeListMutex);
        EXPECT_EQ (setupModel().getMaxLevelLimit(), 0.0f);
        // Lowered so that the startup level cannot block the next limit: with -30 still stored,
        // the pick would be refused before the lower bound is reached.
        setupModel().startupLevel = -100.0f;
    }

    // The restriction goes no lower than -60 dB: the box names the level stored.
    rig.controller().setVolume (-100.0f, "tav");
    choose (setup, 7);
    EXPECT_EQ (lastShown().text, "Max level restriction is set to -60 dB.");
    const Lock lock (rig.controller().nodeListMutex);
    EXPECT_EQ (setupModel().getMaxLevelLimit(), -60.0f);
}

TEST_F (MainMenusTest, SystemOptions)
{
    startOnMonitorPage();
    // Item 23 stands for a delay of 10, which goes both into the setup and out to the monitors
    // that sense a signal.
    choose (setup, 23);
    {
        const Lock lock (rig.controller().nodeListMutex);
        EXPECT_EQ (setupModel().getZpsDelay(), 10.0f);
    }
    int sensing = 0;
    for (const auto& node : rig.controllerRig.nodes())
        if (ModelCatalogue::hasTrait (node->className(), ModelCatalogue::ClassTrait::SignalSensing))
        {
            ++sensing;
            EXPECT_EQ (node->zpsDelay(), 10) << node->name();
        }
    // At least one such monitor must exist, or the loop above would have checked nothing.
    EXPECT_GT (sensing, 0);
    // Items 31 to 33 are alternatives, so picking one must leave it as the only tick.
    choose (setup, 33);
    EXPECT_EQ (ticked (setup, { 31, 32, 33 }), std::vector<int> { 33 });

    // Toggles that write the setup, and the one that does not.
    struct Case
    {
        int id;
        bool writes;
    };
    // Each pick must turn the tick around from whatever it was. The file is deleted beforehand, so
    // its return shows whether the item writes the setup.
    for (const auto& c : { Case { 1, true }, Case { 2, true }, Case { 3, true }, Case { 16, true }, Case { 34, false }, Case { 1976, false } })
    {
        const bool before = ! ticked (setup, { c.id }).empty();
        ASSERT_TRUE (setupFile.deleteFile());
        choose (setup, c.id);
        EXPECT_EQ (! ticked (setup, { c.id }).empty(), ! before) << c.id;
        EXPECT_EQ (setupFile.existsAsFile(), c.writes) << c.id;
        if (! setupFile.existsAsFile())
        {
            // Puts the file back after an item that does not write, so the next row starts from
            // the same state.
            ASSERT_TRUE (rig.controller().WriteSetup (setupFile.getFullPathName(), false));
        }
    }

    choose (setup, 11);
    EXPECT_EQ (ticked (setup, { 10, 11 }), std::vector<int> { 11 });
    choose (setup, 10);
    EXPECT_EQ (ticked (setup, { 10, 11 }), std::vector<int> { 10 });

    choose (setup, 12);
    auto* layout = dynamic_cast<CreateLayoutComponent*> (main->currentPage());
    ASSERT_NE (layout, nullptr);
}

// ---- Settings ----

TEST_F (MainMenusTest, ThemeAndStoredPreferences)
{
    startOnMonitorPage();
    // The theme takes effect within the pick: the stored value, the global default look and the
    // component's own look all change together.
    choose (settings, 3);
    EXPECT_EQ (rig.properties.getValue ("theme", ""), "light");
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), main->getLightLookAndFeel());
    EXPECT_EQ (&main->getLookAndFeel(), main->getLightLookAndFeel());
    choose (settings, 2);
    EXPECT_EQ (rig.properties.getValue ("theme", ""), "dark");
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), main->getDarkLookAndFeel());

    choose (settings, 6);
    // Item 6 stores 3 and item 4 stores -1, which keeps the level panel hidden.
    EXPECT_EQ (rig.properties.getValue ("toastPanelDelay_s", ""), "3");
    choose (settings, 4);
    EXPECT_EQ (rig.properties.getValue ("toastPanelDelay_s", ""), "-1");
    choose (settings, 17);
    // The locations are items 10 to 18, and 17 stores 7, its distance from the first.
    EXPECT_EQ (rig.properties.getValue ("toastPanelLocation", ""), "7");
    choose (settings, 102);
    EXPECT_EQ (ticked (settings, { 101, 102 }), std::vector<int> { 102 });
    // Item 103 is a switch of its own: a second pick takes the tick away, unlike 101 and 102,
    // which replace each other.
    choose (settings, 103);
    EXPECT_EQ (ticked (settings, { 103 }), std::vector<int> { 103 });
    choose (settings, 103);
    EXPECT_TRUE (ticked (settings, { 103 }).empty());

    // The MIDI settings dialog works on the program's handler.
    sim::SimMidiPorts ports;
    {
        MidiHandler handler (rig.controller(), ports, [] (const juce::String&, const juce::String&) {});
        // The global pointer is set only around the pick. The dialog took the handler when it was
        // made, so it still uses it after the pointer is cleared.
        midiHandler = &handler;
        choose (settings, 1);
        midiHandler = nullptr;
        ASSERT_EQ (main->dialogs.size(), 1u);
        EXPECT_EQ (opened (main->dialogs[0]), "MidiSettingsComponent | TAV MIDI Settings | 900 x 750");
        auto* dialog = dynamic_cast<MidiSettingsComponent*> (main->dialogs[0].content.get());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (&dialog->handlerInUse(), &handler);
        main->dialogs.clear();   // before the handler goes
    }
    choose (settings, 1);
    EXPECT_TRUE (main->dialogs.empty()) << "no handler, no dialog";
}

TEST_F (MainMenusTest, KeyboardShortcutsGoThroughTheApplication)
{
    startOnMonitorPage();
    // Constructing the object makes it the current application, which the shortcut items need to
    // reach; it lives until the test ends.
    TAVv4Application application;
    choose (settings, 19);
    EXPECT_TRUE (rig.properties.getBoolValue ("keyboardshortcutsenabled", false));
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("keypress enable called"));

    choose (settings, 20);
    // Switching off removes the key instead of storing a false value, so the default comes back.
    EXPECT_EQ (rig.properties.getValue ("keyboardshortcutsenabled", "absent"), "absent");
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("keypress disable called"));
}

TEST_F (MainMenusTest, LanguageRebuildsThePage)
{
    startOnMonitorPage();
    juce::Component::SafePointer<juce::Component> before (main->currentPage());
    choose (settings, 25);
    EXPECT_EQ (rig.properties.getValue ("language", ""), "German");
    EXPECT_EQ (before, nullptr);
    EXPECT_EQ (pageId(), "MonitorController");
    EXPECT_NE (TRANS ("File"), "File") << "the German translation is installed";

    // The support dialog's page opens a new dialog and stays.
    auto* support = new CloudSupport (rig.controller());
    // The component owns this page from here on. Comparing the raw pointer below is sound because
    // this page type is kept through a language change.
    main->setContentComponent (support);
    choose (settings, 22);
    EXPECT_EQ (main->currentPage(), support);
    ASSERT_EQ (main->dialogs.size(), 1u);
    EXPECT_EQ (opened (main->dialogs[0]), "CloudSupport | Hovrin Cloud Support | 800 x 650");

    // A login page is made anew.
    juce::Component::SafePointer<juce::Component> loginPage (new CloudLogin (rig.controller()));
    main->setContentComponent (loginPage.getComponent());
    // Item 22 is English again. Unlike the support page, the login page is deleted and replaced by
    // a new one of its class.
    choose (settings, 22);
    EXPECT_EQ (loginPage, nullptr);
    EXPECT_NE (dynamic_cast<CloudLogin*> (main->currentPage()), nullptr);

    // Any other page: a new wizard layout page.
    choose (setup, 12);
    before = main->currentPage();
    choose (settings, 22);
    EXPECT_EQ (before, nullptr);
    auto* layout = dynamic_cast<CreateLayoutComponent*> (main->currentPage());
    ASSERT_NE (layout, nullptr);
    // With English chosen, the key itself comes back, so the German texts are no longer installed.
    EXPECT_EQ (TRANS ("File"), "File");

    choose (groupPreset, 10);
    before = main->currentPage();
    choose (settings, 22);
    EXPECT_EQ (before, nullptr);
    // The loudness calibration page is rebuilt as itself and does not fall back to the layout
    // page.
    EXPECT_EQ (pageId(), "RefCal");

    uitest::ScopedTestMaker calibration (uicommon::PageKind::calibration, "FitOra");
    choose (groupPreset, 4);
    ASSERT_EQ (calibration.made, 1);
    main->currentPage()->setComponentID ("FitOra");
    choose (settings, 22);
    EXPECT_EQ (calibration.made, 2);
}

// A new language rebuilds the calibration page; the run on it, its files and its confirmation,
// stays. A page opened afresh still starts with an empty working folder.
TEST_F (MainMenusTest, LanguageKeepsTheCalibrationRun)
{
    startOnMonitorPage();
    const juce::File working (rig.controller().workingFolder);
    ASSERT_TRUE (working.createDirectory());
    const juce::File take = working.getChildFile ("Left_1.wav");
    const juce::File result = working.getChildFile ("Left.txt");

    choose (groupPreset, 4);
    juce::Component::SafePointer<juce::Component> first (main->currentPage());
    auto* page = dynamic_cast<CalibrateComponent*> (first.getComponent());
    ASSERT_NE (page, nullptr);
    // Written after the page was opened, because a fresh opening empties the working folder.
    ASSERT_TRUE (take.replaceWithText ("take"));
    ASSERT_TRUE (result.replaceWithText ("result"));
    // Sets the confirmed state that the rebuilt page has to take over.
    page->confirmFitOra();

    choose (settings, 25);
    EXPECT_EQ (first, nullptr);
    auto* rebuilt = dynamic_cast<CalibrateComponent*> (main->currentPage());
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_TRUE (rebuilt->calibrated);
    // TRANS is evaluated after the change, so the button must show the confirm text in the new
    // language.
    EXPECT_EQ (rebuilt->skipButton.getButtonText(), TRANS ("Confirm FitOra"));
    EXPECT_TRUE (take.existsAsFile());
    EXPECT_TRUE (result.existsAsFile());

    // Picking the item is a fresh opening: the confirmation is gone and both files are deleted, in
    // contrast to the rebuild above.
    choose (groupPreset, 4);
    auto* fresh = dynamic_cast<CalibrateComponent*> (main->currentPage());
    ASSERT_NE (fresh, nullptr);
    EXPECT_FALSE (fresh->calibrated);
    EXPECT_FALSE (take.exists());
    EXPECT_FALSE (result.exists());
}

// ---- Help ----

TEST_F (MainMenusTest, Manual)
{
    start();
    openMain();
    std::vector<juce::StringArray> launched;
    // Notes the command line instead of starting a program, and reports success. The fixture's
    // destructor removes it.
    platform::setProgramLauncher ([&launched] (const juce::StringArray& arguments) {
        launched.push_back (arguments);
        return true;
    });
    // A copy, needed to restore the folder after the test has pointed the controller elsewhere.
    const juce::File appFolder = rig.controller().appFolder;
    ASSERT_TRUE (appFolder.createDirectory());
    const juce::File manual = appFolder.getChildFile ("TAV Manual (5.1.1).pdf");
    ASSERT_FALSE (manual.exists());

    choose (help, 1);
    // The manual is written out from the data built into the program, so its size must match
    // exactly.
    EXPECT_EQ (manual.getSize(), (juce::int64) BinaryData::TAVManual_pdfSize);
    ASSERT_EQ (launched.size(), 1u);
    EXPECT_EQ (launched[0], (juce::StringArray { juce::String ("/usr/bin/xdg-open"), manual.getFullPathName() }));
    EXPECT_TRUE (rig.prompts.shown.empty());

    // An existing file is opened as it is.
    ASSERT_TRUE (manual.replaceWithText ("kept"));
    choose (help, 1);
    // The file is not written again if it exists; its contents, changed on purpose, survive the
    // pick.
    EXPECT_EQ (manual.loadFileAsString(), "kept");
    EXPECT_EQ (launched.size(), 2u);

    // A write refused part way, or a folder that cannot exist: the error, no file.
    ASSERT_TRUE (manual.deleteFile());
    // Makes the write fail after 100 bytes. It is switched off right after the pick, because the
    // fault is global and would hit the next write too.
    platform::setWriterFaultAfterBytes (100);
    choose (help, 1);
    platform::setWriterFaultAfterBytes (-1);
    // The part already written must not remain, or the next pick would take it for a finished
    // manual.
    EXPECT_FALSE (manual.exists());
    EXPECT_EQ (lastShown().icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (lastShown().title, "Error");
    EXPECT_EQ (lastShown().text, manual.getFullPathName() + " cannot be found!");

    const juce::File regularFile = rig.controllerRig.folders.at ("plain");
    ASSERT_TRUE (regularFile.replaceWithText ("x"));
    rig.controller().appFolder = regularFile.getChildFile ("Hovrin");
    choose (help, 1);
    const juce::File unreachable = regularFile.getChildFile ("Hovrin/TAV Manual (5.1.1).pdf");
    EXPECT_EQ (lastShown().text, unreachable.getFullPathName() + " cannot be found!");
    // Still the two launches from before: a failed write opens nothing.
    EXPECT_EQ (launched.size(), 2u);
    rig.controller().appFolder = appFolder;

    // The addresses are not chosen yet: the items, and the submenu, are shown disabled and open nothing.
    for (const int id : { 2, 10, 11, 12, 13, 14, 15 })
    {
        EXPECT_FALSE (enabled (help, id)) << id;
        // choose() bypasses the disabled state, so this shows that the handler itself does nothing
        // for these items.
        choose (help, id);
    }
    EXPECT_EQ (launched.size(), 2u);
    const juce::PopupMenu helpMenu = main->getMenuForIndex (help, {});
    int onlineMenus = 0;
    for (juce::PopupMenu::MenuItemIterator it (helpMenu); it.next();)
        if (it.getItem().text == "Hovrin Online")
        {
            ++onlineMenus;
            EXPECT_FALSE (it.getItem().isEnabled);
        }
    EXPECT_EQ (onlineMenus, 1);
    EXPECT_EQ (item (help, 2)->text, "Using TAV | The Complete Series (YouTube Video)");
}

TEST_F (MainMenusTest, ExportAndAbout)
{
    startOnMonitorPage();
    ASSERT_TRUE (platform::knownFolder (platform::KnownFolder::desktop).createDirectory());
    choose (help, 3);
    EXPECT_EQ (lastShown().icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (lastShown().title, "Export Setup to Desktop");
    EXPECT_EQ (lastShown().text, "Setup has been exported to the desktop.");
    EXPECT_TRUE (platform::knownFolder (platform::KnownFolder::desktop).getChildFile ("A.zip").existsAsFile());

    // An account without a desktop folder: it is made, then the setup exported into it.
    const juce::File desktop = platform::knownFolder (platform::KnownFolder::desktop);
    // Removes the folder with the first archive in it, so the file found below must come from the
    // second export.
    ASSERT_TRUE (desktop.deleteRecursively());
    choose (help, 3);
    EXPECT_EQ (lastShown().icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_TRUE (desktop.getChildFile ("A.zip").existsAsFile());

    // A desktop folder that cannot be made (a plain file in its place): the warning, and the
    // reason in the log.
    ASSERT_TRUE (desktop.deleteRecursively());
    ASSERT_TRUE (desktop.replaceWithText ("x"));
    choose (help, 3);
    EXPECT_EQ (lastShown().icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (lastShown().text, "Failed to export the setup to the desktop.");
    // The line ends with the cause of the failure, which differs between systems, so only the
    // beginning is compared and something has to follow it.
    const juce::String reason = "\tCould not create the desktop folder " + desktop.getFullPathName() + ": ";
    int reasons = 0;
    for (const auto& line : rig.controllerRig.capturedLog.lines())
        reasons += line.startsWith (reason) && line.length() > reason.length() ? 1 : 0;
    EXPECT_EQ (reasons, 1);
    // Puts a proper folder back, so that the next failure is due to the setup file alone.
    ASSERT_TRUE (desktop.deleteFile());
    ASSERT_TRUE (desktop.createDirectory());

    // With the setup's file gone there is nothing to export, and the user gets the same warning as
    // for a folder that cannot be made.
    ASSERT_TRUE (setupFile.deleteFile());
    choose (help, 3);
    EXPECT_EQ (lastShown().icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (lastShown().text, "Failed to export the setup to the desktop.");

    choose (help, 4);
    ASSERT_EQ (main->dialogs.size(), 1u);
    EXPECT_EQ (opened (main->dialogs[0]), "TAVAbout | About TAV | 484 x 438");
}

// ---- the picture ----

TEST_F (MainMenusTest, ScreenshotWithTheFileMenuOpen)
{
    startOnMonitorPage();
    rig.controller().recentFiles = { setupFile.getFullPathName() };
    juce::DocumentWindow window ("TAV", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    // The fixture keeps ownership of the component; the window only shows it.
    window.setContentNonOwned (main.get(), true);
    window.setVisible (true);
    uitest::pump (50);

    auto* menuBar = main->getChildComponent (0);
    ASSERT_NE (menuBar, nullptr);
    juce::PopupMenu fileMenu = main->getMenuForIndex (file, {});
    // Given a parent, the menu is drawn inside the component instead of in a desktop window of its
    // own, so the picture of the window includes it. The narrow target area places it below the
    // first menu title.
    fileMenu.showMenuAsync (juce::PopupMenu::Options()
                                .withParentComponent (main.get())
                                .withTargetScreenArea (menuBar->getScreenBounds().withWidth (40)));
    uitest::pump (200);
    EXPECT_TRUE (uitest::saveScreenshot (window, "menus"));
    // The open menu is a child of the component, so it is dismissed, and the messages run, before
    // the window lets the component go.
    juce::PopupMenu::dismissAllActiveMenus();
    uitest::pump (50);
    window.clearContentComponent();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
