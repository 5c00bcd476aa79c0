#pragma once
// A display connection's OpenGL ES surface while the engine's OpenGL ES device renders frames (not
// in batch mode): the surface record with a layer of the screen's size whose frames go to the
// device's frame sink (the player's "--write-frames" files). Its buffers are built with the engine's
// services (GlesEngineServices.h) in the device's own context, and the device takes the framebuffer
// the engine draws through as its back buffer, so every frame the engine renders is presented by
// the surface: resolved, blitted to the system buffer and read into the sink.
//
// Threads: main thread, with the device's context current (the player's OpenGL ES device is direct).

#include <memory>

#include "Classes/Durez/DisplayManager.h"

struct DurezDisplaySurfaceGLES;

// A new OpenGL ES surface record for `api` when an OpenGL ES device renders frames; null otherwise.
DurezDisplaySurfaceGLES* MakeDisplaySurfaceGLES(int32_t api);
// The surface's buffers rebuilt at its current sizes and handed to the device.
void RebuildDisplaySurfaceGLES(DurezDisplaySurfaceGLES& surface);
void PresentDisplaySurfaceGLES(DurezDisplaySurfaceGLES& surface);
// The buffers gone and the device back on a back buffer of its own; the record stays.
void ReleaseDisplaySurfaceGLES(DurezDisplaySurfaceGLES& surface);
// Frees a record MakeDisplaySurfaceGLES made (its buffers released first).
void DeleteDisplaySurfaceGLES(DurezDisplaySurfaceGLES* surface);
