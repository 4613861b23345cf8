/*
 * Builds the support form, keeps its controls consistent while the user edits it, and packs the
 * answers into a cloud::SupportRequest. Button clicks arrive through buttonClicked, while the
 * picture, the placeholder and the consent text are worked through the mouse handlers. The
 * attached state lives in isImageAttached and currentPicture, which chooseImage and removeImage
 * change together and ImageArea draws. send trims and checks the description, starts a
 * CloudSupportThread with the request and closes the dialog last.
 */
#include "CloudSupport.h"

#include "CloudSupportThread.h"

#include "core/MainController.h"
#include "platform/DefaultProgram.h"
#include "platform/KnownFolders.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Prompts.h"

#include <BinaryData.h>

namespace
{
constexpr float kSupportFontHeight = 15.0f;

void styleSupportLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (kSupportFontHeight, juce::Font::plain));
    label.setJustificationType (justification);
}

// Without a configured address the sentence stands alone; otherwise the address follows it in
// brackets, so the user can see what a click on the text opens.
juce::String consentTextFor (const juce::String& address)
{
    const juce::String consent = TRANS (" I have read and understood the Hovrin Privacy Policy");
    return address.isEmpty() ? consent : consent + " (" + address + ")";
}
} // namespace

CloudSupport::CloudSupport (MainController& controllerToUse)
    : controller (controllerToUse), privacyPolicyAddress (controllerToUse.getCloudHosts().privacyPolicyAddress)
{
    setName ("Hovrin Cloud Support");

    styleSupportLabel (setupCaption, TRANS ("Attach current setup file with this request."), juce::Justification::centredLeft);
    setupToggle.setToggleState (true, juce::dontSendNotification);
    styleSupportLabel (imageCaption, TRANS ("Attach an image from your listening environment (max 15MB)."), juce::Justification::centredLeft);
    removeImageButton.setVisible (false);
    removeImageButton.setEnabled (false);
    styleSupportLabel (characterCounter, "0/" + juce::String (kMaxDescriptionLength), juce::Justification::centred);

    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setScrollbarsShown (true);
    descriptionEditor.setInputRestrictions (kMaxDescriptionLength);
    descriptionEditor.onTextChange = [this] { descriptionChanged(); };
    styleSupportLabel (descriptionPlaceholder, TRANS ("Problem Description"), juce::Justification::centredLeft);

    styleSupportLabel (consentText, consentTextFor (privacyPolicyAddress), juce::Justification::centredRight);
    cancelButton.setButtonText (TRANS ("Cancel"));
    sendButton.setButtonText (TRANS ("Send"));
    // The consent toggle starts off, so Send must start disabled too. From then on buttonClicked
    // copies the toggle's state to Send at each click, which means withdrawing consent disables it
    // again.
    sendButton.setEnabled (false);

    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &setupCaption, &setupToggle, &imageCaption, &imageArea, &removeImageButton, &characterCounter,
             &descriptionEditor, &descriptionPlaceholder, &consentText, &consentToggle, &cancelButton, &sendButton })
        addAndMakeVisible (control);
    // addAndMakeVisible in the loop above has just shown this button again, so it is hidden a
    // second time. It appears once chooseImage has attached a picture.
    removeImageButton.setVisible (false);

    // Passing true also reports events from nested children, whose eventComponent is then the
    // child; isOver allows for that. The destructor goes through the same four components, so a
    // change to this list belongs there as well.
    for (juce::Component* watched : std::initializer_list<juce::Component*> { &imageArea, &descriptionPlaceholder, &removeImageButton, &consentText })
        watched->addMouseListener (this, true);
    for (juce::Button* button : std::initializer_list<juce::Button*> { &setupToggle, &consentToggle, &removeImageButton, &cancelButton, &sendButton })
        button->addListener (this);

    placeholderPicture = juce::ImageCache::getFromMemory (BinaryData::AddImage_png, BinaryData::AddImage_pngSize);
    currentPicture = placeholderPicture;
    // Setting the size calls resized() straight away, so this comes after the controls have been
    // set up.
    setSize (600, 500);
}

CloudSupport::~CloudSupport()
{
    for (juce::Component* watched : std::initializer_list<juce::Component*> { &imageArea, &descriptionPlaceholder, &removeImageButton, &consentText })
        watched->removeMouseListener (this);
}

void CloudSupport::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    if (! focusGiven)
    {
        focusGiven = true;
        // Given after this paint: the editor may only take focus once it shows.
        juce::Component::SafePointer<juce::TextEditor> editor (&descriptionEditor);
        // The dialog can be closed before the message loop gets to this call. The SafePointer then
        // reads as null and nothing is touched. focusGiven limits the whole step to the first
        // paint, so later repaints do not pull the focus back to the editor.
        juce::MessageManager::callAsync ([editor] {
            if (editor != nullptr && editor->isShowing())
                editor->grabKeyboardFocus();
        });
    }
}

void CloudSupport::parentHierarchyChanged()
{
    uicommon::leaveKeyboardFocusToContent (*this);
}

// Most x positions are offsets from the middle, so the form stays centred as the width changes,
// while Cancel and Send keep to the left and right edges. Only the editor takes up extra height.
// At 600 by 500 it starts at x = 300 - 246 = 54 and is 500 - 248 = 252 high, and Send starts at x
// = 600 - 160 = 440.
void CloudSupport::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    setupCaption.setBounds (w / 2 - 249, 27, 288, 40);
    setupToggle.setBounds (w / 2 + 236, 35, 28, 24);
    imageCaption.setBounds (w / 2 - 249, 64, 408, 24);
    imageArea.setBounds (w / 2 + 207, 70, 51, 52);
    removeImageButton.setBounds (w / 2 + 243, 71, 15, 15);
    characterCounter.setBounds (w / 2 - 254, 115, 64, 24);
    descriptionEditor.setBounds (w / 2 - 246, 141, 504, h - 248);
    descriptionPlaceholder.setBounds (w / 2 - 240, 142, 136, 24);
    consentText.setBounds (w / 2 - 244, h - 108, 472, 39);
    consentToggle.setBounds (w / 2 + 228, h - 98, 32, 24);
    cancelButton.setBounds (10, h - 40, 150, 32);
    sendButton.setBounds (w - 160, h - 40, 150, 32);
}

// The placeholder is drawn in any case, so it is what remains when nothing is attached or the
// attached file could not be decoded into a valid image.
void CloudSupport::ImageArea::paint (juce::Graphics& g)
{
    const auto placement = juce::RectanglePlacement::centred;
    g.drawImageWithin (dialog.placeholderPicture, 0, 0, getWidth(), getHeight(), placement);
    if (dialog.currentPicture.isValid() && dialog.isImageAttached)
        g.drawImageWithin (dialog.currentPicture, 0, 0, getWidth(), getHeight(), placement);
}

void CloudSupport::descriptionChanged()
{
    characterCounter.setText (juce::String (descriptionEditor.getText().length()) + "/" + juce::String (kMaxDescriptionLength),
                              juce::dontSendNotification);
    descriptionPlaceholder.setVisible (descriptionEditor.isEmpty());
}

// The setup toggle has no branch here although the dialog listens to it: send reads its state when
// the request is made.
void CloudSupport::buttonClicked (juce::Button* button)
{
    if (button == &sendButton)
        send();
    else if (button == &cancelButton)
        uicommon::closeDialogOf (this);
    else if (button == &removeImageButton)
        removeImage();
    else if (button == &consentToggle)
        sendButton.setEnabled (consentToggle.getToggleState());
}

bool CloudSupport::isOver (const juce::MouseEvent& event, const juce::Component& target) const
{
    return event.eventComponent == &target || target.isParentOf (event.eventComponent);
}

// The chooser opens only while no picture is attached, so replacing one means removing it first.
// mouseWasClicked leaves out the end of a drag. The placeholder lies over the editor and would
// swallow the click, so it passes the focus on.
void CloudSupport::mouseUp (const juce::MouseEvent& event)
{
    if (isOver (event, imageArea))
    {
        if (! isImageAttached && event.mouseWasClicked())
            chooseImage();
    }
    else if (isOver (event, descriptionPlaceholder))
        descriptionEditor.grabKeyboardFocus();
    else if (isOver (event, consentText))
    {
        if (privacyPolicyAddress.isNotEmpty())
            (void) platform::openWithDefaultProgram (privacyPolicyAddress);
    }
}

void CloudSupport::mouseEnter (const juce::MouseEvent& event)
{
    if (isOver (event, imageArea))
        imageArea.setMouseCursor (isImageAttached ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    else if (isOver (event, removeImageButton))
        removeImageButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (isOver (event, consentText))
        consentText.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Only the image area changes its cursor with the attached state, so only it is reset; the other
// two use the same hand each time.
void CloudSupport::mouseExit (const juce::MouseEvent& event)
{
    if (isOver (event, imageArea))
        imageArea.setMouseCursor (juce::MouseCursor::NormalCursor);
}

void CloudSupport::chooseImage()
{
    const juce::File pictures = platform::knownFolder (platform::KnownFolder::pictures);
    const juce::File chosen = uicommon::prompts().chooseFileToOpen (TRANS ("Select an Image"),
                                                                    pictures.isDirectory() ? pictures : juce::File(),
                                                                    "*.png; *.jpg; *.jpeg");
    // An empty File means the chooser was cancelled, and the dialog's state stays as it was.
    if (chosen == juce::File())
        return;

    chosenImagePath = chosen.getFullPathName();
    // The limit is 15 * 1024 * 1024 = 15728640 bytes and is itself allowed: a file of exactly that
    // size passes, one byte more is refused. The check comes before decoding, so an oversized file
    // is never loaded.
    if (chosen.getSize() > kMaxImageBytes)
    {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Image Size Error"),
                                                 TRANS ("Image size is too large, please select a smaller image!"), this);
        return;
    }
    // A file that holds no picture is still sent as chosen; only the placeholder shows then.
    currentPicture = juce::ImageFileFormat::loadFrom (chosen);
    isImageAttached = true;
    removeImageButton.setVisible (true);
    removeImageButton.setEnabled (true);
    imageArea.repaint();
}

void CloudSupport::removeImage()
{
    currentPicture = placeholderPicture;
    isImageAttached = false;
    removeImageButton.setVisible (false);
    removeImageButton.setEnabled (false);
    imageArea.repaint();
}

bool CloudSupport::ValidateRequest()
{
    if (descriptionEditor.getText().isNotEmpty())
        return true;
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
                                             TRANS ("Problem description is empty. Describe the problem in the text box and then press send!"),
                                             this);
    return false;
}

// Trimming before the check makes a description of nothing but spaces count as empty; the box then
// appears and the dialog stays open for another try.
void CloudSupport::send()
{
    descriptionEditor.setText (descriptionEditor.getText().trim(), true);
    descriptionChanged();   // the editor tells it later, when the dialog may have gone
    if (! ValidateRequest())
        return;

    // The request takes copies, since the dialog closes while the worker is still using them.
    // imagePath holds the last path chosen, or "NoPath", even when nothing is attached, so it has
    // meaning only together with imageAttached.
    cloud::SupportRequest request;
    request.setupAttached = setupToggle.getToggleState();
    request.imageAttached = isImageAttached;
    request.description = descriptionEditor.getText();
    request.imagePath = chosenImagePath;
    (new CloudSupportThread (controller, std::move (request)))->launchThread();
    uicommon::closeDialogOf (this);
}
