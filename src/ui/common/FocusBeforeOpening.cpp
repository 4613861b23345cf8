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
    auto* peer = window->getPeer();
    auto* holder = peerWithDisplayFocus();
    if (peer == nullptr || (holder != nullptr && holder != peer) || (holder == peer && window->hasKeyboardFocus (true)))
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
    if (auto* peer = window.getPeer())
        peer->grabFocus();
    if (focused != nullptr && focused->isShowing() && (focused == &window || window.isParentOf (focused))
        && ! focused->hasKeyboardFocus (false))
        focused->grabKeyboardFocus();
}
} // namespace uicommon
