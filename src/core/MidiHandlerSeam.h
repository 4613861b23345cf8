#pragma once

// What the controller asks of the MIDI remote control. The MIDI handler implements it; the
// application creates it and sets `midiHandler`.
class MidiHandlerSeam
{
public:
    virtual ~MidiHandlerSeam() = default;

    // true: MIDI message handling off; false: on or off as the user setting "midiEnabled" says.
    virtual void setEnabledFromSettings (bool suspend) = 0;
    // The group, preset level, mute, bass-management bypass and volume feedback to the MIDI output.
    virtual void sendAllFeedback() = 0;
};

// The program's MIDI handler; null while there is none, and then nothing is called.
extern MidiHandlerSeam* midiHandler;
