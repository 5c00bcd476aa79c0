#pragma once
// The text-rendering module: started with the engine's modules, it installs itself as the engine's
// ITextRendering, whose text generator measures texts by laying them out with the layout generator
// (so the immediate-mode GUI's styles measure real fonts).
//
// Main thread only.

// Start and stop (the module callbacks run them; tests may too). StartTextRenderingModule answers
// false when the module is running already.
bool StartTextRenderingModule();
void StopTextRenderingModule();
