#pragma once
// The player loop's director systems: the time sampling of the frame and of each fixed step, the seven
// stage systems, and the deferred-command system, each a call into the director manager with the time
// manager's values. Installed with the engine's player-loop callbacks; the manager goes at engine
// clean-up.
//
// Threads: main thread.

void RegisterDirectorPlayerLoopCallbacks();
void ShutdownDirectorPlayerLoop();
