#pragma once

#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "sim/SimReferenceController.h"
#include "ui/common/ToolWindows.h"
#include "ui/refcontroller/WindowZ120Acu.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace z120test
{
using Lock = std::lock_guard<NodeListLock>;
using Texts = std::vector<std::string>;

// The section each message sets, in order ("?" for one that sets none).
inline Texts sectionsOf (const Texts& messages)
{
    Texts sections;
    for (const auto& message : messages)
    {
        const auto json = juce::JSON::parse (juce::String (message));
        auto* object = json.getDynamicObject();
        sections.push_back (object != nullptr && ! object->getProperties().isEmpty()
                                ? object->getProperties().getName (0).toString().toStdString()
                                : "?");
    }
    return sections;
}

inline juce::Label* labelWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return label;
    return nullptr;
}

// One page of the reference controller's settings window, a `Page`, the window's other pages
// empty, on a page rig whose address one is the simulated reference controller.
template <typename Page>
class Z120PageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::referenceController));
        simulated = dynamic_cast<sim::SimReferenceController*> (&rig.controllerRig.network().device (0));
        ASSERT_NE (simulated, nullptr);
    }

    void TearDown() override
    {
        uicommon::closeToolWindows ({});
        delete frame.getComponent();
    }

    Adapter& adapter() { return *rig.controller().getAdapter(); }

    // The window's page makers: the page in `slot` made as a `Page` and kept in `page`.
    Z120PageMakers makersWithPageIn (Z120PageMaker Z120PageMakers::*slot)
    {
        const Z120PageMaker empty = [] (Adapter& a, WindowZ120Acu& w, MainController& c) -> std::unique_ptr<Z120SettingsPage> {
            return std::make_unique<Z120SettingsPage> (a, w, c);
        };
        Z120PageMakers makers { empty, empty, empty };
        makers.*slot = [this] (Adapter& a, WindowZ120Acu& w, MainController& c) -> std::unique_ptr<Z120SettingsPage> {
            auto made = std::make_unique<Page> (a, w, c);
            page = made.get();
            return made;
        };
        return makers;
    }

    // The window in a tool window of its own, as the shell shows it.
    void makeWindow (const Z120PageMakers& makers)
    {
        window = new WindowZ120Acu (adapter(), rig.controller(), makers);
        frame = new WindowWrapper ("Settings  - Z120A", window.getComponent());
    }

    GroupRecord& activeGroup()
    {
        const Lock lock (rig.controller().nodeListMutex);
        return *rig.controller().getActiveGroup();
    }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        uitest::pump (50);
    }

    uitest::PageRig rig;
    sim::SimReferenceController* simulated = nullptr;
    Page* page = nullptr;
    juce::Component::SafePointer<WindowZ120Acu> window;
    juce::Component::SafePointer<WindowWrapper> frame;
};
} // namespace z120test
