/*
 * Stands in for the application's shell: the constructor installs the host and remembers the one
 * before it, and the destructor puts that one back. Content handed over as raw pointers is owned
 * here from then on, either as the page or inside a record. ScopedTestMaker works beside it by
 * registering a maker that returns a named component, which lets a test see which page or content
 * was asked for.
 */
#include "RecordingShellHost.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace uitest
{
juce::String classNameOf (const juce::Component& component)
{
    const char* mangled = typeid (component).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle (mangled, nullptr, nullptr, &status);
    juce::String name (status == 0 && demangled != nullptr ? demangled : mangled);
    // __cxa_demangle allocates its result with malloc, so it is freed here once the text is
    // copied; freeing null after a failure does nothing.
    std::free (demangled);
    return name;
}

RecordingShellHost::RecordingShellHost() : previous (getMainComponent())
{
    main.setSize (1000, 700);
    ShellHost::install (this);
}

RecordingShellHost::~RecordingShellHost()
{
    ShellHost::install (previous);
    // Pages and contents go before the main component they may point at.
    dialogs.clear();
    toolWindows.clear();
    page.reset();
}

void RecordingShellHost::setContentComponent (juce::Component* newPage)
{
    // The old page is destroyed after page points at the new one, so currentPage() already gives
    // the new page while the old destructor runs.
    std::unique_ptr<juce::Component> old = std::move (page);
    page.reset (newPage);
    old.reset();
    if (page != nullptr)
    {
        main.addAndMakeVisible (*page);
        page->setBounds (main.getLocalBounds());
    }
}

juce::String RecordingShellHost::makeVersionText()
{
    ++versionTextMade;
    return "TAV test host";
}

juce::DialogWindow* RecordingShellHost::showDialog (juce::Component* content, const juce::String& title, int width, int height)
{
    if (content != nullptr)
        content->setSize (width, height);
    dialogs.push_back ({ content != nullptr ? classNameOf (*content) : juce::String(), title, width, height,
                         std::unique_ptr<juce::Component> (content) });
    // No window was made, so there is none to return.
    return nullptr;
}

void RecordingShellHost::openInToolWindow (juce::Component* content, const juce::String& title, int, int width, int height)
{
    toolWindows.push_back ({ content != nullptr ? classNameOf (*content) : juce::String(), title, width, height,
                             std::unique_ptr<juce::Component> (content) });
}

ScopedTestMaker::ScopedTestMaker (uicommon::PageKind pageKind, const juce::String& componentName)
    : isPage (true), kind ((int) pageKind)
{
    uicommon::registerPageMaker (pageKind, makerNamed (componentName));
}

ScopedTestMaker::ScopedTestMaker (uicommon::ContentKind contentKind, const juce::String& componentName)
    : isPage (false), kind ((int) contentKind)
{
    uicommon::registerContentMaker (contentKind, makerNamed (componentName));
}

ScopedTestMaker::~ScopedTestMaker()
{
    // The registered maker captures this object, so it is replaced with null before the object
    // goes.
    if (isPage)
        uicommon::registerPageMaker ((uicommon::PageKind) kind, nullptr);
    else
        uicommon::registerContentMaker ((uicommon::ContentKind) kind, nullptr);
}

uicommon::Maker ScopedTestMaker::makerNamed (const juce::String& componentName)
{
    return [this, componentName] (MainController& controller, const uicommon::MakerArguments& arguments) {
        controllerPassed = &controller;
        argumentsPassed = arguments;
        ++made;
        auto component = std::make_unique<juce::Component> (componentName);
        return component;
    };
}
} // namespace uitest
