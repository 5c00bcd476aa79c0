#pragma once
// RenderTexture: the texture the GPU renders into. It holds a description of the surfaces it wants
// (RenderTextureDescriptor) and creates the device's colour and depth surfaces lazily (Create, first
// activation, or a request for its contents). Once created the description is frozen: every setter
// refuses a change with its message. Surfaces go on Release, when the object is destroyed, and all at
// once through ReleaseAllRenderTextures.
//
// Every created surface is registered in a process-wide map from surface to owning render texture
// (RenderTextureFindSurfaceOwner) for the device side. Cameras reach in through RenderTextureCameraHooks
// (filled by the camera code when it starts): a released surface or texture is forgotten as a target.
//
// Validation (ValidateRenderTextureDesc) runs against RenderTextureCaps, what the device can do with
// render targets; GetRenderTextureCaps derives it from the device's capability record.
//
// Threads: main thread only; surfaces are made through the current device.

#include <cstdint>

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Rect.h"

struct RenderSurfaceBase;
struct RenderBufferTextureNode;
class RenderBufferManager;
class GfxDevice;
struct GraphicsCaps;
class ShaderPropertySheet;

inline constexpr int32_t kRenderTextureClassID = 84;

// Render-texture formats this unit names.
inline constexpr int32_t kRTFormatARGB32 = 0;
inline constexpr int32_t kRTFormatDepth = 1;
inline constexpr int32_t kRTFormatShadowmap = 3;
inline constexpr int32_t kRTFormatDefault = 7;
inline constexpr int32_t kRTFormatDefaultHDR = 9;
inline constexpr int32_t kRTFormatLast = 27;

// Depth formats of the descriptor.
inline constexpr int32_t kDepthFormatNone = 0;
inline constexpr int32_t kDepthFormat16 = 1;
inline constexpr int32_t kDepthFormat24 = 2;

// Descriptor flags (also the texture's creation flags).
enum RenderTextureFlags : uint32_t
{
    kRTFlagMipMap = 0x1,
    kRTFlagAutoGenerateMips = 0x2,
    kRTFlagSRGB = 0x4,
    kRTFlagEyeTexture = 0x8,
    kRTFlagRandomWrite = 0x10,
    kRTFlagCreatedFromScript = 0x20,
    kRTFlagDepthSurfaceFlag = 0x40,
    kRTFlagDefault = 0x80,
    kRTFlagNoResolvedColor = 0x100,
    kRTFlagAllowMSAADepthTexture = 0x200,
    kRTFlagDynamicScale = 0x400,
    kRTFlagBindMS = 0x800,
    kRTFlagBindDepthAsTexture = 0x1000,
};

enum RenderTextureMemoryless : uint32_t
{
    kRTMemorylessColor = 0x1,
    kRTMemorylessDepth = 0x2,
    kRTMemorylessMSAA = 0x4,
};

// Eleven signed 32-bit fields; the managed side exchanges this layout.
struct RenderTextureDescriptor
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t antiAliasing = 1;
    int32_t volumeDepth = 1;
    int32_t colorFormat = kRTFormatARGB32;
    int32_t depthFormat = kDepthFormat24;
    int32_t dimension = kTexDim2D;
    int32_t shadowSamplingMode = 2;
    int32_t vrUsage = 0;
    uint32_t flags = kRTFlagAutoGenerateMips | kRTFlagDefault;
    uint32_t memoryless = 0;
};
static_assert(sizeof(RenderTextureDescriptor) == 44);

// What the device can do with render targets.
struct RenderTextureCaps
{
    int maxRenderTextureSize = 0;
    int npotRT = 0; // 0 none, 2 full
    bool hasRenderToCubemap = false;
    bool hasDepthCubemap = false;
    bool hasCubemapArray = false;
    bool has2DArray = false;
    bool hasVolumeTextures = false;
    bool has3DRenderTarget = false;
    bool hasDepthRenderTexture = false;
    bool hasNativeShadowMap = false;
    bool hasRenderTextureMipMaps = false;
    bool hasMSAA = false;
    bool hasMSAA2DArray = false;
    bool hasImplicitResolve = false;
    bool hasImplicitResolve2DArray = false;
    bool hasMemorylessMSAA = false;
    bool canSampleDepth = false;
    bool hasDynamicResolution = false;
    // Usage bits per graphics format (render 3, random write 8, MSAA 2x/4x/8x 9/10/11).
    const GraphicsCaps* formats = nullptr;
    int defaultColorFormat = kRTFormatARGB32;
    int defaultHDRColorFormat = 2;
};
RenderTextureCaps GetRenderTextureCaps(const GraphicsCaps& caps);

// Validates and adjusts desc (sizes halved to fit, depth added for depth formats, memoryless bits
// dropped where they cannot apply); false, with the refusal logged under the instance ID, when it cannot
// be created.
bool ValidateRenderTextureDesc(RenderTextureDescriptor& desc, const RenderTextureCaps& caps,
                               int32_t instanceID);
// Sizes and volume depth at least 1, anti-aliasing 1..32, no mips for depth formats, Cube height = width.
void SanitizeRenderTextureDesc(RenderTextureDescriptor& desc);
// Bytes of the surfaces the descriptor asks for (64-bit: 16384^2 x 16 bytes passes 32 bits).
uint64_t RenderTextureDescMemorySize(const RenderTextureDescriptor& desc, const RenderTextureCaps& caps);

// The seams the cameras fill when they start; null entries do nothing.
struct RenderTextureCameraHooks
{
    void (*forgetSurface)(RenderSurfaceBase* surface) = nullptr;
    void (*forgetRenderTexture)(class RenderTexture* texture) = nullptr;
    // The current camera's target is this texture: clear it.
    void (*clearCurrentCameraTarget)(class RenderTexture* texture) = nullptr;
    // The current camera's pixel rectangle and normalised viewport rectangle; false when there is no
    // valid current camera.
    bool (*currentCameraRects)(Rectf* pixelRect, Rectf* normalizedRect) = nullptr;
};
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks);
// The current camera's rectangles through the hook above; false without one (or without the hook).
bool RenderTextureGetCurrentCameraRects(Rectf* pixelRect, Rectf* normalizedRect);

class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    DECLARE_OBJECT_TRANSFER(RenderTexture)
public:
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    size_t GetRuntimeMemorySize() const override;
    void ApplySettings() override;
    int GetDataWidth() const override { return m_Desc.width; }
    int GetDataHeight() const override { return m_Desc.height; }
    int GetSliceCount() const override;
    int GetDimension() const override { return m_Desc.dimension; }
    bool IsMemoryless() const override;
    bool IsBoundAsMultisampled() const override { return (m_Desc.flags & kRTFlagBindMS) != 0; }
    bool IsRandomWrite() const override { return (m_Desc.flags & kRTFlagRandomWrite) != 0; }
    bool IsDepthTexture() const override { return IsDepthFormat(); }
    int GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    int GetVRUsage() const override { return m_Desc.vrUsage; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference&, int, int) const override { return false; }
    virtual bool IsMultisampledDepthTexture() const { return m_MultisampledDepthTexture; }

    // Creation and release.
    bool Create();
    // External surfaces are adopted instead of created; skipValidation trusts the descriptor.
    bool CreateWithSurfaces(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface,
                            bool skipValidation);
    void Release();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    void DiscardContents(bool color, bool depth);
    void GenerateMips();
    // Copies a rectangle of the current target into the colour surface (the resolved one when
    // multisampled), clamped to the texture; creates the surfaces first when needed.
    void GrabScreen(int x, int y, int width, int height);
    // Clamps a rectangle to the texture: a negative x or y shortens the size and becomes 0, the size
    // is limited to the texture's.
    void ClipRect(int& x, int& y, int& width, int& height) const;
    // Nothing when the device's texture origin is at the bottom; otherwise flip makes the texel height
    // positive (answering whether it was negative) and no flip makes it negative.
    bool SetFlipTexelSign(bool flip);
    // The size with the dynamic-resolution scale when the texture scales and the device supports it.
    int GetScaledWidth(float widthScale) const;
    int GetScaledHeight(float heightScale) const;

    // Setters: each refuses a change once created (logged with the object's instance ID).
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth);
    void SetAntiAliasing(int samples);
    void SetMipMap(bool mipMap);
    void SetAutoGenerateMips(bool autoGenerate);
    void SetSRGBReadWrite(bool sRGB);
    void SetEnableRandomWrite(bool randomWrite);
    void SetBindMS(bool bindMS);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    // Depth bits as scripts give them: 0 or less none, up to 16 16-bit, above 24-bit with stencil.
    void SetDepth(int bits);
    void SetDescriptor(const RenderTextureDescriptor& desc);
    // Native setters (the XR path, the camera code, shadows); each refuses a change once created.
    void SetVRUsage(int usage);
    void SetEyeTexture(bool eyeTexture);
    void SetAllocateWithVRDevice(bool color, bool depth);
    void SetUseDynamicScale(bool dynamicScale);
    // Stored and the settings re-applied only for the Shadowmap format.
    void SetShadowSamplingMode(int mode);
    // The temporary pool hands the surfaces out again (pooled false) or takes them back (true).
    void NotifySurfacesPooled(bool pooled);
    // The temporary pool's link: a texture with a node is a temporary of that pool.
    void SetTemporaryNode(RenderBufferManager* pool, RenderBufferTextureNode* node)
    {
        m_TemporaryPool = pool;
        m_TemporaryNode = node;
        m_TemporaryFree = false;
    }
    // Cameras drawing into this texture (Camera.targetTexture) tell it when they take it as their
    // target and when they stop (another target, or the camera goes); it keeps the count.
    void BecameCameraTarget() { ++m_CameraTargetCount; }
    void StoppedBeingCameraTarget()
    {
        if (m_CameraTargetCount > 0)
            --m_CameraTargetCount;
    }
    bool IsCameraTarget() const { return m_CameraTargetCount > 0; }
    int32_t GetCameraTargetCount() const { return m_CameraTargetCount; }
    // True while a temporary sits in its pool's free map (given back, not taken again).
    void SetTemporaryFree(bool free) { m_TemporaryFree = free; }
    bool IsTemporaryFree() const { return m_TemporaryFree; }
    RenderBufferTextureNode* GetTemporaryNode() const { return m_TemporaryNode; }
    RenderBufferManager* GetTemporaryPool() const { return m_TemporaryPool; }
    // Whether the surfaces wait for the first use instead of being made when the pool makes the
    // texture (descriptor flag 0x20); allowed at any time, it changes no surface.
    void SetCreateOnFirstUse(bool onFirstUse);
    // Readies a pooled texture for its next taker: default sampler settings (bilinear, no anisotropy,
    // no mip bias, clamped) re-applied, the first-use flag taken from the request (contents discarded
    // when it is set) and the texel height positive again.
    void ResetForTemporaryReuse(bool createOnFirstUse);

    const RenderTextureDescriptor& GetDescriptor() const { return m_Desc; }
    int GetResolvedColorFormat() const { return m_ResolvedColorFormat; }
    TextureID GetDepthTextureID() const { return m_DepthTextureID; }
    bool IsDepthBoundAsTexture() const { return m_DepthBoundAsTexture; }
    bool GetAllocateColorWithVRDevice() const { return m_AllocateColorWithVRDevice; }
    bool GetAllocateDepthWithVRDevice() const { return m_AllocateDepthWithVRDevice; }
    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolvedColorSurface() const { return m_ResolvedColorSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }
    uint64_t GetMemorySize() const { return m_MemorySize; }
    bool IsDepthFormat() const
    {
        return m_Desc.colorFormat == kRTFormatDepth || m_Desc.colorFormat == kRTFormatShadowmap;
    }

    // The caps creation validates against (the device's by default; tests give their own).
    static void SetCapsOverride(const RenderTextureCaps* caps);
    static const RenderTextureCaps* GetCapsOverride();

private:
    bool RefuseIfCreated(const char* message);
    void ResolveColorFormat();
    void UpdateTexelSizeAndMips(bool mipChain);
    void DestroySurfaces();
    bool ColorNeedsDepth(const RenderTextureCaps& caps) const;

    RenderTextureDescriptor m_Desc;
    int32_t m_ResolvedColorFormat = kRTFormatARGB32;
    TextureID m_DepthTextureID = kNoTextureID;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolvedColorSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    uint64_t m_MemorySize = 0;
    RenderBufferManager* m_TemporaryPool = nullptr;
    RenderBufferTextureNode* m_TemporaryNode = nullptr;
    RenderTexture* m_ListPrevious = nullptr;
    RenderTexture* m_ListNext = nullptr;
    int32_t m_CameraTargetCount = 0;
    bool m_Listed = false;
    bool m_TemporaryFree = false;
    bool m_MultisampledDepthTexture = false;
    bool m_DepthBoundAsTexture = false;
    bool m_AllocateColorWithVRDevice = false;
    bool m_AllocateDepthWithVRDevice = false;

    friend void ReleaseAllRenderTextures();
    friend void LinkRenderTexture(RenderTexture* texture);
    friend void UnlinkRenderTexture(RenderTexture* texture);
};

bool RegisterRenderTextureClass(const char* moduleName);
// The render texture that owns a surface, or null.
RenderTexture* RenderTextureFindSurfaceOwner(const RenderSurfaceBase* surface);
// Makes the back buffer the target and releases every render texture.
void ReleaseAllRenderTextures();
// The render-texture memory the device holds now (64-bit).
uint64_t GetRenderTextureMemoryTotal();
// Request flags of the render-target operations below.
enum RenderTargetRequestFlags : uint32_t
{
    kRTRequestNoViewport = 1u << 0,    // leave the viewport alone
    kRTRequestResolveBound = 1u << 1,  // resolve multisampled targets even when they stay bound
    kRTRequestColorDontCare = 1u << 2, // colour load action "don't care" instead of each surface's own
    kRTRequestDepthDontCare = 1u << 3, // depth load action "don't care" instead of the surface's own
    kRTRequestNoResolve = 1u << 5,     // do not resolve the targets being left
};

// Binds a render texture (null, or one whose surfaces cannot be made: the back buffer) at a mip level
// (clamped to its chain; 0 without mipmaps), cube face (-1: none or all) and depth slice. Multisampled
// targets being left are resolved first (not with kRTRequestNoResolve), the viewport becomes the target
// (at the mip) or, for the back buffer, the current camera's pixel rectangle or else the screen, and the
// projection is flipped for textures that render upside down on this device.
void RenderTextureSetActive(RenderTexture* texture);
void RenderTextureSetActive(RenderTexture* texture, int mipLevel, int cubemapFace, int depthSlice);
void RenderTextureSetActive(RenderTexture* texture, int mipLevel, int cubemapFace, int depthSlice,
                            uint32_t flags);
// The same from surfaces: a null colour or depth is the back buffer's; colours past the device's
// GraphicsCaps::maxRenderTargets are dropped with an error. Each surface's load and store actions serve
// this one use and are then cleared, unless the surface keeps them (kSurfaceKeepActions). Returns true.
bool RenderTextureSetRenderTargets(int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                   RenderTexture* texture, int mipLevel, int cubemapFace, int depthSlice,
                                   uint32_t flags);
// The render texture owning the device's active colour target at index (its back buffer when none is
// bound there); null when no texture owns it. Without a device, the texture last made active.
RenderTexture* GetActiveRenderTexture();
RenderTexture* GetActiveRenderTexture(int index);
// Null for null; otherwise the texture once its surfaces exist (made when needed), else null.
RenderTexture* RenderTextureEnsureCreated(RenderTexture* texture);
// The surface's resolved surface when it has one, else the surface.
RenderSurfaceBase* RenderTextureResolvedSurface(RenderSurfaceBase* surface);
// Resolves the texture's multisampled colour into its resolved colour surface when it has one.
void RenderTextureResolve(RenderTexture& texture);
// True when rendering into the texture must be flipped vertically on this device.
bool RenderTextureNeedsFlippedRendering(const RenderTexture& texture);
// Resolves source's colour surface into destination's when both have one.
void RenderTextureResolveInto(RenderTexture& source, RenderTexture& destination);
// Sets the texture property to the render texture with scale (1, 1) and offset (0, 0).
void RenderTextureSetAsTextureProperty(RenderTexture& texture, int32_t nameId, ShaderPropertySheet& sheet);
