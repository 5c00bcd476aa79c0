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

void WriteSeed(const char* folder, int index, uint8_t mode, const dynamic_array<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/seed" + std::to_string(index);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::exit(1);
    std::fputc(mode, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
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
    WriteSeed(folder, 0, 0, bytes);
    WriteSeed(folder, 1, 2, bytes);
    RenderTexture* texture = NewRenderTexture();
    RenderTextureDescriptor desc;
    desc.width = 64;
    desc.height = 32;
    desc.dimension = kTexDimCube;
    texture->SetDescriptor(desc);
    bytes.clear();
    if (!WriteObjectToMemory(*texture, bytes, 0))
        std::exit(1);
    WriteSeed(folder, 2, 1, bytes);
    WriteSeed(folder, 3, 3, bytes);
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
    RenderTexture* texture = NewRenderTexture();
    g_TextureTree = new TypeTree();
    BuildObjectTypeTree(*texture, *g_TextureTree, 0);
    DeleteObjectInternal(texture);
    if (const char* folder = std::getenv("MATERIAL_SEED_DIR"))
    {
        WriteSeeds(folder);
        std::exit(0);
    }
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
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
