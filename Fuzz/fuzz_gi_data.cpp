// The GI data files: the first byte picks the kind, the rest is the file, placed on a memory file
// system where the kind's loader looks for it. A record that loads goes through the kit's checks
// and create operations, and a cluster-material record also through the albedo and emission
// initialisers over a matching input workspace. Every block the kit allocated must be back when
// the input is done.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GIKit/GIDataWriter.h"
#include "GIKit/GeoBase.h"
#include "GIKit/GeoRGBXTexture.h"
#include "GIKit/Materials.h"
#include "GIKit/Records.h"
#include "Runtime/File/FileAccessor.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitHooks.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

namespace
{
constexpr char kFolder[] = "gifuzz:/Scene/GI/Level";
constexpr const char* kSuffixes[8] = {"iws.neo", "vis", "caw", "rsc.neo", "rgb", "ecm", "rpc.neo", "pos"};

size_t g_KitHeld = 0;

void* Allocate(void*, size_t size, size_t alignment, const char*, int, const char*)
{
    void* block = std::aligned_alloc(alignment, (size + 16 + alignment - 1) / alignment * alignment);
    ++g_KitHeld;
    return block;
}

void Free(void*, void* block, const char*, int, const char*)
{
    --g_KitHeld;
    std::free(block);
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

MemoryFileSystem& Files()
{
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
    if (clusters > 4096)
        return;
    GIKit::InputWorkspace iws;
    const GIKit::ByteVector precomp =
        GIKit::BuildInputWorkspacePrecomp(std::vector<GIKit::InputCluster>(clusters), {});
    iws.m_InputWorkspacePrecomp.m_Type = GIKit::kBlockInputWorkspacePrecomp;
    iws.m_InputWorkspacePrecomp.m_Length = int32_t(precomp.size());
    iws.m_InputWorkspacePrecomp.m_DataStart = const_cast<uint8_t*>(precomp.data());
    std::vector<uint8_t> albedo(GIKit::CalcAlbedoBufferSize(&iws) + 16),
        emissive(GIKit::CalcEmissiveBufferSize(&iws) + 16);
    GIKit::AlbedoBuffer* albedoBuffer = GIKit::CreateAlbedoBuffer(&iws, Aligned(albedo));
    GIKit::EmissiveBuffer* emissiveBuffer = GIKit::CreateEmissiveBuffer(&iws, Aligned(emissive));
    Check(albedoBuffer != nullptr && emissiveBuffer != nullptr);
    std::vector<uint8_t> texels(16 * 16 * 8, 0x3C);
    GIKit::InitialiseAlbedoBufferFromTexture(workspace, caw, {texels.data(), 16, 16, 64}, 1, albedoBuffer);
    std::vector<uint8_t> lookup(GIKit::CalcMaterialGuidsLookupWorkspaceSize(caw) + 16);
    const GIKit::GeoGuid any = GIKit::GeoGuid::Invalid();
    if (GIKit::GetClusterMaterialCount(caw) != 0)
    {
        GIKit::GeoGuid first;
        std::memcpy(&first, static_cast<const uint8_t*>(caw->m_MaterialGuids.m_DataStart) + 4, sizeof(first));
        const float colour[4] = {1, 2, 3, 1};
        GIKit::InitialiseMaterialEmissiveAsDynamic(workspace, caw, first, any, any, Aligned(lookup));
        GIKit::SetMaterialEmissiveColour(workspace, caw, first, any, any, colour, Aligned(lookup));
    }
    GIKit::InitialiseEmissiveBufferFromTexture(workspace, caw, {texels.data(), 16, 16, 128}, 1,
                                               emissiveBuffer);
    GIKit::UpdateAlbedoBuffer(workspace, caw, albedoBuffer);
    GIKit::UpdateEmissiveBuffer(workspace, caw, emissiveBuffer);
    iws.m_InputWorkspacePrecomp.m_DataStart = nullptr;
}

void LoadAndUse(int kind, const Hash128& hash)
{
    const core::string folder(kFolder);
    const int32_t platform = kGIDataPlatformCurrent;
    switch (kind)
    {
        case 0:
        {
            GIKit::InputWorkspace* r = nullptr;
            if (LoadInputWorkspaceFile(r, folder, hash, platform))
            {
                std::vector<uint8_t> memory(GIKit::CalcAlbedoBufferSize(r) + 16);
                GIKit::CreateAlbedoBuffer(r, Aligned(memory));
                GIKit::FreeInputWorkspace(r);
            }
            break;
        }
        case 1:
        {
            GIKit::PrecomputedVisibilityData* r = nullptr;
            if (LoadVisibilityDataFile(r, folder, hash, platform))
            {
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
                if (GIKit::ValidateRadSystemCore(r))
                    Check(GIKit::GetTextureSize(r, 1, w, h) && w > 0 && h > 0);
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
    Hash128 hash;
    hash.u32[0] = 0x5EED;
    const core::string path = core::string(kFolder) + "/" + GetGIFileRelativePath(hash, kSuffixes[kind]);
    {
        FileAccessor accessor;
        Check(FileAccessorOpenPath(accessor, path.c_str(), FileOpenMode::kWrite, FileOpenFlags::kNone));
        uint64_t written = 0;
        if (size > 1)
            Check(FileAccessorWrite(accessor, size - 1, data + 1, &written) && written == size - 1);
        FileAccessorClose(accessor);
    }
    LoadAndUse(kind, hash);
    Check(g_KitHeld == 0);
    return 0;
}
