#pragma once

#include "MainMenus.h"
#include "ui/common/HovrinLookAndFeel.h"
#include "ui/common/ShellHost.h"
#include "ui/common/TAVTooltip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainController;

// The main window's content and the shell's host while it lives: the menu bar at the top, the
// current page below it and the maker's logo in the strip at the bottom. Pages replace each
// other through setContentComponent; a finished wizard or calibration page calls showMainView.
// (The menu bar model is itself the framework's command-manager listener.)
class MainComponent : public juce::Component, public juce::MenuBarModel, public ShellHost
{
public:
    // Chooses the look and feel from "theme" and the first page: the monitor control panel
    // when a setup is open, else the template offer, else the layout page. `requestQuit` is
    // the framework's quit request, which File > Exit makes.
    explicit MainComponent (MainController& controller, std::function<void()> requestQuit = {});
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    juce::StringArray getMenuBarNames() override;
    // The menu of that index, built afresh (MainMenus).
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    // Runs the item, then has the menus rebuilt when next opened (not after a refused save).
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;
    // Notes where the keyboard focus is as a menu of the bar opens.
    void menuBarActivated (bool isActive) override;

    void setContentComponent (juce::Component* page) override;
    void showMainView() override;
    juce::Component* currentPage() override;
    juce::Component& component() override { return *this; }
    // "TAV  " and the version, " (" environment ")" when the cloud environment is not "prod",
    // and " [ " setup file name or "New" " ]". Sets it as the name of the top-level window
    // holding this component, and returns it.
    juce::String makeVersionText() override;

    // Reloads the logo: white for the stored "dark" theme, green otherwise.
    void loadBackground();

    juce::Drawable* getLogoDrawable() const { return logoDrawable.get(); }
    const juce::StringPairArray& getLanguageList() const { return languageList; }
    HovrinLookAndFeel* getDarkLookAndFeel() const { return darkLookAndFeel.get(); }
    HovrinLookAndFeel* getLightLookAndFeel() const { return lightLookAndFeel.get(); }

private:
    std::unique_ptr<juce::Component> makeFirstPage();
    std::unique_ptr<juce::Component> makeMonitorPage();
    std::unique_ptr<juce::Component> makeLayoutPage();
    void attachMenuBar();
    // After a menu command: the main window takes back the display's keyboard focus that a click
    // on the item gave the menu's window, and the keyboard focus goes back where it was before.
    void giveFocusBackAfterMenu();
    void showPage();

    MainController& controller;
    juce::SharedResourcePointer<TAVTooltip> sharedTooltip;
    juce::StringPairArray languageList { true };
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    std::unique_ptr<HovrinLookAndFeel> darkLookAndFeel;
    std::unique_ptr<HovrinLookAndFeel> lightLookAndFeel;
    std::unique_ptr<juce::Drawable> logoDrawable;
    std::unique_ptr<juce::Component> contentPage;
    MainMenus menus;
    juce::Component::SafePointer<juce::Component> focusBeforeMenu;

    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};
