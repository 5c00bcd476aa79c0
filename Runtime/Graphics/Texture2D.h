#pragma once
// Texture2D: the texture kind scenes, sprites, fonts and scripts use most. Its pixels live on the CPU
// in a reference-counted SharedTextureData (copies share one buffer until one of them writes), are
// read and written in the stored form below, uploaded to the device, and dropped from the CPU after
// the upload unless the texture is readable. Sizes are rounded to what the device can hold (block
// edge, powers of two where non-power-of-two support is lacking); such a texture keeps a second,
// unscaled device texture with the padded image.
//
// Stored form (class version 2), after the Texture fields: "m_Width", "m_Height",
// "m_CompleteImageSize", "m_TextureFormat", "m_MipCount" (version 1: "m_MipMap", bool),
// "m_IsReadable", "m_StreamingMipmaps" (bool, padding), "m_StreamingMipmapsPriority" (int, padding),
// "m_ImageCount", "m_TextureDimension", "m_TextureSettings", "m_LightmapFormat", "m_ColorSpace",
// "image data" (typeless bytes: completeImageSize x imageCount, or 0 when streamed) and
// "m_StreamData".
//
// Both readers check the stored header before anything is allocated: sides within 0..16384, a valid
// format, mip count 1 to the full chain, image count 1, a complete image size at least the computed
// size of the stored mips (any size for crunched data), "image data" of exactly that size times the
// image count, or empty with an m_StreamData range of that size. A texture that fails loads without
// data (an error names it and the field) and is never uploaded.
//
// Threads: main thread, except the transfer and FillUploadRequest, which the loading thread runs.

#include <cstdint>

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"

inline constexpr int32_t kTexture2DClassID = 28;
inline constexpr int kMaxTextureSide = 16384;

// Creation flags of InitTexture.
inline constexpr uint32_t kTexCreateMipChain = 0x1u;
inline constexpr uint32_t kTexCreateUninitialized = 0x4u;
inline constexpr uint32_t kTexCreateKeepDeviceTexture = 0x8u;
inline constexpr uint32_t kTexCreateNativeTexture = 0x10u;
inline constexpr uint32_t kTexCreateOSDrawingCompatible = 0x20u;
inline constexpr uint32_t kTexCreateCrunched = 0x40u;

class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture)
    DECLARE_OBJECT_TRANSFER(Texture2D)
public:
    Texture2D(MemLabelId label, ObjectCreationMode mode);
    ~Texture2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void MainThreadCleanup() override;
    size_t GetRuntimeMemorySize() const override;

    // Texture overrides.
    void ApplySettings() override;
    TextureID GetUnscaledTextureID() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    void GetTexelSize(float& width, float& height) const override;
    bool SupportsNonPowerOfTwo() const override;
    bool CanReupload() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return m_TextureDimension; }
    void FillUploadRequest(TextureUploadRequest& request) const override;
    bool CompletePreparedUpload() override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool HasDataToUpload() const override;
    bool HasDataAwaitingUpload() const override;
    bool ExtractImage(ImageReference& destination, int image, int mip) const override;

    // Texture2D's own operations.
    virtual void UploadTexture(int mipLimit);
    virtual int GetStoredFormat() const { return m_TextureFormat; }
    virtual bool InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount,
                             int mipCount, void* nativeTexture = nullptr, int nativeHint = 0);
    virtual void ApplyWithMips();
    virtual void ApplyWithoutMips();
    virtual void RebuildMipMaps();

    // The data's format, else the stored one (unset reports ARGB32).
    TextureFormat GetTextureFormat() const;
    // The full chain of the data size when the texture has mips, else 1 (Texture2D.mipmapCount).
    int GetScriptMipmapCount() const;
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsNoLongerReadable() const { return m_NoLongerReadable; }
    void SetNoLongerReadable() { m_NoLongerReadable = true; }
    bool IsUploaded() const { return m_IsUploaded; }
    bool IsUnscaledUploaded() const { return m_IsUnscaledUploaded; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    int GetImageCount() const { return m_ImageCount; }
    uint64_t GetCompleteImageSize() const { return m_CompleteImageSize; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    bool GetStreamingMipmaps() const { return m_StreamingMipmaps; }
    int32_t GetStreamingMipmapsPriority() const { return m_StreamingMipmapsPriority; }
    void SetStreamingMipmaps(bool streaming) { m_StreamingMipmaps = streaming; }
    void SetStreamingMipmapsPriority(int32_t priority) { m_StreamingMipmapsPriority = priority; }
    // Mip streaming's place for this texture: its record index, or its index in the list of textures
    // that are not streamed (-1 when not registered). The streaming manager owns both.
    int32_t GetStreamingIndex() const { return m_StreamingIndex; }
    int32_t GetNonStreamedIndex() const { return m_NonStreamedIndex; }
    void SetStreamingIndices(int32_t streamed, int32_t nonStreamed)
    {
        m_StreamingIndex = streamed;
        m_NonStreamedIndex = nonStreamed;
    }

    // The CPU pixels (null without data). Const access shares; writers call MakeUnique first.
    const SharedTextureData* GetSharedData() const { return m_TexData; }
    SharedTextureData* GetSharedData() { return m_TexData; }
    // Data of image `image`, mip `mip`: its bytes and size; null when absent.
    const uint8_t* GetMipData(int image, int mip, uint64_t* size = nullptr) const;
    // The unscaled device texture's ID (always allocated).
    TextureID GetUnscaledID() const { return m_UnscaledTexID; }

    // Copy-on-write before any change of the pixels.
    void MakeUnique();
    // Shares other's data; false when this texture has data of another shape.
    bool SetSharedTextureData(SharedTextureData* data);
    // Counts writes (scripts' pixel changes) for mip streaming and tests.
    uint32_t GetUpdateCount() const { return m_UpdateCount; }
    void CountUpdate() { ++m_UpdateCount; }

protected:
    // The images a stored texture of this kind must hold (6 for a cubemap), and whether its faces
    // must be square.
    virtual int GetRequiredImageCount() const { return 1; }
    virtual bool RequiresSquareImages() const { return false; }
    // Upload flags of this texture's data (readable, drawing-compatible, crunched).
    uint32_t ComputeUploadFlags() const;
    void MarkUploaded(bool unscaled)
    {
        m_IsUploaded = true;
        m_IsUnscaledUploaded = unscaled;
    }
    void ReleaseCPUData() { ReleaseData(false); }

private:
    template <class TransferFunction>
    void TransferReadData(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferFlagsAndSettings(TransferFunction& transfer, int32_t& imageCount);
    // Everything but the pixels, set after a read or an initialisation.
    void InitializeFields(int width, int height, TextureFormat format, uint64_t imageSize, uint32_t flags,
                          int imageCount, int mipCount, bool allocate, bool fill);
    void ComputeDeviceSize();
    void ReleaseData(bool unloadDevice);
    bool UploadSet(TextureID id, const SharedTextureData& set, bool padded, bool& hasMips);

    int32_t m_TextureDimension = kTexDim2D;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = -1;
    uint64_t m_CompleteImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    uint32_t m_CreationFlags = 0;
    bool m_PowerOfTwo = false;
    bool m_NoLongerReadable = false;
    bool m_IsUploaded = false;
    bool m_IsUnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_StreamingMipmaps = false;
    int32_t m_StreamingMipmapsPriority = 0;
    int32_t m_StreamingIndex = -1;
    int32_t m_NonStreamedIndex = -1;
    uint32_t m_UpdateCount = 0;
    TextureID m_UnscaledTexID = kNoTextureID;
    SharedTextureData* m_TexData = nullptr;
};

// ---- Shared pixel records ----
// A record for imageCount images of imageSize bytes plus the spare pixel, filled with 0xCD when
// asked; null (logged) when the size cannot be allocated.
SharedTextureData* CreateSharedTextureData(int width, int height, TextureFormat format, uint64_t imageSize,
                                           int imageCount, int mipCount, bool allocate, bool fill);
void SharedTextureDataRetain(SharedTextureData* data);
void SharedTextureDataRelease(SharedTextureData* data);
SharedTextureData* SharedTextureDataClone(const SharedTextureData& data);

// Byte-swaps pixels read from a file of the other byte order: 16-bit words for ARGB4444, RGB565 and
// RGBA4444, 32-bit words for ARGBFloat, nothing for other formats.
void SwapTextureDataBytes(TextureFormat format, uint8_t* bytes, uint64_t size);

// The side the device gets for one dimension.
int ComputeTextureDeviceSize(int size, bool hasMips, TextureFormat format);
// Whether the device can take the texture at its own size (see Texture2D::SupportsNonPowerOfTwo).
bool DeviceSupportsNonPowerOfTwo(bool hasMips, TextureFormat format);

// Device-size image sets made from stored images: scaled (bilinear; RGBA32 for block formats) or
// padded (the image at the top left, edges extended; block formats by whole blocks, zero padding).
struct TextureImageSource
{
    const uint8_t* data = nullptr;
    uint64_t size = 0; // bytes readable at data
    int width = 0;
    int height = 0;
    int mipCount = 1;
    int imageCount = 1;
    TextureFormat format = kTexFormatRGBA32;
    uint64_t imageSize = 0; // bytes from one image to the next
};
// The bytes of one image of such a set, its format and mips; 0 for crunched data.
uint64_t DeviceSetImageSize(TextureFormat format, int mipCount, int deviceWidth, int deviceHeight, bool padded,
                            TextureFormat& setFormat, int& setMips);
// Fills imageCount images of DeviceSetImageSize bytes at destination; false for crunched data.
bool FillDeviceSet(const TextureImageSource& source, int mipCount, int deviceWidth, int deviceHeight, bool padded,
                   uint8_t* destination);

// Engine class list entries.
bool RegisterTextureClasses(const char* moduleName);
