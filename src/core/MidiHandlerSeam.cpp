/*
 * Defines the one shared handler pointer, null until it is set.
 */
#include "MidiHandlerSeam.h"

MidiHandlerSeam* midiHandler = nullptr;
