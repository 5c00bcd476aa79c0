#pragma once
// GPU skinning's records shared by the engine and the devices: the pose buffer a device keeps for
// one skinned mesh (each device derives its own; made by CreateSkinPoseBuffer, destroyed by
// DeleteSkinPoseBuffer of the device that made it) and the pose handed to UpdateSkinPoseBuffer.
//
// Threads: the thread that owns the device.

#include <cstdint>

struct GPUSkinPoseBuffer
{
    virtual ~GPUSkinPoseBuffer() = default;
};

// One pose: `boneCount` bone matrices of 16 floats each, column-major.
struct SkinPoseData
{
    const float* matrices = nullptr;
    int32_t boneCount = 0;
};
