#pragma once
// Volumes and their registry ("PostProcessing.dll").
//
// - PostProcessVolume (component): a profile applied everywhere (`isGlobal`) or inside the game
//   object's colliders with a blend band of `blendDistance` around them, at `weight` and in
//   `priority` order. Registered with the manager while enabled, under its game object's layer; a
//   layer or priority change is noticed in Update. `profile` gives the volume its own copy of the
//   shared profile (instantiated settings) on first read; `profileInUse` is that copy once made,
//   else the shared profile.
// - EffectVolumeManager (the process-wide instance, made on first use): every effect settings type
//   that carries EffectAttribute itself and is not abstract, with one default instance each (every
//   parameter overridden); the enabled volumes in registration order; per layer mask a cached list
//   of the volumes of that mask, sorted by ascending priority (equal priorities keep registration
//   order) when marked. WalkAffecting applies the blend's tests to the volumes of a mask for an
//   origin, lowest priority first, and answers each passing volume with its factor: a global
//   volume weight (clamped to 0..1); a local one, when an origin is given and an enabled collider's
//   closest point p has d = |p - origin|^2 / 4 <= blendDistance^2, (1 - d / blendDistance^2 when
//   the band is not empty) times the clamped weight.
//
// Safe forms: a volume whose weight is NaN or infinite, or whose blend distance is NaN, is skipped
// (NaN passes "0 or less" and would poison every parameter it touches); a destroyed volume in a
// list is skipped; a null volume passed to Register or Unregister raises ArgumentNullException;
// QuickVolume checks its settings (no null, one per type) before it makes anything.
//
// Threads: main thread only.

#include <cstdint>
#include <functional>

#include "Managed/PostProcessing/Core/EffectAttribute.h"
#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct PostProcessVolume;
struct PostProcessLayer;
using VolumeList = scripting::List<PostProcessVolume*>;
using SortedVolumeMap = scripting::Dictionary<std::int32_t, VolumeList*>;
using SortNeededMap = scripting::Dictionary<std::int32_t, bool>;
using SettingsTypeMap = scripting::Dictionary<scripting::SystemType*, EffectAttribute*>;

inline constexpr const char* kQuickVolumeName = "Quick Volume";
inline constexpr std::int32_t kQuickVolumeHideFlags = 61;
inline constexpr const char* kVolumeMenuPath = "Rendering/Post-process Volume";
inline constexpr std::int32_t kVolumeMenuOrder = 1001;

struct PostProcessVolume : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PostProcessVolume, RazezAraruz::MonoBehaviour)

    EffectProfile* sharedProfile;
    bool isGlobal;
    float blendDistance;
    float weight;
    float priority;
    std::int32_t previousLayer;
    float previousPriority;
    scripting::List<RazezAraruz::Collider*>* tempColliders;
    EffectProfile* instanceProfile;

    void Construct();
    void OnEnable();
    void OnDisable();
    void Update();
    EffectProfile* get_profile();
    void set_profile(EffectProfile* value) { instanceProfile = value; }
    EffectProfile* get_profileInUse() { return instanceProfile != nullptr ? instanceProfile : sharedProfile; }
    bool HasInstanceProfile() { return instanceProfile != nullptr; }
    std::int32_t Layer();
};

struct EffectVolumeManagerStatics
{
    struct EffectVolumeManager* s_Instance;
};

struct EffectVolumeManager : scripting::Object
{
    SCRIPTING_OBJECT(EffectVolumeManager, scripting::Object)

    SortedVolumeMap* sortedVolumes;
    VolumeList* volumes;
    SortNeededMap* sortNeeded;
    scripting::List<EffectSettings*>* baseSettings;
    scripting::List<RazezAraruz::Collider*>* tempColliders;
    SettingsTypeMap* settingsTypes;

    static inline constexpr std::int32_t kColliderScratchCapacity = 5;

    static EffectVolumeManager* get_instance();
    // Native only: destroys the default instances and forgets the instance, so the next use makes a
    // new one (a host tearing the stack down; the tests).
    static void ReleaseInstance();
    // The instance when one was made, else null (nothing is made).
    static EffectVolumeManager* Existing();
    void Construct();
    void ReloadEffectTypes();
    void CleanEffectTypes();
    void SetLayerDirty(std::int32_t layer);
    void UpdateVolumeLayer(PostProcessVolume* volume, std::int32_t previousLayer, std::int32_t newLayer);
    void Register(PostProcessVolume* volume, std::int32_t layer);
    void RegisterOnItsLayer(PostProcessVolume* volume);
    void Unregister(PostProcessVolume* volume, std::int32_t layer);
    void UnregisterOnItsLayer(PostProcessVolume* volume);
    VolumeList* GrabVolumes(std::int32_t mask);
    static void SortByPriority(VolumeList* list);
    // The first volume of the greatest priority in the mask's cached list; null before the mask's
    // first use.
    PostProcessVolume* GetHighestPriorityVolumeForMask(std::int32_t mask);
    // A hidden global volume on a new game object whose profile holds the given settings.
    PostProcessVolume* QuickVolume(std::int32_t layer, float priority, scripting::Array* settings);

    // The blend's walk (see above); `origin` null walks the global volumes only.
    void WalkAffecting(std::int32_t mask, RazezAraruz::Transform* origin, bool skipDisabled,
                       bool skipZeroWeights, const std::function<void(PostProcessVolume*, float)>& visit);
    // Appends every volume the blend would use now.
    void GetActiveVolumesFor(std::int32_t mask, RazezAraruz::Transform* origin, VolumeList* results,
                             bool skipDisabled, bool skipZeroWeights);
    // The default instance of a settings class, or null.
    EffectSettings* BaseSettingsOf(scripting::ClassRecord* klass);

    // The layer's forms (bodies beside the layer): BlendSettings resets the layer's bundles to the
    // default values and applies every volume of the walk for its mask and blend origin, lowest
    // priority first; GetActiveVolumes appends what that blend would use; a null layer raises
    // ArgumentNullException.
    void BlendSettings(PostProcessLayer* layer);
    void GetActiveVolumes(PostProcessLayer* layer, VolumeList* results, bool skipDisabled,
                          bool skipZeroWeights);
    PostProcessVolume* GetHighestPriorityVolume(PostProcessLayer* layer);
};

// Disposal of a profile and a volume made at run time: with `withSettings`, each settings object of
// the profile's list in order, then the profile, through SafeDestroy; a volume's profile in use
// (with its settings) when `withProfile`, then the volume, then its game object when
// `withGameObject`. Null arguments are ignored. The managed forms belong on EffectUtils.
void DisposeProfile(EffectProfile* profile, bool withSettings);
void DisposeVolume(PostProcessVolume* volume, bool withProfile, bool withGameObject);
} // namespace Vantorel::Post
