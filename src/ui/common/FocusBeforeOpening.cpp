#include "FocusBeforeOpening.h"

namespace uicommon
{
namespace
{
// The desktop window whose peer holds the display's keyboard focus; null when none does.
juce::ComponentPeer* peerWithDisplayFocus()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer->isFocused())
            return peer;
    return nullptr;
}

// Hands the noted focus back once the window it watches is deleted, then goes with it.
class HandBackWhenGone : private juce::ComponentListener
{
public:
    HandBackWhenGone (juce::Component& opened, const FocusBeforeOpening& noted) : before (noted)
    {
        opened.addComponentListener (this);
    }

private:
    void componentBeingDeleted (juce::Component& opened) override
    {
        opened.removeComponentListener (this);
        // Once the window has left the display, which then hands its focus on.
        juce::MessageManager::callAsync ([noted = before] { noted.handBack(); });
        delete this;
    }

    const FocusBeforeOpening before;
};
} // namespace

FocusBeforeOpening::FocusBeforeOpening()
{
    juce::Component* keyboard = juce::Component::getCurrentlyFocusedComponent();
    if (auto* peer = peerWithDisplayFocus())
        window = &peer->getComponent();
    else if (keyboard != nullptr)
        window = keyboard->getTopLevelComponent();
    if (keyboard != nullptr && window != nullptr && (keyboard == window || window->isParentOf (keyboard)))
        focused = keyboard;
}

void FocusBeforeOpening::handBackWhenGone (juce::Component* opened) const
{
    if (opened != nullptr && window != nullptr)
        new HandBackWhenGone (*opened, *this);
}

void FocusBeforeOpening::handBack() const
{
    if (window == nullptr || ! window->isShowing() || window->isCurrentlyBlockedByAnotherModalComponent())
        return;
    // The display may hand the focus back to the window by itself, and the framework then gives
    // the keyboard focus to the window rather than to what held it: both are set again.
    auto* peer = window->getPeer();
    auto* holder = peerWithDisplayFocus();
    if (peer == nullptr || (holder != nullptr && holder != peer))
        return;
    takeFocusBack (*window, focused);
}

FocusHandedBackAfterLoop::FocusHandedBackAfterLoop()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        before.emplace();
}

FocusHandedBackAfterLoop::~FocusHandedBackAfterLoop()
{
    if (before.has_value())
        before->handBack();
}

void takeFocusBack (juce::Component& window, juce::Component* focused)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    peer->grabFocus();
    if (focused == nullptr || ! focused->isShowing() || (focused != &window && ! window.isParentOf (focused)))
        return;
    if (! focused->hasKeyboardFocus (false))
        focused->grabKeyboardFocus();
    // The display tells the window of its focus a little later, and the framework then hands the
    // keyboard focus to what the window held when it last lost the display's focus (before the
    // box or menu, whose window had the keyboard focus by then, it held none): the window passes
    // through that loss and gain now, so that it holds `focused` then too.
    if (focused->hasKeyboardFocus (false))
    {
        peer->handleFocusLoss();
        peer->handleFocusGain();
    }
}
} // namespace uicommon
