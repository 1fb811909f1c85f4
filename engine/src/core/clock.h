// The clock that everything animated reads: effect instances take their start
// from it, shader stages animate with it (waves, $frameTime), the console's
// cursor blinks with it and the preview scene advances the particle manager
// and moves the emitter with it.
//
// By default it is real time: milliseconds of the monotonic counter since the
// clock was first read. A host replaces it through Clock_Install: the editor
// with its transport's effect time (real time scaled, paused, stepped, sought),
// `vorlume-cli render` with a fixed step per frame, tests with a value of their
// own. Main thread only.
#pragma once

// Milliseconds.
typedef long long (*ClockFunction)();

// Installs clock (null restores real time) and returns the clock it replaced.
ClockFunction Clock_Install(ClockFunction clock);
// The installed clock's reading, milliseconds.
long long Clock_Now();
// Real time in milliseconds since the first reading, whatever is installed:
// what a host's own clock is built on.
long long Clock_RealTime();
