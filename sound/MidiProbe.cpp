#include "sound/MidiProbe.h"

// No MIDI output device exists on this platform yet.
CMidiSequencer::CMidiSequencer() : deviceOpened(0) {}
