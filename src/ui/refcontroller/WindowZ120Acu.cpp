/*
 * Hosts the three settings pages of the Z120A behind tabs and settles on closing whether their
 * edits are kept. The equaliser of the group active at opening is recorded before the pages are
 * built, so it can be put back later. Pages report edits through markSettingsChanged, which
 * enables Confirm. Confirm, Cancel and any other way of closing all end in the destructor, which
 * settles the decision, passes it to the pages and only then destroys them.
 */
#include "WindowZ120Acu.h"

#include "PanelZ120HPSettings.h"
#include "PanelZ120IOSettings.h"
#include "PanelZ120Settings.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"
#include "ui/common/SystemStateView.h"
#include "ui/common/ThemeColours.h"

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTabRadioGroup = 1;
constexpr int kTabTop = 5;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 32;
constexpr int kBottomMargin = 40;
constexpr int kPageTop = 60;
constexpr int kHeadphonePageHeight = 490;
constexpr std::array<int, 3> kTabLefts { 9, 170, 330 };
// Indexed by WindowZ120Acu::Tab.
constexpr std::array<const char*, 3> kTabCaptions { "Common", "Headphone", "I/O" };
const char* const kMonitorPanelId = "MonitorController";
const char* const kViewportName = "new viewport";

// The viewport takes ownership of the page and deletes it when it goes, which is why resetting a
// viewport in the destructor also ends its page.
std::unique_ptr<juce::Viewport> makeViewport (std::unique_ptr<Z120SettingsPage> page)
{
    auto viewport = std::make_unique<juce::Viewport> (kViewportName);
    viewport->setViewedComponent (page.release(), true);
    return viewport;
}

// The unchecked cast holds because the viewports get their content only from makeViewport, which
// accepts nothing but settings pages. It must not be called once the viewport has been reset.
Z120SettingsPage& pageIn (juce::Viewport& viewport)
{
    return *static_cast<Z120SettingsPage*> (viewport.getViewedComponent());
}

template <class Page>
Z120PageMaker makerOf()
{
    return [] (Adapter& adapter, WindowZ120Acu& window, MainController& controller) -> std::unique_ptr<Z120SettingsPage> {
        return std::make_unique<Page> (adapter, window, controller);
    };
}
} // namespace

Z120PageMakers Z120PageMakers::standard()
{
    // Filled by position: headphone, I/O, then common. This differs from the tab order, which
    // starts with common.
    return { makerOf<PanelZ120HPSettings>(), makerOf<PanelZ120IOSettings>(), makerOf<PanelZ120Settings>() };
}

WindowZ120Acu::WindowZ120Acu (Adapter& adapterToUse, MainController& controller, const Z120PageMakers& makers)
    : adapter (adapterToUse), openedGroup (controller)
{
    // Without an active group there is nothing to go back to: the default equaliser.
    openedGroup.with ([this] (GroupRecord& group) { userEqSnapshot = group.userEq.get(); });

    headphoneViewport = makeViewport (makers.headphone (adapter, *this, controller));
    addAndMakeVisible (*headphoneViewport);
    inputOutputViewport = makeViewport (makers.inputOutput (adapter, *this, controller));
    addAndMakeVisible (*inputOutputViewport);
    inputOutputViewport->setBounds (0, kPageTop, 800, 470);
    commonViewport = makeViewport (makers.common (adapter, *this, controller));
    commonViewport->setScrollBarsShown (true, false);
    addAndMakeVisible (*commonViewport);
    commonViewport->setBounds (2, 64, 792, 470);

    confirm = std::make_unique<juce::TextButton>();
    confirm->setTooltip (TRANS ("Confirm changes and exit."));
    confirm->setButtonText (TRANS ("Confirm"));
    cancel = std::make_unique<juce::TextButton>();
    cancel->setTooltip (TRANS ("Cancel changes and exit."));
    cancel->setButtonText (TRANS ("Cancel"));
    for (auto* button : { confirm.get(), cancel.get() })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    for (size_t i = 0; i < tabs.size(); ++i)
    {
        tabs[i] = std::make_unique<juce::TextButton> (TRANS (kTabCaptions[i]));
        tabs[i]->setRadioGroupId (kTabRadioGroup);
        tabs[i]->setBounds (kTabLefts[i], kTabTop, kButtonWidth, kButtonHeight);
        addAndMakeVisible (*tabs[i]);
        tabs[i]->addListener (this);
    }

    // Calls resized, which places the headphone page and the two bottom buttons. At 800 by 600
    // Cancel sits at (10, 560) and Confirm at (640, 560), leaving 10 pixels on either side.
    setSize (kWidth, kHeight);

    showSelectedTab();
    tabs[commonTab]->setToggleState (true, juce::dontSendNotification);
    for (auto& tab : tabs)
        tab->setClickingTogglesState (true);

    // Stays disabled until a page reports an edit through markSettingsChanged.
    confirm->setEnabled (false);

    lookAndFeelChanged();
}

WindowZ120Acu::~WindowZ120Acu()
{
    // Asks only if nothing has been decided yet, for instance when the window is closed without
    // either button. After Cancel it returns at once, and after Confirm there is no question.
    decideOnChanges();

    // The pages act on this flag while they are being destroyed, so it has to reach them before
    // the viewports are reset.
    for (auto* viewport : { commonViewport.get(), headphoneViewport.get(), inputOutputViewport.get() })
        pageIn (*viewport).setCommitOnClose (confirmed);

    if (! confirmed && hasChanges())
    {
        // Sent only while the window's group plays; else put back in that group alone.
        const Lock lock (openedGroup.getController().nodeListMutex);
        if (openedGroup.isCurrent())
            adapter.setUserEq (userEqSnapshot, true);
        else
            openedGroup.with ([this] (GroupRecord& group) { group.userEq.set (userEqSnapshot); });
    }

    if (auto* shell = getMainComponent())
        if (auto* page = shell->currentPage(); page != nullptr && page->getComponentID() == kMonitorPanelId)
            if (auto* view = dynamic_cast<SystemStateView*> (page))
                view->updateFromSystemState();

    // Each page keeps or restores its settings as it goes.
    headphoneViewport.reset();
    inputOutputViewport.reset();
    commonViewport.reset();
    confirm.reset();
    cancel.reset();
    for (auto& tab : tabs)
        tab.reset();
}

void WindowZ120Acu::lookAndFeelChanged()
{
    // The tabs are checked for null because this can run before they are made. The constructor
    // calls it once for the first colours, and a later theme change brings the new green in the
    // same way.
    for (auto& tab : tabs)
        if (tab != nullptr)
            tab->setColour (juce::TextButton::buttonOnColourId, findColour (themeGreenColourId));
}

void WindowZ120Acu::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void WindowZ120Acu::resized()
{
    if (headphoneViewport != nullptr)
        headphoneViewport->setBounds (0, kPageTop, getWidth(), kHeadphonePageHeight);
    if (cancel != nullptr)
        cancel->setBounds (10, getHeight() - kBottomMargin, kButtonWidth, kButtonHeight);
    if (confirm != nullptr)
        confirm->setBounds (getWidth() - 160, getHeight() - kBottomMargin, kButtonWidth, kButtonHeight);
}

void WindowZ120Acu::buttonClicked (juce::Button* button)
{
    if (button == confirm.get())
    {
        // Set before closing, since the destructor reads it. This window may be gone once
        // closeWindow returns, so the handler must leave without touching a member.
        confirmed = true;
        closeWindow();
        return;
    }
    if (button == cancel.get())
    {
        // Cancel can still end in saving: with unsaved changes the question follows, and a Yes
        // turns confirmed back to true.
        confirmed = false;
        // Asked while the tool window is still whole.
        decideOnChanges();
        closeWindow();
        return;
    }
    for (size_t i = 0; i < tabs.size(); ++i)
    {
        // A radio group also reports the tab it switches off.
        if (button == tabs[i].get() && button->getToggleState())
        {
            selectedTab = (int) i;
            showSelectedTab();
        }
    }
}

void WindowZ120Acu::showSelectedTab()
{
    commonViewport->setVisible (selectedTab == commonTab);
    headphoneViewport->setVisible (selectedTab == headphoneTab);
    inputOutputViewport->setVisible (selectedTab == inputOutputTab);
}

void WindowZ120Acu::markSettingsChanged()
{
    confirm->setEnabled (true);
    const auto tab = (size_t) selectedTab;
    // The star goes on the tab being shown. The text is rebuilt from the caption each time, so
    // repeated edits still give "Headphone*" with a single star.
    tabs[tab]->setButtonText (TRANS (kTabCaptions[tab]) + "*");
}

juce::Viewport& WindowZ120Acu::viewport (Tab tab)
{
    switch (tab)
    {
        case headphoneTab: return *headphoneViewport;
        case inputOutputTab: return *inputOutputViewport;
        case commonTab: break;
    }
    return *commonViewport;
}

void WindowZ120Acu::decideOnChanges()
{
    if (decided)
        return;
    // Set before the question is shown, so that a second call, during it or from the destructor,
    // does not ask again.
    decided = true;
    if (! confirmed && hasChanges())
        confirmed = uicommon::prompts().askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("Save settings"),
                                                     TRANS ("Settings have changed. Do you want to save changes before exiting?"),
                                                     TRANS ("Yes"), TRANS ("No"), this);
}

void WindowZ120Acu::takeBackUnconfirmedEdits()
{
    // Marks the matter as settled without asking. Unless Confirm was pressed, the destructor then
    // treats the edits as refused and puts the equaliser back.
    decided = true;
}

void WindowZ120Acu::closeWindow()
{
    // Deletes the component that holds this window, so callers must not use their members
    // afterwards. Without a parent this deletes a null pointer, which does nothing.
    delete getParentComponent();
}
