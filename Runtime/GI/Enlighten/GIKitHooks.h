#pragma once
// The engine's side of the GI kit's allocator and log entries: kit records, payloads and buffers
// are allocated under the memory label "GI" (with the alignment the kit asks for), and kit
// messages go to the log dispatcher (message type 16 as an error, 4 as a warning, others as
// plain log entries). The GI module installs both when it starts and removes them when it shuts
// down; tests and tools install them around their work.
//
// Threads: install and remove while nothing calls the kit; the hooks themselves are thread-safe.

#include "GIKit/GeoBase.h"

void InstallGIKitHooks();
void RemoveGIKitHooks();
// The two parts of InstallGIKitHooks for an owner that keeps the allocator record itself: the
// allocator over the "GI" label (install it with GIKit::SetGeoAllocator) and the log handler.
GIKit::GeoAllocator GetGIKitAllocator();
void InstallGIKitLogHandler();
