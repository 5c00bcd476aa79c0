// The VR splash screen before the first scene (see VRSplashScreen.h).

#include "Runtime/VR/VRSplashScreen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraTypes.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineSequences.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/VR/VRDevice.h"

namespace
{
constexpr int32_t kEscapeKey = 27;
constexpr float kFollowAngle = 7.5f;
// Serves three purposes in VRSplashAdvanceFollow: the acceleration beyond the follow angle, the
// limit of the speed and the limit of the amount.
constexpr float kFollowRate = 0.05f;
constexpr float kRadiansToDegrees = 57.29578f;
// The full vertex colour of the quad; Fade scales it down from here towards zero.
const ColorRGBAf kQuadColor{0.5f, 0.5f, 0.5f, 0.5f};
const Vector3f kZeroVelocity{0.0f, 0.0f, 0.0f};
constexpr uint32_t kSplashMaterialHideFlags = 61;

AsyncOperation* LoadFirstSceneAsynchronously()
{
    return PlayerLoadFirstScene(FirstSceneLoadMode::kAsynchronous);
}

// The scene objects, the splash's own among them, are unloaded before the blocking load brings in
// the first scene.
void LoadFirstSceneSynchronously()
{
    UnloadSceneObjects();
    PlayerLoadFirstScene(FirstSceneLoadMode::kSynchronous);
}

const VRSplashSceneLoader kDefaultLoader{&LoadFirstSceneAsynchronously, &LoadFirstSceneSynchronously};
// Never null: SetVRSplashSceneLoader falls back to the default loader.
const VRSplashSceneLoader* g_Loader = &kDefaultLoader;

// Turns a stored instance ID back into a live object. ID 0, a destroyed object and an object of
// another type all give null, so the splash can hold IDs across frames in which a scene load may
// destroy its objects.
template <class T>
T* Resolve(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDMapFind(instanceID);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

Transform* TransformOf(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    Component* component = GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType());
    return component != nullptr ? static_cast<Transform*>(component) : nullptr;
}

template <class T>
T* ComponentOf(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    Component* component = GameObjectQueryComponent(*gameObject, T::GetClassRuntimeType());
    return component != nullptr ? static_cast<T*>(component) : nullptr;
}

// The player settings' VR splash texture when it resolves to a live texture.
Texture* SettingsSplashTexture()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    Object* object = settings->GetSplashScreenSettings().m_VirtualRealitySplashScreen.GetIfLoaded();
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

bool EscapeHeld()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && (input->GetKey(kEscapeKey) || input->GetKeyDown(kEscapeKey));
}

Vector3f Forward(const Quaternionf& q)
{
    return RotateVector(q, Vector3f(0.0f, 0.0f, 1.0f));
}

// Gives every vertex the same colour, which tints the whole quad evenly.
void SetMeshColors(Mesh& mesh, const ColorRGBAf& color)
{
    const uint32_t count = mesh.GetVertexCount();
    std::vector<ColorRGBAf> colors(count, color);
    MeshSetColors(mesh, colors.data(), count);
}
} // namespace

// The pointer itself is kept, so the loader must outlive its use here. A null loader, or one
// missing either function, selects the default.
void SetVRSplashSceneLoader(const VRSplashSceneLoader* loader)
{
    g_Loader = loader != nullptr && loader->loadAsynchronously != nullptr && loader->loadSynchronously != nullptr
                   ? loader
                   : &kDefaultLoader;
}

// Sets only part of the settings; the fade time, the camera position and the escape option keep
// the initial values of VRSplashSettings.
VRSplashSettings MakeDefaultVRSplashSettings(bool followHead)
{
    VRSplashSettings settings;
    settings.followHead = followHead ? 1 : 0;
    settings.loadAsynchronously = 1;
    settings.displayTime = 4.5f;
    settings.backgroundColor = ColorRGBAf(77.0f / 255.0f, 77.0f / 255.0f, 77.0f / 255.0f, 1.0f);
    settings.distance = 1.0f;
    return settings;
}

// Fits the texture's aspect into a square of side scale, so the longer side gets exactly scale. At
// scale 1, 1024 x 512 gives 1 by 0.5 and 512 x 1024 gives 0.5 by 1. A texture without a size gives
// two zeros and false.
bool VRSplashQuadFactors(int32_t width, int32_t height, float scale, float& widthFactor, float& heightFactor)
{
    widthFactor = 0.0f;
    heightFactor = 0.0f;
    if (width < 1 || height < 1)
        return false;
    // The ratio in floating point: a whole-number quotient would draw 3:2 square and 1:2 at width 0.
    const float aspect = float(width) / float(height);
    if (aspect > 1.0f)
    {
        widthFactor = 1.0f;
        heightFactor = 1.0f / aspect;
    }
    else
    {
        widthFactor = aspect;
        heightFactor = 1.0f;
    }
    widthFactor *= scale;
    heightFactor *= scale;
    return true;
}

// Moves the follow amount, the fraction of the remaining turn made per FollowHead call, within 0
// to 0.05. The angle is in degrees: from 7.5 up the speed grows, below that it falls in proportion
// to the angle. Starting at rest, an angle of 10 over 0.02 seconds gives a speed of 0.001 and an
// amount of 0.00002, so the movement begins softly.
void VRSplashAdvanceFollow(VRSplashFollowState& state, float angle, float dt)
{
    const float acceleration = angle < kFollowAngle ? -kFollowRate * angle : kFollowRate;
    state.speed = std::clamp(state.speed + dt * acceleration, -kFollowRate, kFollowRate);
    state.amount += dt * state.speed;
    if (state.amount < 0.0f)
    {
        // The speed is cleared with the amount; otherwise a negative speed would have to be worked
        // off before the splash could follow again.
        state.amount = 0.0f;
        state.speed = 0.0f;
    }
    else if (state.amount > kFollowRate)
        state.amount = kFollowRate;
}

// Zeroes the Z angle so the splash stays level when the head tilts sideways. Both conversions must
// use the same rotation order, or the remaining pitch and yaw would come out changed.
Quaternionf VRSplashRemoveRoll(const Quaternionf& rotation)
{
    Vector3f euler;
    QuaternionToEuler(euler, NormalizeSafe(rotation), kOrderZXY);
    euler.z = 0.0f;
    Quaternionf out(0.0f, 0.0f, 0.0f, 1.0f);
    QuaternionFromEuler(out, euler, kOrderZXY);
    return out;
}

// Makes only the camera and the root; the quad and the scene load wait for the first Update. If
// the camera cannot be made its ID stays unset, and Update ends the splash at its camera check.
VRSplashScreen::VRSplashScreen(const VRSplashSettings& settings, VRDevice* device)
    : m_Device(device), m_Settings(settings)
{
    m_FollowHead = settings.followHead == 1;
    m_LoadAsynchronously = settings.loadAsynchronously != 0;
    m_DisplayTime = settings.displayTime;
    m_FadeTime = settings.fadeTime;
    m_Distance = settings.distance;
    m_SkipOnEscape = settings.skipOnEscape != 0;
    m_Background = settings.backgroundColor;

    GameObject* camera = CreateGameObjectWithComponents("camera", "Transform", "Camera", nullptr);
    if (camera == nullptr)
        return;
    m_CameraID = camera->GetInstanceID();
    Transform* cameraTransform = TransformOf(camera);
    if (cameraTransform != nullptr)
        cameraTransform->SetPosition(settings.cameraPosition);
    // A texture of the player's own is drawn over black.
    if (SettingsSplashTexture() != nullptr)
        m_Background = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    if (Camera* component = ComponentOf<Camera>(camera))
    {
        component->SetClearFlags(CameraClearFlags::kSolidColor);
        component->SetBackgroundColor(m_Background);
    }
    GameObject* root = CreateGameObjectWithComponents("SplashRootObject", "Transform", nullptr);
    if (root == nullptr)
        return;
    m_RootID = root->GetInstanceID();
    // The root starts at the camera's position, so the quad's local offset along Z is its distance
    // from the viewer.
    if (Transform* rootTransform = TransformOf(root); rootTransform != nullptr && cameraTransform != nullptr)
        rootTransform->SetPosition(cameraTransform->GetPosition());
}

// Releases the load when the splash is destroyed before it has finished. Update clears m_Load
// after its own release, so the operation is released once.
VRSplashScreen::~VRSplashScreen()
{
    if (m_Load != nullptr)
        m_Load->Release();
}

GameObject* VRSplashScreen::GetCamera() const
{
    return Resolve<GameObject>(m_CameraID);
}

GameObject* VRSplashScreen::GetRoot() const
{
    return Resolve<GameObject>(m_RootID);
}

GameObject* VRSplashScreen::GetQuad() const
{
    return Resolve<GameObject>(m_QuadID);
}

// Takes the given texture, else the player settings' one, else the built-in one. False means there
// was no usable texture; true does not promise a quad, since CreateQuad can still give up with a
// warning.
bool VRSplashScreen::SetUpTextureAndQuad(Texture* texture, float scale)
{
    if (texture == nullptr)
        texture = SettingsSplashTexture();
    if (texture == nullptr)
        texture = GetBuiltinResource<Texture2D>(core::string("DurezSplash-cube.png"));
    if (texture == nullptr)
        return false;
    float widthFactor = 0.0f, heightFactor = 0.0f;
    if (!VRSplashQuadFactors(texture->GetDataWidth(), texture->GetDataHeight(), scale, widthFactor, heightFactor))
    {
        WarningStringMsg("VR splash screen: the texture '%s' has no size; no splash is drawn.", texture->GetName());
        return false;
    }
    const Vector3f offerPosition(0.0f, 0.0f, -3.0f);
    const Vector3f offerScale(widthFactor, heightFactor, 1.0f);
    const Vector3f position(0.0f, 0.0f, m_Distance);
    // The device is offered the texture with a position and a scale of its own, and takes over
    // drawing only by answering 1. Otherwise, or without a device, the quad is the splash.
    const bool taken = m_Device != nullptr &&
                       m_Device->CallDeviceEntryA(texture->GetInstanceID(), &offerPosition.x, &offerScale.x) == 1;
    if (taken)
    {
        // The device draws the splash itself: the camera renders to no eye.
        CreateQuad(*texture, position, Vector3f(0.5f * widthFactor, heightFactor, 1.0f));
        if (Camera* camera = ComponentOf<Camera>(GetCamera()))
            camera->SetStereoTargetEye(0);
    }
    else
        CreateQuad(*texture, position, Vector3f(widthFactor, heightFactor, 1.0f));
    return true;
}

// Builds the quad from a private mesh copy and a private material, and records their IDs. Missing
// built-ins leave no quad, and the splash then runs its time showing the background alone.
void VRSplashScreen::CreateQuad(Texture& texture, const Vector3f& position, const Vector3f& scale)
{
    Mesh* builtin = GetBuiltinResource<Mesh>(core::string("Quad.fbx"));
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string("Hidden/Internal-GUITexture"));
    if (builtin == nullptr || shader == nullptr)
    {
        WarningString("VR splash screen: the built-in quad or its shader is missing; no splash is drawn.");
        return;
    }
    GameObject* quad = CreateGameObjectWithComponents("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (quad == nullptr)
        return;
    m_QuadID = quad->GetInstanceID();
    // The splash colours its own copy: the built-in quad is shared with every quad of the scenes.
    Object* copy = CloneObject(builtin);
    Mesh* mesh = copy != nullptr && copy->Is<Mesh>() ? static_cast<Mesh*>(copy) : nullptr;
    if (mesh != nullptr)
    {
        mesh->SetHideFlags(kSplashMaterialHideFlags);
        // Fade compares this ID with the mesh it finds, to be sure that it recolours the splash's
        // own copy.
        m_MeshID = mesh->GetInstanceID();
        SetMeshColors(*mesh, kQuadColor);
        if (MeshFilter* filter = ComponentOf<MeshFilter>(quad))
            filter->SetSharedMesh(PPtr<Mesh>(mesh));
    }
    if (Material* material = MaterialCreateWithShader(shader, kSplashMaterialHideFlags))
    {
        m_MaterialID = material->GetInstanceID();
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_MainTex"), &texture);
        if (MeshRenderer* renderer = ComponentOf<MeshRenderer>(quad))
        {
            renderer->SetMaterialCount(1);
            renderer->SetMaterialAt(PPtr<Material>(material), 0);
        }
    }
    Transform* transform = TransformOf(quad);
    Transform* root = TransformOf(GetRoot());
    if (transform != nullptr)
    {
        // Parenting comes first because it keeps the world placement by rewriting the local one;
        // the local position and scale set afterwards are then relative to the root.
        if (root != nullptr)
            TransformSetParent(*transform, root, TransformSetParentMode::kWorldPositionStays);
        transform->SetLocalPosition(position);
        transform->SetLocalScale(scale);
    }
}

// Sets the colours for fade progress e, from 0 (full) to 1 (gone). Each call starts from the
// original colours, so calls do not add up: e = 0.25 gives the quad 0.5 x 0.75 = 0.375 whatever
// was drawn before.
void VRSplashScreen::Fade(float e)
{
    const float keep = 1.0f - e;
    // The search goes by name and may find some other object called Quad; the mesh ID check below
    // keeps such an object unchanged.
    if (Transform* found = GameObjectFindByPath("Quad"))
    {
        if (MeshFilter* filter = ComponentOf<MeshFilter>(found->GetGameObjectPtr()))
        {
            // Only the splash's own copy is recoloured, never a built-in or another scene's mesh.
            Mesh* mesh = filter->GetSharedMesh().GetInstanceID() == m_MeshID ? Resolve<Mesh>(m_MeshID) : nullptr;
            if (mesh != nullptr)
                SetMeshColors(*mesh, ColorRGBAf(kQuadColor.r * keep, kQuadColor.g * keep, kQuadColor.b * keep,
                                                kQuadColor.a * keep));
        }
    }
    if (Camera* camera = ComponentOf<Camera>(GetCamera()))
    {
        camera->SetBackgroundColor(
            ColorRGBAf(m_Background.r * keep, m_Background.g * keep, m_Background.b * keep, m_Background.a * keep));
        camera->SetClearFlags(CameraClearFlags::kSolidColor);
    }
}

// Turns the root towards the head and places it m_Distance in front of the camera. The position
// follows the camera at once, while the rotation lags by the follow amount. The pointers given to
// the callback refer to locals and are valid only during the call.
void VRSplashScreen::FollowHead(VRSplashFollowCallback callback)
{
    Transform* camera = TransformOf(GetCamera());
    Transform* root = TransformOf(GetRoot());
    if (camera == nullptr || root == nullptr)
        return;
    const double now = GetSecondsSinceFirstCall();
    const float dt = float(now - m_LastFollowTime);
    m_LastFollowTime = now;
    const Quaternionf head = camera->GetRotation();
    const Vector3f oldPosition = root->GetPosition();
    const bool first = !m_FirstFollowDone;
    // The first call takes the head's rotation as it is, so the splash appears straight ahead
    // instead of drifting in from the root's initial rotation.
    if (first)
    {
        m_TargetRotation = head;
        m_FirstFollowDone = true;
    }
    else
    {
        const Quaternionf current = root->GetRotation();
        // Rounding can push the dot product of two unit vectors slightly past 1, for which acos
        // returns NaN; the clamp prevents that.
        const float cosine = std::clamp(Dot(Forward(current), Forward(head)), -1.0f, 1.0f);
        VRSplashAdvanceFollow(m_Follow, std::acos(cosine) * kRadiansToDegrees, dt);
        // Starts from the root's current rotation on each call, so at most 5 percent of the
        // remaining angle is covered per call.
        QuaternionSlerp(m_TargetRotation, current, head, m_Follow.amount);
    }
    m_TargetRotation = VRSplashRemoveRoll(m_TargetRotation);
    const Vector3f offset = RotateVector(m_TargetRotation, Vector3f(0.0f, 0.0f, m_Distance));
    const Vector3f position = camera->GetPosition() + offset;
    root->SetLocalPosition(position);
    root->SetLocalRotation(m_TargetRotation);
    if (callback != nullptr)
    {
        // The velocity is the root's movement over the elapsed time. It is zero on the first call,
        // which has no earlier placement to compare with, and when no time has passed, which would
        // divide by zero.
        const Vector3f velocity = !first && dt > 0.0f ? (position - oldPosition) * (1.0f / dt) : kZeroVelocity;
        callback(&head, &offset, first ? &kZeroVelocity : &velocity);
    }
}

// Forgets the camera and the root without destroying them, then tells the device that the splash
// is over. With the camera ID at 0, a further Update returns 0 at its camera check.
void VRSplashScreen::Finish()
{
    m_CameraID = 0;
    m_RootID = 0;
    if (m_Device != nullptr)
        m_Device->CallDeviceEntryB();
}

// One step per call: 1 asks to be called again, 0 means the splash is over. The first call sets
// up, later ones show, fade, hide the root and finally bring in the scene. Time comes from the
// clock, so the number of calls does not change how long the splash lasts.
int32_t VRSplashScreen::Update(VRSplashFollowCallback callback)
{
    // Escape asks for the player to quit and ends the splash; this path neither activates nor
    // loads the first scene.
    if (m_SkipOnEscape && EscapeHeld())
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetQuitRequested(true);
        return 0;
    }
    // Without its camera, destroyed or never made, the splash cannot go on.
    if (GetCamera() == nullptr)
        return 0;
    const double now = GetSecondsSinceFirstCall();
    if (!m_Started)
    {
        // The result is not checked: without a quad the background is still shown for the full
        // time.
        SetUpTextureAndQuad(nullptr, 1.0f);
        if (m_LoadAsynchronously)
        {
            m_Load = g_Loader->loadAsynchronously();
            // Holds the loaded scene back so that it cannot replace the splash before the display
            // time is over.
            if (m_Load != nullptr)
                m_Load->SetAllowSceneActivation(false);
        }
        m_StartTime = now;
        // The fade lies inside the display time. With a display time of 4.5 and a fade of 1, it
        // starts 3.5 seconds after the start and ends at 4.5.
        m_FadeStart = m_StartTime + m_DisplayTime - m_FadeTime;
        m_FadeEnd = m_FadeStart + m_FadeTime;
        m_LastFollowTime = now;
        m_Started = true;
        return 1;
    }
    if (now < m_FadeStart)
    {
        if (m_Showing && m_FollowHead)
            FollowHead(callback);
        return 1;
    }
    if (m_Showing)
    {
        // Without a fade time the division below would be by zero, so the splash goes straight on
        // to hiding.
        if (m_FadeTime > 0.0)
        {
            // Runs from 0 at the fade's start to 1 at its end; halfway through a one second fade
            // it is 0.5. Past 1 the fade is over and control falls through to the hiding step.
            const double e = 1.0 - (m_FadeEnd - now) / m_FadeTime;
            if (e <= 1.0)
            {
                Fade(float(e));
                return 1;
            }
        }
        // The scene is activated only once its loading step ran (state 1). A load already done
        // (state 2) is not waited for: it would never come back to 1.
        if (m_LoadAsynchronously && m_Load != nullptr && m_Load->GetState() == AsyncOperationState::kQueued)
            return 1;
        // Deactivating the root hides the quad, its child. Returning 1 leaves the activation or
        // load of the scene to the next call.
        if (GameObject* root = GetRoot())
            GameObjectSetActive(*root, false);
        m_Showing = false;
        return 1;
    }
    if (m_LoadAsynchronously)
    {
        if (m_Load != nullptr)
        {
            // Repeated on each call until the operation reports that it is done; only then is the
            // splash finished and the load released. If the loader gave no operation, the splash
            // finishes at once.
            m_Load->SetAllowSceneActivation(true);
            if (!m_Load->IsDone())
                return 1;
        }
        Finish();
        if (m_Load != nullptr)
        {
            m_Load->Release();
            m_Load = nullptr;
        }
        return 0;
    }
    // Finish comes before the blocking load, so the device hears of the end and the IDs are
    // cleared before the default loader unloads the splash's objects.
    Finish();
    g_Loader->loadSynchronously();
    return 0;
}
