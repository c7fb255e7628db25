#pragma once
// Ending when told to: SIGINT, SIGTERM and SIGHUP (on Windows Ctrl+C,
// Ctrl+Break and the closing of the console) end the program as soon as no
// output file is being put in place, so that the files finished stay whole and
// no temporary file is left. The exit status is 128 + the signal's number:
// 130 for SIGINT (and Ctrl+C, Ctrl+Break), 143 for SIGTERM (and the console's
// closing), 129 for SIGHUP.

// Called once in main, before any other thread starts: the signals are then
// taken by a thread of their own.
void EndCleanlyOnInterrupt();
