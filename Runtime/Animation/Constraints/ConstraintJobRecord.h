#pragma once
// Constraint job records: the plain value the constraint manager builds from one active constraint
// component each frame, so the parallel solve (ConstraintSolve.h) can read it on a worker thread
// without touching an engine object. Also the component side: ConstraintBehaviour, the abstract
// behaviour every constraint class derives from, with the queries the builders and the manager read.
//
// Ownership: a record owns its four arrays (default dynamic-array label); copying a record copies
// them. A record lives for one group of one frame.
//
// Threads: the builders run on the main thread (they resolve object references); a finished record
// is read-only data any thread may read.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/DynamicArray.h"

class Transform;

// The kind code stored in a record.
enum class ConstraintKind : int32_t
{
    kPosition = 1,
    kRotation = 2,
    kScale = 3,
    kParent = 4,
    kNoOutput = 5, // no builder makes it; the solve leaves such a record without output
    kAim = 6,      // aim and look-at constraints
};

// What a constraint evaluates: 0 normal (at rest always, offset and axis masks only when locked);
// 1 neither at-rest value nor offset, all axes; 2 as 1 at full weight; 3 the offset but no at-rest
// value, all axes.
enum class ConstraintEvaluationMode : int32_t
{
    kNormal = 0,
    kNoRestNoOffset = 1,
    kFullWeight = 2,
    kOffsetOnly = 3,
};

// Where an aim constraint's roll reference comes from. A stored value outside 0..4 behaves as
// kSceneUp.
enum class ConstraintWorldUpType : int32_t
{
    kSceneUp = 0,          // (0, 1, 0)
    kObjectUp = 1,         // the direction from the constrained transform to the world-up object
    kObjectRotationUp = 2, // worldUpVector turned by the world-up object's world rotation
    kVector = 3,           // worldUpVector as it is
    kNone = 4,             // no roll correction
};

// Axis bits of the masks: bit 0 X, bit 1 Y, bit 2 Z.
inline constexpr int32_t kConstraintAxisX = 1;
inline constexpr int32_t kConstraintAxisY = 2;
inline constexpr int32_t kConstraintAxisZ = 4;
inline constexpr int32_t kConstraintAllAxes = 7;

struct ConstraintSource
{
    PPtr<Transform> sourceTransform;
    float weight = 1.0f;
};

struct alignas(16) ConstraintJobRecord
{
    ConstraintKind kind = ConstraintKind::kNoOutput;
    Vector3f translationAtRest{0.0f, 0.0f, 0.0f};
    Vector3f rotationAtRest{0.0f, 0.0f, 0.0f}; // Euler degrees
    Vector3f scaleAtRest{1.0f, 1.0f, 1.0f};
    Vector3f translationOffset{0.0f, 0.0f, 0.0f};
    Vector3f rotationOffset{0.0f, 0.0f, 0.0f}; // Euler degrees
    Vector3f scaleOffset{1.0f, 1.0f, 1.0f};
    float weight = 0.0f;
    int32_t translationAxes = 0;
    int32_t rotationAxes = 0;
    int32_t scaleAxes = 0;
    alignas(16) Vector4f aimVector{0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) Vector4f upVector{0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) Vector4f worldUpVector{0.0f, 0.0f, 0.0f, 0.0f};
    TransformAccess worldUpObject{};
    ConstraintWorldUpType worldUpType = ConstraintWorldUpType::kSceneUp;
    dynamic_array<TransformAccess> sources{kMemDynamicArray};
    dynamic_array<float> sourceWeights{kMemDynamicArray};
    dynamic_array<Vector3f> sourceTranslationOffsets{kMemDynamicArray};
    dynamic_array<Vector3f> sourceRotationOffsets{kMemDynamicArray}; // Euler degrees
    TransformAccess constrained{};
};

// The component every constraint class derives from. The six classes are told apart by their
// registered class (PositionConstraint, RotationConstraint, ScaleConstraint, ParentConstraint,
// AimConstraint, LookAtConstraint); each answers the common queries and the per-class values its
// builder reads. A constraint joins the constraint manager while it is enabled and its game object
// is active (sort key 0).
class ConstraintBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstraintBehaviour, Behaviour)
public:
    ConstraintBehaviour(MemLabelId label, ObjectCreationMode mode);

    // Common to the six classes.
    virtual float GetWeight() const = 0;
    virtual bool IsConstraintActive() const = 0;
    virtual bool IsLocked() const = 0;
    virtual ConstraintEvaluationMode GetEvaluationMode() const = 0;
    virtual const dynamic_array<ConstraintSource>& GetSources() const = 0;

    // Position: translation; rotation, aim and look-at: Euler degrees; scale: scale.
    virtual Vector3f GetAtRest() const { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Vector3f GetOffset() const { return Vector3f(0.0f, 0.0f, 0.0f); }
    // Bits 0-2 the axes of the class's channel; the parent class adds the rotation axes in 3-5.
    virtual int32_t GetAxisBits() const { return kConstraintAllAxes; }
    // Parent.
    virtual Vector3f GetTranslationAtRest() const { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Vector3f GetRotationAtRest() const { return Vector3f(0.0f, 0.0f, 0.0f); }
    // One entry per source (Euler degrees for the rotations); null when the class has none.
    virtual const dynamic_array<Vector3f>* GetTranslationOffsets() const { return nullptr; }
    virtual const dynamic_array<Vector3f>* GetRotationOffsets() const { return nullptr; }
    // Aim (up vector also look-at).
    virtual Vector3f GetAimVector() const { return Vector3f(0.0f, 0.0f, 1.0f); }
    virtual Vector3f GetUpVector() const { return Vector3f(0.0f, 1.0f, 0.0f); }
    virtual Vector3f GetWorldUpVector() const { return Vector3f(0.0f, 1.0f, 0.0f); }
    virtual ConstraintWorldUpType GetWorldUpType() const { return ConstraintWorldUpType::kSceneUp; }
    // Aim and look-at.
    virtual PPtr<Transform> GetWorldUpObject() const { return PPtr<Transform>(); }
    // Look-at: whether the world-up object gives the roll reference.
    virtual bool GetUseUpObject() const { return false; }

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    BehaviourListNode m_ManagerNode;
};

// The axis masks of a component, 0 to 7 (one bit per axis). GetConstraintAxisMask: the axes of the class's
// channel (bits 0-2); of the parent class's two masks, GetConstraintFirstAxisMask gives the translation
// axes (bits 0-2) and GetConstraintSecondAxisMask the rotation axes (bits 3-5).
int32_t GetConstraintAxisMask(const ConstraintBehaviour& constraint);
int32_t GetConstraintFirstAxisMask(const ConstraintBehaviour& constraint);
int32_t GetConstraintSecondAxisMask(const ConstraintBehaviour& constraint);

// Each fills `record` afresh from one component (main thread).
void BuildPositionConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint);
void BuildRotationConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint);
void BuildScaleConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint);
void BuildParentConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint);
void BuildAimConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint);
void BuildLookAtConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint);
