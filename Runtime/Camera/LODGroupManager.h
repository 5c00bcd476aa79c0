#pragma once
// LODGroupManager: decides, per camera, which level of detail (LOD) of each LOD group is drawn and
// with what fade. It keeps one record per group (world reference point, world size, per-LOD
// distance thresholds and fade parameters) and one record per camera (the chosen LOD mask and fade
// of every group), and gives renderers the fade value of their render nodes (ComputeLODFade).
//
// Record 0 of every manager is reserved and never evaluated, so a camera's arrays always have at
// least one entry (mask 0, fade 0). The LOD group component (Runtime/Graphics/Renderers/LODGroup.h)
// fills an LODGroupData record, hands it to AddLODGroup and UpdateGroupData while it is active and
// takes it back with RemoveLODGroup.
//
// Managers take their identifier from one process-wide handle table (the default manager gets 0);
// PrepareLODManagers gives a camera's cull the list of managers indexed by identifier. The default
// manager is a runtime static made at engine start (GetLODGroupManager is null before). The
// transform side (two transform-change systems and UpdateLODGroupTransforms) stands on the
// transform hierarchy, which this floor does not see: the floor that does installs
// LODGroupTransformHooks before the managers are made.
//
// Camera records live until the camera is cleaned up (RemoveCameraRecord) or until they have not
// been computed for longer than the cross-fade animation duration (PruneCameraRecords).
//
// Threads: everything runs on the main thread during culling, except the transform position job,
// which writes only the world reference points of the groups whose transforms changed.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

#include "Runtime/Camera/SceneCullingTypes.h"

class BaseRenderer;
class GameObject;
struct LODParameters;

// At most this many LODs of a group are evaluated; bit n of a mask is LOD n.
inline constexpr int kMaximumLODLevels = 8;

// The per-LOD fade parameter is a 32-bit pattern: 0 no fade; a positive float, the width of the
// distance-based cross-fade in metric units; or one of these markers.
inline constexpr uint32_t kLODFadeNone = 0u;
// Negative zero: the fade runs across the LOD's whole range.
inline constexpr uint32_t kLODFadeInterpolated = 0x80000000u;
// Animated cross-fade from the coarser neighbour, and from both neighbours.
inline constexpr uint32_t kLODFadeAnimatedCoarser = 0x80000001u;
inline constexpr uint32_t kLODFadeAnimatedBoth = 0x80000003u;

// A group's fade mode as its component stores it.
enum class LODFadeMode : int32_t
{
    kNone = 0,
    kCrossFade = 1,
    kInterpolated = 2,
};

// One LOD of a group: the screen-relative height below which it gives way to the next, the
// width of its cross-fade transition (a fraction of the height range) and its renderers.
struct LODGroupLOD
{
    float screenRelativeHeight = 0.0f;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<BaseRenderer*> renderers;
};

// What a LOD group component supplies to the manager.
struct LODGroupData
{
    int32_t instanceID = 0;
    GameObject* gameObject = nullptr;
    Vector3f localReferencePoint;
    float size = 1.0f;
    LODFadeMode fadeMode = LODFadeMode::kNone;
    bool animateCrossFading = false;
    dynamic_array<LODGroupLOD> lods;
    // The renderers that point back to this group.
    dynamic_array<BaseRenderer*> renderers;
    // The group's index in its manager (0: none).
    int32_t lodGroupIndex = 0;
};

struct LODGroupRecord
{
    Vector3f worldReferencePoint;
    // The group's size times the largest absolute component of its transform's world scale.
    float worldSize = 0.0f;
    // The largest threshold: at this metric the group is culled.
    float cullThreshold = 0.0f;
    int32_t lodCount = 0;
    // Per LOD i: world size / screen-relative height of LOD i.
    float thresholds[kMaximumLODLevels] = {};
    // Per LOD i: a fade width (positive float bits) or a marker (kLODFade...).
    uint32_t fadeParameters[kMaximumLODLevels] = {};
    LODGroupData* group = nullptr;
    // Non-zero forces this LOD mask.
    uint8_t forcedMask = 0;
};

struct LODCameraRecord
{
    LODCameraRecord() : masks(kMemRenderer), fades(kMemRenderer) {}

    int32_t cameraInstanceID = 0;
    // GetSecondsSinceFirstCall of the last computation.
    double lastComputeTime = 0.0;
    // One per group.
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;
};

// The three values a camera contributes to its cull's LOD work (FillCameraKey): its culling mask,
// its instance ID (which selects the camera records) and a flag that is always 0 on this host.
struct LODCameraKey
{
    uint32_t cullingMask = 0;
    int32_t cameraInstanceID = 0;
    int32_t flag = 0;
};

// What ComputeLODs answers: the camera record's arrays (count entries each).
struct LODCameraArrays
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    size_t count = 0;
};

inline constexpr float kDefaultCrossFadeAnimationDuration = 0.5f;
// ComputeLODs recomputes a camera only when this many seconds passed since its last computation.
inline constexpr double kLODRecomputeInterval = 0.001;

class LODGroupManager
{
public:
    // Takes an identifier from the manager handle table, reserves record 0 and registers the
    // transform-change systems through the installed hooks (their indices stay -1 without them).
    LODGroupManager();
    // Destroys every camera record, frees the identifier, unregisters both systems.
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    float GetLODBias() const { return m_LODBias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }

    int32_t m_Identifier = -1;
    dynamic_array<LODGroupRecord> m_Groups;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    // Seconds; divides the animation step and is the age at which camera records expire.
    float m_CrossFadeAnimationDuration = kDefaultCrossFadeAnimationDuration;
    dynamic_array<LODCameraRecord*> m_Cameras;
    int32_t m_PositionRotationSystem = -1;
    int32_t m_ScaleSystem = -1;
};

// What the transform floor does for every manager (each entry may be null).
struct LODGroupTransformHooks
{
    // Registers the position-and-rotation and the scale systems, storing their indices.
    void (*registerSystems)(LODGroupManager& manager) = nullptr;
    // Unregisters both, setting them back to -1.
    void (*unregisterSystems)(LODGroupManager& manager) = nullptr;
    // Brings the world reference points and sizes of moved groups up to date.
    void (*updateTransforms)(LODGroupManager& manager) = nullptr;
    // Makes the group's transform report its changes to the manager's systems (AddLODGroup).
    void (*watchGroup)(LODGroupManager& manager, LODGroupData& group) = nullptr;
};
// The table must outlive every manager; null removes it.
void SetLODGroupTransformHooks(const LODGroupTransformHooks* hooks);
const LODGroupTransformHooks* GetLODGroupTransformHooks();

// The default manager, null before the engine made it (or after shutdown).
LODGroupManager* GetLODGroupManager();
// Makes the default manager now (engine start does; tests may), answering it; the same one when it
// exists.
LODGroupManager* CreateLODGroupManager();
// Destroys the default manager (engine shutdown does); nothing when there is none.
void DestroyLODGroupManager();

// The quality settings' LOD bias and maximum LOD level for the default manager (the form of the
// quality settings' setLODParameters target); nothing without a manager.
void SetLODGroupParameters(float lodBias, int32_t maximumLODLevel);

// Once per culling pass before the cameras' LOD computation: the default manager's moved groups.
void UpdateLODGroupTransforms();

// Appends a group record for the group (its fields zero until UpdateGroupData), grows every camera
// record by one entry (mask 0, fade 0), stores the index in the group and lets the transform floor
// watch the group's transform; answers the index.
int32_t AddLODGroup(LODGroupManager& manager, LODGroupData& group);
// Swap-removes record `index` (the last record takes its place, and every camera record's entry
// moves with it), sets the removed group's index to 0 and answers the group that moved into
// `index` (its index updated), or null when the removed record was the last. An index outside
// 1..count-1 is refused with a logged error (null).
LODGroupData* RemoveLODGroup(LODGroupManager& manager, int32_t index);
// Refreshes record `index` from the group: world reference point and size, LOD count, thresholds,
// cull threshold and fade parameters. An index outside 1..count-1 is refused with a logged error.
void UpdateGroupData(LODGroupManager& manager, int32_t index, LODGroupData& group,
                     const Vector3f& worldReferencePoint, float worldSize);

// An optional module's managers: it writes its managers at their identifiers of the list (count
// entries, the handle table's size).
using LODManagerProvider = void (*)(const LODCameraKey& key, LODGroupManager** list, size_t count);
void SetLODManagerProvider(LODManagerProvider provider);
// Resizes the list to the handle table's count (at least 1; new entries null), puts the default
// manager at 0 and, unless skipExtra, lets the installed provider add its managers.
void PrepareLODManagers(const LODCameraKey& key, dynamic_array<LODGroupManager*>& managers, bool skipExtra);

// Finds or creates the camera's record; when at least kLODRecomputeInterval seconds passed since
// its last computation (a new record always computes) stores the time and recomputes every group.
// Always answers the record's arrays.
LODCameraArrays ComputeLODs(LODGroupManager& manager, int32_t cameraInstanceID,
                            const LODParameters& parameters, float step);
// Recomputes every group of the record for the camera (masks[0] and fades[0] stay 0).
void ComputeLODsForCamera(LODGroupManager& manager, const LODParameters& parameters, float step,
                          LODCameraRecord& record);
// One camera's LOD choice over every manager of its cull, in the form the scene culling reads: per
// manager of the list (null entries stay empty), the camera record's arrays, and the masks as the
// culling's LOD set of that manager index.
struct LODCameraResults
{
    explicit LODCameraResults(MemLabelId label = kMemTempAlloc) : managers(label), arrays(label), sets(label)
    {
    }
    dynamic_array<LODGroupManager*> managers;
    dynamic_array<LODCameraArrays> arrays;
    dynamic_array<LODVisibilitySet> sets;
};
// The culling pass's LOD step for one camera: the default manager's moved groups
// (UpdateLODGroupTransforms), the manager list (PrepareLODManagers), each manager's arrays
// (ComputeLODs), then each manager's expired records pruned. The arrays stay valid until the next
// pass changes the managers' records.
void ComputeCameraLODs(const LODCameraKey& key, const LODParameters& parameters, float step,
                       LODCameraResults& results);

// The fade of a scene node for the camera: set the node's LOD set (manager index), group its group
// in that manager, rendererMask the LODs its renderer belongs to. 0 for a set or group the results
// do not hold.
float ComputeNodeLODFade(const LODCameraResults& results, uint32_t set, uint32_t group, uint8_t rendererMask);

// RenderNodeLODData's function over a LODCameraResults (data): ComputeNodeLODFade.
float ComputeLODFadeFromResults(const void* results, uint16_t set, uint32_t group, uint8_t rendererMask);

// Removes the camera records whose last computation is older than the cross-fade animation duration.
void PruneCameraRecords(LODGroupManager& manager);
// Removes that camera's record (nothing when it has none).
void RemoveCameraRecord(LODGroupManager& manager, int32_t cameraInstanceID);

// The group's choice for one camera at `metric`: mask and fade are the camera's previous values on
// entry (the animated fades continue from them) and the new ones on return.
void SelectLOD(const LODGroupRecord& group, float metric, int32_t startLOD, uint32_t startBit,
               float animationStep, uint8_t& mask, float& fade);
// The animated cross-fade of the LOD with bit `bit` and marker `parameter`; false when it declines
// (no step, or a previous mask it does not continue).
bool AnimateCrossFade(uint32_t parameter, uint32_t bit, float step, uint8_t& mask, float& fade);

// Bit i for every LOD i (i < 8) whose renderers hold the renderer; the group's index too.
void GetRendererLODMask(const LODGroupData& group, const BaseRenderer* renderer, int32_t& groupIndex,
                        uint8_t& mask);
// Swap-removes the renderer from the group's back-references (nothing when it is not there) and
// clears it from the LODs' renderer lists, so the group keeps no pointer to a renderer that goes.
void RemoveRendererFromLODGroup(LODGroupData& group, const BaseRenderer* renderer);

// The fade a render node gets: rendererMask the LODs the renderer belongs to, activeMask the
// group's chosen mask, fade its fade. One active LOD: -fade (0 or below); the renderer in every
// active LOD or more than two active: 0; else the fade kept off 0, 0.5 and 1, mirrored (1 - v) for
// the renderer of the coarser LOD.
float ComputeLODFade(uint8_t rendererMask, uint8_t activeMask, float fade);
