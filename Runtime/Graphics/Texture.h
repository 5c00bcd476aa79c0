#pragma once
// Texture: the abstract base of every texture kind. It owns what the kinds share: the sampler
// settings (GLTextureSettings) and how they reach the graphics device, the texture ID the device
// knows the texture by, the texel size, the mip count, the two fallback fields of the stored form and
// where streamed pixels lie (m_StreamData). The kinds implement the data size, the dimension, upload,
// unload and image extraction.
//
// Process-wide controls live here too: the map from texture IDs to textures (filled on upload,
// emptied at clean-up), the master texture limit (top mip levels every upload leaves out), the
// anisotropic-filtering mode with its limits, and reloading every texture after a device reset.
//
// Stored form (class version 1), after "m_Name": "m_ForcedFallbackFormat" (int),
// "m_DownscaleFallback" (bool), padding to 4. GLTextureSettings (class version 2) is
// "m_FilterMode", "m_Aniso" (int), "m_MipBias" (float), "m_WrapU", "m_WrapV", "m_WrapW" (int); data of
// version 1 has one "m_WrapMode" for all three.
//
// Threads: settings, the ID map, the master limit and the anisotropy state belong to the main
// thread. The loading thread reads textures (their transfer, FillUploadRequestBase) only.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/StreamingInfo.h"

class GfxDevice;
struct AsyncUploadCommand;
struct ImageReference;

inline constexpr int32_t kTextureClassID = 27;

// Stored values of the sampler settings.
inline constexpr int32_t kTexFilterPoint = 0;
inline constexpr int32_t kTexFilterBilinear = 1;
inline constexpr int32_t kTexFilterTrilinear = 2;
inline constexpr int32_t kTexWrapRepeat = 0;
inline constexpr int32_t kTexWrapClamp = 1;
inline constexpr int32_t kTexWrapMirror = 2;
inline constexpr int32_t kTexWrapMirrorOnce = 3;

// The usage mode (m_LightmapFormat) that makes a 2D texture pad instead of scale to the device size.
inline constexpr int32_t kTexUsageNormalPadded = 6;

struct GLTextureSettings
{
    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapU = kTexWrapRepeat;
    int32_t m_WrapV = kTexWrapRepeat;
    int32_t m_WrapW = kTexWrapRepeat;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Clamps the filter mode to 0..2 and each wrap mode to 0..3.
    void CheckConsistency();
};

// The anisotropic-filtering modes.
enum class AnisotropicFiltering : int32_t
{
    kDisable = 0,
    kPerTexture = 1,
    kForceEnable = 2,
};

// What the renderers bind a texture with.
struct TextureBindingInfo
{
    TextureID textureID = kNoTextureID;
    int32_t dimension = kTexDim2D;
    int32_t vrUsage = 0;
    bool multisampled = false;
    float texelWidth = 1.0f;
    float texelHeight = 1.0f;
    int32_t width = 0;
    int32_t height = 0;
    float decodeValues[4] = {1.0f, 1.0f, 0.0f, 0.0f};
};

// The prepared upload of one texture, filled on the loading thread: where its pixels lie and how the
// device texture is to be made.
struct TextureUploadRequest
{
    TextureID textureID = kNoTextureID;
    TextureID unscaledTextureID = kNoTextureID;
    core::string name;
    core::string path; // the resolved resource file
    uint64_t offset = 0;
    uint64_t dataSize = 0;
    int32_t forcedFallbackFormat = kTexFormatRGBA32;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageCount = 1;
    int32_t mipCount = 1;
    int32_t format = kTexFormatNone;
    float mipBias = 0.0f;
    // Bits 0-7 mip count, 8-13 anisotropy, 14-17 dimension, 18-21 usage mode, 22-24 filter, 25-26,
    // 27-28, 29-30 wrap U, V, W, 31 bit 0 of the colour space.
    uint32_t packedSettings = 0;
    // Bit 0: bit 1 of the colour space; bit 4: downscale fallback.
    uint32_t packedFlags = 0;
    int32_t skipLevels = 0;
    int32_t deviceWidth = 0;
    int32_t deviceHeight = 0;
    bool mustScale = false;
};

class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject)
    DECLARE_OBJECT_TRANSFER(Texture)
public:
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    // Object overrides.
    void SetName(const char* name) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;

    // The texture kinds' operations.
    virtual void ApplySettings();
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual void GetTexelSize(float& width, float& height) const;
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int GetMipmapCount() const { return m_MipCount; }
    virtual int GetShadowSamplingMode() const { return 2; }
    virtual bool IsDepthTexture() const { return false; }
    virtual bool SupportsNonPowerOfTwo() const { return false; }
    virtual bool CanReupload() const { return true; }
    virtual bool IsMemoryless() const { return false; }
    virtual bool IsBoundAsMultisampled() const { return false; }
    virtual bool IsRandomWrite() const { return false; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetSliceCount() const { return 1; }
    virtual int GetDimension() const = 0;
    virtual int GetVRUsage() const { return 0; }
    virtual void FillUploadRequest(TextureUploadRequest& /*request*/) const {}
    virtual bool CompletePreparedUpload();
    virtual bool IsReadable() const { return true; }
    virtual void UnloadFromGfxDevice(bool force) = 0;
    virtual void UploadToGfxDevice() = 0;
    // True while UploadToGfxDevice has pixels to send: CPU pixels, or, for a texture that dropped
    // them after its upload, its file to read them from again. Kinds without pixels of their own
    // (render targets), native textures and textures released for good answer false.
    virtual bool HasDataToUpload() const { return false; }
    // True while the texture holds CPU pixels that never reached the device (made or loaded while
    // no device existed); kinds without pixels of their own answer false.
    virtual bool HasDataAwaitingUpload() const { return false; }
    // Copies mip `mip` of image `image` into destination (converting and scaling to its size).
    virtual bool ExtractImage(ImageReference& destination, int image, int mip) const = 0;

    TextureID GetTextureID() const { return m_TexID; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    int32_t GetUsageMode() const { return m_LightmapFormat; }
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }
    // The colour space uploads use: the stored one while the device renders linear, else 0.
    int32_t GetActiveColorSpace() const;
    int32_t GetForcedFallbackFormat() const { return m_ForcedFallbackFormat; }
    bool GetDownscaleFallback() const { return m_DownscaleFallback; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    StreamingInfo& GetStreamData() { return m_StreamData; }
    void SetStoredTexelSize(float width, float height)
    {
        m_TexelSizeX = width;
        m_TexelSizeY = height;
    }
    // The asynchronous upload command of a prepared upload and its version (null and 0 when none
    // was issued); the command has finished once its version differs.
    void SetUploadHandle(AsyncUploadCommand* command, uint64_t version)
    {
        m_UploadCommand = command;
        m_UploadVersion = version;
    }
    AsyncUploadCommand* GetUploadCommand() const { return m_UploadCommand; }
    uint64_t GetUploadVersion() const { return m_UploadVersion; }
    bool IsUploadPending() const;

    // The usage mode and colour space, without re-applying (m_ColorSpace while building).
    void StoreUsageMode(int32_t mode) { m_LightmapFormat = mode; }
    void StoreColorSpace(int32_t space) { m_ColorSpace = space; }

protected:
    // Sends the settings of one device texture (the kinds that keep two call it for each).
    void ApplySettingsFor(TextureID id, bool hasMipMap, bool nonPowerOfTwo);
    // Adds or removes this texture in the texture-ID map.
    void RegisterTextureID(TextureID id);
    static void UnregisterTextureID(TextureID id);
    // Takes and gives back a texture ID of the process-wide pool for a texture. While textures hold
    // IDs the pool and the ID map keep their storage; the runtime-static release after the last one
    // is given back empties both.
    static TextureID AcquireTextureID();
    static void GiveBackTextureID(TextureID id);

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID = kNoTextureID;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_ForcedFallbackFormat = kTexFormatRGBA32;
    bool m_DownscaleFallback = false;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
    AsyncUploadCommand* m_UploadCommand = nullptr;
    uint64_t m_UploadVersion = 0;
};

// ---- Settings (main thread) ----
// Each stores its value and re-sends the settings only when it changed.
void TextureSetFilterMode(Texture& texture, int32_t mode);
void TextureSetWrapMode(Texture& texture, int32_t mode);
void TextureSetWrapModeU(Texture& texture, int32_t mode);
void TextureSetWrapModeV(Texture& texture, int32_t mode);
void TextureSetWrapModeW(Texture& texture, int32_t mode);
void TextureSetAnisoLevel(Texture& texture, int32_t level);
void TextureSetMipMapBias(Texture& texture, float bias);
void TextureSetUsageMode(Texture& texture, int32_t mode);
void TextureSetColorSpace(Texture& texture, int32_t space);

// Sets point filtering when the format's graphics format cannot be filtered linearly on the current
// device; answers whether filtering is supported. A format the device does not know is left alone.
bool ForcePointFilterIfUnfilterable(GLTextureSettings& settings, TextureFormat format);

// The settings as the device takes them (wrap modes clamped, clamp for non-power-of-two 2D textures
// on devices with restricted support, mirror for an unsupported mirror-once, bilinear for trilinear
// without mips, the anisotropy within the user limits), sent to the device.
void ApplyTextureSettings(const GLTextureSettings& settings, GfxDevice& device, TextureID id, int dimension,
                          bool hasMipMap, int colorSpace, int shadowSamplingMode, bool nonPowerOfTwo);
GfxTextureSamplerParams ComputeTextureSamplerParams(const GLTextureSettings& settings, int dimension,
                                                    bool hasMipMap, bool nonPowerOfTwo);

// A null texture gives a record whose texture ID is 0.
void GetTextureBindingInfo(TextureBindingInfo& out, const Texture* texture, bool useScaled);

// ---- Process-wide controls (main thread) ----
void SetMasterTextureLimit(int limit, bool reloadTextures = true);
int GetMasterTextureLimit();
void SetAnisotropicFilteringMode(AnisotropicFiltering mode, bool force = false);
AnisotropicFiltering GetAnisotropicFilteringMode();
void SetGlobalAnisotropicFilteringLimits(int forcedMinimum, int maximum);
void SetUserAnisoLimits(int minimum, int maximum);
int GetUserMinAniso();
int GetUserMaxAniso();
// Back to the start values and an empty texture-ID map (tests and shut-down).
void ResetTextureGlobalState();

// After a device reset: with unload, takes every texture off the device; with upload, sends again
// every texture that has pixels to send (HasDataToUpload; the others are left alone, without a
// message); then marks every loaded sprite's render data dirty.
void ReloadAllTextures(bool unload, bool upload, bool forceUnload);
// Once the graphics device exists: uploads every live texture whose pixels never reached a device
// (HasDataAwaitingUpload), each once. Textures on the device already and textures without pixels
// are left alone. Does nothing without a device.
void UploadTexturesAwaitingDevice();
// Makes the device's texture reload (ReloadGraphicsResources bit 2) reload every texture.
void InstallTextureReloader();
// The texture uploaded under id, or null.
Texture* LookUpTextureByID(TextureID id);
// False unless the texture is persistent and its file still has it.
bool CanReloadTextureFromFile(const Texture& texture);
// For a texture that dropped its CPU data: reloads it from its file (its own awake uploads it) and
// puts its settings back. False, doing nothing, while it has data or is readable.
bool ReloadDroppedTextureData(Texture& texture, bool hasData, bool readable);

// The prepared upload: the base fields of the request, then the kind's own.
void FillUploadRequestBase(const Texture& texture, TextureUploadRequest& request, int skipLevels);

// One 2D image's upload with crunch decompression (also used by the asynchronous upload).
struct Texture2DUploadData
{
    TextureID textureID = kNoTextureID;
    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    int width = 0;
    int height = 0;
    int mipCount = 1;
    TextureFormat format = kTexFormatRGBA32;
    int forcedFallbackFormat = kTexFormatRGBA32;
    uint32_t uploadFlags = 0;
    int usageMode = 0;
    int colorSpace = 0;
    int masterTextureLimit = 0;
    GfxDevice* device = nullptr;
    bool padded = false;
    bool downscaleFallback = false;
};
// Upload flags the device takes.
inline constexpr uint32_t kUploadTextureDontUseSubImage = 1u;
inline constexpr uint32_t kUploadTextureReadable = 2u;
inline constexpr uint32_t kUploadTextureCrunched = 4u;
inline constexpr uint32_t kUploadTextureOSDrawingCompatible = 8u;
bool UploadTexture2DData(const Texture2DUploadData& request);
