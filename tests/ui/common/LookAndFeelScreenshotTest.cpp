// Every control the look and feel draws, in both themes, saved for people to look at.
#include "support/ui/GuiFixture.h"
#include "ui/common/HovrinLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The names are enough to draw the bar. The menus stay empty because the screenshot opens none of
// them.
class OneMenuModel : public juce::MenuBarModel
{
public:
    juce::StringArray getMenuBarNames() override { return { "File", "Settings", "Help" }; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

// Paints what the look and feel draws outside components of its own: a tooltip, a title bar
// and the three alert icons.
class DrawnParts : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        auto& laf = getLookAndFeel();
        {
            // Saving the state confines the clip region to the tooltip. Without it the title bar
            // and the alerts, which lie below y 60, would be cut away.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (0, 0, 300, 60);
            laf.drawTooltip (g, "Logged in and Online", 300, 60);
        }
        if (window != nullptr)
            g.drawImageAt (window->createComponentSnapshot ({ 0, 0, 300, 60 }), 0, 70);
        // Alerts are 120 high and placed 130 apart, at y 140, 270 and 400, so 10 pixels of
        // background separate them.
        for (size_t i = 0; i < alerts.size(); ++i)
            g.drawImageAt (alerts[i]->createComponentSnapshot (alerts[i]->getLocalBounds()), 0, 140 + (int) i * 130);
    }

    // Filled in by ThemePanel, and null until then, which paint allows for. These windows are not
    // child components, so they inherit no look and feel: ThemePanel sets it on them and has to
    // clear it again.
    std::unique_ptr<juce::DocumentWindow> window;
    std::vector<std::unique_ptr<juce::AlertWindow>> alerts;
};

class ThemePanel : public juce::Component
{
public:
    explicit ThemePanel (juce::LookAndFeel& laf) : menuBar (&menuModel)
    {
        // Child components without a look and feel of their own take their parent's, so this one
        // call themes all the controls added below.
        setLookAndFeel (&laf);
        button.setButtonText ("Pill button");
        left.setButtonText ("Left");
        right.setButtonText ("Right");
        // The connected edges are the ones that touch: left ends at x 240, where right begins, and
        // the two should look like one split button.
        left.setConnectedEdges (juce::Button::ConnectedOnRight);
        right.setConnectedEdges (juce::Button::ConnectedOnLeft);
        toggled.setButtonText ("On");
        toggled.setClickingTogglesState (true);
        toggled.setToggleState (true, juce::dontSendNotification);
        label.setText ("Label text", juce::dontSendNotification);
        editor.setText ("Editor text");
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setValue (0.4);
        volume.setName ("MainVolumeSlider");
        volume.setSliderStyle (juce::Slider::LinearVertical);
        volume.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 24);
        volume.setRange (0.0, 1.0);
        volume.setValue (0.7);
        // Shares its name, range and value with the other volume slider, so differences between
        // the two in the picture come from the disabled state and the missing text box.
        disabledVolume.setName ("MainVolumeSlider");
        disabledVolume.setSliderStyle (juce::Slider::LinearVertical);
        disabledVolume.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        disabledVolume.setRange (0.0, 1.0);
        disabledVolume.setValue (0.7);
        disabledVolume.setEnabled (false);
        scrollBar.setRangeLimits (0.0, 100.0);
        // The arguments are a start and a size, so the thumb covers 20 to 50 of the 100.
        scrollBar.setCurrentRange (20.0, 30.0);
        combo.addItem ("Combo box", 1);
        combo.setSelectedId (1);

        for (juce::Component* c : std::initializer_list<juce::Component*> { &menuBar, &button, &left, &right, &toggled, &label,
                                                                            &editor, &slider, &volume, &disabledVolume, &bar,
                                                                            &scrollBar, &combo, &drawn })
            addAndMakeVisible (c);

        // The final false keeps the window off the desktop. It is seen just through the snapshot
        // that DrawnParts takes.
        drawn.window = std::make_unique<juce::DocumentWindow> ("Tool window title", juce::Colours::grey,
                                                               juce::DocumentWindow::allButtons, false);
        drawn.window->setLookAndFeel (&laf);
        // A native title bar would be drawn by the operating system and not by the look and feel.
        drawn.window->setUsingNativeTitleBar (false);
        drawn.window->setSize (300, 60);
        for (auto icon : { juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon,
                           juce::MessageBoxIconType::QuestionIcon })
        {
            auto alert = std::make_unique<juce::AlertWindow> ("Alert", "Alert text", icon);
            alert->setLookAndFeel (&laf);
            // An AlertWindow puts itself on the desktop when constructed, so it is taken off again
            // before it can show up there.
            alert->removeFromDesktop();
            alert->setSize (300, 120);
            drawn.alerts.push_back (std::move (alert));
        }
        // Comes last because it triggers resized, which lays out the children. The width of 600 is
        // also the offset at which the test places the second panel.
        setSize (600, 830);
    }

    // The window and the alerts still point to the look and feel here. Clearing the pointers first
    // lets the look and feel be destroyed later with nothing referring to it.
    ~ThemePanel() override
    {
        drawn.window->setLookAndFeel (nullptr);
        for (auto& alert : drawn.alerts)
            alert->setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    // The colour is looked up through this panel's look and feel, so each half of the board gets
    // the background of its own theme.
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

    void resized() override
    {
        menuBar.setBounds (0, 0, getWidth(), 30);
        button.setBounds (10, 40, 140, 30);
        left.setBounds (160, 40, 80, 30);
        right.setBounds (240, 40, 80, 30);
        toggled.setBounds (10, 80, 80, 25);
        label.setBounds (10, 115, 140, 24);
        editor.setBounds (10, 145, 200, 30);
        slider.setBounds (10, 185, 200, 30);
        bar.setBounds (10, 225, 200, 24);
        scrollBar.setBounds (10, 260, 200, 16);
        combo.setBounds (10, 285, 200, 28);
        volume.setBounds (230, 90, 60, 240);
        disabledVolume.setBounds (300, 90, 60, 240);
        drawn.setBounds (10, 330, 580, 500);
    }

private:
    // Declared before menuBar, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the model outlives the bar.
    OneMenuModel menuModel;
    juce::MenuBarComponent menuBar;
    juce::TextButton button, left, right, toggled;
    juce::Label label;
    juce::TextEditor editor;
    juce::Slider slider, volume, disabledVolume;
    // The progress bar holds a reference to this value, so it has to be declared before the bar
    // and live as long.
    double progress = 0.6;
    juce::ProgressBar bar { progress };
    juce::ScrollBar scrollBar { false };
    juce::ComboBox combo;
    DrawnParts drawn;
};
} // namespace

class LookAndFeelScreenshot : public uitest::GuiFixture
{
};

TEST_F (LookAndFeelScreenshot, BothThemesWithEveryControlTheyDraw)
{
    HovrinLookAndFeel dark (juce::LookAndFeel_V4::getDarkColourScheme());
    HovrinLookAndFeel light (juce::LookAndFeel_V4::getLightColourScheme());
    // Serves whatever asks the default instead of a component's own look and feel. There is one
    // default for both panels, so such parts of the light half would come out dark.
    juce::LookAndFeel::setDefaultLookAndFeel (&dark);
    {
        // The inner scope destroys the board and both panels before the default is reset and the
        // two look and feels go away.
        juce::Component board;
        ThemePanel darkPanel (dark);
        ThemePanel lightPanel (light);
        board.addAndMakeVisible (darkPanel);
        board.addAndMakeVisible (lightPanel);
        darkPanel.setTopLeftPosition (0, 0);
        lightPanel.setTopLeftPosition (600, 0);
        board.setSize (1200, 830);
        EXPECT_TRUE (uitest::saveScreenshot (board, "look-and-feel"));
    }
    // Has to happen while dark is still alive, or the framework would be left with a default that
    // no longer exists.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace
} // namespace TAV_FILE_ID
