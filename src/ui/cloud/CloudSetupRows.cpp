/*
 * Keeps the name, toggle and separator of each backup row in step with a listing reply. The
 * constructor hands the controls to the owner as children, fill decides which rows show, and place
 * positions them. The owner hears clicks on the names and can pass the clicked component to
 * selectRowNamed; selectedName later reads the choice back from the toggles and labels.
 */
#include "CloudSetupRows.h"

#include "core/CloudRequest.h"

namespace
{
constexpr float kSetupRowFontHeight = 15.0f;
constexpr float kSetupSeparatorFontHeight = 10.0f;
constexpr int kSetupRowsRadioGroup = 1;
const juce::Colour kFirstSeparatorColour (0xfff0ffff);
} // namespace

CloudSetupRows::CloudSetupRows (juce::Component& owner, const juce::StringArray& placeholderNames)
{
    for (int i = 0; i < kRowCount; ++i)
    {
        separators[(size_t) i].setFont (juce::Font (kSetupSeparatorFontHeight, juce::Font::plain));
        separators[(size_t) i].setColour (juce::Label::backgroundColourId,
                                          i == 0 ? kFirstSeparatorColour : juce::Colours::black);
        owner.addAndMakeVisible (separators[(size_t) i]);

        juce::Label& name = names[(size_t) i];
        name.setText (placeholderNames[i], juce::dontSendNotification);
        name.setFont (juce::Font (kSetupRowFontHeight, juce::Font::plain));
        name.setJustificationType (juce::Justification::centredLeft);
        name.addMouseListener (&owner, false);
        owner.addAndMakeVisible (name);

        toggles[(size_t) i].setRadioGroupId (kSetupRowsRadioGroup);
        owner.addAndMakeVisible (toggles[(size_t) i]);
    }
}

// Clearing comes first, so a reply without a "setups" array leaves just the first separator
// showing. Entries keep their position and gaps are not closed up: with five entries, the second
// lacking a text "file", rows 1 and 3 show, row 2 stays hidden, and entries 4 and 5 are ignored.
void CloudSetupRows::fill (const juce::String& listingReply)
{
    for (int i = 0; i < kRowCount; ++i)
    {
        names[(size_t) i].setText ({}, juce::dontSendNotification);
        names[(size_t) i].setVisible (false);
        toggles[(size_t) i].setVisible (false);
        separators[(size_t) i].setVisible (i == 0);
    }

    juce::String problem;
    const juce::var reply = cloudrequest::readObject (listingReply, problem);
    const juce::var setups = reply.isObject() ? reply.getProperty ("setups", {}) : juce::var();
    if (! setups.isArray())
        return;
    for (int i = 0; i < juce::jmin (kRowCount, setups.size()); ++i)
    {
        const juce::var entry = setups[i];
        const juce::var file = entry.isObject() ? entry.getProperty ("file", {}) : juce::var();
        if (! file.isString())
            continue;
        // A name from outside is shown on one line.
        names[(size_t) i].setText (cloudrequest::oneLine (file.toString()), juce::dontSendNotification);
        names[(size_t) i].setVisible (true);
        toggles[(size_t) i].setVisible (true);
        separators[(size_t) i].setVisible (true);
    }
}

void CloudSetupRows::place (const Placement& placement)
{
    for (size_t i = 0; i < (size_t) kRowCount; ++i)
    {
        names[i].setBounds (placement.labelX, placement.rowY[i], placement.labelWidth, 24);
        toggles[i].setBounds (placement.toggleX, placement.rowY[i], 22, 24);
        separators[i].setBounds (placement.separatorX[i], placement.separatorY[i], placement.separatorWidth, 2);
    }
}

// The answer is the label's text, so after fill it is the one-line form of the name and not the
// raw text of the reply.
juce::String CloudSetupRows::selectedName() const
{
    for (size_t i = 0; i < (size_t) kRowCount; ++i)
        if (toggles[i].getToggleState())
            return names[i].getText();
    return kNoneSelected;
}

// Switching one toggle on switches off the others with the same parent and radio group, even
// without a notification. A component that is none of the names changes nothing.
void CloudSetupRows::selectRowNamed (const juce::Component* clicked)
{
    for (size_t i = 0; i < (size_t) kRowCount; ++i)
        if (clicked == &names[i])
            toggles[i].setToggleState (true, juce::dontSendNotification);
}
