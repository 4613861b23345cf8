#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The main window as the pages see it: page switching, the title and the windows opened over
// it. The main component implements it and installs itself; tests install a recording host.
class ShellHost
{
public:
    virtual ~ShellHost() = default;

    // Replaces the page shown: ownership of `page` passes to the host, and the old page is
    // deleted inside the call.
    virtual void setContentComponent (juce::Component* page) = 0;
    // The monitor control panel when a setup is open, else the template offer or the layout page.
    virtual void showMainView() = 0;
    // The page shown (the main component's child at index 1), or none.
    virtual juce::Component* currentPage() = 0;
    // The main component itself: the parent of the cells' call-out boxes.
    virtual juce::Component& component() = 0;
    // Refreshes the main window's title (program, version and setup name) and returns it.
    virtual juce::String makeVersionText() = 0;

    // By default the framework windows of the tool-window and dialog helpers.
    virtual juce::DialogWindow* showDialog (juce::Component* content, const juce::String& title, int width, int height);
    virtual void openInToolWindow (juce::Component* content, const juce::String& title, int ignored, int width, int height);
    virtual void closeAllToolWindows (const juce::String& filter);

    // The installer keeps it alive until it installs another or null.
    static void install (ShellHost* host);
};

// The installed host; none before one is installed.
ShellHost* getMainComponent();

// What a page of the main window tells the shut-down about itself. A page that does not
// implement it has nothing the user could leave unconfirmed in the setup.
class PageContent
{
public:
    virtual ~PageContent() = default;
    // True when the page's Cancel, pressed now, would read the setup back from its file: what
    // the setup in memory holds beyond that file is the page's unconfirmed work.
    [[nodiscard]] virtual bool cancelReadsSetupBack() const = 0;
};

namespace uicommon
{
// For the shut-down: true when the page shown would take the setup back to its file, as its
// Cancel does; the setup in memory is then not to be written over that file.
[[nodiscard]] bool shownPageTakesSetupBack();
} // namespace uicommon

// These forward to the installed host, else to the framework windows directly.
juce::DialogWindow* showDialog (juce::Component* content, const juce::String& title, int width, int height);
void openInToolWindow (juce::Component* content, const juce::String& title, int ignored, int width, int height);
void closeAllToolWindows (const juce::String& filter);
// "" without a host.
juce::String makeVersionText();

// The program's command manager: created and deleted by the application, null meanwhile.
extern juce::ApplicationCommandManager* commandManager;
