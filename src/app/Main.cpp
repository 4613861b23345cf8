// The program's entry point: the framework's start-up, message loop and shut-down around the
// one application object.
#include "TAVv4Application.h"

START_JUCE_APPLICATION (TAVv4Application)
