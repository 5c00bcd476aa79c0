#pragma once
// VRDevice: the head-mounted display the player runs on, driven through its plug-in's device
// definition and device block (VRDeviceRecords.h). It turns the engine's life cycle (enable,
// activate, the five frame points, present, shutdown) into calls of the block's entries and into
// numbered events, keeps the VR settings (render scale, viewport scale, mirror view, enabled) and
// answers the settings scripts read.
//
// Rules every operation keeps: an absent entry yields 0 or false; an operation documented as
// "while active" does nothing (answers 0 or false) unless the device is active, which protects the
// plug-in from calls before activation or after deactivation.
//
// Events to the block's event entry (event, data): 0 frame begin (frame index), 1 fixed update,
// 2 eye textures created or presentation handle refreshed, 3 frame end (frame index), 4 viewport
// scale (its bits), 5 first eye render (frame index), 6 frame end after the input update, 7 device
// event 7 (its argument), 8 before present, 9 after present (frame index), 10 activation begins,
// 11 device info refreshed, 12 deactivation, 13 render scale (its bits), 14 mirror setting (1 or 0),
// 15 recentre, 16 shutdown, 17 recreate window (the window argument).
//
// Graphics VR events travel in the graphics command stream (GfxDevice::IssueVRDeviceEvent) and
// reach the block's render-thread entry in command order: 0 frame end, 1 end of eye render, 2 before
// present, 3 after present, 4 activation, 5 deactivation, 6 recreate window, 7 viewport scale,
// 8 first eye render, 9 shutdown.
//
// The input hub (VRInput) is made at initialisation and deleted at shutdown; activation and
// deactivation reset it, and the frame begin and frame end refresh its node records.
//
// The eye textures (VREyeTextures.h) are made at activation and rebuilt at frame end on request;
// the stereo camera operations (VRDeviceStereo.cpp) give cameras their eye viewports, matrices and
// targets. The compositor layers (XRCompositorLayers.h) are reset and configured at activation,
// registered between the frame begin and the frame end, and submitted before present. The splash
// screen is not part of this player yet: the device answers as one without it.
//
// Threads: main thread, except HandleRenderThreadEvent (render thread, or inline without one).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Runtime/VR/VRDeviceRecords.h"
#include "Runtime/VR/VRInput.h"
#include "Runtime/VR/VRSplashScreen.h"
#include "Runtime/VR/XRCompositorLayers.h"

// What the device asks of the engine around it. Every member may be null (the request is then not
// made: no orientation change, no audio driver, no report). Installed by the VR module; tests
// install recording stand-ins.
class Camera;
class Material;
class Mesh;
class RenderTexture;
class VREyeTextureSet;
struct VREyeTargetPair;

// Pixels read back from the mirror: width x height RGBA bytes, the bottom row first.
struct VRMirrorImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// The most swap-chain texture sets a plug-in's description is taken to ask for.
inline constexpr int32_t kVRMaxEyeTextureSets = 8;

// A perspective projection with the angle of every frustum edge divided by the scale (unchanged
// within 1e-6 of 1 and for a matrix that is no perspective frustum).
Matrix4x4f VRApplyFrustumScale(const Matrix4x4f& projection, float scale);

struct VRDeviceHost
{
    int32_t (*getRequestedOrientation)() = nullptr; // 0 when none is requested
    int32_t (*getActualOrientation)() = nullptr;
    void (*requestOrientation)(int32_t orientation) = nullptr;
    bool (*audioAvailable)() = nullptr; // an audio module that is not disabled
    bool (*setAudioOutputDriver)(const uint8_t* id) = nullptr;
    void (*setAudioInputDriver)(const uint8_t* id) = nullptr;
    void (*useDefaultAudioOutput)() = nullptr;
    void (*reportStatus)(const char* field, double value) = nullptr; // the device-status report
    bool (*runInBackground)() = nullptr;
    void (*setPlayerPaused)(int32_t pauseState) = nullptr;
    void (*clearBackBuffer)() = nullptr;
};
void SetVRDeviceHost(const VRDeviceHost& host);
const VRDeviceHost& GetVRDeviceHost();

// The shader mirror mode 5 draws the distortion meshes with, and the name of the meshes.
inline constexpr char kVRDistortionShaderName[] = "Hidden/VR/Internal-VRDistortion";
inline constexpr char kVRDistortionMeshName[] = "DistortMesh";

// One eye's distortion mesh as the mirror draws it: (x, y, 0) positions in the destination's unit
// square (eye 0 in the left half, eye 1 in the right), texture coordinates in the eye's texture, and
// the triangles' indices; the grid and layout it was built for. The source of the eye's Mesh object.
struct VRDistortionMesh
{
    std::vector<float> positions;
    std::vector<float> uvs;
    std::vector<uint16_t> indices;
    int32_t columns = 0;
    int32_t rows = 0;
    bool doubleWide = false;
};
// A grid side the plug-in gives as 0 is 40; sides run 2 to 256 (a grid of 16-bit indices).
inline constexpr int32_t kVRDistortionDefaultGrid = 40;
inline constexpr int32_t kVRDistortionMaxGrid = 256;
// The grid of the block's columns and rows (0: the default); false outside 2 to 256.
bool VRDistortionGridSize(int32_t columns, int32_t rows, int32_t& outColumns, int32_t& outRows);
// Eye `eye`'s mesh from the plug-in's grid of columns x rows (x, y) positions and (u, v) coordinates
// in the eye's unit square and its (rows - 1) x (columns x 6 - 6) indices: x halved into the eye's
// half of the destination; u halved into the eye's half of a double-wide texture. False (an empty
// mesh) for a grid outside 2 to 256, a missing array, a value that is not finite or an index past
// the grid.
bool VRBuildDistortionMesh(int32_t eye, int32_t columns, int32_t rows, const float* positions, const float* uvs,
                           const uint16_t* indices, bool doubleWide, VRDistortionMesh& mesh);

// What a rendering-extension plug-in that takes event kVRTextureEvent is handed before the device
// copies or mirrors an eye texture: the texture's native handle (null where the graphics device
// gives none), two reserved zeros, the layout kind of the pair it belongs to, and 1 when the mirror
// draws the right eye alone (mode 2).
struct VRTextureEventRecord
{
    void* nativeTexture = nullptr;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    int32_t kind = 0;
    int32_t rightEyeOnly = 0;
};
inline constexpr int kVRTextureEvent = 32;
// The rendering-extension event that, when a plug-in takes it, leaves the occlusion mesh to it.
inline constexpr int kVROcclusionMeshEvent = 4;
// Hands the record for `texture` to the plug-ins when one takes kVRTextureEvent; false otherwise.
bool VRSendTextureEvent(RenderTexture* texture, int32_t kind, bool rightEyeOnly);

class VRDevice final : public IVRDevice
{
public:
    explicit VRDevice(const VRDeviceDefinition* definition);
    ~VRDevice() override;
    VRDevice(const VRDevice&) = delete;
    VRDevice& operator=(const VRDevice&) = delete;

    // Life cycle (device loading).
    bool Initialize(bool enable);
    void Shutdown();
    void Activate();
    void Deactivate();
    void DeactivateIfActive();
    void RefreshPresentationHandle();
    void PollDevice();
    int32_t QueryBackRequest();
    void UpdateFocus();
    int32_t UpdateSplashScreen();
    void RefreshUserPresence();
    void ApplyAudioDevices();
    bool AudioDevicesChanged() const;
    static void RegisterNoneDevice();

    // The five frame points (run from the XR frame-callback lists).
    void FrameBegin();
    void FixedUpdate();
    void FrameEnd();
    void BeforePresent();
    void AfterPresent();

    // Render thread.
    void HandleRenderThreadEvent(int32_t event, intptr_t data);

    // Settings and answers.
    bool IsActive() const override { return m_Active; }
    bool IsEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enable);
    bool IsPresent() const { return m_Present; }
    int32_t InitializePlugin(int32_t argument);
    bool IsInitialized() const { return m_Initialized; }
    bool GetDefinitionFlagA() const { return m_Definition->definitionFlagA != 0; }
    bool GetDefinitionFlagB() const { return m_Definition->definitionFlagB != 0; }
    bool GetDefinitionFlagC() const { return m_Definition->definitionFlagC != 0; }
    int32_t GetDepthFormat() const;
    void RequestTextureRebuild() { m_RecreateTextures = true; }
    bool IsTextureRebuildRequested() const { return m_RecreateTextures; }
    bool AreEyeTexturesWanted() const { return m_EyeTexturesWanted; }
    void RecreateWindow(void* window);
    void SendDeviceEvent7(int32_t value);
    bool HasCapabilityA() const;
    bool HasCapabilityB() const;
    bool HasCapabilityC() const;
    bool HasCapabilityD() const;
    bool HasCapabilityE() const;
    float GetViewportScale() const override { return m_ViewportScale; }
    void SetViewportScale(float scale);
    float GetOcclusionMaskScale() const { return m_OcclusionMaskScale; }
    void SetOcclusionMaskScale(float scale);
    void SetViewportScaleSupported(bool supported);
    bool IsViewportScaleSupported() const { return m_ViewportScaleSupported; }
    int32_t GetEyeTextureWidth() const override;
    int32_t GetEyeTextureHeight() const override;
    bool GetUseOcclusionMesh() const { return m_UseOcclusionMesh; }
    void SetUseOcclusionMesh(bool use) { m_UseOcclusionMesh = use; }
    bool ArbitratePause(PlayerPauseState current, PlayerPauseState requested);
    bool PreventsPause() const;
    int32_t HasLostFocus() const;
    int32_t CallDeviceEntryA(int32_t texture, const float* position, const float* scale);
    int32_t CallDeviceEntryB();
    int32_t CallDeviceEntryC();
    int32_t CallDeviceEntryD();
    int32_t CallDeviceEntryE(int32_t value);
    core::string GetDeviceName() const;
    core::string GetDeviceModel() const;
    float GetRefreshRate() const;
    float GetAspectRatio() const { return m_Block.aspectRatio; }
    int32_t GetTextureDimension() const;
    void SetFrustumScale(float scale) { m_FrustumScale = scale < 1.0f ? 1.0f : scale; }
    float GetFrustumScale() const { return m_FrustumScale; }
    void ForwardPluginInt(int32_t value);
    void GetNodePosition(float out[3]);
    void GetNodeRotation(float out[4]);
    void SendNodeValueA(int32_t value);
    void SendNodeValueB(int32_t value);
    int32_t QueryNode(int32_t a, int32_t b);
    void SendNodeValue(int32_t value, int32_t node);
    int32_t GetPluginValueA();
    void SetPluginValue(int32_t value);
    int32_t GetPluginValueB();
    float GetRenderScale() const override { return m_RenderScale; }
    void SetRenderScale(float scale);
    bool GetShowDeviceView() const { return m_ShowDeviceView; }
    void SetShowDeviceView(bool show);
    bool UsesDeviceDepth() const { return m_DeviceDepthWanted && (m_Block.eyeTextures.flags & kVREyeFlagDeviceDepth) != 0; }
    bool CanMirrorDirectly() const;
    int32_t GetDeviceInt216() const override;
    bool CannotUnload() const { return m_Block.cannotUnload != 0; }
    int32_t GetMirrorMode() const;
    bool SetMirrorMode(int32_t mode);
    int32_t GetUserPresence() const { return m_UserPresence; }
    bool GetOptionalValueA(int32_t& out) const { return GetOptionalValue(0, out); }
    bool GetOptionalValueB(int32_t& out) const { return GetOptionalValue(1, out); }
    bool GetOptionalValueC(int32_t& out) const { return GetOptionalValue(2, out); }
    int32_t GetSavedOrientation() const { return m_SavedOrientation; }
    bool IsFirstEyePending() const { return m_FirstEyePending; }
    int32_t GetPresentationHandle() const { return m_PresentationHandle; }

    bool GetPositionalTracking() const { return m_PositionalTracking; }
    void SetPositionalTracking(bool follow) { m_PositionalTracking = follow; }
    bool HasInputHub() const { return m_Input != nullptr; }
    VRInput* GetInput() { return m_Input.get(); }
    const VRDeviceDefinition& GetDefinition() const { return *m_Definition; }
    VRDeviceBlock& GetBlock() { return m_Block; }
    const VRDeviceBlock& GetBlock() const { return m_Block; }

    // Eye textures (VREyeTextures.cpp).
    bool CreateEyeTexturesForDevice();
    bool CreateEyeTextures(float scale, bool deviceDepth, bool takeDepth);
    bool ReleaseEyeTextures();
    void DeleteEyeTextures();
    // As a camera starts drawing its eyes (it renders stereo): while active and with eye textures,
    // when the samples the current quality level gives them differ from the textures' own, the
    // textures are rebuilt at the frame's end (never in the middle of the eyes). True when asked.
    bool CheckAntiAliasingChange(const Camera& camera);
    // The samples eye textures are made with now (the quality level's anti-aliasing, 1 where the
    // rendering path or the layout cannot take multisampled eyes).
    int32_t WantedEyeTextureSamples() const;
    bool GetEyeTextureDescriptor(RenderTextureDescriptor& descriptor) const override;
    RenderTexture* GetEyeTexture(int32_t eye) const override;
    // Draws the eye textures onto `target` (null: the screen) after the eyes are drawn: modes 1 and 2
    // one eye fitted keeping its aspect (a target always takes mode 1), 3 and 4 both eyes side by
    // side, any other the left eye over the whole destination; mode 0 draws nothing. False when
    // nothing was drawn (inactive, the view not shown, no eye textures).
    // Without `target` the mirror target (when one is set) is drawn into, else the screen.
    bool RenderMirror(RenderTexture* target = nullptr);
    // Where the mirror draws instead of the screen (null: the screen again). Kept by instance, so a
    // texture destroyed meanwhile sends the mirror back to the screen.
    void SetMirrorTarget(RenderTexture* target);
    RenderTexture* GetMirrorTarget() const;
    // A render texture for the next capture of the mirror, in `mode`: width 0 or less takes both
    // eyes' width (twice the scaled eye width), height 0 or less the scaled eye height. One 2D,
    // single-sampled texture of the eyes' colour format whatever the eyes' layout, so its pixels can
    // be read. False without eye textures, for a size past the largest render texture, or when it
    // cannot be made (an earlier capture texture is destroyed either way).
    bool PrepareMirrorCapture(int32_t width, int32_t height, int32_t mode);
    // The mirror drawn into the capture texture in its mode and read back (rows bottom first, RGBA);
    // the capture texture is destroyed in every case. Null without one or when nothing could be
    // drawn or read.
    std::unique_ptr<VRMirrorImage> CaptureMirrorImage();
    const RenderTexture* GetMirrorCaptureTexture() const { return m_MirrorCapture; }
    // Mirror mode 5's meshes made again from the plug-in when missing, when it reports a change
    // (asked with -1, answering 1), or when the grid or the eye layout changed. With eye textures
    // each eye's Mesh "DistortMesh" (hide flags 61) is rebuilt in place from them, and for a
    // double-wide eye texture the two are combined into the set's third mesh.
    void RefreshDistortionMeshes();
    const VRDistortionMesh& GetDistortionMesh(int32_t eye) const { return m_DistortionMeshes[eye == 1 ? 1 : 0]; }
    // The eye's Mesh object (0 or 1), or the combined one (2); null without eye textures or before it
    // is made.
    Mesh* GetDistortionMeshObject(int32_t which) const;
    // The material mode 5 draws with: the one made from "Hidden/VR/Internal-VRDistortion" (looked up
    // once per eye-texture set), else Graphics.Blit's copy material, which takes the same inputs
    // (one error says so). Null without eye textures or when neither shader is there.
    Material* GetDistortionMaterial();
    // Each eye's part of its eye texture the mirror shows (x, y, width, height as fractions).
    void GetMirrorSourceRects(int32_t mode, float (&rects)[2][4]) const;
    // The two surfaces a camera drew the eyes into: with `resolve`, each multisampled one is resolved
    // into the colour of this frame's eye texture (eye 1 into the first texture when one texture holds
    // both eyes, resolved once). Nothing without eye textures or a graphics device.
    void ConfigureEyeTargets(RenderSurfaceBase* const (&targets)[2], bool resolve);
    // After a stack that drew into its own eye textures (the camera stack's multisampled kind, made
    // where the graphics device cannot multisample the eyes' kind of texture): the colour of each eye
    // resolved (multisampled) or copied (one sample) into its part or slice of this frame's eye
    // texture, and the depth copied the same way for a device taking it. Answers the kVRStackEyes
    // bits of what was done.
    int32_t ResolveStackEyesInto(RenderTexture* const (&eyes)[2]);
    void ResolveStackEyes(RenderTexture* const (&eyes)[2]) override { ResolveStackEyesInto(eyes); }
    bool WantsEyeDepthAsTexture() const override { return UsesDeviceDepth(); }
    // Right after an eye's target is cleared: while active, with a current stereo target, the
    // occlusion mesh wanted and the full eye viewport, the plug-in is told the target and, when it
    // gives meshes, each (the eye being drawn, or both eyes of a single pass) is drawn with the clear
    // shader's colour-and-depth pass, its points scaled about the centre by the mask scale, at depth
    // 0.1 under a unit-square orthographic projection. Answers the meshes drawn.
    int32_t DrawOcclusionMesh() override;
    // Before present, with the intermediate pair in use: each eye of it copied into the device's
    // pair of the frame (separate textures whole, a double-wide texture's halves, an array's slices).
    // False when nothing is to be copied or a copy could not be drawn.
    bool CopyToDeviceTextures(bool withDepth);
    // The eye textures' own multisampled colour resolved, so the mirror and the device read what the
    // cameras drew this frame (a camera drawing straight into an eye leaves it unresolved).
    void ResolveEyeTextures();
    bool UsesSharedEyeTexture() const;
    const VREyeTextureSet* GetEyeTextureSet() const;
    // A surface of one of the device's eye textures handed to the plug-in: found among the device
    // pairs (the pair's swap-chain index and the eye whose texture owns it), it is remembered in the
    // pair as the eye's colour or depth surface, `outFlag` (when given) is set to 1 unless the
    // description asks for flipped submits, and entry 244 gets (eye, index, argument, the pair's
    // layout, the surface's record, extra). Answers the entry's result; 0 when the surface is not an
    // eye texture's, without eye textures or without the entry.
    int32_t SubmitEyeTexture(int32_t argument, RenderSurfaceBase* surface, int32_t* outFlag, int32_t* extra);
    // A surface remembered by SubmitEyeTexture handed on again through entry 248 with (eye, index,
    // its colour flag); true when the entry answers non-zero.
    bool SubmitStoredSurface(int32_t argument, const RenderSurfaceBase* surface);

    // The compositor layers, forwarded to the embedded manager with the device block.
    void GetCompositorLayerLimits(int32_t& supportedLayers, int32_t& firstColorFormat) const
    {
        m_Compositor.QueryLimits(supportedLayers, firstColorFormat);
    }
    bool IsFrameBegun() const { return m_Compositor.IsFrameBegun(); }
    int32_t RegisterCompositorLayers(const XRCompositorLayerRequest* requests, int32_t arraySize, int32_t count)
    {
        return m_Compositor.RegisterLayers(requests, arraySize, count, m_Block);
    }
    void UpdateCompositorLayer(int32_t index, const XRCompositorLayerUpdate& update)
    {
        m_Compositor.UpdateLayer(index, update);
    }
    RenderTexture* RequestCompositorLayerTexture(int32_t index) { return m_Compositor.RequestLayerTexture(index); }
    const XRCompositorLayerManager& GetCompositorLayers() const { return m_Compositor; }
    // The bytes of one eye texture at the scale (0: it cannot be made).
    uint64_t EyeTextureMemoryCheck(float scale) const;
    int32_t GetLastLayout() const { return m_LastLayout; }
    int32_t GetLastStereoMode() const { return m_LastStereoMode; }

    // Stereo cameras (VRDeviceStereo.cpp). Eyes: 0 left, 1 right, 2 centre.
    void BeginEyeRender(Camera* camera, int32_t eye, bool full);
    void EndEyeRender(int32_t eye);
    int32_t GetCurrentStereoTarget() const { return m_CurrentStereoTarget; }
    Matrix4x4f GetEyeToHeadMatrix(const Camera& camera, int32_t eye) const;
    Matrix4x4f GetEyeProjection(const Camera& camera, int32_t eye) const;
    Matrix4x4f BuildEyeProjection(const Camera& camera, int32_t eye, float nearOffset, float farOffset) const;
    void GetCullingMatrices(const Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation) const;
    static bool ToDoubleWideRect(int32_t eye, bool apply, const Rectf& in, Rectf& out);
    float GetFieldOfView() const { return m_Block.fieldOfView; }
    float GetEyeAspect(const Rectf& rect, int32_t eye, int32_t layout) const;
    float UpdateInputForSeparation();
    float GetEffectiveViewportScale() const;
    Rectf GetEyeViewport(bool full) const;
    bool IsFullEyeViewport() const;
    float GetEyeSeparation() const;
    void TrackCamera(Camera& camera);
    void UntrackCamera(Camera& camera);
    bool SetTransformTracked(int32_t transformInstanceId, bool tracked);
    void UpdateTrackedCameras();
    Rectf BuildEyeViewport(const Rectf& in, int32_t eye, bool full, int32_t kind) const;
    void SendClipPlanes(const Camera& camera);
    // The current target pair's kind (0 without eye textures).
    int32_t GetCurrentTargetKind() const;

    // IVRDevice: the cameras' stereo questions.
    bool ControlsFieldOfView() const override;
    bool SupportsSinglePass() const override;
    bool GetStereoSeparation(float& separation) const override;
    int GetActiveEye() const override;
    bool GetEyeViewMatrix(const Camera& camera, int eye, Matrix4x4f& view) override;
    bool GetEyeProjectionMatrix(const Camera& camera, int eye, Matrix4x4f& projection) override;
    bool GetCombinedCulling(const Camera& camera, Matrix4x4f& view, Matrix4x4f& projection) override;
    bool GetEyeViewport(const Camera& camera, int eye, VRViewportFraction& viewport, bool& divideByRenderScale) override;
    bool GetAspect(const Camera& camera, int singlePassMode, int eye, float& aspect) override;
    void BeginStereoRender(Camera& camera, bool /*combinedCull*/) override { CheckAntiAliasingChange(camera); }
    void BeginEye(Camera& camera, int eye, int singlePassMode) override;
    void EndEye(Camera& camera, int eye) override;

    // IVRDevice.
    bool AllowPauseChange(PlayerPauseState current, PlayerPauseState requested) override
    {
        return ArbitratePause(current, requested);
    }
    void OnPauseChanged(bool /*paused*/) override {}
    // While the first scene is not yet requested and a splash is wanted, the device takes the
    // first scene over: the splash loads it when it is over.
    bool TakesOverFirstScene() const override { return !m_FirstSceneTaken && ShouldShowSplash(); }
    void StartFirstScene() override;

    // The splash policy: the player settings show the splash or name a VR splash texture that is live.
    static bool ShouldShowSplash();
    // Makes the splash screen when there is none: through the splash factory (argument -1) when one
    // is set, else with the default settings (following the head unless the definition locks it).
    void EnsureSplashScreen();
    VRSplashScreen* GetSplashScreen() const { return m_Splash.get(); }
    using SplashFactory = VRSplashScreen* (*)(int32_t argument);
    void SetSplashFactory(SplashFactory factory) { m_SplashFactory = factory; }
    // What the splash's update reports the head follow to (null: nobody).
    void SetSplashCallback(VRSplashFollowCallback callback) { m_SplashCallback = callback; }
    bool AllowPresent() const override { return true; }

private:
    void SendEvent(int32_t event, intptr_t data = 0);
    void SendGraphicsEvent(int32_t event, intptr_t data = 0);
    bool GetOptionalValue(int index, int32_t& out) const;
    void ChangeOrientation(int32_t wanted);
    void JoinFrameLists();
    void LeaveFrameLists();
    void ChooseStereoMode(int32_t& layout, int32_t& mode, bool& multisampleAllowed);
    RenderTexture* CreateEyeRenderTexture(int32_t layout, bool deviceAllocated, int32_t samples, int32_t width,
                                          int32_t height, bool sRGB, bool takeDepth, const char* name, int32_t eye);
    bool CreateTargetPair(int32_t layout, bool deviceAllocated, int32_t samples, int32_t index, VREyeTargetPair& pair,
                          float scale, bool takeDepth);
    void ClearEyeTextures();
    bool RenderMirrorInto(RenderTexture* target, int32_t mode);
    // Mirror mode 5: each eye's distortion mesh drawn with its eye texture over the active target
    // (a double-wide texture once, through the combined mesh).
    bool DrawDistortionMirror(RenderTexture* const (&eyes)[2], int32_t width, int32_t height);
    // The set's Mesh objects brought up to date with the arrays (`refreshed`: the eyes whose arrays
    // were just made again or emptied).
    void SyncDistortionMeshObjects(const bool (&refreshed)[2], bool doubleWide);
    void DestroyMirrorCapture();
    static int32_t EyeTextureSamples(bool multisampleAllowed);

    const VRDeviceDefinition* m_Definition;
    VRDeviceBlock m_Block{};
    int32_t m_SavedOrientation = 0;
    bool m_Enabled = false;
    bool m_Present = false;
    int32_t m_UserPresence = -1;
    bool m_ReloadPending = false;
    bool m_Active = false;
    bool m_EyeTexturesWanted = true;
    bool m_MirrorChanged = false;
    bool m_ShowDeviceView = true;
    bool m_RecreateTextures = false;
    float m_RenderScale = 1.0f;
    float m_ViewportScale = 1.0f;
    float m_OcclusionMaskScale = 1.0f;
    int32_t m_CurrentStereoTarget = -1;
    int32_t m_PresentationHandle = 0;
    bool m_PauseOverride = false;
    int32_t m_DevicePauseRequest = 0;
    int32_t m_ApplicationPauseRequest = 0;
    bool m_Initialized = false;
    bool m_FirstEyePending = true;
    bool m_ViewportScaleSupported = true;
    bool m_UseOcclusionMesh = true;
    bool m_DeviceDepthWanted = true;
    bool m_PositionalTracking = true;
    bool m_JoinedFrameLists = false;
    uint8_t m_AudioOutputId[16] = {};
    uint8_t m_AudioInputId[16] = {};
    float m_FrustumScale = 1.0f;
    std::unordered_map<int32_t, int32_t> m_TrackedTransforms;
    std::unique_ptr<VRInput> m_Input;
    std::unique_ptr<VRSplashScreen> m_Splash;
    SplashFactory m_SplashFactory = nullptr;
    VRSplashFollowCallback m_SplashCallback = nullptr;
    bool m_FirstSceneTaken = false;
    std::unique_ptr<VREyeTextureSet> m_EyeTextures;
    XRCompositorLayerManager m_Compositor;
    bool m_DepthCopyRefusalLogged = false; // a graphics device without image copies, said once
    int32_t m_LastLayout = 0;
    int32_t m_LastStereoMode = 0;
    int32_t m_MirrorTargetID = 0;
    VRDistortionMesh m_DistortionMeshes[2];
    bool m_DistortionGridReported = false;
    RenderTexture* m_MirrorCapture = nullptr;
    int32_t m_MirrorCaptureMode = 0;
};

// The device the manager has loaded (the same object GetVRDevice answers), or null.
VRDevice* GetCurrentVRDevice();
// Installs the device as the current one, for both accessors.
void SetCurrentVRDevice(VRDevice* device);

// The most indices an occlusion mesh may have (whole triangles of 16-bit indices).
inline constexpr int32_t kVROcclusionMeshMaxIndices = 3 * 65536;
// A point of an occlusion mesh (the eye's unit square) scaled by `scale` about the square's centre.
Vector2f VROcclusionMeshPoint(float x, float y, float scale);

// One eye's copy from the intermediate pair into the device's pair: the texture of each pair (0 or
// 1), its slice (-1: a 2D texture) and the eye's part of it (x, y, width, height as fractions).
// What ResolveStackEyesInto did.
inline constexpr int32_t kVRStackEyesResolved = 1;
inline constexpr int32_t kVRStackEyesCopied = 2;
inline constexpr int32_t kVRStackEyesDepthCopied = 4;

struct VREyeCopyPlan
{
    int32_t sourceTexture = 0;
    int32_t sourceSlice = -1;
    float sourceRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    int32_t deviceTexture = 0;
    int32_t deviceSlice = -1;
    float deviceRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};
// The two eyes' copies between pairs of the layouts: separate pairs give texture 0 and 1 whole,
// double-wide pairs the left and right halves of texture 0, array pairs slices 0 and 1 of it.
void VRPlanEyeCopies(int32_t sourceKind, int32_t deviceKind, VREyeCopyPlan (&plans)[2]);
// The depth of one eye from the engine's texture into its part (or slice) of the device's texture's
// depth, for a device taking the depth buffer: a multisampled source is first resolved whole into
// `resolveTarget` (made on first need; the caller destroys it), then the eye's region is copied.
// False when either texture has no depth to copy or the region is empty.
bool VRCopyEyeDepth(RenderTexture& from, RenderTexture& to, const VREyeCopyPlan& plan, RenderTexture*& resolveTarget);

// Where the mirror draws the eyes in a destination of `width` x `height` pixels, for the mirror mode
// and each eye's source size in pixels: modes 3 and 4 both eyes into the left and right halves, 1
// and 2 one eye (the left, the right) fitted keeping its aspect and centred, 0 nothing, any other the
// left eye over the whole destination. An eye not drawn gets an empty rectangle. Answers how many
// eyes are drawn (0 for an empty destination or an empty fitted source).
int32_t VRMirrorDestinationRects(int32_t mode, int32_t width, int32_t height, const float (&sourceSizes)[2][2],
                                 RectInt (&rects)[2]);
