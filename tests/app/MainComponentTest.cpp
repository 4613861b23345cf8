/*
 * Checks which page the main component opens on, its menu bar, look and layout, and how the window
 * around it restores its bounds and asks before closing. A test calls start(), arranges setup,
 * template file, properties and prompt answers, and then builds the component, because the
 * constructor already acts on that state and may ask its question. What was asked is read back
 * from rig.prompts.shown. Tests with a table of rows share one controller across the rows, so a
 * row must clear away what an earlier one left.
 */
#include "MainPagesFixture.h"

#include "app/TAVv4Application.h"
#include "core/AppProperties.h"

#include <functional>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Kind = uitest::ScriptedPrompts::Kind;

class MainPages : public apptest::MainPagesFixture
{
protected:
    // The component was built on rig.controller(), so it has to be gone before the base fixture
    // takes the rig down.
    ~MainPages() override { main.reset(); }

    // The new component is built before the assignment deletes the old one, so a test that opens a
    // second time resets main first; otherwise two would be alive for a moment.
    MainComponent& openMain()
    {
        main = std::make_unique<MainComponent> (rig.controller());
        return *main;
    }

    // Child 0 is the menu bar and child 1 the page. The component must be open, as main is not
    // checked for null.
    juce::String pageId() { return main->getChildComponent (1)->getComponentID(); }

    // A readable template setup, or (with `readable` false) one the controller refuses.
    void putTemplate (bool readable)
    {
        // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
        // runs on.
        const juce::File templateFile = rig.controller().getTemplateSetupFile();
        ASSERT_TRUE (templateFile.getParentDirectory().createDirectory());
        if (readable)
        {
            // The controller writes the file itself, so the copy at the template path has the
            // format it can read back.
            const juce::File written = rig.controllerRig.folders.at ("written.rux");
            ASSERT_TRUE (rig.controller().WriteSetup (written.getFullPathName(), false));
            ASSERT_TRUE (written.copyFileTo (templateFile));
        }
        else
        {
            ASSERT_TRUE (templateFile.replaceWithText ("not a setup"));
        }
    }

    // Tests that put this component into a local window use setContentNonOwned, so ownership stays
    // here.
    std::unique_ptr<MainComponent> main;
};

// An open setup wins without a question. Without one, an existing template file brings the
// question, and the monitor page follows only if the answer is yes and the import succeeds.
TEST_F (MainPages, FirstPage)
{
    struct Case
    {
        const char* name;
        bool setupOpen;
        int templateFile;   // 0 none, 1 readable, 2 unreadable
        bool answer;
        bool questionShown;
        const char* expectedPage;
    };
    // Third row as an example: template 2 writes plain text, the answer is yes, so one question is
    // shown, the import fails and the layout page opens.
    const Case cases[] = {
        { "setup open", true, 1, true, false, "MonitorController" },
        { "template, yes, import works", false, 1, true, true, "MonitorController" },
        { "template, yes, import fails", false, 2, true, true, "CreateLayout" },
        { "template, no", false, 1, false, true, "CreateLayout" },
        { "no template", false, 0, true, false, "CreateLayout" },
    };
    start();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        (void) rig.controller().getTemplateSetupFile().deleteFile();
        // The template was deleted just above, so a row with 0 really has none, whatever the row
        // before it wrote.
        if (c.templateFile != 0)
            putTemplate (c.templateFile == 1);
        if (c.setupOpen)
            (void) openSetupFile ("Open.rux");
        else
            rig.controller().newSetup();
        // Cleared after the setup work, so the count checked below covers the construction alone.
        // The answer has to be queued before openMain(), because the constructor asks.
        rig.prompts.shown.clear();
        rig.prompts.answers = { c.answer };

        openMain();
        ASSERT_EQ (main->getNumChildComponents(), 2);
        EXPECT_NE (dynamic_cast<juce::MenuBarComponent*> (main->getChildComponent (0)), nullptr);
        EXPECT_EQ (pageId(), c.expectedPage);
        EXPECT_EQ (main->currentPage(), main->getChildComponent (1));
        // A fatal check, since shown[0] is indexed right after it.
        ASSERT_EQ (rig.prompts.shown.size(), c.questionShown ? 1u : 0u);
        if (c.questionShown)
        {
            EXPECT_EQ (rig.prompts.shown[0].kind, Kind::question);
            EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::QuestionIcon);
            EXPECT_EQ (rig.prompts.shown[0].title, "Load Template TAV Setup");
            EXPECT_EQ (rig.prompts.shown[0].text, "No previous setup found but a template TAV setup exists. Do you want to load it?");
            EXPECT_EQ (rig.prompts.shown[0].firstButton, "Yes");
            EXPECT_EQ (rig.prompts.shown[0].secondButton, "No");
        }
        main.reset();
    }
}

TEST_F (MainPages, ShellMenusAndLanguages)
{
    start();
    auto& m = openMain();
    // The global accessor follows the component's lifetime: it gives the live component, and null
    // once that is deleted.
    EXPECT_EQ (getMainComponent(), &m);
    EXPECT_EQ (m.getMenuBarNames(), juce::StringArray ({ "File", "Group Preset", "Setup", "Settings", "Services", "Help" }));
    EXPECT_EQ (m.getLanguageList().getAllKeys(),
               juce::StringArray ({ "Chinese", "English", "Finnish", "French", "German", "Italian", "Japanese", "Korean",
                                    "Portuguese", "Spanish" }));
    EXPECT_EQ (m.getWidth(), 900);
    EXPECT_EQ (m.getHeight(), 650);
    main.reset();
    EXPECT_EQ (getMainComponent(), nullptr);
}

TEST_F (MainPages, SetContentComponentDeletesTheOldPageInsideTheCall)
{
    start();
    auto& m = openMain();
    // A SafePointer turns null when its component is deleted. No messages are run between the call
    // and the check, so a deletion that was merely posted would fail here.
    juce::Component::SafePointer<juce::Component> first (m.currentPage());
    ASSERT_NE (first, nullptr);
    // Handed over as a raw pointer; from the call on, the main component owns it.
    auto* replacement = new juce::Component ("replacement");
    m.setContentComponent (replacement);
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (m.getChildComponent (1), replacement);
    EXPECT_TRUE (replacement->isVisible());
}

// showMainView tries the last used setup, then the template, then falls back to the layout page.
// Unlike the constructor it imports a template without asking.
TEST_F (MainPages, ShowMainView)
{
    start();
    struct Case
    {
        const char* name;
        bool lastUsedSetup;
        int templateFile;   // 0 none, 1 readable, 2 unreadable
        const char* expectedPage;
    };
    const Case cases[] = {
        { "last used setup", true, 0, "MonitorController" },
        { "template imported without a question", false, 1, "MonitorController" },
        { "template refused", false, 2, "CreateLayout" },
        { "nothing", false, 0, "CreateLayout" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        (void) rig.controller().getTemplateSetupFile().deleteFile();
        if (c.templateFile != 0)
            putTemplate (c.templateFile == 1);
        if (c.lastUsedSetup)
        {
            (void) openSetupFile ("Last.rux");
            (void) rig.controller().setLastUsedSetup();
        }
        else
        {
            // The property outlives a row; left in place, the first row's value would decide the
            // later ones.
            rig.properties.removeValue ("lastUsedSetup");
        }
        // Nothing may be open when the component is built, so that the page comes from the stored
        // property or the template and not from an open setup.
        rig.controller().newSetup();
        // Declines the question the constructor asks when a template exists, which leaves the
        // import to showMainView.
        rig.prompts.answers = { false };

        openMain();
        // Drops the constructor's question, so the check for no prompts covers showMainView alone.
        rig.prompts.shown.clear();
        main->showMainView();
        EXPECT_EQ (pageId(), c.expectedPage);
        EXPECT_TRUE (rig.prompts.shown.empty());
        main.reset();
    }
}

TEST_F (MainPages, LayoutLeavesFortyPixelsBelowThePage)
{
    start();
    auto& m = openMain();
    m.setSize (900, 650);
    EXPECT_EQ (m.getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 900, 24));
    // The height is 650 - 24 for the menu bar - 40 left free below = 586.
    EXPECT_EQ (m.getChildComponent (1)->getBounds(), juce::Rectangle<int> (0, 24, 900, 586));
    m.setSize (900, 30);
    // Here 30 - 24 - 40 gives -34, and the page height stops at 0.
    EXPECT_EQ (m.getChildComponent (1)->getHeight(), 0);
}

TEST_F (MainPages, Theme)
{
    struct Case
    {
        const char* theme;
        bool darkMode;
        bool darkLookAndFeel;
        bool whiteLogo;
    };
    // The theme text is compared without regard to case. "Automatic" follows the display's dark
    // mode for the look and feel, but the white logo needs an explicit dark theme: automatic in
    // dark mode gives the dark look with the green logo.
    const Case cases[] = {
        { "dark", false, true, true },
        { "DARK", false, true, true },
        { "light", true, false, false },
        { "Automatic", true, true, false },
        { "Automatic", false, false, false },
    };
    start();
    const juce::Colour white (0xffffffff), green (0xff007a53);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + (c.darkMode ? " in dark mode" : ""));
        rig.properties.setValue ("theme", c.theme);
        rig.screens.darkMode = c.darkMode;
        auto& m = openMain();
        // The cast gives both branches of the conditional one common type.
        juce::LookAndFeel* expected = c.darkLookAndFeel ? static_cast<juce::LookAndFeel*> (m.getDarkLookAndFeel())
                                                        : m.getLightLookAndFeel();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), expected);
        EXPECT_EQ (&m.getLookAndFeel(), expected);
        ASSERT_NE (m.getLogoDrawable(), nullptr);
        // Replacing a colour by itself tells whether the drawable uses it.
        EXPECT_EQ (m.getLogoDrawable()->replaceColour (white, white), c.whiteLogo);
        // The opposite result is expected for green, so the logo uses exactly one of the two
        // colours.
        EXPECT_EQ (m.getLogoDrawable()->replaceColour (green, green), ! c.whiteLogo);
        main.reset();
    }
}

TEST_F (MainPages, TitleNamesTheOpenSetup)
{
    start();
    rig.controller().cloudEnvironment = "prod";
    (void) openSetupFile ("Studio A.rux");
    // Starts with an empty name, so the title found below must have been set by the component.
    juce::DocumentWindow window ("", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setContentNonOwned (&openMain(), true);
    EXPECT_EQ (main->makeVersionText(), "TAV  5.1.1 [ Studio A.rux ]");
    EXPECT_EQ (window.getName(), "TAV  5.1.1 [ Studio A.rux ]");
    // The window goes out of scope before the fixture deletes the component, so the content is
    // taken out first.
    window.clearContentComponent();
}

// The main window on one 1920 x 1040 display, its quits counted.
class MainWindowTest : public MainPages
{
protected:
    // Closes the window, with the component inside it, while the quit counter and the rig still
    // exist.
    ~MainWindowTest() override { window.reset(); }

    void openWindow()
    {
        // The callback only counts, so a test can close the window repeatedly without ending the
        // program.
        window = std::make_unique<TAVv4Application::MainWindow> ("", rig.controller(), [this] { ++quits; });
    }

    void storeBounds (juce::Rectangle<int> bounds)
    {
        rig.properties.setValue ("Window_X", bounds.getX());
        rig.properties.setValue ("Window_Y", bounds.getY());
        rig.properties.setValue ("Window_Width", bounds.getWidth());
        rig.properties.setValue ("Window_Height", bounds.getHeight());
    }

    std::unique_ptr<TAVv4Application::MainWindow> window;
    int quits = 0;
};

TEST_F (MainWindowTest, RestoreBounds)
{
    start();
    openWindow();
    const juce::Rectangle<int> area (0, 0, 1920, 1040);
    window->setBounds (10, 20, 700, 500);
    // Read back rather than assumed, so the expectations hold even if the window's own limits
    // changed the requested size.
    const int width = window->getWidth(), height = window->getHeight();

    struct Case
    {
        juce::Rectangle<int> stored;
        juce::Rectangle<int> expected;
    };
    // Bounds that fit are taken whole. A width of 5000 exceeds the 1920 display, so only the
    // position is used. A negative x drops position and size, and the window is centred at its
    // present size. An x of exactly 1920 is still accepted.
    const Case cases[] = {
        { { 100, 80, 1000, 700 }, { 100, 80, 1000, 700 } },
        { { 100, 80, 5000, 700 }, { 100, 80, width, height } },
        { { -50, 80, 1000, 700 }, area.withSizeKeepingCentre (width, height) },
        { { 1920, 80, 1000, 700 }, { 1920, 80, 1000, 700 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        window->setBounds (10, 20, width, height);
        storeBounds (c.stored);
        window->restoreBounds();
        EXPECT_EQ (window->getBounds(), c.expected);
    }

    // With no stored values, restoring must leave the window where it is.
    for (const char* key : { "Window_X", "Window_Y", "Window_Width", "Window_Height" })
        rig.properties.removeValue (key);
    window->setBounds (10, 20, width, height);
    window->restoreBounds();
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (10, 20, width, height));
}

TEST_F (MainWindowTest, CloseAsksOffTheMonitorPage)
{
    start();
    openWindow();
    auto* content = dynamic_cast<MainComponent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    ASSERT_EQ (content->currentPage()->getComponentID(), "CreateLayout");

    rig.prompts.answers = { false };
    window->closeButtonPressed();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Close TAV");
    EXPECT_EQ (rig.prompts.shown[0].text, "TAV application will be closed. Are you sure that you want to continue?");
    EXPECT_EQ (rig.prompts.shown[0].firstButton, "Yes");
    EXPECT_EQ (rig.prompts.shown[0].secondButton, "No");
    EXPECT_EQ (quits, 0);
    // The default "absent" tells a key that was never written from one stored empty: a declined
    // close stores no bounds.
    EXPECT_EQ (rig.properties.getValue ("Window_X", "absent"), "absent");

    rig.prompts.answers = { true };
    window->setBounds (30, 40, 800, 600);
    window->closeButtonPressed();
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (rig.properties.getValue ("Window_X", ""), "30");
    EXPECT_EQ (rig.properties.getValue ("Window_Y", ""), "40");
    EXPECT_EQ (rig.properties.getValue ("Window_Width", ""), "800");
    EXPECT_EQ (rig.properties.getValue ("Window_Height", ""), "600");

    // On the monitor page, closing stores the bounds and quits without asking.
    content->setContentComponent (uicommon::makePage (uicommon::PageKind::monitorControlPanel, rig.controller()).release());
    rig.prompts.shown.clear();
    // Different bounds from the first close, so the values checked below can only come from this
    // one.
    window->setBounds (50, 60, 820, 620);
    window->closeButtonPressed();
    EXPECT_TRUE (rig.prompts.shown.empty());
    EXPECT_EQ (quits, 2);
    EXPECT_EQ (rig.properties.getValue ("Window_X", ""), "50");
    EXPECT_EQ (rig.properties.getValue ("Window_Height", ""), "620");
}

TEST_F (MainPages, SimulatedNetworkShowsTheLayoutPage)
{
    // The two devices listed here and the reference controller at address one agree with the 3
    // unplaced items expected below.
    start (uitest::PageRig::AddressOne::referenceController,
           { { 0x410101, "V810A", -1, -1, false }, { 0x410102, "V810A", -1, -1, false } });
    // The pass over the network and its dispatch come before the component is built, so the layout
    // page starts with the devices already found.
    rig.controllerRig.untilFullPass();
    rig.controllerRig.dispatch();
    juce::DocumentWindow window ("", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    window.setContentNonOwned (&openMain(), true);
    window.setVisible (true);
    uitest::pump (50);
    auto* layout = dynamic_cast<CreateLayoutComponent*> (main->currentPage());
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (layout->unplacedCounter.getText(), "3");
    EXPECT_TRUE (uitest::saveScreenshot (window, "main-window"));
    window.clearContentComponent();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
