/*
 * Lists the placed, online devices with a tick box each and sends the ticked serial numbers to the
 * product registry. FillProductList builds the visible rows and, in step with them, the text
 * arrays that registerTicked reads by row index. The request runs behind a progress window and
 * leaves its result in a shared answer, which the end callback passes to registrationAnswered if
 * the dialog still exists and the user did not cancel. That method turns the status into a message
 * and closes the dialog on success.
 */
#include "ProductRegistration.h"

#include "cloud/ServiceRequests.h"
#include "core/MainController.h"
#include "node/NodeRecord.h"
#include "platform/JsonText.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Prompts.h"
#include "ui/common/RunWithProgress.h"

namespace
{
constexpr float kRegistrationFontHeight = 15.0f;
constexpr float kRegistrationSeparatorFontHeight = 10.0f;
const juce::Colour kRegistrationSeparatorColour (0xfff0ffff);
constexpr int kRegistrationScrollBarThickness = 10;

// The label gets no text: its filled background, in bounds 2 pixels high, is what shows as a line.
void makeSeparatorLine (juce::Label& line)
{
    line.setFont (juce::Font (kRegistrationSeparatorFontHeight, juce::Font::plain));
    line.setColour (juce::Label::backgroundColourId, kRegistrationSeparatorColour);
}

bool isListedProduct (const NodeRecord& node)
{
    // Ring 0 counts as placed; a negative ring leaves the device out, as does being offline.
    return node.online() && node.ring() >= 0;
}

void showRegistrationWarning (const juce::String& message)
{
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Registration failed"), message);
}
} // namespace

ProductRegistration::ProductRegistration (MainController& controllerToUse) : controller (controllerToUse)
{
    heading.setText (TRANS ("Please select the products you want to register:"), juce::dontSendNotification);
    modelCaption.setText (TRANS ("Model"), juce::dontSendNotification);
    serialCaption.setText (TRANS ("Serial Number"), juce::dontSendNotification);
    for (auto* label : { &heading, &modelCaption, &serialCaption })
    {
        label->setFont (juce::Font (kRegistrationFontHeight, juce::Font::plain));
        addAndMakeVisible (label);
    }
    makeSeparatorLine (separator);
    addAndMakeVisible (separator);

    registerButton.setButtonText (TRANS ("Register"));
    cancelButton.setButtonText (TRANS ("Cancel"));
    for (auto* button : { &registerButton, &cancelButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // resized() runs inside this call and already places the viewport, although it becomes a child
    // only further down. That works because the children are members and exist by now.
    setSize (600, 400);
    listViewport.setScrollBarThickness (kRegistrationScrollBarThickness);
    // With false the viewport does not own the list component, which is a member and must not be
    // deleted by it.
    listViewport.setViewedComponent (&listComponent, false);
    addAndMakeVisible (listViewport);
    FillProductList();
    // The viewport was added after the buttons and so lies above them; this lifts them over it
    // again. The false keeps them from taking the keyboard focus.
    registerButton.toFront (false);
    cancelButton.toFront (false);
}

ProductRegistration::~ProductRegistration()
{
    registerButton.removeListener (this);
    cancelButton.removeListener (this);
}

void ProductRegistration::FillProductList()
{
    // The shared pointers keep the records alive during the loop even if the controller drops a
    // node meanwhile. If nothing is copied, the list is empty and Register answers with a warning.
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    (void) controller.copyNodeList (nodes);

    // rows, modelTexts and serialTexts share one index and must be cleared and filled together.
    // Destroying a row's components also takes them out of listComponent, so a refill leaves no
    // old rows behind.
    rows.clear();
    modelTexts.clear();
    serialTexts.clear();
    for (const auto& node : nodes)
    {
        if (node == nullptr || ! isListedProduct (*node))
            continue;
        // Counts the rows kept so far, not the nodes seen, so skipped devices leave no gap. Row 2
        // starts at 2 * 24 + 4 = 52, and its line lies at 2 * 24 + 26 = 74, just above row 3 at
        // 76.
        const int r = (int) rows.size();
        auto row = std::make_unique<Row>();
        modelTexts.add (node->modelCode());
        serialTexts.add (node->serialNumber());
        row->model.setText (node->modelCode(), juce::dontSendNotification);
        row->serial.setText (node->serialNumber(), juce::dontSendNotification);
        row->model.setBounds (0, r * kRowHeight + 4, 120, kRowHeight);
        row->serial.setBounds (146, r * kRowHeight + 4, 120, kRowHeight);
        row->toggle.setBounds (353, r * kRowHeight + 4, 40, kRowHeight);
        row->toggle.setToggleState (true, juce::dontSendNotification);
        for (auto* label : { &row->model, &row->serial })
            label->setFont (juce::Font (kRegistrationFontHeight, juce::Font::plain));
        listComponent.addAndMakeVisible (row->model);
        listComponent.addAndMakeVisible (row->serial);
        listComponent.addAndMakeVisible (row->toggle);
        makeSeparatorLine (row->separator);
        row->separator.setBounds (0, r * kRowHeight + 26, 383, 2);
        // Added hidden, since it is not known yet whether another row follows; the loop below
        // shows the lines that are needed. Its test r + 1 < size also holds for an empty list,
        // where size - 1 would wrap around.
        listComponent.addChildComponent (row->separator);
        rows.push_back (std::move (row));
    }
    // A line under every row but the last.
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        rows[r]->separator.setVisible (true);
    // The height decides when the viewport scrolls. At the dialog's 400 pixels the viewport is 216
    // high: eight rows need 204 and fit, nine need 228 and scroll. An empty list is 12 high.
    listComponent.setSize (kListWidth, (int) rows.size() * kRowHeight + 12);
}

void ProductRegistration::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ProductRegistration::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    heading.setBounds (w / 2 - 165, 41, 312, 24);
    modelCaption.setBounds (w / 2 - 205, 81, 48, 20);
    serialCaption.setBounds (w / 2 - 61, 81, 96, 20);
    separator.setBounds (w / 2 - 207, 107, 383, 2);
    // Starts level with the header line; the rows begin 4 pixels further down and so clear its 2
    // pixels. At height 400 the list ends at 107 + 216 = 323, above the buttons at 356.
    listViewport.setBounds (w / 2 - 207, 107, 400, h - 184);
    registerButton.setBounds (w - 160, h - 44, 150, 32);
    cancelButton.setBounds (10, h - 44, 150, 32);
}

void ProductRegistration::buttonClicked (juce::Button* button)
{
    if (button == &registerButton)
        registerTicked();
    else if (button == &cancelButton)
        uicommon::closeDialogOf (this);
}

void ProductRegistration::registerTicked()
{
    // Tested apart from the empty selection below, because an empty list cannot be put right by
    // ticking something.
    if (rows.empty())
    {
        showRegistrationWarning (TRANS ("There is no product in the list to be registered!"));
        return;
    }
    juce::StringArray ticked;
    // Relies on serialTexts having the same order as rows. With rows A, B and C and B unticked,
    // the request carries A and C.
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r]->toggle.getToggleState())
            ticked.add (serialTexts[(int) r]);
    if (ticked.isEmpty())
    {
        showRegistrationWarning (TRANS ("At least one product should be selected from the list!"));
        return;
    }

    // Plain values handed from the worker to the end callback. The defaults read as a request that
    // never opened, so an unfilled answer cannot pass for a success.
    struct RegistryAnswer
    {
        bool opened = false;
        int status = 0;
        bool customerExists = false;
    };
    // Both lambdas hold a share, so the answer outlives this function and, if need be, the dialog.
    // The worker gets no pointer to the dialog at all.
    const auto answer = std::make_shared<RegistryAnswer>();
    MainController* const session = &controller;
    uicommon::runWithProgress (
        TRANS ("Product Registration"), true,
        [session, ticked, answer] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            const cloudrequest::Reply reply = cloud::preRegisterProducts (*session, ticked, std::move (token));
            answer->opened = reply.opened;
            answer->status = reply.status;
            // A reply that is not a JSON object counts as an unknown customer, even with status
            // 200.
            answer->customerExists = reply.isObject() && platform::readJsonBool (reply.json.getProperty ("customer_exists", {}));
        },
        [dialog = juce::Component::SafePointer<ProductRegistration> (this), answer] (bool cancelled) {
            // The dialog may have been closed during the request, in which case the SafePointer is
            // null and the answer is dropped. After a cancel nothing is reported either, even if
            // an answer had already arrived.
            if (! cancelled && dialog != nullptr)
                dialog->registrationAnswered (answer->opened, answer->status, answer->customerExists);
        });
}

// The order of the tests matters: without an opened connection the status means nothing, so that
// case comes first. Status 200 splits on customerExists, 400 and 500 share one message, and 422
// has its own. Another status, such as 404, is written to the log without a box.
void ProductRegistration::registrationAnswered (bool opened, int status, bool customerExists)
{
    const juce::String supportEmail = controller.getCloudHosts().supportEmail;
    if (! opened)
        showRegistrationWarning (TRANS ("An exception occurred while calling product registration API! Please check your Internet connection and try again!"));
    else if (status == 200 && customerExists)
    {
        uicommon::prompts().showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, TRANS ("Product Registration"),
            TRANS ("Your products are pre-registered. To complete the registration process, please visit:") + "\r\n\r\n"
                + controller.cloudPortalHost);
        // The one branch that closes the dialog; in the others it stays, with its ticks, for
        // another attempt.
        uicommon::closeDialogOf (this);
    }
    else if (status == 200)
        showRegistrationWarning (TRANS ("Your email address could not be found! Please contact Hovrin Support:") + "\r\n" + supportEmail);
    else if (status == 400 || status == 500)
        showRegistrationWarning (TRANS ("Could not get product serial numbers! Please contact Hovrin Support:") + "\r\n" + supportEmail);
    else if (status == 422)
        showRegistrationWarning (TRANS ("Some product(s) could not be registered! Please contact Hovrin Support:") + "\r\n" + supportEmail);
    else
        juce::Logger::writeToLog ("\tThe product registry answered the unexpected status " + juce::String (status));
}
