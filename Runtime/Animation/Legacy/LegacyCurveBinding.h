#pragma once
// The curve binding and blending of a legacy animation component: every distinct animated property of
// its states' clips gets a key, each key is bound once to a target on the component's hierarchy (a
// transform's local position, rotation or scale, a game object's active flag, a material property of
// the first renderer, a field bound by the generic property binder), each state gets one curve
// pointer per target, and every sample blends the states' values per target by layer and writes them,
// with additive states applied on top.
//
// Keys: the path, the targeted type (Transform for the four transform lists), the attribute and the
// script. Their hash is xxHash32 of the path (seed 0x8f37154b) XOR the persistent type ID of
// Transform XOR xxHash32 of the attribute (same seed), raised to 2 when below; it is cached in the
// curve record (0 there means not yet computed). The key set is open addressing with linear probing
// over a power-of-two table kept at most half full; a new key's index is the count before it.
//
// Weights: states take part by a mask; consecutive taking-part states on the same layer as the state
// before them in the list form a group; each group takes what the groups before it (higher layers)
// leave, and the final weights are normalised so that they sum to 1.
//
// Threads: main thread only, inside the component's frame update.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationState;
class Object;
class Transform;
struct RuntimeTypeRecord;

// What a bound curve writes (the low five bits of a target's kind word).
enum class LegacyTargetKind : uint32_t
{
    None = 0,
    LocalPosition = 1,
    LocalRotation = 2,
    LocalScale = 3,
    LocalEuler = 4,
    Float = 5,
    Bool = 6,
    GameObjectActive = 7,
    Custom = 8, // a generic binding written through its handler
    Int = 10,
    Discrete = 11,
    MaterialReference = 12,
    SpriteReference = 13,
    MaterialFloat = 14,
    MaterialVector = 15,
    MaterialScaleOffset = 16,
};

inline constexpr uint32_t kLegacySeed = 0x8f37154bu;
// At most this many states take the per-mask fast path.
inline constexpr size_t kMaxActiveLegacyStates = 32;
// Weights at or below this do not count.
inline constexpr float kLegacyWeightEpsilon = 0.0001f;

// The identity of one animated property; the texts are borrowed from the clip's curve record.
struct CurveKey
{
    const char* path = "";
    const RuntimeTypeRecord* type = nullptr;
    const char* attribute = "";
    int32_t scriptInstanceID = 0;
    uint32_t hash = 0;
};

uint32_t ComputeCurveKeyHash(const char* path, const char* attribute);
bool CurveKeysEqual(const CurveKey& a, const CurveKey& b);

// The keys of one rebinding.
class CurveKeySet
{
public:
    CurveKeySet();
    // The key's index; a new key gets the number of keys before it.
    int32_t Insert(const CurveKey& key);
    // -1 when absent.
    int32_t Find(const CurveKey& key) const;
    size_t size() const { return m_Count; }
    size_t GetSlotCount() const { return m_Slots.size(); }
    // Slot i's key and index, or null when the slot is empty.
    const CurveKey* GetSlot(size_t i, int32_t& index) const;

private:
    struct Slot
    {
        CurveKey key;
        int32_t index = -1;
    };
    void Grow();
    dynamic_array<Slot> m_Slots{kMemAnimation};
    size_t m_Count = 0;
};

// What the built-in binding of a renderer's material attribute gives.
struct MaterialCurveAttribute
{
    uint32_t materialIndex = 0;
    core::string propertyName{kMemAnimation};
    LegacyTargetKind kind = LegacyTargetKind::None;
    uint32_t component = 0;
};
// Parses "[n].name", "name", "name.x" ... (see the .cpp for the component letters). The material
// index takes at most 9 decimal digits. False leaves the key unbound.
bool ParseMaterialCurveAttribute(const char* attribute, MaterialCurveAttribute& out);
// The transform attribute's kind, None for any other attribute.
LegacyTargetKind TransformAttributeKind(const char* attribute);

// One entry of the bound-curve table.
struct LegacyCurveTarget
{
    // Bits 0-4 the kind; for the material kinds bits 5-28 the property name ID and bits 29-31 the
    // component.
    uint32_t kindWord = 0;
    uint32_t materialIndex = 0;
    BoundProperty bound; // the generic binding's result for field and custom kinds
    Object* target = nullptr;
    int32_t targetInstanceID = 0;
    uint32_t activeMask = 0;

    LegacyTargetKind GetKind() const { return static_cast<LegacyTargetKind>(kindWord & 0x1f); }
    int32_t GetPropertyNameID() const { return static_cast<int32_t>((kindWord >> 5) & 0xffffff); }
    uint32_t GetComponent() const { return kindWord >> 29; }
};
uint32_t PackMaterialKindWord(LegacyTargetKind kind, int32_t propertyNameID, uint32_t component);

// Weights of count states for the states whose bit is set in mask (see the header comment). Scratch
// storage comes from the temporary allocator from 500 states on.
void ComputeStateWeights(AnimationState* const* states, size_t count, float* weights, uint32_t mask);
// The same with one flag per state in place of the mask (any number of states).
void ComputeStateWeightsFor(AnimationState* const* states, size_t count, const bool* takesPart,
                            float* weights);

// Short-arc quaternion sum: a value pointing away from the running sum is negated before adding.
void AccumulateQuaternion(Quaternionf& sum, const Quaternionf& value, float weight);
// The sum normalised, identity when its length is below 0.00001.
Quaternionf FinishQuaternionBlend(const Quaternionf& sum);
// The rotation an additive state of factor w (clamped to [0, 1]) adds: from its first key r to v.
Quaternionf AdditiveRotationDelta(const Quaternionf& reference, const Quaternionf& value, float w);
// An Euler curve's value in degrees as a rotation (order 4).
Quaternionf LegacyEulerToQuaternion(const Vector3f& degrees);

// Writes a blended value to a target that is not a transform kind. False when a material target has no
// material instance at its index.
bool WriteFloatTarget(const LegacyCurveTarget& target, float value);

// The binding and blending state a legacy animation component holds.
class LegacyCurveBinder
{
public:
    LegacyCurveBinder() = default;
    LegacyCurveBinder(const LegacyCurveBinder&) = delete;
    LegacyCurveBinder& operator=(const LegacyCurveBinder&) = delete;

    // Rebuilds the table over the root's hierarchy from the states' clips and gives every state a new
    // owned curve array. A null root only clears the active count.
    void RebindCurves(Transform* root, AnimationState* const* states, size_t count);
    // False when a target was found destroyed: the table is then discarded (rebind before sampling).
    bool ValidateTargets();
    // False when more than 32 states would be active (BlendAllStates then).
    bool UpdateActiveStates(AnimationState* const* states, size_t count);
    void BlendActiveStates();
    void BlendAllStates(AnimationState* const* states, size_t count);
    void ApplyAdditiveStates(AnimationState* const* states, size_t count);
    // The whole sample step after the rebinding: active or all states, then additive ones.
    void Blend(AnimationState* const* states, size_t count);

    void Clear();
    bool IsEmpty() const { return m_Targets.empty(); }
    const dynamic_array<LegacyCurveTarget>& GetTargets() const { return m_Targets; }
    size_t GetActiveCount() const { return m_ActiveCount; }
    void ResetActiveCount() { m_ActiveCount = 0; }
    AnimationState* GetActiveState(size_t i) const { return m_Active[i]; }
    // Transforms that received transform curves and had no marked ancestor at the last rebinding.
    const dynamic_array<Transform*>& GetAffectedRoots() const { return m_AffectedRoots; }

private:
    // Blends the target over the states with their weights (only states whose curve is not null).
    void BlendTarget(LegacyCurveTarget& target, size_t index, AnimationState* const* states,
                     const float* weights, size_t count, Object*& remembered);

    dynamic_array<LegacyCurveTarget> m_Targets{kMemAnimation};
    dynamic_array<Transform*> m_AffectedRoots{kMemAnimation};
    AnimationState* m_Active[kMaxActiveLegacyStates] = {};
    size_t m_ActiveCount = 0;
};
