#pragma once

// CpuSystem: one system's solver state in the kit's update manager. Made from a validated input
// workspace and radiosity core, it keeps the clusters (position, normal, area, sky visibility),
// the systems it gathers from, each cluster's and each output texel's gather list, the
// clusters' albedo and emission, two radiosity buffers (the previous step's and the one being
// written) and where its output goes.
//
// The step, in shader units (a white surface facing light of colour c shows c):
// - cluster input D = Σ lights (colour · max(0, n·l) · falloff · visible) + sky · env(n);
// - radiosity B = albedo · (D + bounce scale · Σ F · B′) + emission, B′ being the previous
//   step's values of the gathered clusters (other systems through the gather ids; absent ones
//   are skipped);
// - a texel = indirect scale · (Σ W · B + sky · env(n)), written at the output address in the
//   output format; the directional output is 0.5 (d + 1) of the luminance-weighted mean gather
//   direction with its length in alpha.
// Gather entries name system 0 for the system itself and k ≥ 1 for the input workspace's k-th
// gathered-from system.
//
// Threads: the update manager calls the step functions from its workers, one system per worker
// at a time; each reads only the previous step's buffers of other systems. Everything else is
// called while no step runs.

#include <cstdint>

#include "GIKit/GeoVector.h"
#include "GIKit/GpuTexture.h"
#include "GIKit/PayloadLayout.h"
#include "GIKit/Records.h"
#include "GIKit/SolverMath.h"

namespace GIKit
{
enum SolverOutputFormat : int32_t
{
    kSolverOutputRGBM = 3,   // 4 bytes a texel, range 5
    kSolverOutputRGB9E5 = 11 // 4 bytes a texel
};

enum SolverLightType : int32_t
{
    kSolverLightDirectional = 0,
    kSolverLightPoint = 1,
    kSolverLightSpot = 2,
};

struct SolverLight
{
    SolverLightType type = kSolverLightDirectional;
    float colour[3] = {0, 0, 0};
    GeoVec3 position;               // point and spot
    GeoVec3 direction{0, -1, 0};    // the direction the light travels (directional, spot)
    float range = 0.0f;             // point and spot: no light beyond it
    float cosOuter = 0.0f;          // spot: cosine of half the cone angle
    float cosInner = 1.0f;          // spot: full light inside this cosine
    const float* falloff = nullptr; // falloffCount attenuation samples over [0, range], or null
    uint32_t falloffCount = 0;      // (null: inverse square with distance, 1 at distance 1)
};

struct SolverSettings
{
    float bounceScale = 1.0f;
    float indirectScale = 1.0f;
    float skyScale = 1.0f;
    float convergenceThreshold = 0.0f; // a change below threshold × 1e-3 writes nothing
};

enum SolverOutputSlot : int32_t
{
    kOutputSlotLighting = 0,
    kOutputSlotDirectional = 1,
};

class CpuSystem
{
public:
    CpuSystem() = default;
    virtual ~CpuSystem() = default;
    CpuSystem(const CpuSystem&) = delete;
    CpuSystem& operator=(const CpuSystem&) = delete;

    // Parses the records (validating them first); false with one kit error when they fail or
    // do not agree (cluster counts, gather ids).
    bool Initialise(const InputWorkspace* inputWorkspace, const RadSystemCore* core,
                    const PrecomputedVisibilityData* visibility);

    const GeoGuid& GetId() const { return m_Id; }
    uint32_t GetClusterCount() const { return uint32_t(m_Clusters.size()); }
    int32_t GetOutputWidth() const { return m_Width; }
    int32_t GetOutputHeight() const { return m_Height; }
    const GeoVector<GeoGuid>& GetGatherSystems() const { return m_GatherSystems; }

    // clusterCount RGBA values each; false for a wrong count.
    bool SetAlbedo(const float* rgba, uint32_t clusterCount);
    bool SetEmission(const float* rgba, uint32_t clusterCount);

    // Where the texels go: width × height texels of 4 bytes, rows rowPitch bytes apart. Null
    // texels: nothing is written.
    void SetOutput(void* texels, int32_t rowPitch, SolverOutputFormat format);
    void SetDirectionalOutput(void* texels, int32_t rowPitch);
    // The output of a slot (kOutputSlotLighting, kOutputSlotDirectional) from a texture the host
    // wraps: its updater gives the texels and row pitch, and must accept the format the slot is
    // written in (the lighting's `format`, RGBM for the directional output). A texture whose
    // updater refuses it is not attached: "SetGpuTexture: incompatible texture format" (kit
    // error) and false. No texture, no updater or another slot leave the slot without output
    // (false). The host keeps owning the texture.
    bool SetGpuTexture(int32_t slot, IGpuTexture* texture, SolverOutputFormat format);
    void* GetOutputTexels(int32_t slot) const;
    int32_t GetOutputRowPitch(int32_t slot) const;

    // The current radiosity, 3 floats a cluster.
    const float* GetRadiosity() const { return m_Current.data(); }
    // Output writes so far (each step that wrote texels adds one).
    uint32_t GetUpdateCount() const { return m_UpdateCount; }
    // Steps still to write before the system counts as converged.
    int32_t GetPendingUpdates() const { return m_PendingUpdates; }
    void MarkForUpdate(int32_t steps) { m_PendingUpdates = steps; }
    void ResetUpdateCount() { m_UpdateCount = 0; }

    // Step parts, called by the update manager. links[k] is the k-th gathered-from system or
    // null when it is absent.
    void SolveClusters(const SolverSettings& settings, const SHEnvironment& environment,
                       const SolverLight* lights, uint32_t lightCount, const CpuSystem* const* links);
    // Swaps the buffers; answers the largest change of any channel.
    float CommitRadiosity();
    void WriteOutput(const SolverSettings& settings, const SHEnvironment& environment,
                     const CpuSystem* const* links);

    // Called after the system's texels were written; a host subclass uses it to mark its
    // textures for upload.
    virtual void OnOutputCommitted() {}

    // B′ of a cluster of this system (previous step's values while a step runs).
    const float* ClusterRadiosity(uint32_t cluster) const { return &m_Current[size_t(cluster) * 3]; }

private:
    struct ListRange
    {
        uint32_t begin = 0;
        uint32_t count = 0;
        float sky = 0.0f;
    };

    void Gather(const ListRange& list, const CpuSystem* const* links, float rgb[3]) const;
    void DirectInput(uint32_t cluster, const SolverLight* lights, uint32_t lightCount, float rgb[3]) const;
    bool Visible(uint32_t cluster, const GeoVec3& towardLight, float distance) const;

    GeoGuid m_Id = GeoGuid::Invalid();
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    GeoVector<InputCluster> m_Clusters;
    GeoVector<GeoGuid> m_GatherSystems;
    GeoVector<int32_t> m_TexelCluster; // -1: the texel samples nothing
    GeoVector<GatherEntry> m_Entries;
    GeoVector<ListRange> m_ClusterLists;
    GeoVector<ListRange> m_TexelLists;
    GeoVector<float> m_Visibility; // 64 nearest-hit distances a cluster, or empty
    GeoVector<float> m_Albedo;     // 4 a cluster
    GeoVector<float> m_Emission;   // 4 a cluster
    GeoVector<float> m_Current;    // 3 a cluster
    GeoVector<float> m_Next;
    void* m_Output = nullptr;
    int32_t m_OutputPitch = 0;
    SolverOutputFormat m_OutputFormat = kSolverOutputRGB9E5;
    void* m_Directional = nullptr;
    int32_t m_DirectionalPitch = 0;
    uint32_t m_UpdateCount = 0;
    int32_t m_PendingUpdates = 256;
};
} // namespace GIKit
