#pragma once
// The camera kind of XR subsystem: declared under "cameras" (an "id" and five flags naming what the
// plug-in's frames may carry, kept for the managed descriptor; the frames' own flags are what the
// engine reads). While running, each frame's early update asks the provider for the device camera's
// frame and, when it answers 1:
//   - records the frame count and the values the frame provides (brightness, colour temperature,
//     timestamp, projection, display matrix) with the available-values flags of those it took;
//   - sets the projection as the camera's custom projection and the display matrix as the
//     material's "_DurezDisplayTransform" (each only when that object exists);
//   - keeps one engine texture per native texture of the frame (at most 8): a record whose size or
//     format changed, or whose texture is gone, gets a new texture; one whose native handle alone
//     changed keeps its texture (and instance ID), re-pointed at the new handle; textures past the
//     frame's count are destroyed. Each new texture (clamp, colour space 1, bilinear) is set on the
//     material under the descriptor's property name, or none when it could not be made;
//   - tells the managed subsystem (InvokeFrameReceivedEvent).
// Any other answer leaves the last frame's values and sends nothing.
//
// A texture descriptor is refused (no texture, the property cleared, one warning per subsystem)
// when its native handle is 0, a side is not within 1 to 16384 or its format is not one a texture
// can be made around; a record whose descriptor becomes so loses its texture (it is never
// re-pointed at handle 0). Shutdown destroys every texture. The camera and material are instance IDs the
// owner sets (SetCamera, SetMaterial; 0 none).
//
// The scene objects are reached through XRCameraScene: the engine's (the default) works on Camera,
// Material and Texture2D objects and the screen manager; tests give their own.
//
// Threads: main thread.

#include <cstdint>
#include <vector>

#include "Modules/XR/XRSubsystem.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

// Entries of the XR module's scripting-class table.
inline constexpr int32_t kXRCameraSubsystemClassSlot = 15;
inline constexpr int32_t kXRCameraFrameReceivedMethodSlot = 16;
inline constexpr int32_t kXRCameraDescriptorClassSlot = 17;

// The available-values flags of the last frame the subsystem took.
inline constexpr uint32_t kXRCameraHasAverageBrightness = 1;
inline constexpr uint32_t kXRCameraHasAverageColorTemperature = 2;
inline constexpr uint32_t kXRCameraHasProjectionMatrix = 4;
inline constexpr uint32_t kXRCameraHasDisplayMatrix = 8;
inline constexpr uint32_t kXRCameraHasTimestamp = 16;

inline constexpr const char* kXRCameraDisplayTransformProperty = "_DurezDisplayTransform";

class XRCameraSubsystemDescriptor : public XRSubsystemDescriptor
{
public:
    XRSubsystem* Create() override;
    XRJsonObject* ReadManifest(const char* text, size_t length) override;
    int32_t ManagedClassSlot() const override { return kXRCameraDescriptorClassSlot; }
    void RegisterPluginInterface() override;

    static const char* GetTypeString() { return "XRCameraSubsystemDescriptor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(providesAverageColorTemperature, "providesAverageColorTemperature");
        transfer.Transfer(providesAverageBrightness, "providesAverageBrightness");
        transfer.Transfer(providesProjectionMatrix, "providesProjectionMatrix");
        transfer.Transfer(providesDisplayMatrix, "providesDisplayMatrix");
        transfer.Transfer(providesTimestamp, "providesTimestamp");
    }

    bool providesAverageColorTemperature = false;
    bool providesAverageBrightness = false;
    bool providesProjectionMatrix = false;
    bool providesDisplayMatrix = false;
    bool providesTimestamp = false;
};

class XRCameraJsonObject : public XRKindJsonObject<XRCameraSubsystemDescriptor>
{
public:
    XRCameraJsonObject(const char* text, size_t length) : XRKindJsonObject("cameras", text, length) {}
};

// One shared instance: GetFrame answers 0.
class DefaultXRCameraProvider final : public IDurezXRCameraProvider
{
public:
    int32_t GetFrame(const XRCameraParams*, XRCameraFrame*) override { return 0; }
    static DefaultXRCameraProvider& Get();
};

// The scene objects behind instance IDs, as the camera kind uses them.
class XRCameraScene
{
public:
    virtual ~XRCameraScene() = default;
    // False (and nothing written) when no camera has that instance ID.
    virtual bool GetClipPlanes(int32_t camera, float& nearClip, float& farClip) = 0;
    virtual void SetProjection(int32_t camera, const Matrix4x4f& projection) = 0;
    virtual bool MaterialExists(int32_t material) = 0;
    virtual void SetMaterialMatrix(int32_t material, const char* property, const Matrix4x4f& matrix) = 0;
    // texture 0 clears the property.
    virtual void SetMaterialTexture(int32_t material, const char* property, int32_t texture) = 0;
    virtual void GetScreen(int32_t& width, int32_t& height, int32_t& orientation) = 0;
    virtual bool TextureExists(int32_t texture) = 0;
    // A texture around the descriptor's native texture, clamped, colour space 1, bilinear; its
    // instance ID, 0 when it could not be made.
    virtual int32_t CreateTexture(const XRTextureDescriptor& descriptor) = 0;
    virtual void DestroyTexture(int32_t texture) = 0;
    // Points the texture at another native texture; the texture object stays.
    virtual void RetargetTexture(int32_t texture, uint32_t nativeTexture) = 0;
};

// The engine's scene: Camera and Material objects by instance ID, Texture2D objects made with hide
// flags 61, the screen manager (0 x 0, orientation 0 without one).
XRCameraScene& GetEngineXRCameraScene();

// Re-points an engine texture at another native texture through the graphics device (dimension 2
// for a 2D texture); the engine texture keeps its ID. Nothing without a device.
void RetargetNativeTexture(TextureID texture, void* nativeTexture, int dimension);

// True when a texture can be made around the descriptor (handle, sides, format as above).
bool XRCameraTextureDescriptorUsable(const XRTextureDescriptor& descriptor);

struct XRCameraTextureRecord
{
    int32_t texture = 0; // instance ID, 0 none
    XRTextureDescriptor descriptor{};
};

class XRCameraSubsystem final : public XRSubsystem, public IDurezXRCameraSubsystem
{
public:
    XRCameraSubsystem();
    ~XRCameraSubsystem() override;

    int32_t Initialize() override { return BaseInitialize(); }
    int32_t Start() override;
    void Stop() override;
    void Shutdown() override;
    int32_t ManagedClassSlot() const override { return kXRCameraSubsystemClassSlot; }
    IDurezSubsystem* GetSubsystemHandle() override { return static_cast<IDurezXRCameraSubsystem*>(this); }
    void SetProvider(IDurezXRCameraProvider* provider);
    void RegisterProvider(IDurezXRCameraProvider* provider) override { SetProvider(provider); }
    bool HasDefaultProvider() const;

    void SetCamera(int32_t cameraInstanceID) { m_Camera = cameraInstanceID; }
    void SetMaterial(int32_t materialInstanceID) { m_Material = materialInstanceID; }
    int32_t GetCamera() const { return m_Camera; }
    int32_t GetMaterial() const { return m_Material; }
    // Null puts the engine's scene back.
    void SetScene(XRCameraScene* scene);

    // One frame's work (the early-update entry while running).
    void UpdateFrame();

    // The last frame taken.
    int32_t GetLastFrame() const { return m_LastFrame; }
    uint32_t GetAvailableFlags() const { return m_AvailableFlags; }
    float GetAverageBrightness() const { return m_AverageBrightness; }
    float GetAverageColorTemperature() const { return m_AverageColorTemperature; }
    const Matrix4x4f& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    const Matrix4x4f& GetDisplayMatrix() const { return m_DisplayMatrix; }
    int64_t GetTimestamp() const { return m_Timestamp; }
    const std::vector<XRCameraTextureRecord>& GetTextureRecords() const { return m_Textures; }
    // The parameters handed to the provider on the last call.
    const XRCameraParams& GetLastParams() const { return m_Params; }

    // A native observer of the frames taken (the run tool, tests), beside the managed event.
    using FrameListener = void (*)(void* userData, const XRCameraSubsystem& subsystem);
    void SetFrameListener(FrameListener listener, void* userData)
    {
        m_Listener = listener;
        m_ListenerData = userData;
    }

private:
    static void OnEarlyUpdate(void* subsystem);
    void UpdateRecord(XRCameraTextureRecord& record, const XRTextureDescriptor& descriptor);
    void MakeTexture(XRCameraTextureRecord& record);
    void DestroyTextures(size_t from);

    IDurezXRCameraProvider* m_Provider;
    XRCameraScene* m_Scene;
    int32_t m_Material = 0;
    int32_t m_Camera = 0;
    std::vector<XRCameraTextureRecord> m_Textures;
    int32_t m_LastFrame = 0;
    float m_AverageBrightness = 0.0f;
    float m_AverageColorTemperature = 0.0f;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_DisplayMatrix;
    int64_t m_Timestamp = 0;
    uint32_t m_AvailableFlags = 0;
    XRCameraParams m_Params{};
    XRCameraFrame m_Frame{};
    bool m_WarnedRefused = false;
    FrameListener m_Listener = nullptr;
    void* m_ListenerData = nullptr;
};

void RegisterXRCameraSubsystemPrototype();
