#pragma once
// The built-in "Vuforia" VR device: the glue between the AR kit's plug-in entry table and the VR
// device contract. The kit itself is not part of the program; the platform's integration loads its
// plug-in "VuforiaWrapper" into the entry table below (LoadVuforiaPlugin, through the class
// registry's "DurezVuforiaVRIntegration"). The glue registers the "Vuforia" definition,
// fills the device block with its values and entries, and turns plug-in failures into the
// "VRVuforia: " errors. On this Linux player no integration is linked in, so the fill fails with
// its two errors and the device loader goes on to the next device.
//
// Threads: every entry on the main thread except the render-thread event (render thread). The
// context is one process-wide record without a lock.

#include <cstdint>

#include "Runtime/VR/VRDeviceRecords.h"

// A distortion mesh record as the plug-in fills it: vertex positions (x, y, z per vertex, x and y
// in -1..1), texture coordinates (u, v per vertex) and 16-bit vertex indices.
struct VuforiaDistortionMesh
{
    const float* positions;
    const float* uvs;
    const uint16_t* indices;
    int32_t indexCount;
    int32_t reserved;
};

// The plug-in's entry table, by position.
struct VuforiaPluginTable
{
    bool (*isPresent)();                                          // 0
    void (*beginRead)();                                          // 1: before device-info and mesh reads
    void (*endRead)();                                            // 2
    int32_t (*meshesAvailable)();                                 // 3: 1 when new meshes are ready
    void (*meshCopied)();                                         // 4
    void (*fieldOfViewAngles)(float* angles);                     // 5: two angles (radians)
    void (*eyeSize)(int32_t* size);                               // 6: width, height
    void (*meshGrid)(int32_t* columns, int32_t* rows);            // 7
    void (*fillMeshes)(VuforiaDistortionMesh* left, VuforiaDistortionMesh* right); // 8
    void (*eyePoses)(float* leftPosition, float* leftRotation, float* rightPosition,
                     float* rightRotation);                       // 9
    int32_t (*eyeProjection)(int32_t eye, float* matrix);         // 10: 1 = written
    int32_t (*cullingMatrices)(float* projection, float* viewAdjustment); // 11: 1 = written
    void (*deviceInfoRefreshed)(int32_t value);                   // 12
};

inline constexpr char kVuforiaDeviceName[] = "Vuforia";
inline constexpr char kVuforiaPluginName[] = "VuforiaWrapper";

// The definition registered under "Vuforia".
VRDeviceDefinition MakeVuforiaDeviceDefinition();
// Registers the definition through the device-definition interface; answers "Vuforia" (null when the
// interface is not published).
const char* RegisterVuforiaDevice();
// Definition entry 792: the plug-in's answer while a loaded context exists; false otherwise.
bool IsVuforiaPresent();
// Definition entry 788: 1 when the plug-in loaded and the block is filled, 0 otherwise.
int32_t FillVuforiaDeviceBlock(VRDeviceBlock* block);
// Whether a context exists (between a successful fill and event 16).
bool HasVuforiaContext();
