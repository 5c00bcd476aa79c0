#pragma once
// The GI data of one system (RadiosityData) and of one probe set (ProbeSetData), as the GI data
// store keeps them per hash: the records read from the system's files, plus the five working
// buffers the kit needs to turn captured albedo and emission into solver input, made on first
// demand by the creating getters (all five at once, EnsureMaterialBuffers).
//
// Ownership: a record owns everything it points to; ReleaseRadiosityData and ReleaseProbeSetData
// free it all (kit memory through the kit's allocator, the "ecm" image under GI) and leave the
// record empty. A record is a plain value: the store releases it before it erases it.
//
// Main thread; the kit's workers read the buffers only while the store keeps the record.

#include <cstdint>

struct GIImage32;
struct ProbeSetPositions;

namespace GIKit
{
struct InputWorkspace;
struct PrecomputedVisibilityData;
struct RadSystemCore;
struct RadProbeSetCore;
struct ClusterAlbedoWorkspaceMaterialData;
class GeoRGBXTexture;
class DynamicMaterialWorkspace;
class AlbedoBuffer;
class EmissiveBuffer;
} // namespace GIKit

// Output level the engine's albedo and emission textures are made at.
inline constexpr int32_t kGIMaterialTextureLevel = 1;

struct RadiosityData
{
    GIKit::InputWorkspace* inputWorkspace = nullptr;
    GIKit::PrecomputedVisibilityData* visibility = nullptr;
    GIKit::RadSystemCore* systemCore = nullptr;
    GIKit::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    GIKit::GeoRGBXTexture* rgbxTexture = nullptr;
    GIImage32* image = nullptr;
    uint8_t* albedoTextureData = nullptr;   // width × height × 4 bytes, zero-filled when made
    uint8_t* emissiveTextureData = nullptr; // width × height × 8 bytes, zero-filled when made
    GIKit::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    GIKit::AlbedoBuffer* albedoBuffer = nullptr;
    GIKit::EmissiveBuffer* emissiveBuffer = nullptr;

    // The member, made (with the other four) when missing; null when they cannot be made.
    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissiveTextureData();
    GIKit::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    GIKit::AlbedoBuffer* GetAlbedoBuffer();
    GIKit::EmissiveBuffer* GetEmissiveBuffer();
    // The member as it is.
    uint8_t* GetAlbedoTextureDataIfMade() const { return albedoTextureData; }
    uint8_t* GetEmissiveTextureDataIfMade() const { return emissiveTextureData; }

    // The system's output size at the material texture level; false without a system core.
    bool GetOutputTextureSize(int32_t& width, int32_t& height) const;

    // Makes the five working buffers. Fails without the system core, the material data or the
    // input workspace, or when the kit refuses one of them; buffers an earlier call left behind
    // are freed first, so nothing is lost between attempts.
    bool EnsureMaterialBuffers();

    void ReleaseRadiosityData();

private:
    void ReleaseMaterialBuffers();
};

struct ProbeSetData
{
    GIKit::RadProbeSetCore* probeSetCore = nullptr;
    ProbeSetPositions* positions = nullptr;

    void ReleaseProbeSetData();
};
