/*
 * Turns a click on one of two opposing toggles into a node state change, and closes the call-out
 * box around a popup. Both click handlers share one helper, which settles the buttons first and
 * then changes the setup model under the node-list lock.
 */
#include "InfoPopupActions.h"

#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"

#include <mutex>

namespace infopopup
{
namespace
{
using NodeStateOperation = void (SetupModel::*) (NodeRecord&, bool, bool);

// `clicked` enters its state through `enter`; `other` is the opposite toggle.
void applyStateToggle (MainController& controller, NodeRecord& node, juce::Button& clicked, juce::Button& other,
                       NodeStateOperation enter)
{
    // Read before the other toggle is cleared; false means nothing is lit any more, which selects
    // setAllNormal below.
    const bool anyOn = clicked.getToggleState() || other.getToggleState();
    if (anyOn)
        other.setToggleState (false, juce::dontSendNotification);
    const bool on = clicked.getToggleState();

    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    SetupModel* setup = controller.getSetupModel();
    if (setup == nullptr)
        return;
    if (anyOn)
        (setup->*enter) (node, on, false);
    else
        setup->setAllNormal();
}
} // namespace

void soloClicked (MainController& controller, NodeRecord& node, juce::Button& solo, juce::Button& mute)
{
    applyStateToggle (controller, node, solo, mute, &SetupModel::setDeviceSoloed);
}

void muteClicked (MainController& controller, NodeRecord& node, juce::Button& solo, juce::Button& mute)
{
    applyStateToggle (controller, node, mute, solo, &SetupModel::setDeviceMuted);
}

bool leaveCallOutBox (juce::Component& popup)
{
    auto* box = popup.findParentComponentOfClass<juce::CallOutBox>();
    if (box == nullptr)
        return false;
    // dismiss only posts a message, so without this the box would stay visible until that message
    // is handled.
    box->setVisible (false);
    box->dismiss();
    return true;
}
} // namespace infopopup
