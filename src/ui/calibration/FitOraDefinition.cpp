/*
 * Builds and runs the content of the dialog shown before a measurement. The constructor creates
 * the controls, picks text and picture from the shown page's calibration mode, and loads the room
 * size and description from the controller's setup and active group. From then on each slider
 * change goes straight to the setup, while the description stays in the editor until Measure is
 * pressed, so Cancel drops the text but keeps the room size. Setup and group are looked up and
 * used under the node list lock, which is released before a measurement starts.
 */
#include "FitOraDefinition.h"

#include "CalibrateComponent.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceRecord.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/ShellHost.h"
#include "ui/common/ThemeColours.h"

#include <BinaryData.h>

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr double kMetresPerFoot = 0.3048;
// The placeholder colours of the placement pictures, replaced by the theme's.
const juce::Colour kPictureOutline (0xFFAAAAAA);
const juce::Colour kPicturePoint (0xFF2EA05A);

// The page the dialog works on: the shell's page when it is a calibration page.
CalibrateComponent* shownCalibrationPage()
{
    ShellHost* host = getMainComponent();
    // The cast gives null for another kind of page, so callers must test the result. The page is
    // looked up on each use, because it may have changed since the dialog opened.
    return host != nullptr ? dynamic_cast<CalibrateComponent*> (host->currentPage()) : nullptr;
}

juce::String feet (double metres)
{
    return devicerecord::formatFixed (metres / kMetresPerFoot, 1) + " ft";
}

void styleRoomSlider (juce::Slider& slider, double highest, const char* tooltip)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 20);
    // JUCE pulls values outside the range to its nearest end, so a room side can't be below 1 m.
    slider.setRange (1.0, highest, 0.01);
    slider.setTooltip (TRANS (tooltip));
}

void styleText (juce::Label& label, const juce::String& text, juce::Justification justification = juce::Justification::centredLeft)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setEditable (false);
}
} // namespace

FitOraDefinition::FitOraDefinition (MainController& mainController) : controller (mainController)
{
    buildControls();

    // The page's calibration mode decides the placement text and picture.
    const CalibrateComponent* page = shownCalibrationPage();
    // Without a calibration page the single-point text and picture are used, as for mode 0.
    const bool multiPoint = page != nullptr && page->calibrationModeIndex != 0;
    if (multiPoint)
    {
        placementText.setText (
            TRANS ("Place the microphone at the listening position first, then at optional measurement positions. Optional positions should be within 0.5m from the listening position (A). The microphone should point upwards at ear height (B). Make sure the room is quiet when measuring."),
            juce::dontSendNotification);
        picture = juce::Drawable::createFromImageData (BinaryData::micophonepositionmultipoint_svg,
                                                       (size_t) BinaryData::micophonepositionmultipoint_svgSize);
    }
    else
    {
        placementText.setText (
            TRANS ("Place the microphone at the listening position (A). The microphone should point upwards at ear height (B). Make sure the room is quiet when measuring."),
            juce::dontSendNotification);
        picture = juce::Drawable::createFromImageData (BinaryData::micophonepositionsinglepoint_svg,
                                                       (size_t) BinaryData::micophonepositionsinglepoint_svgSize);
    }
    // An SVG that can't be parsed gives no picture; the recolouring is then skipped here and
    // paint() leaves the area empty.
    if (picture != nullptr)
    {
        (void) picture->replaceColour (kPictureOutline, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::Label::textColourId));
        (void) picture->replaceColour (kPicturePoint, juce::LookAndFeel::getDefaultLookAndFeel().findColour (themeGreenColourId));
    }

    // Zeros remain when there is no setup, and the sliders then show their lowest value, 1 m.
    double width = 0.0, length = 0.0, height = 0.0;
    {
        const Lock lock (controller.nodeListMutex);
        if (const GroupRecord* group = controller.getActiveGroup())
            descriptionEditor.setText (group->getDescription(), false);
        if (const SetupModel* setup = controller.getSetupModel())
        {
            width = setup->roomWidth;
            length = setup->roomLength;
            height = setup->roomHeight;
        }
    }
    // The description was set without a change message, so onTextChange didn't run and the counter
    // needs this call.
    updateDescriptionCounter();

    // The sliders pull the stored values into their ranges; the setup takes them back at once.
    widthSlider.setValue (width, juce::dontSendNotification);
    lengthSlider.setValue (length, juce::dontSendNotification);
    heightSlider.setValue (height, juce::dontSendNotification);
    // A stored height of 12 m becomes 10 here, and without a setup only the texts are updated. The
    // sliders were set without telling their listener, so this one call stores all three sides
    // together.
    storeRoomSize();
}

FitOraDefinition::~FitOraDefinition()
{
    descriptionHeading.removeMouseListener (this);
}

void FitOraDefinition::buildControls()
{
    styleText (placementText, {}, juce::Justification::topLeft);
    styleText (roomHeading, TRANS ("Room Dimensions:"));
    styleText (lengthLabel, TRANS ("L"));
    styleText (widthLabel, TRANS ("W"));
    styleText (heightLabel, TRANS ("H"));
    heightLabel.setTooltip (TRANS ("Room height in meters"));
    styleRoomSlider (lengthSlider, 20.0, "Room lenght in meters (Optional information)");
    styleRoomSlider (widthSlider, 20.0, "Room width in meters (Optional information)");
    styleRoomSlider (heightSlider, 10.0, "Room height in meters (Optional information)");
    for (auto* label : { &lengthFeet, &widthFeet, &heightFeet })
    {
        // This text is a placeholder, like the volume below; updateRoomVolumeText() replaces both
        // before the constructor ends.
        styleText (*label, TRANS ("10 ft"));
        label->setFont (juce::Font (12.0f));
    }
    styleText (volumeHeading, TRANS ("Room Volume:"));
    styleText (volumeText, "3.0 m3 (32 ft3)");
    volumeText.setTooltip (TRANS ("Room volume"));
    styleText (descriptionHeading, TRANS ("Description of the system to be calibrated:"));
    // Clicks on the label reach mouseUp() through this, as JUCE doesn't pass a child's mouse
    // events on to its parent.
    descriptionHeading.addMouseListener (this, false);

    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setScrollbarsShown (true);
    descriptionEditor.setCaretVisible (true);
    descriptionEditor.setPopupMenuEnabled (true);
    descriptionEditor.setInputRestrictions (kDescriptionLimit);
    descriptionEditor.setTooltip (
        TRANS ("Describe the purpose for the Group Preset and how the measurements were taken, for example where the calibration microphone was placed when taking the measurements."));
    descriptionEditor.onTextChange = [this] { updateDescriptionCounter(); };
    styleText (counter, "0/1000", juce::Justification::centredRight);

    cancelButton.setButtonText (TRANS ("Cancel"));
    measureButton.setButtonText (TRANS ("Measure"));

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &placementText, &roomHeading, &lengthLabel, &lengthSlider, &lengthFeet, &widthLabel, &widthSlider, &widthFeet,
             &heightLabel, &heightSlider, &heightFeet, &volumeHeading, &volumeText, &descriptionHeading,
             &descriptionEditor, &counter, &cancelButton, &measureButton })
        addAndMakeVisible (child);
    for (auto* slider : { &lengthSlider, &widthSlider, &heightSlider })
        slider->addListener (this);
    for (auto* button : { &cancelButton, &measureButton })
        button->addListener (this);
}

void FitOraDefinition::sliderValueChanged (juce::Slider*)
{
    storeRoomSize();
}

void FitOraDefinition::storeRoomSize()
{
    {
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
        {
            setup->roomWidth = widthSlider.getValue();
            setup->roomLength = lengthSlider.getValue();
            setup->roomHeight = heightSlider.getValue();
        }
    }
    // Runs outside the lock, and also without a setup, so the texts follow the sliders in either
    // case.
    updateRoomVolumeText();
}

// A room of 5 x 4 x 2.5 m has 50.0 m3. Each side is turned into feet before multiplying, which
// gives about 1765.7 ft3, and the 5 m side reads 16.4 ft.
void FitOraDefinition::updateRoomVolumeText()
{
    const double length = lengthSlider.getValue(), width = widthSlider.getValue(), height = heightSlider.getValue();
    lengthFeet.setText (feet (length), juce::dontSendNotification);
    widthFeet.setText (feet (width), juce::dontSendNotification);
    heightFeet.setText (feet (height), juce::dontSendNotification);
    const double cubicFeet = (length / kMetresPerFoot) * (width / kMetresPerFoot) * (height / kMetresPerFoot);
    volumeText.setText (devicerecord::formatFixed (height * length * width, 1) + " m3 (" + devicerecord::formatFixed (cubicFeet, 1) + " ft3)",
                        juce::dontSendNotification);
}

void FitOraDefinition::updateDescriptionCounter()
{
    counter.setText (juce::String (descriptionEditor.getTotalNumChars()) + "/" + juce::String (kDescriptionLimit),
                     juce::dontSendNotification);
}

// measure() comes before the closing, since it still reads the editor. The dialog closes even when
// measure() returned without starting anything.
void FitOraDefinition::buttonClicked (juce::Button* button)
{
    if (button == &measureButton)
        measure();
    // The dialog window deletes itself, and this content with it, once its modal state ends.
    if (button == &measureButton || button == &cancelButton)
        uicommon::closeDialogOf (this);
}

// Does nothing unless a calibration page is shown and its method index lies between the two
// constants, both included.
void FitOraDefinition::measure()
{
    CalibrateComponent* page = shownCalibrationPage();
    if (page == nullptr || page->methodIndex < CalibrateComponent::kCloudFitOra
        || page->methodIndex > CalibrateComponent::kFirstGenerationCloud)
        return;
    {
        const Lock lock (controller.nodeListMutex);
        if (GroupRecord* group = controller.getActiveGroup())
            group->setDescription (descriptionEditor.getText());
    }
    // The description is in the group by now, if there is one, and the lock is free while the page
    // starts.
    page->startMeasurement();
}

// This component's own mouse events arrive here too, so the heading is checked. An editor that has
// the focus already keeps its caret where it is.
void FitOraDefinition::mouseUp (const juce::MouseEvent& e)
{
    if (e.originalComponent == &descriptionHeading && ! descriptionEditor.hasKeyboardFocus (true))
    {
        descriptionEditor.moveCaretToEnd();
        descriptionEditor.grabKeyboardFocus();
    }
}

void FitOraDefinition::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    if (picture != nullptr)
        picture->drawWithin (g, juce::Rectangle<float> (2.0f, 100.0f, (float) getWidth() - 2.0f, 200.0f),
                             juce::RectanglePlacement::centred, 1.0f);
    // The focus is handed over in the first paint, because JUCE can give it only to a component
    // that is on screen; `focusGiven` keeps later repaints from taking it back or moving the
    // caret.
    if (! focusGiven)
    {
        focusGiven = true;
        // What the user types at once goes on from the end of the description.
        descriptionEditor.moveCaretToEnd();
        descriptionEditor.grabKeyboardFocus();
    }
}

void FitOraDefinition::parentHierarchyChanged()
{
    uicommon::leaveKeyboardFocusToContent (*this);
}

// The placement text hangs from the top edge and the rest is placed from the bottom. The picture's
// area in paint() ends at y = 300 and the headings start at h - 314, so the two stay apart from a
// height of 614 up.
void FitOraDefinition::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    placementText.setBounds (10, 16, w - 22, 64);
    roomHeading.setBounds (10, h - 314, 172, 27);
    descriptionHeading.setBounds (192, h - 314, 411, 26);
    descriptionEditor.setBounds (192, h - 282, w - 206, 160);
    const struct
    {
        juce::Label& letter;
        juce::Slider& slider;
        juce::Label& feetText;
        int y;
        int feetWidth;
    } rows[] { { lengthLabel, lengthSlider, lengthFeet, h - 278, 48 },
               { widthLabel, widthSlider, widthFeet, h - 242, 47 },
               { heightLabel, heightSlider, heightFeet, h - 206, 48 } };
    for (const auto& row : rows)
    {
        row.letter.setBounds (10, row.y, 20, 24);
        row.slider.setBounds (36, row.y, 104, 24);
        row.feetText.setBounds (142, row.y + 1, row.feetWidth, 24);
    }
    volumeHeading.setBounds (6, h - 169, 172, 20);
    volumeText.setBounds (10, h - 144, 156, 20);
    // The editor ends at y = h - 282 + 160 = h - 122, where the counter begins, and both end 14
    // pixels from the right edge.
    counter.setBounds (w - 102, h - 122, 88, 24);
    cancelButton.setBounds (10, h - 42, 150, 32);
    measureButton.setBounds (w - 160, h - 42, 150, 32);
}
