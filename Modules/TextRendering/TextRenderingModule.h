#pragma once
// The text-rendering module: started with the engine's modules, it publishes the engine's
// ITextRendering (cached text meshes, the font's width query, and the text generator the
// immediate-mode GUI's styles measure real fonts with), sets the per-frame text mesh collection
// slot, puts the cache's clearing on the player's clean-up list (once) and registers its pair of
// graphics-resource callbacks. Stopping removes that pair, withdraws the interface and empties the
// cache; the per-frame slot and the clean-up entry stay.
//
// Main thread only.

// Start and stop (the module callbacks run them; tests may too). StartTextRenderingModule answers
// false when the module is running already.
bool StartTextRenderingModule();
void StopTextRenderingModule();
