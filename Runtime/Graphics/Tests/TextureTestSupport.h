/*
 * Lets tests see what a texture sends to the graphics device without a GPU. Device calls are
 * appended to vectors in call order, and a test usually clears a vector, acts, and then looks at
 * the new entries. The fixture builds the global tables before any object is made and makes the
 * device current last. On the way down it deletes the objects while the device is still current,
 * and removes the tables after that. The read helpers write one object to memory, describe its
 * layout with a type tree, and read the bytes into another object through that tree.
 */
#pragma once
// Test support for the texture classes: a null device that records sampler settings, uploads and
// deletions by texture ID, a fixture with the object tables, the texture classes and that device
// current, and the checked read of an object from bytes over a type tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"

struct RecordedUpload
{
    TextureID id = kNoTextureID;
    int dimension = 0;
    // The size as the caller passed it, so its meaning follows the call: all the data for 2D and
    // 3D textures, one face for cubes, and one element for arrays. The full payload is in bytes.
    int dataSize = 0;
    int width = 0;
    int height = 0;
    int format = 0;
    int mipCount = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> bytes;
    // Being the last field, it keeps the value 1 when the brace lists for 2D and cube uploads stop
    // at bytes.
    int depth = 1; // slices, cubemaps or the volume's depth
};

class TextureRecordingDevice : public GfxDeviceNull
{
public:
    void SetTextureParams(TextureID id, const GfxTextureSamplerParams& params) override
    {
        settings.push_back({id, params});
    }
    void UploadTexture2D(TextureID id, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t flags) override
    {
        RecordedUpload upload{id, dimension, dataSize, width, height, format, mipCount, flags, {}};
        // The pixels are copied because the texture may let go of its own right after the upload.
        // An upload with no data is still recorded, with bytes left empty.
        if (data != nullptr && dataSize > 0)
            upload.bytes.assign(data, data + dataSize);
        uploads.push_back(upload);
    }
    void UploadTextureCube(TextureID id, const uint8_t* data, int faceDataSize, int size, int format, int mipCount,
                           uint32_t flags) override
    {
        RecordedUpload upload{id, kTexDimCube, faceDataSize, size, size, format, mipCount, flags, {}};
        // The size is for one face, and the six faces follow each other in memory: 64 bytes per
        // face gives 384 bytes.
        if (data != nullptr && faceDataSize > 0)
            upload.bytes.assign(data, data + size_t(faceDataSize) * 6);
        uploads.push_back(upload);
    }
    void UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t flags) override
    {
        // A negative size is copied as zero bytes, since converting it to size_t directly would
        // give a huge count. The entry still shows the value that was passed.
        Record(id, kTexDim3D, data, size_t(std::max(dataSize, 0)), dataSize, width, height, depth, format, mipCount,
               flags);
    }
    void UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                              int format, int mipCount, uint32_t flags) override
    {
        // One element is a slice, so two slices of 64 bytes are recorded as 128 bytes with a
        // dataSize of 64.
        Record(id, kTexDim2DArray, data, elementSize * size_t(depth), int(elementSize), width, height, depth, format,
               mipCount, flags);
    }
    void UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int cubeCount,
                                int format, int mipCount, uint32_t flags) override
    {
        // An element is one face here, so the payload is elementSize times six for each cube.
        // Faces are square, hence the width given twice.
        Record(id, kTexDimCubeArray, data, elementSize * size_t(cubeCount) * 6, int(elementSize), width, width,
               cubeCount, format, mipCount, flags);
    }
    // Shared by the uploads that have a depth. The caller works out bytes as the full payload, and
    // data must hold at least that many unless it is null.
    void Record(TextureID id, int dimension, const uint8_t* data, size_t bytes, int dataSize, int width, int height,
                int depth, int format, int mipCount, uint32_t flags)
    {
        RecordedUpload upload{id, dimension, dataSize, width, height, format, mipCount, flags, {}, depth};
        if (data != nullptr)
            upload.bytes.assign(data, data + bytes);
        uploads.push_back(upload);
    }
    // Just the ID is noted, and earlier entries in uploads stay, so a test can see a deletion and
    // a new upload of the same ID side by side.
    void DeleteTexture(TextureID id) override { deleted.push_back(id); }
    // Fills the rectangle with (x + column, y + row, 7, 255) of the target's pixel, as RGBA32.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        readbacks.push_back({left, bottom, width, height, destX, destY});
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                // The target must have four bytes per pixel and contain the whole destination
                // rectangle. For left 5, bottom 2, column 1 and row 3, the pixel is (6, 5, 7,
                // 255). Coordinates past 255 wrap.
                uint8_t* pixel = image.data + size_t(destY + row) * size_t(image.rowBytes) + size_t(destX + column) * 4;
                pixel[0] = uint8_t(left + column);
                pixel[1] = uint8_t(bottom + row);
                pixel[2] = 7;
                pixel[3] = 255;
            }
        return true;
    }
    struct Readback
    {
        int left, bottom, width, height, destX, destY;
    };
    std::vector<Readback> readbacks;
    void SetTextureName(TextureID id, const char* name) override { names.push_back({id, name}); }

    struct Settings
    {
        TextureID id;
        GfxTextureSamplerParams params;
    };
    std::vector<Settings> settings;
    std::vector<RecordedUpload> uploads;
    std::vector<TextureID> deleted;
    std::vector<std::pair<TextureID, std::string>> names;
};

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // Registration comes before InitializeAllRuntimeTypes. A derived fixture that adds a class
        // of its own calls that function again afterwards.
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterTextureClasses("Core"));
        InitializeAllRuntimeTypes();
        ResetTextureGlobalState();
        // Saved before the changes below, which give each test the same capabilities whatever an
        // earlier test left behind: full support for sizes that are not powers of two, and mirror
        // once.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npot = 2;
        caps.maxTextureSize = 16384;
        caps.hasMirrorOnce = true;
        caps.compressedTexturesNeedPowerOfTwo = false;
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // Deletes in reverse order of creation, so a sprite goes before the texture it was made
        // from. The test on i-- ends the loop at zero without wrapping the unsigned index, and an
        // empty list does nothing.
        for (size_t i = produced.size(); i-- > 0;)
            DeleteObjectInternal(produced[i]);
        produced.clear();
        // The device is a member of the fixture, so the global pointer has to be cleared before
        // the fixture is destroyed.
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        ResetTextureGlobalState();
        DestroyObjectTablesAndTypeRegistry();
        ResetTextureIDPool();
    }
    Texture2D* Make(const char* name = "tex")
    {
        Object* object = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        // TearDown deletes whatever is listed here. A test that deletes an object itself must take
        // it off the list first, or it would be deleted twice.
        produced.push_back(object);
        object->SetName(name);
        return static_cast<Texture2D*>(object);
    }
    // A texture with pixels i * 7 + image.
    Texture2D* MakeFilled(int width, int height, TextureFormat format, bool mips, const char* name = "tex")
    {
        Texture2D* texture = Make(name);
        EXPECT_TRUE(texture->InitTexture(width, height, format, mips ? kTexCreateMipChain : 0, 1, -1));
        SharedTextureData* data = texture->GetSharedData();
        // Byte i gets i * 7 modulo 256, so byte 37 holds 3. If no pixel data exists the loop does
        // not run and the texture is still returned. Nothing is uploaded here.
        for (size_t i = 0; data != nullptr && i < data->imageData.size(); ++i)
            data->imageData[i] = uint8_t(i * 7);
        return texture;
    }

    // Streamed write of object, then its checked read into target over the object's type tree.
    static void WriteThenReadChecked(Object& source, Object& target, uint32_t readOptions = 0)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // The write and the type tree both use options 0, so readOptions changes the reading side
        // alone.
        ASSERT_TRUE(WriteObjectToMemory(source, bytes, 0));
        ReadCheckedFromBytes(source, target, bytes, readOptions);
    }
    static void ReadCheckedFromBytes(Object& layout, Object& target, const dynamic_array<uint8_t>& bytes,
                                     uint32_t readOptions = 0)
    {
        // The tree comes from layout, not from target, so layout must have the same structure as
        // the object that produced the bytes.
        TypeTree tree;
        BuildObjectTypeTree(layout, tree, 0);
        ReadCheckedWithTree(tree, target, bytes, readOptions);
    }
    static void ReadCheckedWithTree(const TypeTree& tree, Object& target, const dynamic_array<uint8_t>& bytes,
                                    uint32_t readOptions = 0)
    {
        MemoryCacheReader backend(bytes);
        TypeTreeReader reader;
        reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(bytes.size()), readOptions, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, target);
    }

    TextureRecordingDevice device;
    std::vector<Object*> produced;

private:
    GraphicsCaps m_SavedCaps;
};
