/*
 * Builds the login form and carries one login at a time from the fields to the cloud session.
 * Return in an editor or a click on the login button leads to startLogin, which trims and checks
 * the fields and hands copies to a worker. The worker's result comes back through a shared outcome
 * to loginFinished, which either leaves the form open for another try or closes it. Labels lying
 * over the editors act as placeholders, shown while their editor is empty. A short timer settles
 * the keyboard focus when the window opens.
 */
#include "CloudLogin.h"

#include "cloud/Utils.h"
#include "core/MainController.h"
#include "platform/DefaultProgram.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Prompts.h"
#include "ui/common/RunWithProgress.h"

namespace
{
constexpr float kFontHeight = 15.0f;

void styleLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (kFontHeight, juce::Font::plain));
    label.setJustificationType (justification);
}

// What the worker hands back to the dialog.
struct LoginOutcome
{
    // "LoginOK" for success; any other text is shown to the user as the reason for the failure.
    juce::String result;
};
} // namespace

CloudLogin::CloudLogin (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("Hovrin Cloud Login");
    // The controls are members of the dialog, so adding them as children passes no ownership.
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &passwordEditor, &emailEditor, &loginButton, &cancelButton, &keepLoggedInToggle, &heading, &keepLoggedInCaption,
             &emailPlaceholder, &passwordPlaceholder, &portalAddress, &portalCaption, &showPasswordToggle, &showPasswordCaption,
             &codeEditor, &codePlaceholder, &twoFactorToggle, &twoFactorCaption })
        addAndMakeVisible (control);

    passwordEditor.setPasswordCharacter (kPasswordCharacter);
    loginButton.setButtonText (TRANS ("Login"));
    cancelButton.setButtonText (TRANS ("Cancel"));
    keepLoggedInToggle.setToggleState (true, juce::dontSendNotification);

    const auto left = juce::Justification::centredLeft;
    styleLabel (heading, TRANS ("Please log in by using your MyHovrin account."), left);
    styleLabel (keepLoggedInCaption, TRANS ("Keep me logged-in to the Hovrin Cloud (30 days)"), left);
    styleLabel (emailPlaceholder, TRANS ("Email Address"), left);
    styleLabel (passwordPlaceholder, TRANS ("Password"), left);
    styleLabel (portalAddress, controller.cloudPortalHost, juce::Justification::centred);
    styleLabel (portalCaption,
                TRANS ("If you have forgotten your password, or you want to create a new account please click on the address below."),
                juce::Justification::centred);
    styleLabel (showPasswordCaption, TRANS ("Show password"), left);
    styleLabel (codePlaceholder, TRANS ("One-time Code"), left);
    styleLabel (twoFactorCaption, TRANS ("Two-factor authentication"), left);

    for (juce::TextEditor* editor : { &emailEditor, &passwordEditor, &codeEditor })
    {
        editor->setMultiLine (false);
        // Triggers the button rather than calling startLogin, so Return takes the same path
        // through buttonClicked as a click.
        editor->onReturnKey = [this] { loginButton.triggerClick(); };
        // Each editor updates only its own placeholder, which shows again as soon as the text is
        // empty.
        editor->onTextChange = [this, editor] {
            juce::Label& placeholder = editor == &emailEditor ? emailPlaceholder : editor == &passwordEditor ? passwordPlaceholder : codePlaceholder;
            placeholder.setVisible (editor->isEmpty());
        };
    }
    // The three toggles reach buttonClicked too, which ignores them; the password and two-factor
    // toggles act through their onClick below, and keepLoggedInToggle is read only after a login.
    for (juce::Button* button : { (juce::Button*) &loginButton, (juce::Button*) &cancelButton, (juce::Button*) &keepLoggedInToggle,
                                  (juce::Button*) &showPasswordToggle, (juce::Button*) &twoFactorToggle })
        button->addListener (this);
    showPasswordToggle.onClick = [this] { showPasswordClicked(); };
    twoFactorToggle.onClick = [this] { twoFactorClicked(); };

    // The placeholders lie over their editors and hand a click on to them.
    for (juce::Component* watched : { &portalAddress, &emailPlaceholder, &passwordPlaceholder, &codePlaceholder })
        watched->addMouseListener (this, false);
    // The labels must take clicks themselves for mouseUp to learn which one was hit and focus the
    // editor beneath.
    for (juce::Label* placeholder : { &emailPlaceholder, &passwordPlaceholder, &codePlaceholder })
        placeholder->setInterceptsMouseClicks (true, false);

    setSize (600, 400);
    // Matches the two-factor toggle, which starts off: the code row stays hidden until
    // twoFactorClicked shows it.
    codeEditor.setEnabled (false);
    codeEditor.setVisible (false);
    codePlaceholder.setEnabled (false);
    codePlaceholder.setVisible (false);
    // Ten ticks of 50 ms, counted down in focusTicksLeft, give the half second during which the
    // e-mail field may take the focus.
    startTimer (50);
}

CloudLogin::~CloudLogin()
{
    stopTimer();
    // Sent whenever the dialog goes, after a cancel as well as after a login, so listeners must
    // not read it as a successful login.
    controller.controllerStateChanged.sendChangeMessage();
}

void CloudLogin::parentHierarchyChanged()
{
    uicommon::leaveKeyboardFocusToContent (*this);
}

void CloudLogin::timerCallback()
{
    // The display tells the new window of its focus a moment after it shows, and the window then
    // takes the focus itself: for the first half second the e-mail field takes it back, unless
    // the user has put it in another field meanwhile.
    if (! hasKeyboardFocus (true))
        emailEditor.grabKeyboardFocus();
    // Counts down on every tick, whether or not the focus had to be taken back, so the timer ends
    // after ten ticks at the latest.
    if (--focusTicksLeft <= 0)
        stopTimer();
}

void CloudLogin::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void CloudLogin::resized()
{
    // Columns are placed from the horizontal centre and rows from the top, while the two buttons
    // hang from the bottom edge. At 600 by 400 the e-mail editor spans x 119 to 471 and the
    // buttons start at y 360. Each placeholder starts 5 or 6 pixels inside its editor, so an
    // editor and its placeholder have to move together.
    const int w = getWidth();
    const int h = getHeight();
    heading.setBounds (w / 2 - 183, 121, 392, 52);
    emailEditor.setBounds (w / 2 - 181, 185, 352, 28);
    emailPlaceholder.setBounds (w / 2 - 175, 186, 97, 24);
    passwordEditor.setBounds (w / 2 - 181, 241, 352, 28);
    passwordPlaceholder.setBounds (w / 2 - 175, 242, 73, 24);
    showPasswordToggle.setBounds (w / 2 - 183, 274, 24, 24);
    showPasswordCaption.setBounds (w / 2 - 158, 274, 150, 24);
    twoFactorToggle.setBounds (w / 2 - 183, 304, 24, 24);
    twoFactorCaption.setBounds (w / 2 - 159, 304, 200, 24);
    codeEditor.setBounds (w / 2 - 181, 333, 352, 28);
    codePlaceholder.setBounds (w / 2 - 176, 334, 112, 24);
    keepLoggedInCaption.setBounds (w / 2 - 184, 363, 321, 32);
    keepLoggedInToggle.setBounds (w / 2 + 149, 366, 24, 24);
    portalCaption.setBounds (w / 2 - 207, 416, 400, 48);
    portalAddress.setBounds (w / 2 - 103, 476, 184, 32);
    loginButton.setBounds (w - 160, h - 40, 150, 32);
    cancelButton.setBounds (10, h - 40, 150, 32);
}

// Also serves as the test for a placeholder: the portal address, the dialog itself and anything
// else give nullptr, and the mouse handlers then leave the editors alone.
juce::TextEditor* CloudLogin::editorOf (const juce::Component* placeholder)
{
    if (placeholder == &emailPlaceholder)
        return &emailEditor;
    if (placeholder == &passwordPlaceholder)
        return &passwordEditor;
    if (placeholder == &codePlaceholder)
        return &codeEditor;
    return nullptr;
}

// Label::getFont returns a copy, so the changed font has to be set again for the underline to
// show.
void CloudLogin::setPortalHighlighted (bool highlighted)
{
    portalAddress.setMouseCursor (highlighted ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    juce::Font font = portalAddress.getFont();
    font.setUnderline (highlighted);
    portalAddress.setFont (font);
}

void CloudLogin::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == &portalAddress)
        setPortalHighlighted (true);
    else if (editorOf (e.eventComponent) != nullptr)
        setPortalHighlighted (false);
}

void CloudLogin::mouseExit (const juce::MouseEvent& e)
{
    // The underline stays until a placeholder is entered.
    if (e.eventComponent == &portalAddress)
        portalAddress.setMouseCursor (juce::MouseCursor::NormalCursor);
}

// Clicks on the dialog's own background arrive here too; they match neither branch and do nothing.
void CloudLogin::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == &portalAddress)
        (void) platform::openWithDefaultProgram ("https://" + controller.cloudPortalHost);
    else if (juce::TextEditor* editor = editorOf (e.eventComponent))
        editor->grabKeyboardFocus();
}

void CloudLogin::showPasswordClicked()
{
    // Character 0 makes the editor show the text as typed. The focus then returns to the password,
    // so typing can go on after the toggle is clicked.
    passwordEditor.setPasswordCharacter (showPasswordToggle.getToggleState() ? 0 : kPasswordCharacter);
    passwordEditor.grabKeyboardFocus();
}

void CloudLogin::twoFactorClicked()
{
    // The code stays in its editor either way, and is sent with the next login.
    if (twoFactorToggle.getToggleState())
    {
        // The editor is enabled and visible before it is given the focus, since a hidden component
        // cannot take it.
        codeEditor.setEnabled (true);
        codeEditor.setVisible (true);
        codePlaceholder.setEnabled (true);
        codeEditor.grabKeyboardFocus();
        // A code typed earlier is still there when the toggle is switched on again, so the
        // placeholder depends on the text and not just on the toggle.
        codePlaceholder.setVisible (codeEditor.isEmpty());
        return;
    }
    // The focus moves before the code editor hides, or hiding it would hand the focus on.
    passwordEditor.grabKeyboardFocus();
    codeEditor.setEnabled (false);
    codeEditor.setVisible (false);
    codePlaceholder.setVisible (false);
}

bool CloudLogin::ValidateFields()
{
    // Emptiness is tested on the raw text; startLogin trims first, so that blanks alone do not
    // pass.
    const bool noEmail = emailEditor.isEmpty();
    const bool noPassword = passwordEditor.isEmpty();
    juce::String message;
    if (noEmail && noPassword)
        message = "Email Address and Password cannot be empty!";
    else if (noEmail)
        message = "Email Address cannot be empty!";
    else if (noPassword)
        message = "Password cannot be empty!";
    if (message.isEmpty())
        return true;
    // The box does not block: false is returned while it is still being shown.
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"), TRANS (message));
    return false;
}

void CloudLogin::buttonClicked (juce::Button* button)
{
    if (button == &loginButton)
        startLogin();
    else if (button == &cancelButton)
        uicommon::closeDialogOf (this);
}

void CloudLogin::startLogin()
{
    // Return in an editor could otherwise start a second login before the first has reported back.
    if (loginRunning)
        return;
    // Three spaces become an empty field here and fail the check below. The notification keeps the
    // placeholder in step with the trimmed text.
    emailEditor.setText (emailEditor.getText().trim(), juce::sendNotification);
    passwordEditor.setText (passwordEditor.getText().trim(), juce::sendNotification);
    if (! ValidateFields())
        return;

    // The code goes out whatever the two-factor toggle shows; it is empty unless one was typed.
    const juce::String email = emailEditor.getText();
    // The worker gets strings copied here on the message thread, because editors must not be read
    // from another thread.
    const juce::String password = passwordEditor.getText();
    const juce::String code = codeEditor.getText();
    // Shared by the worker and the completion step, so the result has a place to go even if the
    // dialog is closed during the login.
    const auto outcome = std::make_shared<LoginOutcome>();
    // The worker captures this pointer and not the dialog, whose lifetime may be shorter than the
    // login's. The controller must therefore outlive the worker.
    MainController* const session = &controller;
    loginRunning = true;
    uicommon::runWithProgress (
        TRANS ("Hovrin Cloud Login"), true,
        [session, email, password, code, outcome] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            outcome->result = Utils::Login (*session, email, password, code, std::move (token));
        },
        [dialog = juce::Component::SafePointer<CloudLogin> (this), outcome] (bool cancelled) {
            // The safe pointer turns null once the dialog is deleted; the result is then dropped
            // without a message.
            if (dialog != nullptr)
                dialog->loginFinished (outcome->result, cancelled);
        });
}

void CloudLogin::loginFinished (const juce::String& result, bool cancelled)
{
    // Cleared before any return, so the user can try again after a cancel or a failure.
    loginRunning = false;
    // A cancel that came after the login had finished leaves it logged in: that is reported.
    if (cancelled && result != "LoginOK")
        return;
    if (result != "LoginOK")
    {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Login failed"), result);
        return;
    }
    // Only an unticked box changes the flag; a ticked one leaves it as it stands after the login.
    if (! keepLoggedInToggle.getToggleState())
        controller.keepLoggedIn.store (false);
    // The cloud icons show the login at once.
    controller.onlineStateChanged.sendChangeMessage();
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Logged in"),
                                             TRANS ("You are now logged in to the Hovrin Cloud."));
    // Comes last, since closing the dialog may end this object's life.
    uicommon::closeDialogOf (this);
}
