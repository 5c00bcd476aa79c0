#pragma once
// SlicedTexture: what CubemapArray, Texture2DArray and Texture3D share. Each holds its pixels on the
// CPU in one block (slice after slice, each with its mips; for a volume the whole block per level),
// uploads it to the device in one call, drops it after the upload unless readable, and can be made
// no longer readable by a script (released by script: no upload, unload only when forced).
//
// This class has no type record of its own: the three kinds are registered directly below Texture.
// The stored forms are the kinds' own; their readers check the header before anything is allocated
// (sides within the kind's limits, a valid format, mips 1 to the full chain, "m_DataSize" at least
// the computed size of the stored images, "image data" of exactly m_DataSize bytes or empty with an
// "m_StreamData" range of that size). A texture that fails loads without data, an error names it and
// the field, and it is never uploaded.
//
// Threads: main thread, except the transfer and FillUploadRequest (loading thread).

#include <cstdint>

#include "Runtime/Graphics/Texture.h"

// Largest side of any one texture, and the most slices an array may store.
inline constexpr int kMaxSlicedTextureSide = 16384;
inline constexpr int kMaxStoredTextureSlices = 2048;
inline constexpr int kMaxVolumeTextureSide = 2048;
// Totals at or above this are refused (2 GB).
inline constexpr uint64_t kMaxSlicedTextureBytes = uint64_t(1) << 31;

class SlicedTexture : public Texture
{
public:
    SlicedTexture(MemLabelId label, ObjectCreationMode mode);
    ~SlicedTexture() override;

    // Object overrides.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return m_DataSize; }

    // Texture overrides.
    bool CanReupload() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void FillUploadRequest(TextureUploadRequest& request) const override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool HasDataToUpload() const override;
    bool HasDataAwaitingUpload() const override
    {
        return !m_IsUploaded && m_Data != nullptr && HasDataToUpload();
    }
    // The first slice (a volume's first depth slice) at mip `mip`, blitted into destination.
    bool ExtractImage(ImageReference& destination, int image, int mip) const override;

    // Apply: rebuilds the mips first when asked, then uploads.
    void Apply(bool updateMipmaps);
    virtual void RebuildMipMaps() = 0;

    TextureFormat GetTextureFormat() const { return TextureFormat(m_Format); }
    const uint8_t* GetData() const { return m_Data; }
    uint8_t* GetData() { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetImageSize() const { return m_ImageSize; }
    bool IsUploaded() const { return m_IsUploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // A script made it no longer readable: the readable flag goes and released-by-script is set.
    void ReleaseByScript()
    {
        m_IsReadable = false;
        m_ReleasedByScript = true;
    }
    bool IsReleasedByScript() const { return m_ReleasedByScript; }
    uint32_t GetUpdateCount() const { return m_UpdateCount; }
    void CountUpdate() { ++m_UpdateCount; }

protected:
    // The kind's device upload: false (nothing done) without device support or data.
    virtual bool UploadPixels() = 0;
    // The images the data holds (slices, cube faces; 1 for a volume's block).
    virtual int GetStoredImageCount() const = 0;
    // Its sRGB graphics format when the stored colour space asks for it and the device renders
    // linear, else the linear one.
    int GetUploadGraphicsFormat(bool allowSRGB) const;

    // Replaces the data with a block of `bytes` filled with `fill` (alignment 32, texture label).
    // False, the old data kept, when it cannot be allocated (logged only when `logFailure`).
    bool ReplaceData(uint64_t bytes, uint8_t fill, bool logFailure);
    void FreeData();
    // Reads the streamed range into the data (logged failure: the texture stays without data).
    void LoadStreamedDataNow();
    // The checks the array kinds share, in order, each logging its error with `kind` ("Texture2DArray",
    // "TextureCubeArray"): device support, a valid format, width and height within the maximum
    // texture size.
    bool CheckArrayCreation(const char* kind, bool supported, TextureFormat format, int width, int height) const;
    // An array kind's new data: `slices` images of imageSize bytes filled with 0xFF; false (logged
    // with `kind`) at 2 GB or more, false silently when it cannot be allocated. On success the
    // fields are stored and the device texture unloaded.
    bool CreateArrayData(const char* kind, int width, int height, int slices, int depthField, TextureFormat format,
                         int mips, uint64_t imageSize);
    // After the kind's device call: registers the ID, applies settings, names the texture, marks it
    // uploaded and drops the CPU data unless readable.
    void FinishUpload();
    // Clears every stored field after a refused read.
    void ClearAfterRefusedRead();
    // The array kinds' rebuild: each of `images` stored images (imageHeight rows) gets its mip chain
    // made again from its top level; compressed formats log `compressedMessage` and change nothing.
    void RebuildImageMipMaps(int images, int imageHeight, const char* compressedMessage);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0; // slices, cubemaps or the volume's depth
    int32_t m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    uint32_t m_ImageSize = 0;
    bool m_IsUploaded = false;
    bool m_IsReadable = true;
    bool m_ReleasedByScript = false;
    uint32_t m_UpdateCount = 0;

    template <class TransferFunction>
    friend void TransferSlicedImageData(TransferFunction& transfer, SlicedTexture& texture, const char* className,
                                        const char* badField, uint64_t neededBytes, uint32_t storedDataSize,
                                        int storedImages);
};

// The rows of one mip level of the given sides, for the volume and array sizes.
uint64_t ComputeVolumeMipChainSize(int width, int height, int depth, TextureFormat format, int mipCount);
