// Feeds arbitrary bytes to the 2D texture's readers: the first byte picks the streamed read or the
// type-checked read (over the type tree of the stored form, optionally as a file of the other byte
// order); the rest is the stored object. A texture that loads is then uploaded to the null device
// and its top level read back through pixel access, so a header that slipped through would read or
// write past its pixels. Any crash or sanitizer report is a finding; a refused texture is normal.
//
// TEXTURE_SEED_DIR=DIR writes the seed corpus (textures of several formats, sizes, mip counts and a
// streamed one, written by the texture's own writer) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
TypeTree* g_Tree = nullptr;

Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(
        ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemDefault, kCreateObjectDefault));
}

void WriteSeed(const char* folder, int index, Texture2D& texture, uint8_t mode)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(texture, bytes, 0))
        std::exit(1);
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
    struct Seed
    {
        int width, height;
        TextureFormat format;
        bool mips;
    };
    const Seed seeds[] = {{4, 4, kTexFormatRGBA32, true},  {5, 3, kTexFormatRGB24, false},
                          {8, 8, kTexFormatETC_RGB, true}, {16, 4, kTexFormatRGB565, true},
                          {6, 6, kTexFormatDXT1, false},   {2, 2, kTexFormatRGBAFloat, false}};
    int index = 0;
    for (const Seed& seed : seeds)
    {
        Texture2D* texture = NewTexture();
        texture->InitTexture(seed.width, seed.height, seed.format, seed.mips ? kTexCreateMipChain : 0, 1, -1);
        WriteSeed(folder, index++, *texture, 0);
        WriteSeed(folder, index++, *texture, 1);
        DeleteObjectInternal(texture);
    }
    Texture2D* streamed = NewTexture();
    streamed->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1);
    streamed->GetStreamData().path = "resources.assets.resS";
    streamed->GetStreamData().size = 256;
    WriteSeed(folder, index++, *streamed, 1);
}

void SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    InitializeAllRuntimeTypes();
    GetGraphicsCaps().npot = 1;
    GetGraphicsCaps().maxTextureSize = 16384;
    SetGfxDevice(new GfxDeviceNull());
    Texture2D* prototype = NewTexture();
    prototype->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1);
    g_Tree = new TypeTree();
    BuildObjectTypeTree(*prototype, *g_Tree, 0);
    if (const char* folder = std::getenv("TEXTURE_SEED_DIR"))
    {
        WriteSeeds(folder);
        std::exit(0);
    }
    DeleteObjectInternal(prototype);
}

void Use(Texture2D& texture)
{
    const SharedTextureData* data = texture.GetSharedData();
    if (data == nullptr)
        return;
    int width = 0, height = 0;
    if (Texture2DLevelPixelSize(texture, 0, width, height) && uint64_t(width) * uint64_t(height) <= (1u << 18))
    {
        std::vector<ColorRGBA32> pixels(size_t(width) * size_t(height));
        Texture2DGetPixels32(texture, 0, pixels.data(), int64_t(pixels.size()));
        Texture2DGetPixelBilinear(texture, 0, 0.3f, 0.7f);
    }
    if (uint64_t(texture.GetGLWidth()) * uint64_t(texture.GetGLHeight()) <= (1u << 18))
        texture.UploadTexture(0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size == 0)
        return 0;
    Texture2D* texture = NewTexture();
    FuzzReadObject(*texture, *g_Tree, data[0], data + 1, size - 1);
    Use(*texture);
    DeleteObjectInternal(texture);
    return 0;
}
