/*
 * Asks which of several accounts a login is meant for and stores the answer in the controller's
 * cloud user. The server's reply is kept as text and parsed again wherever it is needed. Row i of
 * the list stands for entry i of the reply's content array, and the selection relies on this
 * shared index to find the id and name. Leaving by Cancel stores nothing.
 */
#include "CloudOrganizationSelector.h"

#include "core/CloudRequest.h"
#include "core/MainController.h"
#include "ui/common/DialogUtilities.h"

namespace
{
constexpr float kSelectorFontHeight = 15.0f;
constexpr const char* kPrivateOrganization = "Private Organization";
constexpr const char* kPersonalAccount = "Personal Account";
const juce::Colour kAzure (0xfff0ffff);
constexpr int kListWidth = 400;
constexpr int kRowWidth = 383;

// A reply without a "content" array gives an empty var, whose size is 0, so callers can loop over
// it without a check of their own. The problem text is not passed on.
juce::var contentOf (const juce::String& reply)
{
    juce::String problem;
    const juce::var content = cloudrequest::readObject (reply, problem).getProperty ("content", {});
    return content.isArray() ? content : juce::var();
}
} // namespace

CloudOrganizationSelector::CloudOrganizationSelector (MainController& controllerToUse, const juce::String& organizationsReply)
    : controller (controllerToUse),
      reply (organizationsReply)
{
    setName ("Select account");
    numberOfOrganizations = contentOf (reply).size();

    title.setText (TRANS ("It seems like this email is connected to several accounts.\nPlease select the account you want to log in:"),
                   juce::dontSendNotification);
    title.setFont (juce::Font (kSelectorFontHeight, juce::Font::plain));
    title.setJustificationType (juce::Justification::centredLeft);
    separator.setColour (juce::Label::backgroundColourId, kAzure);
    // The false keeps ownership here: list is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarThickness (10);
    selectButton.setButtonText (TRANS ("Select"));
    cancelButton.setButtonText (TRANS ("Cancel"));
    for (juce::Component* control : std::initializer_list<juce::Component*> { &title, &separator, &viewport, &selectButton, &cancelButton })
        addAndMakeVisible (control);
    selectButton.addListener (this);
    cancelButton.addListener (this);

    setSize (600, 400);
    // Rows are built after the fixed controls have their places, and the buttons are then raised
    // so the list cannot cover them.
    BuildAccountList (reply);
    selectButton.toFront (false);
    cancelButton.toFront (false);
}

CloudOrganizationSelector::~CloudOrganizationSelector()
{
    for (auto& row : rows)
        row.toggle->removeListener (this);
}

// Blocks until the dialog closes. The result is not returned but left in the controller's cloud
// user, which stays unchanged after a cancel.
void CloudOrganizationSelector::runModal (MainController& controller, const juce::String& organizationsReply)
{
    CloudOrganizationSelector chooser (controller, organizationsReply);
    juce::DialogWindow::LaunchOptions options;
    // The chooser lives on the stack, so the dialog window must not own or delete it.
    options.content.setNonOwned (&chooser);
    options.dialogTitle = TRANS ("Select account");
    options.dialogBackgroundColour = juce::Colour (0xffd3d3d3);
    options.resizable = false;
    options.escapeKeyTriggersCloseButton = false;
    options.useNativeTitleBar = false;
    (void) options.runModal();
}

void CloudOrganizationSelector::BuildAccountList (const juce::String& organizationsReply)
{
    // Every entry gets its row, however many the reply holds.
    const juce::var content = contentOf (organizationsReply);
    // No entry may be skipped or reordered here, or a row would select another entry's account.
    for (int i = 0; i < content.size(); ++i)
    {
        const juce::String name = cloudrequest::valueOf (content[i], "name");
        Row row { std::make_unique<juce::Label>(), std::make_unique<juce::ToggleButton>() };
        // Only the label is changed; the name stored on selection is still the one in the reply.
        row.name->setText (name == kPrivateOrganization ? juce::String (kPersonalAccount) : name, juce::dontSendNotification);
        row.name->setFont (juce::Font (kSelectorFontHeight, juce::Font::plain));
        row.name->setJustificationType (juce::Justification::centredLeft);
        // One group id under one parent makes the toggles exclude each other, so at most one row
        // is on.
        row.toggle->setRadioGroupId (kRadioGroup);
        row.toggle->setToggleState (false, juce::dontSendNotification);
        row.toggle->addListener (this);
        list.addAndMakeVisible (row.name.get());
        list.addAndMakeVisible (row.toggle.get());
        // Moving the row moves only its pointers. The label and toggle stay at their addresses,
        // which the list already refers to.
        rows.push_back (std::move (row));
    }
    // With the first row on from the start, Select finds a choice whenever the reply holds an
    // entry.
    if (! rows.empty())
        rows.front().toggle->setToggleState (true, juce::dontSendNotification);
    // The 12 extra pixels leave a gap below the last row when the list is scrolled to its end.
    list.setSize (kListWidth, (int) rows.size() * kRowHeight + 12);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int y = (int) i * kRowHeight;
        rows[i].name->setBounds (0, y, 120, kRowHeight);
        rows[i].toggle->setBounds (353, y, 40, kRowHeight);
    }
}

juce::String CloudOrganizationSelector::GetSelectedAccount (const juce::String& organizationsReply, int row)
{
    const juce::var content = contentOf (organizationsReply);
    // An index outside the reply gives an empty id rather than reading past the array; with three
    // entries, 0 to 2 are accepted.
    if (row < 0 || row >= content.size())
        return {};
    return cloudrequest::valueOf (content[row], "id");
}

void CloudOrganizationSelector::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void CloudOrganizationSelector::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    title.setBounds (w / 2 - 207, 30, 400, 50);
    separator.setBounds (w / 2 - 207, 107, kRowWidth, 2);
    selectButton.setBounds (w - 166, h - 45, 150, 32);
    cancelButton.setBounds (16, h - 45, 150, 32);
    // The list ends 10 pixels above the buttons. At a height of 400 the buttons start at 355,
    // which leaves 355 - 10 - 107 = 238 pixels for it; a very low window gives 0 instead of a
    // negative height.
    const int listTop = separator.getY();
    viewport.setBounds (w / 2 - 207, listTop, kListWidth, juce::jmax (0, selectButton.getY() - 10 - listTop));
}

void CloudOrganizationSelector::buttonClicked (juce::Button* button)
{
    // Both buttons end in closing the dialog, but only Select stores the choice first.
    if (button == &selectButton)
        select();
    else if (button != &cancelButton)
        return;   // a row's toggle
    uicommon::closeDialogOf (this);
}

void CloudOrganizationSelector::select()
{
    // The chosen row's own entry gives the id and the name: two organizations of one name stay
    // apart, and an organization really named "Personal Account" keeps its name.
    const juce::var content = contentOf (reply);
    // With no rows the loop does not run and the cloud user keeps its previous organization.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (! rows[i].toggle->getToggleState())
            continue;
        chosenName = cloudrequest::valueOf (content[(int) i], "name");
        const juce::String id = GetSelectedAccount (reply, (int) i);
        // The id and name are set in one update so that they describe the same organization. For a
        // row shown as "Personal Account" because of its reply name, the stored name is "Private
        // Organization".
        controller.cloudUser.update ([&] (CloudUserState& user) {
            user.organizationId = id;
            user.organizationName = chosenName;
        });
        return;
    }
}
