#pragma once
// frame-run --data DIR --frame: the batch's frame drawn from player data. The data folder's sample
// shader "Vantorel/Sample Flat" and its materials "Orange" and "Glass" are loaded on the current
// device; the frame is cleared to (0.1, 0.2, 0.4) and two quads are drawn through the device's buffers
// and a vertex declaration under a pixel projection: Orange over pixels 16 to 79, then Glass over 48
// to 111 (each in x and y, from the bottom left), each after MaterialSetPass.
//
// Main thread; the device is current and its frame begun, the caller presents it.

#include <string>
#include <vector>

class GfxDevice;

inline constexpr int kFrameRunFrameSide = 128;

// A float the run sets on a material before drawing ("--set-float MATERIAL PROPERTY VALUE").
struct FrameMaterialFloat
{
    std::string material;
    std::string property;
    float value = 0.0f;
};

struct FrameProbe
{
    const char* what;
    int x, y;
};
// The four pixels the run prints: the background, Orange alone, Glass alone and their overlap.
extern const FrameProbe kFrameProbes[4];

// Starts the engine (FrameRunShaders.h), loads, clears and draws; false (the reason on standard
// error) when the data folder lacks the shader or a material or the shader cannot be used, and also,
// with *badUsage set, when a float names neither material or a property its material lacks. The
// engine and the loaded objects stay up until StopDataFolderEngine, which the caller runs after
// presenting, whatever the answer.
bool DrawFrameOfDataFolder(GfxDevice& device, const std::string& dataFolder,
                           const std::vector<FrameMaterialFloat>& floats, bool* badUsage = nullptr);
