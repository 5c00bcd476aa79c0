// Feeds arbitrary bytes to the custom render texture's readers: the first byte picks the streamed
// read or the type-checked read (FuzzObjectRead.h); the rest is the stored object. A texture that
// loads is awoken (registering with the manager) and run through two frames of the manager on the
// null device: surfaces created against small limits, the zone arrays built (with wrapping), the
// second buffer made, initialised and updated, so stored sizes, zones and modes that slipped through
// would read past an array, allocate without bound or loop for ever. Any crash, sanitizer report or
// timeout is a finding; a refused texture is normal.
//
// CUSTOM_RENDER_TEXTURE_SEED_DIR=DIR writes the seed corpus (textures of each dimension, zone space,
// wrapping and buffering, written by the class's own writer) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
TypeTree* g_Tree = nullptr;
RenderTextureCaps g_Caps;
int32_t g_Frame = 0;

CustomRenderTexture* NewTexture()
{
    return static_cast<CustomRenderTexture*>(ProduceObjectFromType(
        nullptr, CustomRenderTexture::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

std::vector<uint8_t> Stored(CustomRenderTexture& texture)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(texture, bytes, 0))
        std::exit(1);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void WriteSeeds(const char* folder)
{
    struct Seed
    {
        int dimension, size, depth, zoneSpace;
        bool wrap, doubleBuffered;
        int zones;
        uint32_t faceMask;
    };
    const Seed seeds[] = {
        {kTexDim2D, 16, 1, 0, false, false, 0, 0x3F}, {kTexDim2D, 32, 1, 1, true, false, 3, 0x3F},
        {kTexDim2D, 8, 1, 0, true, true, 20, 0x3F},   {kTexDimCube, 8, 1, 0, false, false, 1, 0x05},
        {kTexDim3D, 8, 4, 0, false, false, 2, 0x3F},  {kTexDim3D, 8, 6, 1, true, true, 5, 0x3F},
    };
    int index = 0;
    for (const Seed& seed : seeds)
    {
        CustomRenderTexture* texture = NewTexture();
        texture->SetDimension(seed.dimension);
        texture->SetWidth(seed.size);
        texture->SetHeight(seed.size);
        texture->SetVolumeDepth(seed.depth);
        if (seed.dimension == kTexDim3D)
            texture->SetDepthFormat(kDepthFormatNone);
        texture->SetUpdateZoneSpace(seed.zoneSpace);
        texture->SetWrapUpdateZones(seed.wrap);
        texture->SetDoubleBuffered(seed.doubleBuffered);
        texture->SetCubemapFaceMask(seed.faceMask);
        texture->SetUpdateMode(index % 3);
        texture->SetUpdatePeriod(0.25f);
        std::vector<CustomRenderTextureUpdateZone> zones(size_t(seed.zones));
        for (int i = 0; i < seed.zones; ++i)
        {
            zones[size_t(i)].centerX = seed.zoneSpace == 1 ? float(seed.size - i) : 0.9f - 0.05f * float(i);
            zones[size_t(i)].sizeZ = 0.5f;
            zones[size_t(i)].passIndex = i % 2 == 0 ? -1 : 1;
            zones[size_t(i)].needSwap = i % 3 == 2;
        }
        texture->SetUpdateZones(zones.data(), zones.size());
        const std::vector<uint8_t> bytes = Stored(*texture);
        FuzzWriteSeed(folder, index++, 0, bytes);
        FuzzWriteSeed(folder, index++, 1, bytes);
        DeleteObjectInternal(texture);
    }
}

void SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    RegisterRenderTextureClass("Core");
    RegisterCustomRenderTextureClass("Core");
    Shader::RegisterShaderClass("Core");
    Material::RegisterMaterialClass("Core");
    InitializeAllRuntimeTypes();
    static GraphicsCaps formats;
    for (uint32_t& bits : formats.formatCaps)
        bits = 0xFFFFFFFFu;
    g_Caps.maxRenderTextureSize = 64;
    g_Caps.npotRT = 2;
    g_Caps.hasRenderToCubemap = g_Caps.hasVolumeTextures = g_Caps.has3DRenderTarget = true;
    g_Caps.formats = &formats;
    RenderTexture::SetCapsOverride(&g_Caps);
    SetGfxDevice(new GfxDeviceNull());
    CreateCustomRenderTextureManager();
    g_Tree = FuzzTypeTreeOf(NewTexture());
    FuzzWriteSeedsIfAsked("CUSTOM_RENDER_TEXTURE_SEED_DIR", WriteSeeds);
}

// The texture's frames through the manager.
void Use(CustomRenderTexture& texture)
{
    texture.AwakeFromLoad(kAwakeAfterLoading);
    texture.RequestUpdate(2);
    CustomRenderTextureManager* manager = GetCustomRenderTextureManager();
    manager->Update(++g_Frame, 0.5f, false);
    manager->Update(++g_Frame, 0.5f, false);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReadUseDelete(data, size, *g_Tree, NewTexture, Use);
    return 0;
}
