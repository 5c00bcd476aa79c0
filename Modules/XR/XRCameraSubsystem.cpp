/*
 * Once per early update, a running camera subsystem tells its provider the clip planes and the
 * screen and asks for a frame. From an accepted frame it copies the values flagged as provided,
 * hands the matrices to the scene, brings its texture records in line with the plug-in's native
 * textures, and then tells the listener and the managed side. Engine objects are held as instance
 * IDs and reached through the scene interface, so a vanished object shows as a failed lookup.
 * Start and Stop add and remove the early-update callback; Shutdown destroys the textures.
 */
#include "Modules/XR/XRCameraSubsystem.h"

#include <cstring>

#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureDimensions.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Hide flags of the textures made around the plug-in's (not saved, not shown, not unloaded).
constexpr uint32_t kXRCameraTextureHideFlags = 61;

// Gives null for ID 0, for an ID with no object and for an object of another type. The scene
// methods look up anew on each call, since an object may be destroyed between frames.
template <class T>
T* FindObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = ObjectFromInstanceID(instanceID);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

int32_t PropertyID(const char* name)
{
    FastPropertyName property;
    FastPropertyNameInit(&property, name);
    return property.index;
}

class EngineXRCameraScene final : public XRCameraScene
{
public:
    bool GetClipPlanes(int32_t camera, float& nearClip, float& farClip) override
    {
        const Camera* found = FindObject<Camera>(camera);
        if (found == nullptr)
            return false;
        nearClip = found->GetNear();
        farClip = found->GetFar();
        return true;
    }
    void SetProjection(int32_t camera, const Matrix4x4f& projection) override
    {
        if (Camera* found = FindObject<Camera>(camera))
            CameraSetProjectionMatrix(*found, projection);
    }
    bool MaterialExists(int32_t material) override { return FindObject<Material>(material) != nullptr; }
    void SetMaterialMatrix(int32_t material, const char* property, const Matrix4x4f& matrix) override
    {
        if (Material* found = FindObject<Material>(material))
            MaterialSetMatrix(*found, PropertyID(property), matrix.m_Data);
    }
    // Texture 0 is a valid argument: the lookup gives null and the property is set to no texture,
    // which MakeTexture relies on.
    void SetMaterialTexture(int32_t material, const char* property, int32_t texture) override
    {
        if (Material* found = FindObject<Material>(material))
            MaterialSetTextureProperty(*found, PropertyID(property), FindObject<Texture2D>(texture));
    }
    void GetScreen(int32_t& width, int32_t& height, int32_t& orientation) override
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        width = screen != nullptr ? screen->GetWidth() : 0;
        height = screen != nullptr ? screen->GetHeight() : 0;
        orientation = screen != nullptr ? screen->GetOrientation() : 0;
    }
    bool TextureExists(int32_t texture) override { return FindObject<Texture2D>(texture) != nullptr; }
    int32_t CreateTexture(const XRTextureDescriptor& descriptor) override
    {
        if (!XRCameraTextureDescriptorUsable(descriptor))
            return 0;
        Object* object = ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        if (object == nullptr)
            return 0;
        auto* texture = static_cast<Texture2D*>(object);
        texture->AwakeFromLoad(kAwakeAfterAddOrClone);
        texture->SetHideFlags(kXRCameraTextureHideFlags);
        void* native = reinterpret_cast<void*>(uintptr_t(descriptor.nativeTexture));
        if (!texture->InitTexture(descriptor.width, descriptor.height, TextureFormat(descriptor.format), 0, 1,
                                  1, native, kTexDim2D))
        {
            // The engine object already exists by now and the caller gets only a 0, so it has to
            // be deleted here.
            DeleteObjectInternal(texture);
            return 0;
        }
        TextureSetWrapMode(*texture, kTexWrapClamp);
        TextureSetColorSpace(*texture, 1);
        TextureSetFilterMode(*texture, kTexFilterBilinear);
        return texture->GetInstanceID();
    }
    void DestroyTexture(int32_t texture) override
    {
        if (Texture2D* found = FindObject<Texture2D>(texture))
            DeleteObjectInternal(found);
    }
    void RetargetTexture(int32_t texture, uint32_t nativeTexture) override
    {
        if (Texture2D* found = FindObject<Texture2D>(texture))
            RetargetNativeTexture(found->GetTextureID(), reinterpret_cast<void*>(uintptr_t(nativeTexture)),
                                  kTexDim2D);
    }
};
} // namespace

void RetargetNativeTexture(TextureID texture, void* nativeTexture, int dimension)
{
    // Registering another native texture under the same ID re-points it: the device forgets the
    // old native name (which is the plug-in's) and the engine texture keeps its ID and settings.
    if (IsGfxDeviceCreated())
        GetGfxDevice().RegisterNativeTexture(texture, nativeTexture, dimension);
}

XRCameraScene& GetEngineXRCameraScene()
{
    static EngineXRCameraScene scene;
    return scene;
}

// Accepts a handle other than 0, sides from 1 to kMaxTextureSide inclusive, and a valid format
// that is not crunched. UpdateRecord, MakeTexture and CreateTexture share this test, so they agree
// on what is refused.
bool XRCameraTextureDescriptorUsable(const XRTextureDescriptor& descriptor)
{
    if (descriptor.nativeTexture == 0)
        return false;
    if (descriptor.width < 1 || descriptor.height < 1 || descriptor.width > kMaxTextureSide ||
        descriptor.height > kMaxTextureSide)
        return false;
    const TextureFormat format = TextureFormat(descriptor.format);
    return IsValidTextureFormat(format) && !IsCrunchedTextureFormat(format);
}

DefaultXRCameraProvider& DefaultXRCameraProvider::Get()
{
    static DefaultXRCameraProvider provider;
    return provider;
}

XRSubsystem* XRCameraSubsystemDescriptor::Create()
{
    return NEW_WITH_LABEL(XRCameraSubsystem, kMemVR)();
}

XRJsonObject* XRCameraSubsystemDescriptor::ReadManifest(const char* text, size_t length)
{
    return NEW_WITH_LABEL(XRCameraJsonObject, kMemVR)(text, length);
}

void XRCameraSubsystemDescriptor::RegisterPluginInterface()
{
    PublishLifecycleTable(kXRCameraSubsystemGuid);
}

void RegisterXRCameraSubsystemPrototype()
{
    XRSubsystemManager::Get().RegisterPrototype(NEW_WITH_LABEL(XRCameraSubsystemDescriptor, kMemVR)());
}

// Provider and scene start on the shared defaults, and the setters put these back for null, so
// UpdateFrame can use both pointers unchecked.
XRCameraSubsystem::XRCameraSubsystem()
    : m_Provider(&DefaultXRCameraProvider::Get()),
      m_Scene(&GetEngineXRCameraScene()), m_ProjectionMatrix{}, m_DisplayMatrix{}
{
}

XRCameraSubsystem::~XRCameraSubsystem()
{
    // The callback was registered with this object's address; left in place, it would be called on
    // a destroyed subsystem.
    if (m_Running)
        XRFrameCallbacks::Unregister(XRFrameCallbacks::Get().onEarlyUpdate, &XRCameraSubsystem::OnEarlyUpdate,
                                     this);
}

void XRCameraSubsystem::SetProvider(IDurezXRCameraProvider* provider)
{
    m_Provider = provider != nullptr ? provider : &DefaultXRCameraProvider::Get();
}

bool XRCameraSubsystem::HasDefaultProvider() const
{
    return m_Provider == &DefaultXRCameraProvider::Get();
}

void XRCameraSubsystem::SetScene(XRCameraScene* scene)
{
    m_Scene = scene != nullptr ? scene : &GetEngineXRCameraScene();
}

int32_t XRCameraSubsystem::Start()
{
    if (m_Running)
        return 0;
    // Registration waits for a status of 0, so a failed start leaves no callback behind.
    const int32_t status = BaseStart();
    if (status != 0)
        return status;
    XRFrameCallbacks::Register(XRFrameCallbacks::Get().onEarlyUpdate, &XRCameraSubsystem::OnEarlyUpdate,
                               this);
    return 0;
}

void XRCameraSubsystem::Stop()
{
    if (!m_Running)
        return;
    // Names the same function and pointer as Start did, and comes before BaseStop so that no frame
    // update runs on a stopped subsystem.
    XRFrameCallbacks::Unregister(XRFrameCallbacks::Get().onEarlyUpdate, &XRCameraSubsystem::OnEarlyUpdate,
                                 this);
    BaseStop();
}

void XRCameraSubsystem::Shutdown()
{
    BaseShutdown();
    // Has to run while the records exist, as they hold the texture IDs. The swap below then gives
    // up the storage too, which clear would keep.
    DestroyTextures(0);
    std::vector<XRCameraTextureRecord>().swap(m_Textures);
}

void XRCameraSubsystem::OnEarlyUpdate(void* subsystem)
{
    static_cast<XRCameraSubsystem*>(subsystem)->UpdateFrame();
}

void XRCameraSubsystem::UpdateFrame()
{
    XRCameraParams params{};
    if (!m_Scene->GetClipPlanes(m_Camera, params.nearClip, params.farClip))
        params.nearClip = params.farClip = 0.0f;
    int32_t width = 0, height = 0, orientation = 0;
    m_Scene->GetScreen(width, height, orientation);
    params.screenWidth = static_cast<float>(width);
    params.screenHeight = static_cast<float>(height);
    // Values outside 1 to 4 become 0, so 3 stays 3 and 5 turns into 0.
    params.screenOrientation = orientation >= 1 && orientation <= 4 ? orientation : 0;
    m_Params = params;

    // Cleared so that whatever the provider leaves unwritten reads as zero, not as a leftover of
    // the previous frame.
    std::memset(&m_Frame, 0, sizeof(m_Frame));
    // Only an answer of exactly 1 counts. Otherwise the values, flags, textures and frame number
    // of the last accepted frame stay, and nobody is told; just m_Params and m_Frame have been
    // overwritten.
    if (m_Provider->GetFrame(&m_Params, &m_Frame) != 1)
        return;

    const TimeManager* time = GetTimeManagerPtr();
    m_LastFrame = time != nullptr ? time->GetFrameCount() : 0;
    // Flags are rebuilt for each accepted frame while the values are kept. If one frame brings a
    // timestamp and the next does not, m_Timestamp still holds the old number but
    // kXRCameraHasTimestamp is off, so readers must test the flag.
    m_AvailableFlags = 0;
    const uint32_t provided = m_Frame.providedFlags;
    if ((provided & kXRCameraFrameAverageBrightness) != 0)
    {
        m_AverageBrightness = m_Frame.averageBrightness;
        m_AvailableFlags |= kXRCameraHasAverageBrightness;
    }
    if ((provided & kXRCameraFrameAverageColorTemperature) != 0)
    {
        m_AverageColorTemperature = m_Frame.averageColorTemperature;
        m_AvailableFlags |= kXRCameraHasAverageColorTemperature;
    }
    if ((provided & kXRCameraFrameTimestamp) != 0)
    {
        m_Timestamp = m_Frame.timestamp;
        m_AvailableFlags |= kXRCameraHasTimestamp;
    }
    if ((provided & kXRCameraFrameProjectionMatrix) != 0)
    {
        std::memcpy(m_ProjectionMatrix.m_Data, m_Frame.projectionMatrix, sizeof(m_ProjectionMatrix.m_Data));
        m_AvailableFlags |= kXRCameraHasProjectionMatrix;
        m_Scene->SetProjection(m_Camera, m_ProjectionMatrix);
    }
    if ((provided & kXRCameraFrameDisplayMatrix) != 0)
    {
        std::memcpy(m_DisplayMatrix.m_Data, m_Frame.displayMatrix, sizeof(m_DisplayMatrix.m_Data));
        m_AvailableFlags |= kXRCameraHasDisplayMatrix;
        if (m_Scene->MaterialExists(m_Material))
            m_Scene->SetMaterialMatrix(m_Material, kXRCameraDisplayTransformProperty, m_DisplayMatrix);
    }

    // The provider's count is capped because it bounds the indexing of m_Frame.textures below.
    const size_t count =
        m_Frame.textureCount > kXRCameraMaxTextures ? kXRCameraMaxTextures : m_Frame.textureCount;
    // The names are later read as C strings, so the last byte is forced to end them before any
    // descriptor is copied into a record.
    for (size_t i = 0; i < count; ++i)
        m_Frame.textures[i].propertyName[kXRTexturePropertyNameBytes - 1] = '\0';
    // Records and frame textures are matched by index. With 3 records and 2 textures, 0 and 1 are
    // updated, 2 is destroyed and the list shrinks; with 1 record and 3 textures, 0 is updated and
    // 1 and 2 are made new.
    for (size_t i = 0; i < count && i < m_Textures.size(); ++i)
        UpdateRecord(m_Textures[i], m_Frame.textures[i]);
    // Comes before the resize, which drops the surplus records together with the IDs needed to
    // destroy their textures.
    DestroyTextures(count);
    const size_t existing = m_Textures.size() < count ? m_Textures.size() : count;
    m_Textures.resize(count);
    for (size_t i = existing; i < count; ++i)
    {
        m_Textures[i].descriptor = m_Frame.textures[i];
        MakeTexture(m_Textures[i]);
    }

    if (m_Listener != nullptr)
        m_Listener(m_ListenerData, *this);
    DeliverManagedEvent(kXRCameraFrameReceivedMethodSlot, nullptr, 0);
}

// Keeps the engine texture where it can. Going from handle 7 to handle 8 at 1920 x 1080 in the
// same format only re-points it, and the material's texture stays the same object; a change to
// 1280 x 720 destroys it and makes another.
void XRCameraSubsystem::UpdateRecord(XRCameraTextureRecord& record, const XRTextureDescriptor& descriptor)
{
    // A descriptor no texture can be made around (a handle of 0 among them) takes the record's
    // texture away rather than re-pointing it at nothing.
    const bool exists = record.texture != 0 && m_Scene->TextureExists(record.texture);
    // A record without a texture comes through here in every accepted frame, so a failed one is
    // tried again and a texture destroyed elsewhere is replaced.
    if (!exists || record.descriptor.width != descriptor.width ||
        record.descriptor.height != descriptor.height || record.descriptor.format != descriptor.format ||
        !XRCameraTextureDescriptorUsable(descriptor))
    {
        if (exists)
            m_Scene->DestroyTexture(record.texture);
        record.texture = 0;
        record.descriptor = descriptor;
        MakeTexture(record);
        return;
    }
    if (record.descriptor.nativeTexture != descriptor.nativeTexture)
    {
        record.descriptor.nativeTexture = descriptor.nativeTexture;
        m_Scene->RetargetTexture(record.texture, descriptor.nativeTexture);
    }
}

void XRCameraSubsystem::MakeTexture(XRCameraTextureRecord& record)
{
    record.texture = 0;
    if (XRCameraTextureDescriptorUsable(record.descriptor))
        record.texture = m_Scene->CreateTexture(record.descriptor);
    else if (!m_WarnedRefused)
    {
        // A refused descriptor can come back with each frame, so the warning is given once per
        // subsystem.
        m_WarnedRefused = true;
        WarningStringMsg("XR camera: the provider gave a texture of handle %u, %d x %d, format %d, which no "
                         "texture can be made around; its property gets no texture.",
                         record.descriptor.nativeTexture, record.descriptor.width, record.descriptor.height,
                         record.descriptor.format);
    }
    // Also done when the texture is 0, so the property does not go on naming a destroyed texture.
    if (m_Scene->MaterialExists(m_Material))
        m_Scene->SetMaterialTexture(m_Material, record.descriptor.propertyName, record.texture);
}

// Destroys from the given index to the end but leaves the records for the caller to drop. The
// zeroed IDs make a repeated call skip them, and a start at or past the size does nothing.
void XRCameraSubsystem::DestroyTextures(size_t from)
{
    for (size_t i = from; i < m_Textures.size(); ++i)
    {
        if (m_Textures[i].texture != 0)
            m_Scene->DestroyTexture(m_Textures[i].texture);
        m_Textures[i].texture = 0;
    }
}
