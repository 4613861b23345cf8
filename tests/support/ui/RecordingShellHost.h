#pragma once

#include "ui/common/Makers.h"
#include "ui/common/ShellHost.h"

#include <memory>
#include <vector>

namespace uitest
{
// The demangled class name of a component, as tests compare it.
juce::String classNameOf (const juce::Component& component);

// A shell host for page tests, installed while it lives: it shows the page in a main component
// of its own and, instead of opening windows, records each dialog and tool window (class,
// title, size) and keeps its content alive for the test to look at.
class RecordingShellHost : public ShellHost
{
public:
    struct Opened
    {
        juce::String className;
        juce::String title;
        int width = 0;
        int height = 0;
        std::unique_ptr<juce::Component> content;
    };

    RecordingShellHost();
    ~RecordingShellHost() override;

    void setContentComponent (juce::Component* page) override;
    void showMainView() override { ++mainViewShown; }
    juce::Component* currentPage() override { return page.get(); }
    juce::Component& component() override { return main; }
    juce::String makeVersionText() override;

    juce::DialogWindow* showDialog (juce::Component* content, const juce::String& title, int width, int height) override;
    void openInToolWindow (juce::Component* content, const juce::String& title, int ignored, int width, int height) override;
    void closeAllToolWindows (const juce::String& filter) override { closeFilters.add (filter); }

    juce::Component main;   // 1000 x 700
    std::unique_ptr<juce::Component> page;
    std::vector<Opened> dialogs;
    std::vector<Opened> toolWindows;
    juce::StringArray closeFilters;
    int mainViewShown = 0;
    int versionTextMade = 0;

private:
    ShellHost* previous = nullptr;
};

// A maker registered while the object lives: it makes a named empty component and remembers
// the controller and arguments it was given.
class ScopedTestMaker
{
public:
    ScopedTestMaker (uicommon::PageKind kind, const juce::String& componentName);
    ScopedTestMaker (uicommon::ContentKind kind, const juce::String& componentName);
    ~ScopedTestMaker();

    ScopedTestMaker (const ScopedTestMaker&) = delete;
    ScopedTestMaker& operator= (const ScopedTestMaker&) = delete;

    MainController* controllerPassed = nullptr;
    uicommon::MakerArguments argumentsPassed;
    int made = 0;

private:
    uicommon::Maker makerNamed (const juce::String& componentName);

    bool isPage;
    int kind;
};
} // namespace uitest
