#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GroupRecord;
class MainController;

namespace uicommon
{
// Remembers the group that is active when a window opens and tells the window, once, when
// another group (or another setup) has become active: a window made for one group must not act
// on the next. The call comes asynchronously on the message thread, and only while `owner` lives.
class ActiveGroupWatch : private juce::ChangeListener
{
public:
    ActiveGroupWatch (MainController& controller, juce::Component& owner, std::function<void()> onOtherGroup);
    ~ActiveGroupWatch() override;

    ActiveGroupWatch (const ActiveGroupWatch&) = delete;
    ActiveGroupWatch& operator= (const ActiveGroupWatch&) = delete;

    // Checks at once, as a change message would.
    void check();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { check(); }

    MainController& controller;
    juce::Component::SafePointer<juce::Component> owner;
    std::function<void()> onOtherGroup;
    const GroupRecord* group = nullptr;
    bool told = false;
};

// Closes the call-out box or dialog window that holds the component (nothing when none does).
void closeEnclosingWindow (juce::Component& content);
} // namespace uicommon
