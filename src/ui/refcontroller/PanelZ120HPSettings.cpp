/*
 * Edits the headphone output's user EQ and balance trims, with each change taking effect while the
 * page is open. The constructor builds the controls and the graph, takes a snapshot of both
 * records and shows it. A moved slider or the profiler button then reads the current record,
 * changes its own field and passes the record to putGroupRecord together with the matching adapter
 * call. The snapshots are left untouched by this, so the destructor can put them back unless
 * commitOnClose is set.
 */
#include "PanelZ120HPSettings.h"

#include "PageFont.h"
#include "WindowZ120Acu.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "ui/common/ThemeColours.h"
#include "ui/device/FrequencyGraphComponent.h"

#include <mutex>

namespace
{
constexpr int kHpSettingsPageWidth = 790;
constexpr int kHpSettingsPageHeight = 490;

// The user EQ's positions: the two peaking bands, then the two slope bands.
constexpr int kSlopeFirstPosition = 2;
constexpr int kSlopeSecondPosition = 3;

constexpr float kHeadphoneHeadingHeight = 15.0f;
constexpr float kHeadphoneSideCaptionHeight = 12.0f;
constexpr int kHeadphoneLabelHeight = 24;
constexpr int kHeadphoneValueBoxWidth = 70;
constexpr int kHeadphoneValueBoxHeight = 20;
// The width of 125 leaves 5 px between profiler columns, which are 130 apart. The value box takes
// 70 of it and the two step buttons share the other 55.
constexpr int kHeadphoneControlWidth = 125;
constexpr int kHeadphoneControlHeight = 24;

// Below the graph: the profiler's three columns on the left, the balance trims on the right.
constexpr int kProfilerColumns[] = { 20, 150, 280 };
constexpr int kProfilerHeadingTop = 255;
constexpr int kProfilerCaptionTop = 285;
constexpr int kProfilerFirstRowTop = 315;
constexpr int kProfilerRowStep = 30;
constexpr int kProfilerSlopeTop = 380;
constexpr int kProfilerButtonTop = 420;
constexpr int kBalanceColumns[] = { 470, 620 };

constexpr double kBandFrequencyMinimum = 20.0;
constexpr double kBandFrequencyMaximum = 15000.0;
// These limits serve the band gains and the slope slider alike. The slope slider's value is halved
// before it is stored, so a slope band's own gain runs from -10 to 1.5.
constexpr double kUserEqGainMinimum = -20.0;
constexpr double kUserEqGainMaximum = 3.0;
constexpr double kBandQMinimum = 0.1;
constexpr double kBandQMaximum = 20.0;
constexpr double kBalanceTrimMinimum = -30.0;
constexpr double kBalanceTrimMaximum = 0.0;
} // namespace

// The order matters: setSize() calls resized() while the graph does not exist yet, so the graph
// gets its bounds here. showSnapshots() draws the graph and reads both snapshots, so it has to
// come last.
PanelZ120HPSettings::PanelZ120HPSettings (Adapter& adapterToUse, WindowZ120Acu& owner, MainController& controllerToUse)
    : Z120SettingsPage (adapterToUse, owner, controllerToUse)
{
    buildControls();
    setSize (kHpSettingsPageWidth, kHpSettingsPageHeight);

    graph = std::make_unique<FrequencyGraphComponent>();
    graph->setBounds (getLocalBounds().withHeight (getHeight() / 2));
    addAndMakeVisible (*graph);

    userEqSnapshot = currentUserEq();
    headphoneSnapshot = currentHeadphone();
    showSnapshots();
}

// Runs before the base class is torn down, so the adapter and putGroupRecord can still be used.
// Whole records go back, which undoes all edits made on this page at once.
PanelZ120HPSettings::~PanelZ120HPSettings()
{
    // Kept: every setter has stored its change in the group already.
    if (! commitOnClose)
    {
        putGroupRecord (&GroupRecord::userEq, userEqSnapshot, [this] { adapter.setUserEq (userEqSnapshot, true); });
        putGroupRecord (&GroupRecord::headphone, headphoneSnapshot, [this] { adapter.setHeadphone (headphoneSnapshot, true); });
    }
}

void PanelZ120HPSettings::resized()
{
    // The first call comes from setSize() in the constructor, before there is a graph. The graph
    // takes the upper half, 490 / 2 = 245, just above the headings at 255.
    if (graph != nullptr && isVisible())
        graph->setBounds (getLocalBounds().withHeight (getHeight() / 2));
}

void PanelZ120HPSettings::lookAndFeelChanged()
{
    colourProfilerButton();
}

// A colour set on the button itself overrides the look-and-feel, so it is copied again whenever
// the look-and-feel changes. The null check covers a call made before the button is built;
// buildControls() calls this again afterwards.
void PanelZ120HPSettings::colourProfilerButton()
{
    if (profiler != nullptr)
        profiler->setColour (juce::TextButton::buttonOnColourId, getLookAndFeel().findColour (themeRedColourId));
}

// The curve comes from the bands the adapter holds, not from the record being edited, so a change
// has to be passed on before this is called.
void PanelZ120HPSettings::refreshGraph()
{
    graph->setFilters (adapter.userEqGraphBands());
}

// Read afresh for each change, so that an edit builds on the earlier ones instead of on the
// snapshot.
Z120UserEq PanelZ120HPSettings::currentUserEq() const
{
    return groupRecord (&GroupRecord::userEq, adapter.ueq.get());
}

Z120HeadphoneSettings PanelZ120HPSettings::currentHeadphone() const
{
    return groupRecord (&GroupRecord::headphone, adapter.hp.get());
}

void PanelZ120HPSettings::addLabel (const juce::String& text, juce::Rectangle<int> bounds, float height, bool bold)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (refcontroller::pageFont (height, bold));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setBounds (bounds);
    addAndMakeVisible (*label);
    labels.push_back (std::move (label));
}

// The range also limits what is shown: a record value outside it appears at the nearest limit. The
// record itself keeps its value until that slider is moved, since only the moved slider is written
// back.
std::unique_ptr<juce::Slider> PanelZ120HPSettings::makeSlider (double minimum, double maximum, double step,
                                                               const juce::String& tooltip, juce::Rectangle<int> bounds)
{
    auto slider = std::make_unique<juce::Slider> (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, kHeadphoneValueBoxWidth, kHeadphoneValueBoxHeight);
    slider->setRange (minimum, maximum, step);
    slider->setTooltip (tooltip);
    slider->setBounds (bounds);
    slider->addListener (this);
    addAndMakeVisible (*slider);
    return slider;
}

void PanelZ120HPSettings::buildControls()
{
    const auto columnBounds = [] (int column, int top, int width, int height) {
        return juce::Rectangle<int> (kProfilerColumns[column], top, width, height);
    };
    const auto controlBounds = [&columnBounds] (int column, int top) {
        return columnBounds (column, top, kHeadphoneControlWidth, kHeadphoneControlHeight);
    };

    addLabel (TRANS ("Profiler  (Profile in Headphone Output) "),
              columnBounds (0, kProfilerHeadingTop, 420, kHeadphoneLabelHeight), kHeadphoneHeadingHeight, true);
    addLabel (TRANS ("f (Hz)"), columnBounds (0, kProfilerCaptionTop, 120, kHeadphoneLabelHeight), kHeadphoneHeadingHeight, false);
    addLabel (TRANS ("gain (dB)"), columnBounds (1, kProfilerCaptionTop, 120, kHeadphoneLabelHeight), kHeadphoneHeadingHeight, false);
    addLabel (TRANS ("Q"), columnBounds (2, kProfilerCaptionTop, 120, kHeadphoneLabelHeight), kHeadphoneHeadingHeight, false);

    for (int row = 0; row < kBandRows; ++row)
    {
        // Row 0 sits at 315 and row 1 at 345.
        const int top = kProfilerFirstRowTop + row * kProfilerRowStep;
        auto& band = bandControls[(size_t) row];
        band.frequency = makeSlider (kBandFrequencyMinimum, kBandFrequencyMaximum, 1.0, {}, controlBounds (0, top));
        band.gain = makeSlider (kUserEqGainMinimum, kUserEqGainMaximum, 0.1, {}, controlBounds (1, top));
        band.q = makeSlider (kBandQMinimum, kBandQMaximum, 0.1, {}, controlBounds (2, top));
    }

    addLabel (TRANS ("Slope"), columnBounds (0, kProfilerSlopeTop, 120, kHeadphoneLabelHeight), kHeadphoneHeadingHeight, false);
    slope = makeSlider (kUserEqGainMinimum, kUserEqGainMaximum, 0.1, TRANS ("User EQ slope filter."), controlBounds (1, kProfilerSlopeTop));
    addLabel (TRANS ("@20kHz"), columnBounds (2, kProfilerSlopeTop, 120, kHeadphoneLabelHeight), kHeadphoneHeadingHeight, false);

    profiler = std::make_unique<juce::TextButton> (TRANS ("Profiler ON"));
    // The button flips its own state before the listener is called, so buttonClicked() already
    // reads the new one.
    profiler->setClickingTogglesState (true);
    profiler->setTooltip (TRANS ("Profiler status"));
    profiler->setBounds (controlBounds (2, kProfilerButtonTop));
    profiler->addListener (this);
    addAndMakeVisible (*profiler);
    colourProfilerButton();

    const auto balanceBounds = [] (int column, int top, int width) {
        return juce::Rectangle<int> (kBalanceColumns[column], top, width, kHeadphoneControlHeight);
    };
    addLabel (TRANS ("Balance Trim(dB)"), balanceBounds (0, kProfilerHeadingTop, 300), kHeadphoneHeadingHeight, true);
    addLabel (TRANS ("Left Side"), balanceBounds (0, kProfilerCaptionTop, 140), kHeadphoneSideCaptionHeight, false);
    addLabel (TRANS ("Right Side"), balanceBounds (1, kProfilerCaptionTop, 140), kHeadphoneSideCaptionHeight, false);
    leftTrim = makeSlider (kBalanceTrimMinimum, kBalanceTrimMaximum, 0.1, TRANS ("Trims left side level."),
                           balanceBounds (0, kProfilerFirstRowTop, kHeadphoneControlWidth));
    rightTrim = makeSlider (kBalanceTrimMinimum, kBalanceTrimMaximum, 0.1, TRANS ("Trims right side level."),
                            balanceBounds (1, kProfilerFirstRowTop, kHeadphoneControlWidth));
}

// Every value is set without notification; otherwise showing the snapshots would run the handlers,
// mark the settings as changed and send the records.
void PanelZ120HPSettings::showSnapshots()
{
    const auto& bands = userEqSnapshot.channel.bands;
    for (int row = 0; row < kBandRows; ++row)
    {
        const auto& band = bands[(size_t) row];
        auto& controls = bandControls[(size_t) row];
        controls.frequency->setValue (band.fc, juce::dontSendNotification);
        controls.gain->setValue (band.g, juce::dontSendNotification);
        controls.q->setValue (band.q, juce::dontSendNotification);
    }
    // Each slope band stores half of the shown gain, so -3.0 in the record appears as -6.0.
    // Reading the first band is enough because sliderValueChanged() writes the same gain to both.
    slope->setValue (2.0 * bands[kSlopeFirstPosition].g, juce::dontSendNotification);
    // The toggle state is the reverse of the record: with enabled true the button is not toggled
    // and reads "Profiler ON".
    profiler->setToggleState (! userEqSnapshot.enabled, juce::dontSendNotification);
    showProfilerState (userEqSnapshot.enabled);
    refreshGraph();
    leftTrim->setValue (headphoneSnapshot.lGain, juce::dontSendNotification);
    rightTrim->setValue (headphoneSnapshot.rGain, juce::dontSendNotification);
}

void PanelZ120HPSettings::showProfilerState (bool enabled)
{
    profiler->setButtonText (enabled ? TRANS ("Profiler ON") : TRANS ("Profiler OFF"));
}

// Finds the slider by address and writes its value into the same row of the caller's copy. Returns
// false, with the copy unchanged, when the slider belongs to no band row.
bool PanelZ120HPSettings::applyBandControl (juce::Slider* slider, Z120UserEq& eq) const
{
    for (size_t row = 0; row < bandControls.size(); ++row)
    {
        auto& band = eq.channel.bands[row];
        const auto& controls = bandControls[row];
        if (slider == controls.frequency.get())
            band.fc = slider->getValue();
        else if (slider == controls.gain.get())
            band.g = slider->getValue();
        else if (slider == controls.q.get())
            band.q = slider->getValue();
        else
            continue;
        // Reached only after a match, as the last branch above moves on to the next row.
        return true;
    }
    return false;
}

void PanelZ120HPSettings::sliderValueChanged (juce::Slider* slider)
{
    window.markSettingsChanged();
    const double value = slider->getValue();
    // The trims belong to the headphone record and the other sliders to the user EQ, so this
    // branch returns before the EQ is read or the graph redrawn.
    if (slider == leftTrim.get() || slider == rightTrim.get())
    {
        auto headphone = currentHeadphone();
        (slider == leftTrim.get() ? headphone.lGain : headphone.rGain) = value;
        putGroupRecord (&GroupRecord::headphone, headphone, [&] { adapter.setHeadphone (headphone, true); });
        return;
    }

    // Works on a copy of the current EQ; the slope slider is tested first because
    // applyBandControl() knows only the band rows.
    auto eq = currentUserEq();
    if (slider == slope.get())
    {
        // The slope's gain at 20 kHz is shared by the two slope bands.
        eq.channel.bands[kSlopeFirstPosition].g = value * 0.5;
        eq.channel.bands[kSlopeSecondPosition].g = value * 0.5;
    }
    else if (! applyBandControl (slider, eq))
    {
        return;
    }
    putGroupRecord (&GroupRecord::userEq, eq, [&] { adapter.setUserEq (eq, false); });
    // Comes after the adapter call above, since the graph reads its bands back from the adapter.
    refreshGraph();
}

void PanelZ120HPSettings::buttonClicked (juce::Button* button)
{
    window.markSettingsChanged();
    if (button != profiler.get())
        return;
    // Toggled on means the profiler is off.
    auto eq = currentUserEq();
    eq.enabled = ! profiler->getToggleState();
    putGroupRecord (&GroupRecord::userEq, eq, [&] { adapter.setUserEq (eq, false); });
    // The caption follows the stored value, not the toggle state, which is its reverse.
    showProfilerState (eq.enabled);
}
