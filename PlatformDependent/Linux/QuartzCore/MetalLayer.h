#pragma once
// The application layer's Metal services on this host: the record of the main display's Metal
// layer (the device, the framework bundle, the two command queues, the layer with its drawables)
// and the calls the Metal device makes through it: the device, the bundle, the queues, the current
// drawable's texture (taken from the layer on the first request of a frame), present and the frame
// callbacks. Presented drawables go to the frame sink, converted to RGBA rows top first.
//
// The kit is absent unless the host option "metal-kit" (boot.config or command line) or the
// caller turns it on; without it InitMetalRendering fails and the engine's selection falls back.
// Threads: the device thread calls everything here; presents reach the sink on the kit's GPU
// thread, one at a time.

#include <cstdint>

#include "Metal/Metal.h"

class FrameSink;

inline constexpr char kMetalKitOption[] = "metal-kit";

// Turns the kit on when the host option says so (or `force` is set), then makes the device, the
// queues and the layer at the given drawable size (0 x 0: the host screen's, else the default
// screen size). False when there is no device (the kit is off).
bool InitMetalRendering(int width, int height, bool force = false);
// Drops the record (waits for the kit's GPU thread to finish what was committed).
void ShutdownMetalRendering();
bool IsMetalRenderingInitialized();

mtl::Device GetAppMetalDevice();
// The framework bundle, loaded anew for each call (nil without a device).
mtl::Bundle GetMetalBundle();
// The main display's queue (0) and its second queue (1); nil for another index or without a device.
mtl::CommandQueue GetMetalCommandQueue(int index);
mtl::CAMetalLayer GetMetalLayer();

// The current drawable's texture: the layer's next drawable is taken on the first call of a frame
// and kept until frame rendering ends. Nil when the layer has none free.
mtl::Texture MetalSurfaceDrawableTexture();
bool MetalHasDrawable();
// Presents the current drawable on the command buffer (nothing when none was taken this frame).
void MetalPresentDrawable(const mtl::CommandBuffer& commandBuffer);
// Frame callbacks: rendering ended (the drawable is released) and the next frame's rendering starts.
void MetalFrameRenderingEnded();
void MetalFrameRenderingStarts();
// Frames presented since InitMetalRendering, and drawables taken.
uint64_t MetalPresentedFrameCount();
uint64_t MetalDrawablesTaken();

// Where presented frames go (null: counted only). The sink must outlive rendering or be removed.
void SetMetalFrameSink(FrameSink* sink);
