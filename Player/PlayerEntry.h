#pragma once
// The player run from a test program's own process: Player/main.cpp built with VANTOREL_IN_PROCESS
// names its main VantorelMain, which takes the executable's options and runs the player the same way
// (once per process: the application layer starts the runtime once). The player's frame sink is
// reachable before and after the run, so such a program sets a listener on it, asks for a ring with
// "--frame-ring N" and reads the presented frames from the ring as they arrive.
//
// Threads: the main thread.

class FrameSink;

// The frame sink every presented frame goes to ("--write-frames", "--frame-ring"); lives until the
// process ends.
FrameSink& GetPlayerFrameSink();

#if defined(VANTOREL_IN_PROCESS)
// The player's main; returns its exit status (a failed start-up step exits the process with 1).
int VantorelMain(int argc, char** argv);
#endif
