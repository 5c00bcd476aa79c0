#pragma once
// The graphics services a host brings up before the engine's graphics start-up when it runs without a
// window: the null graphics device, the virtual screen and the render buffers. A host (the player,
// the headless tools, in-process test players) makes only what the engine has not made already and
// later destroys only what it made itself, in reverse order.
//
// Threads: main thread only.

struct HostGraphics
{
    bool device = false;
    bool screen = false;
    bool renderBuffers = false;
};

// Makes whichever of the three is missing and records what it made; true when all three exist
// afterwards.
bool CreateHostGraphics(HostGraphics& made);
// Destroys what CreateHostGraphics recorded as made (render buffers, screen, device) and clears the
// record.
void DestroyHostGraphics(HostGraphics& made);
