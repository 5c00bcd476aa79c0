// Feeds arbitrary bytes to the readers of a material's saved properties and of render textures. The
// first byte picks the reader: bit 0 the object (saved properties or a render texture), bit 1 the
// streamed read or the type-checked read over the current layout's type tree. Loaded saved
// properties are applied to a sheet that declares a few of their names; a loaded render texture is
// awakened and created on the null device, so stored formats that slipped through would index the
// format tables. Any crash or sanitizer report is a finding.
//
// MATERIAL_SEED_DIR=DIR writes the seed corpus (written by the types' own writers) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Shaders/DurezPropertySheet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
TypeTree* g_SheetTree = nullptr;
TypeTree* g_TextureTree = nullptr;

RenderTexture* NewRenderTexture()
{
    return static_cast<RenderTexture*>(ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0,
                                                             kMemDefault, kCreateObjectDefault));
}

void WriteSeeds(const char* folder)
{
    DurezPropertySheet saved;
    saved.m_Floats[FastPropertyNameFromString("_Glossiness")] = 0.5f;
    saved.m_Floats[FastPropertyNameFromString("_Cutoff")] = 0.25f;
    saved.m_Colors[FastPropertyNameFromString("_Color")] = ColorRGBAf(1, 0.5f, 0.25f, 1);
    saved.GetOrAddTexEnv(FastPropertyNameFromString("_MainTex")).m_Scale = Vector2f{2, 2};
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteValueToMemory(saved, bytes))
        std::exit(1);
    FuzzWriteSeed(folder, 0, 0, bytes);
    FuzzWriteSeed(folder, 1, 2, bytes);
    RenderTexture* texture = NewRenderTexture();
    RenderTextureDescriptor desc;
    desc.width = 64;
    desc.height = 32;
    desc.dimension = kTexDimCube;
    texture->SetDescriptor(desc);
    bytes.clear();
    if (!WriteObjectToMemory(*texture, bytes, 0))
        std::exit(1);
    FuzzWriteSeed(folder, 2, 1, bytes);
    FuzzWriteSeed(folder, 3, 3, bytes);
    DeleteObjectInternal(texture);
}

void SetUp()
{
    CreatePropertyNameRegistry();
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    RegisterRenderTextureClass("Core");
    InitializeAllRuntimeTypes();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = 256;
    caps.npotRT = 2;
    for (uint32_t& bits : caps.formatCaps)
        bits = 0xFFFFFFFFu;
    SetGfxDevice(new GfxDeviceNull());
    DurezPropertySheet prototype;
    g_SheetTree = new TypeTree();
    BuildTypeTreeOf(prototype, "Base", *g_SheetTree, 0);
    g_TextureTree = FuzzTypeTreeOf(NewRenderTexture());
    FuzzWriteSeedsIfAsked("MATERIAL_SEED_DIR", WriteSeeds);
}

void UseSheet(const DurezPropertySheet& saved)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(FastPropertyNameFromString("_Glossiness"), 0.0f);
    sheet.SetVector(FastPropertyNameFromString("_Color"), 1, 1, 1, 1);
    sheet.GetOrAddTexture(TexturePropertyName{FastPropertyNameFromString("_MainTex"), -1, -1, -1});
    saved.ApplyToSheet(sheet);
    DurezPropertySheet copy = saved;
    copy.UpdateFromSheet(sheet);
}
} // namespace

// Set-up (and the seed writing, which exits) runs before any input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(data + 1, data + size);
    const bool checked = (mode & 2) != 0;
    if ((mode & 1) == 0)
    {
        DurezPropertySheet saved;
        if (!checked)
            ReadValueFromMemory(saved, stored);
        else
        {
            MemoryCacheReader backend(stored);
            TypeTreeReader reader;
            reader.Init(TypeTreeRoot(*g_SheetTree), &backend, 0, int64_t(stored.size()), 0, kMemTempAlloc);
            reader.Transfer(saved, "Base");
        }
        UseSheet(saved);
        return 0;
    }
    RenderTexture* texture = NewRenderTexture();
    if (!checked)
        ReadObjectFromMemory(*texture, stored, 0);
    else
    {
        MemoryCacheReader backend(stored);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(*g_TextureTree), &backend, 0, int64_t(stored.size()), 0, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *texture);
    }
    texture->AwakeFromLoad(kAwakeAfterLoading);
    (void)texture->GetRuntimeMemorySize();
    texture->Create();
    DeleteObjectInternal(texture);
    return 0;
}
