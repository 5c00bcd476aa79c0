// The GI data files: the first byte picks the kind, the rest is the file, placed on a memory file
// system where the kind's loader looks for it. A record that loads goes through the kit's checks
// and create operations, and a cluster-material record also through the albedo and emission
// initialisers over a matching input workspace; input workspaces, system cores and probe-set cores
// also become solver systems and probe sets (paired with a plain partner record) and take a step.
// Every block the kit allocated must be back when
// the input is done.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GIKit/BaseProbeSet.h"
#include "GIKit/CpuSystem.h"
#include "GIKit/GIDataWriter.h"
#include "GIKit/GeoBase.h"
#include "GIKit/GeoRGBXTexture.h"
#include "GIKit/Materials.h"
#include "GIKit/MultithreadCpuUpdateManager.h"
#include "GIKit/Records.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitHooks.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

namespace
{
// Starts with the prefix that Files() mounts, so the fuzz entry's write and the loaders' reads
// both reach the memory file system.
constexpr char kFolder[] = "gifuzz:/Scene/GI/Level";
// Indexed by kind, so the order must match the switch in LoadAndUse: a first byte of 10 gives kind
// 2, the "caw" suffix and LoadClusterAlbedoFile.
constexpr const char* kSuffixes[8] = {"iws.neo", "vis", "caw", "rsc.neo", "rgb", "ecm", "rpc.neo", "pos"};

// Blocks handed out by Allocate and not yet returned through Free. It must be zero again after
// each input, whichever path that input took.
size_t g_KitHeld = 0;

void* Allocate(void*, size_t size, size_t alignment, const char*, int, const char*)
{
    // aligned_alloc wants a size that is a multiple of the alignment. With alignment 16, a request
    // for 20 bytes becomes 48, and a request for 0 still gets a real block of 16.
    void* block = std::aligned_alloc(alignment, (size + 16 + alignment - 1) / alignment * alignment);
    ++g_KitHeld;
    return block;
}

void Free(void*, void* block, const char*, int, const char*)
{
    // Each call must match one Allocate: an extra one wraps the unsigned count below zero, which
    // the check at the end of the input also catches.
    --g_KitHeld;
    std::free(block);
}

void Check(bool ok)
{
    // Aborts in every build, unlike assert, so a broken expectation always ends the run as a crash
    // the fuzzer records.
    if (!ok)
        std::abort();
}

MemoryFileSystem& Files()
{
    // The static initialiser runs once, on the first input, and installs the hooks and the
    // counting allocator before any loader runs. The mounted file system then stays for the whole
    // process.
    static MemoryFileSystem* files = []
    {
        InstallGIKitHooks();
        const GIKit::GeoAllocator allocator{&Allocate, &Free, nullptr};
        GIKit::SetGeoAllocator(&allocator);
        auto* memory = new MemoryFileSystem("gifuzz:/");
        GetFileSystem().MountHandler(memory);
        return memory;
    }();
    return *files;
}

void* Aligned(std::vector<uint8_t>& bytes)
{
    // Rounds up to the next multiple of 16, so 0x1008 becomes 0x1010. Up to 15 bytes are skipped,
    // which is why callers add 16 to the size they need. The vector must not be resized while the
    // pointer is in use.
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) & ~uintptr_t(15));
}

// The kit's material operations over a loaded cluster-material record.
void ExerciseMaterials(const GIKit::ClusterAlbedoWorkspaceMaterialData* caw)
{
    std::vector<uint8_t> ws(GIKit::CalcDynamicMaterialWorkspaceSize(caw) + 16);
    GIKit::DynamicMaterialWorkspace* workspace = GIKit::CreateDynamicMaterialWorkspace(caw, Aligned(ws));
    if (workspace == nullptr)
        return;
    const uint32_t clusters = *static_cast<const uint32_t*>(caw->m_ClusterMaterials.m_DataStart);
    // The count comes from the loaded record and sizes the partner workspace below, so a large one
    // ends the exercise early; the caller still frees the record.
    if (clusters > 4096)
        return;
    GIKit::InputWorkspace iws;
    const GIKit::ByteVector precomp =
        GIKit::BuildInputWorkspacePrecomp(std::vector<GIKit::InputCluster>(clusters), {});
    iws.m_InputWorkspacePrecomp.m_Type = GIKit::kBlockInputWorkspacePrecomp;
    iws.m_InputWorkspacePrecomp.m_Length = int32_t(precomp.size());
    // The record only borrows these bytes, so precomp has to stay alive and unchanged through
    // every call that takes iws.
    iws.m_InputWorkspacePrecomp.m_DataStart = const_cast<uint8_t*>(precomp.data());
    std::vector<uint8_t> albedo(GIKit::CalcAlbedoBufferSize(&iws) + 16),
        emissive(GIKit::CalcEmissiveBufferSize(&iws) + 16);
    GIKit::AlbedoBuffer* albedoBuffer = GIKit::CreateAlbedoBuffer(&iws, Aligned(albedo));
    GIKit::EmissiveBuffer* emissiveBuffer = GIKit::CreateEmissiveBuffer(&iws, Aligned(emissive));
    Check(albedoBuffer != nullptr && emissiveBuffer != nullptr);
    // Shared by both textures: the emission call describes 16 rows of 128 bytes, all 2048, while
    // the albedo call's 16 rows of 64 stay within the first 1024.
    std::vector<uint8_t> texels(16 * 16 * 8, 0x3C);
    GIKit::InitialiseAlbedoBufferFromTexture(workspace, caw, {texels.data(), 16, 16, 64}, 1, albedoBuffer);
    std::vector<uint8_t> lookup(GIKit::CalcMaterialGuidsLookupWorkspaceSize(caw) + 16);
    const GIKit::GeoGuid any = GIKit::GeoGuid::Invalid();
    if (GIKit::GetClusterMaterialCount(caw) != 0)
    {
        GIKit::GeoGuid first;
        // The first GUID sits 4 bytes into the block, and memcpy avoids assuming alignment there.
        // Using one from the record lets the emissive calls name a material it holds; with no
        // materials there is none to read, hence the count test.
        std::memcpy(&first, static_cast<const uint8_t*>(caw->m_MaterialGuids.m_DataStart) + 4, sizeof(first));
        const float colour[4] = {1, 2, 3, 1};
        GIKit::InitialiseMaterialEmissiveAsDynamic(workspace, caw, first, any, any, Aligned(lookup));
        GIKit::SetMaterialEmissiveColour(workspace, caw, first, any, any, colour, Aligned(lookup));
    }
    GIKit::InitialiseEmissiveBufferFromTexture(workspace, caw, {texels.data(), 16, 16, 128}, 1,
                                               emissiveBuffer);
    GIKit::UpdateAlbedoBuffer(workspace, caw, albedoBuffer);
    GIKit::UpdateEmissiveBuffer(workspace, caw, emissiveBuffer);
    // iws is declared before precomp and so destroyed after it; without this its block would still
    // point at freed bytes by then.
    iws.m_InputWorkspacePrecomp.m_DataStart = nullptr;
}

// Inputs over these limits are skipped, not failed. They bound the memory and time one solver step
// can take.
constexpr uint32_t kSolverClusterLimit = 4096;
constexpr uint32_t kSolverTexelLimit = 256 * 256;

// A record in caller memory holding one payload (the caller keeps the bytes alive).
void PointAt(GIKit::DataBlock& block, uint16_t type, const GIKit::ByteVector& bytes)
{
    block.m_Type = type;
    block.m_Length = int32_t(bytes.size());
    // An empty payload is stored as null, because data() of an empty vector need not be.
    block.m_DataStart = bytes.empty() ? nullptr : const_cast<uint8_t*>(bytes.data());
}

void Detach(GIKit::DataBlock& block)
{
    // Called once the step is over, so the record does not go on pointing at bytes that a vector
    // owns.
    block.m_DataStart = nullptr;
    block.m_Length = 0;
}

// One solver step over a system made of the two records, output written to a local buffer.
void StepSystem(const GIKit::InputWorkspace* iws, const GIKit::RadSystemCore* core)
{
    GIKit::MultithreadCpuUpdateManager manager(nullptr);
    GIKit::CpuSystem* system = manager.AddSystem(iws, core, nullptr);
    // Refusing the pair of records is an accepted outcome, so this returns without failing.
    if (system == nullptr)
        return;
    const size_t texels = size_t(system->GetOutputWidth()) * size_t(system->GetOutputHeight());
    if (texels > kSolverTexelLimit)
        return;
    std::vector<uint32_t> output(texels), directional(texels);
    // One 32-bit value per texel, hence a row of width * 4 bytes. Both output vectors must outlive
    // the Update call.
    system->SetOutput(output.data(), system->GetOutputWidth() * 4, GIKit::kSolverOutputRGB9E5);
    system->SetDirectionalOutput(directional.data(), system->GetOutputWidth() * 4);
    // Never an empty vector's null data: a system of no clusters takes its (empty) values too.
    std::vector<float> albedo(std::max<size_t>(1, system->GetClusterCount()) * 4, 0.5f);
    Check(system->SetAlbedo(albedo.data(), system->GetClusterCount()));
    Check(system->SetEmission(albedo.data(), system->GetClusterCount()));
    manager.Update();
    // One Update must count as exactly one step, even for a system with no clusters.
    Check(system->GetUpdateCount() == 1);
}

// The loaded input workspace with a core of its cluster count and output size and empty lists.
void SolveInputWorkspace(const GIKit::InputWorkspace* iws)
{
    const uint32_t clusters = GIKit::GetInputWorkspaceClusterCount(iws);
    if (!GIKit::ValidateInputWorkspace(iws, false) || clusters > kSolverClusterLimit)
        return;
    uint32_t width = 1, height = 1;
    // Output width and height are read at bytes 8 and 12, so the block needs 16 bytes; a shorter
    // one leaves the partner core at 1 by 1.
    if (iws->m_ProjectedPointData.m_Length >= 16)
    {
        std::memcpy(&width, static_cast<const uint8_t*>(iws->m_ProjectedPointData.m_DataStart) + 8, 4);
        std::memcpy(&height, static_cast<const uint8_t*>(iws->m_ProjectedPointData.m_DataStart) + 12, 4);
    }
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the
    // limit.
    if (width == 0 || height == 0 || uint64_t(width) * height > kSolverTexelLimit)
        return;
    const GIKit::ByteVector precomp =
        GIKit::BuildRadiosityPrecomp(width, height, std::vector<GIKit::WriterGatherList>(clusters),
                                     std::vector<GIKit::WriterGatherList>(size_t(width) * height));
    GIKit::RadSystemCore core;
    core.m_MetaData.m_OutputWidth = int32_t(width);
    core.m_MetaData.m_OutputHeight = int32_t(height);
    // The cluster count must agree with the input workspace; SolveSystemCore reads it back from
    // this same word.
    core.m_MetaData.m_KitWords[2] = clusters;
    PointAt(core.m_RadiosityPrecomp, GIKit::kBlockRadiosityPrecomp, precomp);
    StepSystem(iws, &core);
    Detach(core.m_RadiosityPrecomp);
}

// The loaded core with an input workspace of its cluster count gathering from four systems.
void SolveSystemCore(const GIKit::RadSystemCore* core)
{
    const uint32_t clusters = core->m_MetaData.m_KitWords[2];
    if (!GIKit::ValidateRadSystemCore(core, false) || clusters > kSolverClusterLimit)
        return;
    std::vector<GIKit::InputCluster> inputs(clusters, GIKit::InputCluster{{0, 0, 0}, {0, 1, 0}, 1, 0.5f});
    // The four GUIDs are plain distinct values, the same ones SolveProbeSet passes for its
    // systems.
    const GIKit::ByteVector precomp =
        GIKit::BuildInputWorkspacePrecomp(inputs, {GIKit::GeoGuid{1, 0, 0, 0}, GIKit::GeoGuid{2, 0, 0, 0},
                                                   GIKit::GeoGuid{3, 0, 0, 0}, GIKit::GeoGuid{4, 0, 0, 0}});
    GIKit::InputWorkspace iws;
    PointAt(iws.m_InputWorkspacePrecomp, GIKit::kBlockInputWorkspacePrecomp, precomp);
    StepSystem(&iws, core);
    Detach(iws.m_InputWorkspacePrecomp);
}

void SolveProbeSet(const GIKit::RadProbeSetCore* core)
{
    GIKit::MultithreadCpuUpdateManager manager(nullptr);
    const GIKit::GeoGuid systems[4] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}};
    GIKit::BaseProbeSet* probeSet = manager.AddProbeSet(core, systems, 4);
    if (probeSet == nullptr)
        return;
    // The set writes into caller memory, 27 floats per probe, so 10 probes need 270. The vector
    // has to live until Update returns.
    std::vector<float> output(size_t(probeSet->GetProbeCount()) * 27);
    probeSet->SetOutput(output.data());
    manager.Update();
}

void LoadAndUse(int kind, const Hash128& hash)
{
    const core::string folder(kFolder);
    const int32_t platform = kGIDataPlatformCurrent;
    // Each case uses and frees its record only when the load succeeds. A failed load must return
    // its own kit blocks, since nothing here does and the final count would abort.
    switch (kind)
    {
        case 0:
        {
            GIKit::InputWorkspace* r = nullptr;
            if (LoadInputWorkspaceFile(r, folder, hash, platform))
            {
                std::vector<uint8_t> memory(GIKit::CalcAlbedoBufferSize(r) + 16);
                GIKit::CreateAlbedoBuffer(r, Aligned(memory));
                SolveInputWorkspace(r);
                GIKit::FreeInputWorkspace(r);
            }
            break;
        }
        case 1:
        {
            GIKit::PrecomputedVisibilityData* r = nullptr;
            if (LoadVisibilityDataFile(r, folder, hash, platform))
            {
                // The verdict is ignored: a record may load and still be invalid, and the check
                // only has to finish cleanly.
                GIKit::ValidatePrecomputedVisibilityData(r);
                GIKit::FreePrecomputedVisibilityData(r);
            }
            break;
        }
        case 2:
        {
            GIKit::ClusterAlbedoWorkspaceMaterialData* r = nullptr;
            if (LoadClusterAlbedoFile(r, folder, hash, platform))
            {
                ExerciseMaterials(r);
                GIKit::FreeClusterAlbedoWorkspaceMaterialData(r);
            }
            break;
        }
        case 3:
        {
            GIKit::RadSystemCore* r = nullptr;
            if (LoadRadSystemCoreFile(r, folder, hash, platform))
            {
                int32_t w = 0, h = 0;
                // Only a core that passes validation has to report a positive texture size; others
                // go on without that demand.
                if (GIKit::ValidateRadSystemCore(r))
                    Check(GIKit::GetTextureSize(r, 1, w, h) && w > 0 && h > 0);
                SolveSystemCore(r);
                GIKit::FreeRadSystemCore(r);
            }
            break;
        }
        case 4:
        {
            GIKit::GeoRGBXTexture* r = nullptr;
            if (LoadRGBXTextureFile(r, folder, hash, platform))
            {
                Check(r->GetWidth() >= 0 && r->GetHeight() >= 0);
                r->Release();
            }
            break;
        }
        case 5:
        {
            GIImage32* r = nullptr;
            if (LoadEcmImageFile(r, folder, hash, platform))
                FreeGIImage32(r);
            break;
        }
        case 6:
        {
            GIKit::RadProbeSetCore* r = nullptr;
            if (LoadRadProbeSetCoreFile(r, folder, hash, platform))
            {
                GIKit::ValidateRadProbeSetCore(r);
                SolveProbeSet(r);
                GIKit::FreeRadProbeSetCore(r);
            }
            break;
        }
        default:
        {
            ProbeSetPositions* r = nullptr;
            if (LoadProbeSetPositionsFile(r, folder, hash, platform))
                FreeProbeSetPositions(r);
            break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Files();
    const int kind = data[0] % 8;
    // The same hash builds the path written here and is passed to the loader, so both arrive at
    // one file.
    Hash128 hash;
    hash.u32[0] = 0x5EED;
    const core::string path = core::string(kFolder) + "/" + GetGIFileRelativePath(hash, kSuffixes[kind]);
    {
        FileAccessor accessor;
        Check(FileAccessorOpenPath(accessor, path.c_str(), FileOpenMode::kWrite, FileOpenFlags::kNone));
        uint64_t written = 0;
        // An input of just the kind byte still creates the file, leaving it without contents, so
        // the loaders also meet that case.
        if (size > 1)
            Check(FileAccessorWrite(accessor, size - 1, data + 1, &written) && written == size - 1);
        // The file is closed before LoadAndUse opens it by path.
        FileAccessorClose(accessor);
    }
    LoadAndUse(kind, hash);
    // Reached after both successful and refused loads, so a block lost on an error path aborts on
    // the very input that caused it.
    Check(g_KitHeld == 0);
    return 0;
}
