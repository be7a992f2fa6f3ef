// SPDX-License-Identifier: MIT
// Stopping by a signal: SIGINT, SIGTERM and SIGHUP (Ctrl+C, kill, a logout) ask
// the program to stop rather than end it where it stands, so that the work under
// way can finish its way (a conversion stops and removes its temporary file);
// the program then ends by that signal.
#pragma once

// Called from the signal handler with the first signal that asks to stop: it
// may do only what a handler may (set a lock-free atomic, write to a pipe).
using CrtStopAsked = void (*)(int signal);

// Catches the three signals from now on, but for one the program was started
// with ignored (by nohup, or as a job in the background of a script), which
// stays ignored, and forgets a signal taken before. The first that comes goes
// to asked. One that comes again within a second is the same request sent
// twice (as timeout sends it to the program and then to its process group)
// and is taken once; one that comes later ends the program at once.
void crt_catch_stop_signals(CrtStopAsked asked);
// The signal that asked the program to stop since they were caught, or 0.
int crt_stop_signal();
// When a signal asked the program to stop, ends it by that signal, as it would
// have ended without the handler; otherwise returns.
void crt_end_by_stop_signal();
