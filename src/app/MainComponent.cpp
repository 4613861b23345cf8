/*
 * Builds the window's content and keeps the menu bar, the current page and the logo strip in place
 * as pages come and go. The constructor sets up the look and feel, then the language, then the
 * menu bar and the shell, and only then the first page, since each step relies on those before it.
 * Menu choices go through MainMenus, which may replace the page by way of setContentComponent.
 * Painting also refreshes the window's title, so a changed setup name shows at the next repaint.
 * The destructor takes things down in the reverse sense: users of the look and feel before the
 * look and feel itself.
 */
#include "MainComponent.h"

#include "AppGlobals.h"
#include "BinaryData.h"
#include "Languages.h"
#include "core/AppProperties.h"
#include "core/MainController.h"
#include "ui/common/DisplayInfo.h"
#include "ui/common/FocusBeforeOpening.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"

// The constructor does not set this pointer; the destructor clears it only when it names the
// object going away.
MainComponent* mainComponent = nullptr;

namespace
{
constexpr int kStartWidth = 900;
constexpr int kStartHeight = 650;
// The logo has to fit in this strip: in a window 650 high the page ends at 610 and the logo takes
// 618 to 634.
constexpr int kFreeStripBelowPage = 40;
constexpr int kLogoTopAboveBottom = 32;
constexpr int kLogoHeight = 16;
const juce::Colour kLightThemeLogoColour (0xff007a53);

// The text as stored, with "dark" for an absent value; "automatic" is passed on unresolved.
juce::String storedTheme()
{
    return appProperties != nullptr ? appProperties->getValue ("theme", "dark") : juce::String ("dark");
}

bool isDark (const juce::String& theme)
{
    return theme.equalsIgnoreCase ("dark");
}
} // namespace

MainComponent::MainComponent (MainController& controllerToUse, std::function<void()> requestQuit)
    : controller (controllerToUse), menus (controllerToUse, *this, std::move (requestQuit))
{
    // The keys are the exact names applyLanguage compares with, and the settings menu lists them.
    // The values are translated with whatever mapping is installed before applyLanguage runs
    // below.
    for (const char* language : { "Chinese", "English", "Finnish", "French", "German", "Italian", "Japanese", "Korean",
                                  "Portuguese", "Spanish" })
        languageList.set (language, TRANS (language));

    darkLookAndFeel = std::make_unique<HovrinLookAndFeel> (juce::LookAndFeel_V4::getDarkColourScheme());
    lightLookAndFeel = std::make_unique<HovrinLookAndFeel> (juce::LookAndFeel_V4::getLightColourScheme());

    juce::String theme = storedTheme();
    if (theme.equalsIgnoreCase ("automatic"))
        theme = uicommon::displayInfo().isDarkMode() ? "dark" : "light";
    juce::LookAndFeel& chosen = isDark (theme) ? *darkLookAndFeel : *lightLookAndFeel;
    setLookAndFeel (&chosen);
    juce::LookAndFeel::setDefaultLookAndFeel (&chosen);

    // Texts are translated as they are fetched, so the language must be in place before the menu
    // bar and the page are built.
    applyLanguage();

    menuBar = std::make_unique<juce::MenuBarComponent>();
    attachMenuBar();

    // The page's constructor may reach the shell (the title, tool windows): it is installed first.
    ShellHost::install (this);
    contentPage = makeFirstPage();
    showPage();

    loadBackground();
    // Setting the size last makes resized lay out a menu bar and page that already exist.
    setSize (kStartWidth, kStartHeight);
}

MainComponent::~MainComponent()
{
    // Another host may have been installed since; only this one is withdrawn.
    if (getMainComponent() == this)
        ShellHost::install (nullptr);
    if (mainComponent == this)
        mainComponent = nullptr;

    // The framework wants a look and feel unused when it is deleted: its users go first.
    const juce::LookAndFeel* defaultLookAndFeel = &juce::LookAndFeel::getDefaultLookAndFeel();
    // The default is a global pointer. It is reset only when it names one of the two objects
    // deleted below, which would otherwise leave it dangling.
    if (defaultLookAndFeel == darkLookAndFeel.get() || defaultLookAndFeel == lightLookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
    contentPage.reset();
    menuBar->setModel (nullptr);
    menuBar.reset();
    darkLookAndFeel.reset();
    lightLookAndFeel.reset();
}

std::unique_ptr<juce::Component> MainComponent::makeMonitorPage()
{
    return uicommon::makePage (uicommon::PageKind::monitorControlPanel, controller);
}

// With editMode false the layout page runs as the wizard for a new setup.
std::unique_ptr<juce::Component> MainComponent::makeLayoutPage()
{
    uicommon::MakerArguments wizardMode;
    wizardMode.editMode = false;
    return uicommon::makePage (uicommon::PageKind::layout, controller, wizardMode);
}

std::unique_ptr<juce::Component> MainComponent::makeFirstPage()
{
    if (controller.isSetupOpen())
        return makeMonitorPage();

    if (controller.getTemplateSetupFile().existsAsFile())
    {
        const bool load = uicommon::prompts().askQuestion (
            juce::MessageBoxIconType::QuestionIcon, TRANS ("Load Template TAV Setup"),
            TRANS ("No previous setup found but a template TAV setup exists. Do you want to load it?"), TRANS ("Yes"),
            TRANS ("No"));
        if (load)
        {
            controller.importTemplateSetup();
            // The import reports nothing here, so the setup is tested again; if none is open, the
            // layout page follows as it does after "No".
            if (controller.isSetupOpen())
                return makeMonitorPage();
        }
    }
    return makeLayoutPage();
}

void MainComponent::attachMenuBar()
{
    menuBar->setModel (this);
    addAndMakeVisible (*menuBar);
}

void MainComponent::showPage()
{
    if (contentPage != nullptr)
        addAndMakeVisible (*contentPage);
    resized();
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    if (logoDrawable != nullptr)
    {
        const juce::Rectangle<float> strip (0.0f, static_cast<float> (getHeight() - kLogoTopAboveBottom),
                                            static_cast<float> (getWidth()), static_cast<float> (kLogoHeight));
        logoDrawable->drawWithin (g, strip, juce::RectanglePlacement::centred, 1.0f);
    }
    (void) makeVersionText();
}

// Can run before the constructor has made the menu bar, hence the null test.
void MainComponent::resized()
{
    if (menuBar == nullptr)
        return;
    const int menuBarHeight = juce::jmin (getLookAndFeel().getDefaultMenuBarHeight(), getHeight());
    menuBar->setBounds (0, 0, getWidth(), menuBarHeight);
    if (contentPage != nullptr)
    {
        const int remaining = getHeight() - menuBarHeight;
        // In a window 650 high with a menu bar of 24, the page gets 650 - 24 - 40 = 586. A window
        // too low for the strip gives a page of height 0, not a negative one.
        contentPage->setBounds (0, menuBarHeight, getWidth(), juce::jmax (0, remaining - kFreeStripBelowPage));
    }
}

// The logo's colour comes from the stored theme, so a new theme must be stored before the look and
// feel is switched.
void MainComponent::lookAndFeelChanged()
{
    loadBackground();
    repaint();
}

void MainComponent::loadBackground()
{
    // Loaded afresh each time because the recolouring below replaces white in the drawable itself;
    // a logo already turned green has no white left to find.
    logoDrawable = juce::Drawable::createFromImageData (BinaryData::Hovrin_logo_white_svg, BinaryData::Hovrin_logo_white_svgSize);
    if (logoDrawable != nullptr && ! isDark (storedTheme()))
        (void) logoDrawable->replaceColour (juce::Colours::white, kLightThemeLogoColour);
}

juce::StringArray MainComponent::getMenuBarNames()
{
    return MainMenus::names();
}

juce::PopupMenu MainComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    return menus.build (topLevelMenuIndex);
}

void MainComponent::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    // Done before the item runs, since the item may open a dialog or delete the page that held the
    // focus.
    giveFocusBackAfterMenu();
    if (menus.run (menuItemID, topLevelMenuIndex))
        menuItemsChanged();
}

void MainComponent::menuBarActivated (bool isActive)
{
    // Noted only on opening, so closing the bar does not overwrite it. The safe pointer turns null
    // if that component is deleted meanwhile.
    if (isActive)
        focusBeforeMenu = juce::Component::getCurrentlyFocusedComponent();
}

void MainComponent::giveFocusBackAfterMenu()
{
    // A click on a menu item gives the menu's window the display's keyboard focus, and when the
    // menu closes the framework hands it back only to a component still holding the keyboard
    // focus, which the window lost with it: the window takes the display's focus back, and the
    // component that held the keyboard focus before the menu takes that (the monitor control
    // page's shortcuts act while the page holds it).
    auto* window = getTopLevelComponent();
    auto* peer = window->getPeer();
    // Nothing to do without a native window, while hidden, or when the window still holds both
    // kinds of focus.
    if (peer == nullptr || ! window->isShowing() || (peer->isFocused() && window->hasKeyboardFocus (true)))
        return;
    uicommon::takeFocusBack (*window, focusBeforeMenu.getComponent());
}

// Takes ownership of newPage, which may be null but must not be the page already shown. The member
// points to the new page before the old one is deleted, so currentPage never returns a page under
// destruction.
void MainComponent::setContentComponent (juce::Component* newPage)
{
    std::unique_ptr<juce::Component> old = std::move (contentPage);
    contentPage.reset (newPage);
    old.reset();
    if (contentPage != nullptr)
        addAndMakeVisible (*contentPage);
    attachMenuBar();
    resized();
}

// Unlike makeFirstPage, imports the template without asking. A page that calls this is normally
// deleted before the call returns and must not touch its own members afterwards.
void MainComponent::showMainView()
{
    controller.openLastUsedSetup();
    attachMenuBar();
    if (! controller.isSetupOpen())
        controller.importTemplateSetup();
    std::unique_ptr<juce::Component> page = controller.isSetupOpen() ? makeMonitorPage() : makeLayoutPage();
    // When no page could be made, the present one stays.
    if (page != nullptr)
        setContentComponent (page.release());
}

juce::Component* MainComponent::currentPage()
{
    return contentPage.get();
}

juce::String MainComponent::makeVersionText()
{
    juce::String text = "TAV  " + juce::String (kAppVersion);
    if (controller.cloudEnvironment != "prod")
        text << " (" << controller.cloudEnvironment << ")";
    const juce::String setupName = controller.getCurrentSetupName();
    text << " [ " << (setupName.isEmpty() ? juce::String ("New") : setupName) << " ]";

    // Each paint comes here, so the window is given the text only when it differs. Before this
    // component has a parent, the top-level component is this one and is left alone.
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        if (window->getName() != text)
            window->setName (text);
    return text;
}
