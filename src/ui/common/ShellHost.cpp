/*
 * Routes the pages' requests for dialogs, tool windows and the version text to the installed host,
 * and falls back to the uicommon helpers, or to an empty text, when there is none. The host's
 * default methods end in the same helpers, so a host that overrides none of them opens these
 * windows just as if no host were installed. The host is held by a plain pointer and not owned
 * here.
 */
#include "ShellHost.h"

#include "DialogUtilities.h"
#include "ToolWindows.h"

juce::ApplicationCommandManager* commandManager = nullptr;

namespace
{
ShellHost* installedHost = nullptr;   // message thread only
}

juce::DialogWindow* ShellHost::showDialog (juce::Component* content, const juce::String& title, int width, int height)
{
    return uicommon::showDialogWindow (content, title, width, height);
}

void ShellHost::openInToolWindow (juce::Component* content, const juce::String& title, int, int width, int height)
{
    // The unnamed number is dropped here; the free function still passes it on for a host that
    // overrides this method.
    uicommon::openToolWindow (content, title, width, height);
}

void ShellHost::closeAllToolWindows (const juce::String& filter)
{
    uicommon::closeToolWindows (filter);
}

void ShellHost::install (ShellHost* host)
{
    installedHost = host;
}

ShellHost* getMainComponent()
{
    return installedHost;
}

namespace uicommon
{
bool shownPageTakesSetupBack()
{
    // No host, no page and a page without PageContent all give null here, and so false below.
    const auto* page = installedHost != nullptr ? dynamic_cast<const PageContent*> (installedHost->currentPage()) : nullptr;
    return page != nullptr && page->cancelReadsSetupBack();
}
} // namespace uicommon

juce::DialogWindow* showDialog (juce::Component* content, const juce::String& title, int width, int height)
{
    if (installedHost != nullptr)
        return installedHost->showDialog (content, title, width, height);
    return uicommon::showDialogWindow (content, title, width, height);
}

void openInToolWindow (juce::Component* content, const juce::String& title, int ignored, int width, int height)
{
    if (installedHost != nullptr)
        installedHost->openInToolWindow (content, title, ignored, width, height);
    else
        uicommon::openToolWindow (content, title, width, height);
}

void closeAllToolWindows (const juce::String& filter)
{
    if (installedHost != nullptr)
        installedHost->closeAllToolWindows (filter);
    else
        uicommon::closeToolWindows (filter);
}

juce::String makeVersionText()
{
    return installedHost != nullptr ? installedHost->makeVersionText() : juce::String();
}
