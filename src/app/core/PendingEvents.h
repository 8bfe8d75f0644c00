#pragma once

// The one way the core lets pending events run, at the few points where the program's design asks
// for it (while files are added, while a run is queued, inside ApplyEffects). Timers, queued calls
// and repaints run; user input (mouse, keys) waits, so no window can re-enter the core call that
// is under way. Only the application's main thread pumps; elsewhere, and without an application
// object, this does nothing.
void LetPendingEventsRun();
