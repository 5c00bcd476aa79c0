/*
 * Picks the sky material for a camera and draws it around that camera. CameraFindSkyboxMaterial
 * does the picking on its own; RenderSkybox draws whatever material it is handed. A draw saves the
 * device's matrices, loads the sky's, writes the sun's values into the device's built-in
 * parameters and then issues cube faces or a sphere. The matrices and lighting have to be in place
 * before the first draw, and the keyword set that the lighting changed is the one passed to the
 * draws.
 */
#include "Runtime/Camera/Component/SkyboxRendering.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/ReflectionProbeCapture.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/PerDrawTrackers.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxMeshes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Transform/Transform.h"

// ---- the component ----------------------------------------------------------------------------------

IMPLEMENT_OBJECT_CLASS(Skybox, kSkyboxClassID, "", kObjectClassNone)

namespace
{
// A pointer to RegisterSkyboxClass would lose its default module name, so this function without
// arguments makes the call for the registration macro.
bool RegisterSkyboxEngineClass()
{
    return Skybox::RegisterSkyboxClass();
}
} // namespace

REGISTER_ENGINE_CLASS("Skybox", kEngineClassOrderBehaviours, &RegisterSkyboxEngineClass);

bool Skybox::RegisterSkyboxClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

template <class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The string is the key under which the reference is stored, so renaming it would cut existing
    // data off from the field.
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

IMPLEMENT_OBJECT_TRANSFER(Skybox)

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = PPtr<Material>(material);
}

Material* SkyboxGetMaterial(const Skybox& skybox)
{
    return skybox.m_CustomSkybox;
}

Material* CameraFindSkyboxMaterial(Camera& camera)
{
    if (GameObject* gameObject = camera.GetGameObjectPtr())
    {
        Component* component = GameObjectQueryComponent(*gameObject, Skybox::GetClassRuntimeType());
        // A disabled component, or an enabled one whose material does not resolve, falls through
        // to the render settings' sky. The cast relies on the query having asked for the Skybox
        // type.
        if (component != nullptr && static_cast<Skybox*>(component)->GetEnabled())
            if (Material* material = SkyboxGetMaterial(*static_cast<Skybox*>(component)))
                return material;
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

// ---- drawing ----------------------------------------------------------------------------------------

namespace
{
// Scope guard for the three matrices: it copies them when constructed and puts them back when
// destroyed, so it must be constructed before LoadSkyboxMatrices changes them.
struct SavedMatrices
{
    explicit SavedMatrices(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
          m_Projection(device.GetProjectionMatrix())
    {
    }
    ~SavedMatrices()
    {
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
    }
    GfxDevice& m_Device;
    // Held by value, so the setters called while the sky is drawn cannot alter the saved copies.
    Matrix4x4f m_World, m_View, m_Projection;
};

// Uniform scale with the translation in the last column: a mesh point p lands at position + scale
// * p. With position (5, 0, 0) and scale 10, the point (1, 0, 0) goes to (15, 0, 0).
Matrix4x4f ScaleAt(const Vector3f& position, float scale)
{
    Matrix4x4f world;
    Matrix4x4fSetScale(world, Vector3f(scale, scale, scale));
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    return world;
}

// A stereo camera whose VR device cannot take an infinite-far projection draws the sky inside the
// far plane under the eyes' own matrices.
bool UsesStereoFarPath(const Camera& camera)
{
    const IVRDevice* vr = GetVRDevice();
    return camera.GetStereoEnabled() && vr != nullptr && !vr->RendersSkyboxAtInfinity();
}

void LoadSkyboxMatrices(GfxDevice& device, Camera& camera)
{
    const Vector3f position = camera.GetPosition();
    const float far = camera.GetFar();
    if (UsesStereoFarPath(camera))
    {
        // The view and projection already on the device stay in use here, so the sky has to fit
        // inside the far plane. With far = 1000 the scale is about 571.6, and a mesh point at (1,
        // 1, 1) would lie about 990 from the camera.
        device.SetWorldMatrix(ScaleAt(position, far * kSkyboxStereoFarScale));
        return;
    }
    // With far = 1000 the scale is 10000, well past the camera's far plane, so this path depends
    // on the infinite-far projection set below. A near plane of 0.3 becomes 0.003.
    const Matrix4x4f world = ScaleAt(position, far * kSkyboxFarScale);
    const float nearPlane = kSkyboxNearScale * camera.GetNear();
    const float epsilon = kSkyboxInfiniteEpsilon * 1.0f;
    if (device.GetSinglePassStereoMode() == 0)
    {
        Matrix4x4f projection;
        // An orthographic camera's own projection is not used for the sky; identity takes its
        // place and goes through the same infinite-far step.
        if (camera.GetOrthographic())
            Matrix4x4fSetIdentity(projection);
        else
            projection = camera.GetSkyboxProjectionMatrix(nearPlane);
        SkyboxMakeInfiniteFar(projection, nearPlane, epsilon);
        device.SetProjectionMatrix(projection);
        device.UpdateViewProjectionMatrix();
    }
    else
    {
        // Single-pass stereo draws both eyes with one set of draw calls, so both eyes' projection
        // and view matrices must be loaded before drawing starts.
        for (CameraEye eye : {CameraEye::kLeft, CameraEye::kRight})
        {
            Matrix4x4f projection = camera.GetStereoSkyboxProjectionMatrix(nearPlane, eye);
            SkyboxMakeInfiniteFar(projection, nearPlane, epsilon);
            device.SetStereoMatrix(int(eye), kStereoMatrixTypeProjection, projection);
            device.SetStereoMatrix(int(eye), kStereoMatrixTypeView, camera.GetStereoViewMatrix(eye));
        }
    }
    device.SetWorldMatrix(world);
}

// The settings hand the sun out as a plain Object, so its type is checked before the cast. No
// settings, no sun or an object of another type all give null.
Light* SunLight()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    Object* sun = settings != nullptr ? settings->GetSunLight() : nullptr;
    return sun != nullptr && sun->Is<Light>() ? static_cast<Light*>(sun) : nullptr;
}
} // namespace

void SetupSkyboxLighting(GfxDevice& device, ShaderKeywordSet& keywords)
{
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // No vertex lights (and no main light until the sun's values below).
    const ForwardLightsBlock none{};
    const ForwardLightPassTarget target{&builtins, &keywords, nullptr};
    // Has to run before the sun's vectors are written further down, since it sets up the same main
    // light values from an empty block.
    SetupForwardBaseLights(none, target, ForwardLightDefaultTextures());

    Vector4f direction(0.0f, 0.0f, -1.0f, 0.0f);
    Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
    if (Light* sun = SunLight())
    {
        Transform* transform = sun->GetTransformPtr();
        // The vector points from the scene towards the sun, opposite to the way the light shines:
        // a sun shining straight down, along (0, -1, 0), gives (0, 1, 0). The w of 0 marks a
        // direction rather than a position.
        const Vector3f d = transform != nullptr
                               ? RotateVector(transform->GetRotation(), Vector3f(0.0f, 0.0f, -1.0f))
                               : Vector3f(0.0f, 0.0f, -1.0f);
        direction = Vector4f(d.x, d.y, d.z, 0.0f);
        // During a probe render the direction is still the sun's, while the colour keeps its black
        // default.
        if (GetReflectionProbeRenderDepth() == 0)
        {
            const ColorRGBAf& c = sun->GetLightData().m_GpuLight.color;
            color = Vector4f(c.r, c.g, c.b, c.a);
        }
    }
    builtins.vectors[kBuiltinVectorWorldSpaceLightPos0] = direction;
    builtins.vectors[kBuiltinVectorLightColor0] = color;
    const Vector4f zero[kSHPackedVectorCount] = {};
    SetSHInstanced(builtins, keywords, zero, false);
    // The vectors were written straight into the struct, so this flag has to mark them as changed.
    builtins.dirty = 1;
}

void RenderSkybox(Material* material, Camera& camera)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Must stay a named local: its destructor restores the matrices after the last draw, whichever
    // branch runs.
    SavedMatrices saved(device);
    LoadSkyboxMatrices(device, camera);
    // The sky's keywords start from the global ones; the lighting's keyword changes stay with it.
    ShaderKeywordSet keywords = GetGlobalShaderKeywords();
    SetupSkyboxLighting(device, keywords);
    if (SkyboxDrawsAsCube(*material))
    {
        // The faces are separate draws that share the matrices and keywords prepared above; the
        // sphere needs a single draw.
        for (int face = 0; face < int(kSkyboxCubeFaceCount); ++face)
            DrawSkyboxFace(device, *material, face, keywords);
    }
    else
        DrawSkyboxSphere(device, *material, keywords);
}
