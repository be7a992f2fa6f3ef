// SPDX-License-Identifier: MIT
// Stopping by a signal: SIGINT, SIGTERM and SIGHUP (Ctrl+C, kill, a logout) end
// the program as the user would, by closing its windows, so the program's own
// close path runs (a conversion under way stops and removes its temporary
// file); the program then ends by that signal.
#pragma once

// Catches the three signals from now on, but for one the program was started
// with ignored (by nohup), which stays ignored; the toolkit must have started. The
// first that comes closes the popup menus and modal windows in the way, one by
// one, and then the main window as if its close box were used. One that comes
// again within a second is the same request sent twice and is taken once; one
// that comes later ends the program at once. False when they cannot be caught: they then end
// the program at once, as before.
bool AfxCatchStopSignals();
// The signal that asked the program to stop since it was caught, or 0.
int AfxStopSignal();
// When a signal asked the program to stop, ends it by that signal, as it would
// have ended without the handler; otherwise returns.
void AfxEndByStopSignal();
