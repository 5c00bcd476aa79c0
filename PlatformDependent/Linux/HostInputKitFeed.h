#pragma once
// HostInputKitFeed: the seam of the host's devices as the input kit's frames, for a program that
// plays the game from a window system's keys, pads and pointer, or adds pads and touches to an input
// script's frames. A backend that binds its devices to the kit's actions registers its two calls
// while the program starts (a static registration in its own unit, so linking the backend is what
// makes them available); without one nothing is added and no frame is fed.
//
// Threads: registration during static initialisation; the calls on the main thread, between frames.

namespace inputkit
{
struct FrameInput;
}

struct HostInputKitFeed
{
    // Adds what the devices hold to a frame about to be handed to the kit.
    void (*addDevices)(inputkit::FrameInput& frame) = nullptr;
    // Hands the kit one frame made from the devices alone.
    void (*feedFromDevices)() = nullptr;
};

void RegisterHostInputKitFeed(const HostInputKitFeed& feed);
// False (nothing done) without a registered feed.
bool HostAddDevicesToKitFrame(inputkit::FrameInput& frame);
bool HostFeedInputKitFromDevices();
