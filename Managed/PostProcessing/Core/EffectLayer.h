#pragma once
// The per-camera component that runs the stack ("PostProcessing.dll"), and its order entries.
//
// - EffectOrderEntry: one custom effect in a user order list: `qualifiedTypeName` (the
//   assembly-qualified name of its settings type; stored) and `bundle` (found at run time).
// - PostProcessLayer (component, "Rendering/Post-process Layer", 1000): `blendOrigin` decides which
//   local volumes blend in (null: global volumes only; Reset sets the component's own transform),
//   `volumeMask` the layers whose volumes it listens to. While enabled it holds one bundle per
//   settings type the volume manager found, each with a fresh settings instance; the volume manager
//   blends into those bundles (BlendSettings: the bundles' values back to the defaults, then
//   ApplyOverrides per contributing volume, lowest priority first). The three order lists keep the
//   user's order of the custom effects at each injection point: entries for effects no longer
//   loaded are dropped, new effects go to the end.
//
// Safe forms: ApplyOverrides skips a null or destroyed settings object and matches parameters by
// index only up to the shorter of the two lists; a settings type the layer holds no bundle for
// raises the map's missing-key error, as GetBundle does.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/BuiltinOptions.h"
#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectResources.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/PostProcessing/Core/EffectVolumes.h"
#include "Managed/PostProcessing/Core/SmaaPass.h"
#include "Managed/PostProcessing/Core/TemporalAaPass.h"
#include "Managed/PostProcessing/Utilities/EffectSheet.h"
#include "Managed/PostProcessing/Utilities/TargetIdPool.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/Nullable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct LuminanceHistogram;
struct EffectDebugLayer;
inline constexpr const char* kLayerMenuPath = "Rendering/Post-process Layer";
inline constexpr std::int32_t kLayerMenuOrder = 1000;
// The camera buffers' labels: the before-reflections and before-lighting buffers carry deferred
// ambient occlusion and share one.
inline constexpr const char* kLayerAoBufferName = "Post AO";
inline constexpr const char* kLayerOpaqueBufferName = "Post Opaque";
inline constexpr const char* kLayerMainBufferName = "Post Main";
// The camera events the four buffers run at, in the order they are attached.
inline constexpr std::int32_t kEventBeforeReflections = 21;
inline constexpr std::int32_t kEventBeforeLighting = 6;
inline constexpr std::int32_t kEventOpaque = 12;
inline constexpr std::int32_t kEventMain = 18;
inline constexpr const char* kFinalPassKeyword = "FINALPASS";
inline constexpr const char* kFxaaKeyword = "FXAA";
inline constexpr const char* kFxaaLowKeyword = "FXAA_LOW";
inline constexpr const char* kFxaaKeepAlphaKeyword = "FXAA_KEEP_ALPHA";
// The final pass's (1 / width, 1 / height, width, height) of the frame.
inline constexpr const char* kTexelSizeName = "_PostTexelSize";
inline constexpr const char* kFinalPassSampleName = "Final Pass";
inline constexpr const char* kRenderViewportScaleName = "_RenderViewportScaleFactor";


struct EffectOrderEntry : scripting::Object
{
    SCRIPTING_OBJECT(EffectOrderEntry, scripting::Object)

    scripting::String* qualifiedTypeName;
    EffectBundle* bundle;

    static EffectOrderEntry* New(scripting::String* name);
};

using OrderList = scripting::List<EffectOrderEntry*>;
// Keyed by the injection point's value (the value itself is the hash).
using OrderByPointMap = scripting::Dictionary<std::int32_t, OrderList*>;
using BundleMap = scripting::Dictionary<scripting::SystemType*, EffectBundle*>;

struct PostProcessLayer : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PostProcessLayer, RazezAraruz::MonoBehaviour)

    RazezAraruz::Transform* blendOrigin;
    std::int32_t volumeMask;
    bool killNaNs;
    AntialiasingMode antialiasing;
    TemporalAaPass* temporalAa;
    SmaaPass* smaa;
    FxaaOptions* fxaa;
    DeferredFog* deferredFog;
    BlueNoiseDither* dithering;
    EffectResources* resources;
    bool stopBeforeGrading;
    OrderList* orderAfterOpaque;
    OrderList* orderBeforeBuiltins;
    OrderList* orderAfterBuiltins;
    OrderByPointMap* orderByPoint;
    bool bundlesReady;
    BundleMap* bundles;
    bool settingsDirty;
    // Whether this frame renders the scene view (its camera type is 2); copied into the context.
    bool sceneViewRendering;
    // The frame's recording: the camera, its four buffers, the context, the sheets and target ids.
    RazezAraruz::Camera* targetCamera;
    RazezAraruz::Rendering::CommandBuffer* cmdBeforeReflections;
    RazezAraruz::Rendering::CommandBuffer* cmdBeforeLighting;
    RazezAraruz::Rendering::CommandBuffer* cmdOpaque;
    RazezAraruz::Rendering::CommandBuffer* cmdMain;
    EffectRenderContext* currentContext;
    EffectSheetCache* sheets;
    TargetIdPool* targetPool;
    LuminanceHistogram* logHistogram;
    scripting::List<EffectRenderer*>* activeRenderers;
    scripting::List<std::int32_t>* chainTargets;
    bool nanKilled;
    // The monitors and the debug view (made by Init); its requests last one frame.
    EffectDebugLayer* diagnostics;

    void Construct();
    void Reset();
    void OnEnable();
    void OnDisable();
    void Init(EffectResources* given);
    void BuildBundles();
    void SyncOrder(OrderList* list, InjectionPoint point);
    // The bundle of a settings type; a type the layer holds none for raises the map's missing-key
    // error.
    EffectBundle* GetBundle(scripting::SystemType* type);
    EffectBundle* GetBundleOfClass(scripting::ClassRecord* klass);
    template <class T>
    EffectBundle* GetBundle()
    {
        return GetBundleOfClass(T::ManagedClass());
    }
    // The settings of T's bundle as T (NullReferenceException for a missing bundle, InvalidCastException
    // for a bundle holding another type).
    template <class T>
    T* SettingsOf()
    {
        EffectBundle* bundle = GetBundle<T>();
        if (bundle == nullptr)
            scripting::RaiseNullReference();
        return bundle->SettingsAs<T>();
    }
    // One built-in effect rendered on its own: -1 when T's settings are not enabled and supported, or
    // when the frame is a scene view's and T does not run there; without a target the effect writes
    // into the context's destination (or its composite sheet) and -1 is answered; with one it draws
    // into a new screen temporary that becomes the context's source, the kept destination is put
    // back, and the temporary's id is answered for the caller to release.
    template <class T>
    std::int32_t RenderBuiltin(EffectRenderContext* context, bool withTarget)
    {
        return RenderBuiltinBundle(GetBundle<T>(), context, withTarget);
    }
    std::int32_t RenderBuiltinBundle(EffectBundle* bundle, EffectRenderContext* context, bool withTarget);
    bool HasActiveEffects(InjectionPoint point, EffectRenderContext* context);
    bool HasAfterOpaqueEffects(EffectRenderContext* context);
    void ApplyOverrides(scripting::List<EffectSettings*>* settings, float factor);
    // The bundles a blend's reset looked up, by settings class, so that its overrides need not
    // look them up again. An answer holds only while the layer's bundle map is the same object at
    // the same version (every change to the map moves its version; a script run by a parameter's
    // virtual SetValue or Interp could rebuild it); otherwise, and for a class not remembered, the
    // map is asked as before. The settings are read from the bundle at each use. It lives on the
    // stack for one blend: the collector scans the stack and never moves objects, so the map and
    // bundles it points at stay where they are for that long.
    struct BlendTargets
    {
        static constexpr std::int32_t kCapacity = 32;
        BundleMap* map = nullptr;
        std::int32_t version = 0;
        std::int32_t count = 0;
        scripting::ClassRecord* classes[kCapacity];
        EffectBundle* found[kCapacity];
        void Remember(BundleMap* current, scripting::ClassRecord* klass, EffectBundle* bundle);
        EffectBundle* Find(BundleMap* current, scripting::ClassRecord* klass) const;
    };
    void ApplyOverridesWith(scripting::List<EffectSettings*>* settings, float factor, BlendTargets& targets);
    void ResetHistory();
    // Records the ambient-occlusion bundle's multi-scale occlusion map of `camera` into
    // `destination` in `cmd`, with the layer's resources: from the camera's depth without a depth
    // map, else from the map (resolved first when `isMsaa`), its depth read the other way round when
    // `invert` (MsvoOcclusion.h). A method that has not rendered yet takes its sheet from the
    // layer's cache, for the depth copy.
    void BakeOcclusionMap(RazezAraruz::Rendering::CommandBuffer* cmd, RazezAraruz::Camera* camera,
                          RazezAraruz::Rendering::RenderTargetIdentifier destination,
                          scripting::Nullable<RazezAraruz::Rendering::RenderTargetIdentifier> depthMap,
                          bool invert, bool isMsaa);
    // The frame: the buffers made and attached; OnPreCull records them all for the coming render.
    void SetupCameraBuffers();
    void OnPreCull();
    void OnPreRender();
    void OnPostRender();
    void BuildCommandBuffers();
    // The after-opaque chain's step: src (released) takes dst, and the destination is a new
    // temporary or, for the last effect (remaining 1), the camera target.
    // The occlusion bundle's method into the ambient-lighting buffers or after the opaque objects.
    void RenderAmbientOcclusion(EffectRenderContext* context);
    // The reflections' bundle when they run this frame, else null.
    EffectBundle* ReflectionsBundle(EffectRenderContext* context);
    void AdvanceOpaqueTargets(EffectRenderContext* context, std::int32_t remaining, std::int32_t& src,
                              std::int32_t& dst);
    void SetupContext(EffectRenderContext* context);
    // Auto exposure reads the histogram: it is generated only when that effect runs.
    bool NeedsLogHistogram(EffectRenderContext* context);
    // The camera's depth-texture flags with those the frame's passes read added.
    void SetCameraDepthFlags(EffectRenderContext* context);
    void BlendIfNeeded(EffectRenderContext* context);
    void RenderChain(EffectRenderContext* context);
    std::int32_t RenderInjectionPoint(InjectionPoint point, EffectRenderContext* context, std::int32_t release);
    void RenderList(OrderList* list, EffectRenderContext* context);
    std::int32_t RenderBuiltins(EffectRenderContext* context, bool isFinal, std::int32_t release);
    void RenderFinalPass(EffectRenderContext* context, std::int32_t release);
    // SMAA is supported and its programs are among the resources.
    bool SmaaRuns();
    // Dithering has the resources' blue-noise textures to draw from.
    bool DitherReady();
    void ApplyFlip(EffectRenderContext* context, RazezAraruz::MaterialPropertyBlock* block);
    static void ApplyDefaultFlip(RazezAraruz::MaterialPropertyBlock* block);
    OrderByPointMap* get_orderByPoint() { return orderByPoint; }
    void set_orderByPoint(OrderByPointMap* value) { orderByPoint = value; }
    bool get_bundlesReady() { return bundlesReady; }
    void set_bundlesReady(bool value) { bundlesReady = value; }
};
// True when the layer is a live object and enabled. This and TemporalAaRunning are registered on
// EffectUtils (EffectUtilsLayerMembers.cpp).
bool LayerRunning(PostProcessLayer* layer);
// The layer runs, its mode is Temporal and its temporal pass is supported.
bool TemporalAaRunning(PostProcessLayer* layer);
} // namespace Vantorel::Post

