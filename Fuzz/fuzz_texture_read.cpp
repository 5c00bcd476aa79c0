// Feeds arbitrary bytes to the readers of the five texture kinds: the first byte picks the streamed
// read or the type-checked read (bit 0; over the type tree of the kind's stored form, optionally as a
// file of the other byte order, bit 1) and the kind (bits 2-4: Texture2D, Cubemap, Texture2DArray,
// Texture3D, CubemapArray); the rest is the stored object. A texture that loads is then uploaded to
// the null device, its mips rebuilt and its first image extracted, and a 2D texture's top level read
// back through pixel access, so a header that slipped through would read or write past its pixels.
// Any crash or sanitizer report is a finding; a refused texture is normal.
//
// TEXTURE_SEED_DIR=DIR writes the seed corpus (textures of every kind, several formats, sizes, mip
// counts and streamed ones, written by the kinds' own writers) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

namespace
{
constexpr int kKinds = 5;
TypeTree* g_Trees[kKinds] = {};

const RuntimeTypeRecord* KindType(int kind)
{
    switch (kind)
    {
        case 1: return Cubemap::GetClassRuntimeType();
        case 2: return Texture2DArray::GetClassRuntimeType();
        case 3: return Texture3D::GetClassRuntimeType();
        case 4: return CubemapArray::GetClassRuntimeType();
        default: return Texture2D::GetClassRuntimeType();
    }
}

Texture* NewKind(int kind)
{
    return static_cast<Texture*>(ProduceObjectFromType(nullptr, KindType(kind), 0, kMemDefault, kCreateObjectDefault));
}

Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(NewKind(0));
}

void WriteSeed(const char* folder, int index, Object& texture, uint8_t mode)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(texture, bytes, 0))
        std::exit(1);
    FuzzWriteSeed(folder, index, mode, bytes);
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

    // The other kinds: the mode's kind bits select their readers.
    Cubemap* cube = static_cast<Cubemap*>(NewKind(1));
    cube->InitTexture(8, 8, kTexFormatRGBA32, kTexCreateMipChain, kCubemapFaceCount, -1);
    WriteSeed(folder, index++, *cube, 1 << 2);
    WriteSeed(folder, index++, *cube, (1 << 2) | 1);
    Cubemap* smallCube = static_cast<Cubemap*>(NewKind(1));
    smallCube->InitTexture(4, 4, kTexFormatETC_RGB, 0, kCubemapFaceCount, 1);
    WriteSeed(folder, index++, *smallCube, (1 << 2) | 1);
    Texture2DArray* array = static_cast<Texture2DArray*>(NewKind(2));
    array->Init(8, 4, 3, kTexFormatRGBA32, true);
    WriteSeed(folder, index++, *array, 2 << 2);
    WriteSeed(folder, index++, *array, (2 << 2) | 1);
    Texture3D* volume = static_cast<Texture3D*>(NewKind(3));
    volume->Init(4, 4, 4, kTexFormatRGBA32, true);
    WriteSeed(folder, index++, *volume, 3 << 2);
    WriteSeed(folder, index++, *volume, (3 << 2) | 1);
    CubemapArray* cubes = static_cast<CubemapArray*>(NewKind(4));
    cubes->Init(4, 4, 2, kTexFormatRGB24, true);
    WriteSeed(folder, index++, *cubes, 4 << 2);
    WriteSeed(folder, index++, *cubes, (4 << 2) | 3);
    cubes->GetStreamData().path = "resources.assets.resS";
    cubes->GetStreamData().size = cubes->GetDataSize();
    WriteSeed(folder, index++, *cubes, (4 << 2) | 1);
}

void SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    InitializeAllRuntimeTypes();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.npot = 1;
    caps.maxTextureSize = 16384;
    caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
    caps.maxTextureArraySlices = 2048;
    SetGfxDevice(new GfxDeviceNull());
    for (int kind = 0; kind < kKinds; ++kind)
        g_Trees[kind] = FuzzTypeTreeOf(NewKind(kind));
    FuzzWriteSeedsIfAsked("TEXTURE_SEED_DIR", WriteSeeds);
}

void UseSliced(SlicedTexture& texture)
{
    if (texture.GetData() == nullptr)
        return;
    texture.RebuildMipMaps();
    uint8_t pixels[8 * 8 * 4];
    ImageReference destination = ImageReferenceInit(8, 8, 32, kTexFormatRGBA32, pixels);
    texture.ExtractImage(destination, 0, 0);
    texture.Apply(false);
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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int kind = ((data[0] >> 2) & 7) % kKinds;
    FuzzReadUseDelete(
        data, size, *g_Trees[kind], [kind] { return NewKind(kind); },
        [kind](Texture& texture) {
            if (kind <= 1)
                Use(static_cast<Texture2D&>(texture));
            else
                UseSliced(static_cast<SlicedTexture&>(texture));
        });
    return 0;
}
