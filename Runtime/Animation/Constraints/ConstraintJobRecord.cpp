/*
 * Turns one constraint component into a ConstraintJobRecord, a plain value the solve can read
 * without going back to the component. Each public builder resets the record, derives from the
 * lock state and evaluation mode which values may be copied, then sets weight and axis masks and
 * finally resolves the transforms. Position, rotation and scale go through one shared helper;
 * parent, aim and look-at have their own sequence, and the last two also resolve a world-up
 * object. The reset has to come first, because the later steps append to the arrays, read the
 * record's kind and leave fields alone when there is nothing to store.
 */
#include "Runtime/Animation/Constraints/ConstraintJobRecord.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

// The class is abstract and joins the type registry only where constraint classes are registered;
// the player registers none.
IMPLEMENT_OBJECT_CLASS(ConstraintBehaviour, 9740, "", kObjectClassAbstract)

ConstraintBehaviour::ConstraintBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ManagerNode(this)
{
}

int32_t GetConstraintAxisMask(const ConstraintBehaviour& constraint)
{
    return constraint.GetAxisBits() & kConstraintAllAxes;
}

int32_t GetConstraintFirstAxisMask(const ConstraintBehaviour& constraint)
{
    return constraint.GetAxisBits() & kConstraintAllAxes;
}

// Moves bits 3-5 down to 0-2, so both parent masks use the same X, Y, Z bit values. With axis bits
// 43 (binary 101011) the first mask is 43 & 7 = 3, X and Y, and the second is 5 & 7 = 5, X and Z.
int32_t GetConstraintSecondAxisMask(const ConstraintBehaviour& constraint)
{
    return (constraint.GetAxisBits() >> 3) & kConstraintAllAxes;
}

namespace
{
// The access of a transform the solve may read: one with a hierarchy and a slot inside it.
bool UsableAccess(const Transform* transform, TransformAccess& out)
{
    if (transform == nullptr)
        return false;
    // The hierarchy is tested for null before the slot check, which receives it as an argument.
    const TransformAccess access = TransformGetTransformAccess(*transform);
    if (access.hierarchy == nullptr || !TransformHierarchyIsValidSlot(access.hierarchy, access.index))
        return false;
    // Written only on success, so on failure the caller's value stays as it was; callers that
    // ignore the result rely on the default access set by the reset.
    out = access;
    return true;
}

// Lock state and evaluation mode read once per build, with the decisions that follow from them. A
// locked constraint in normal mode takes at-rest value, offset and its own axes; an unlocked one
// in normal mode takes the at-rest value alone. Offset-only mode takes the offset whether locked
// or not.
struct BuildRules
{
    bool locked;
    ConstraintEvaluationMode mode;

    bool TakesAtRest() const { return mode == ConstraintEvaluationMode::kNormal; }
    bool TakesOffset() const
    {
        return (locked && mode == ConstraintEvaluationMode::kNormal) ||
               mode == ConstraintEvaluationMode::kOffsetOnly;
    }
    bool TakesAxes() const { return locked && mode == ConstraintEvaluationMode::kNormal; }
};

BuildRules RulesOf(const ConstraintBehaviour& constraint)
{
    return BuildRules{constraint.IsLocked(), constraint.GetEvaluationMode()};
}

// Gives a weight in 0 to 1: 1.7 becomes 1, -0.2 becomes 0, and 0.4 passes unchanged. Full-weight
// mode returns 1 before the component's weight is read.
float ClampedWeight(const ConstraintBehaviour& constraint, const BuildRules& rules)
{
    if (rules.mode == ConstraintEvaluationMode::kFullWeight)
        return 1.0f;
    const float weight = constraint.GetWeight();
    // Written as a negated comparison because every comparison with NaN is false; a plain `weight
    // <= 0.0f` would let NaN through to the line below, which would then return 1.
    if (!(weight > 0.0f)) // also not a number
        return 0.0f;
    return weight < 1.0f ? weight : 1.0f;
}

// Every field back to its default, the kind set, the arrays empty.
void ResetRecord(ConstraintJobRecord& record, ConstraintKind kind)
{
    record.kind = kind;
    record.translationAtRest = Vector3f(0.0f, 0.0f, 0.0f);
    record.rotationAtRest = Vector3f(0.0f, 0.0f, 0.0f);
    record.scaleAtRest = Vector3f(1.0f, 1.0f, 1.0f);
    record.translationOffset = Vector3f(0.0f, 0.0f, 0.0f);
    record.rotationOffset = Vector3f(0.0f, 0.0f, 0.0f);
    // The parent kind starts from a zero scale offset, unlike the header's default of one that the
    // other kinds get.
    record.scaleOffset =
        kind == ConstraintKind::kParent ? Vector3f(0.0f, 0.0f, 0.0f) : Vector3f(1.0f, 1.0f, 1.0f);
    record.weight = 0.0f;
    // A zero mask stays on each channel the builder does not drive; builders overwrite only the
    // masks of their own channels.
    record.translationAxes = 0;
    record.rotationAxes = 0;
    record.scaleAxes = 0;
    record.aimVector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    record.upVector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    record.worldUpVector = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    record.worldUpObject = TransformAccess{};
    record.worldUpType = ConstraintWorldUpType::kSceneUp;
    // Fresh arrays drop whatever an earlier build left, so a reused record cannot carry over old
    // sources.
    record.sources = dynamic_array<TransformAccess>(kMemDynamicArray);
    record.sourceWeights = dynamic_array<float>(kMemDynamicArray);
    record.sourceTranslationOffsets = dynamic_array<Vector3f>(kMemDynamicArray);
    record.sourceRotationOffsets = dynamic_array<Vector3f>(kMemDynamicArray);
    record.constrained = TransformAccess{};
}

// Accepts a null array as well as one shorter than the source list, so the caller needs no check
// of its own.
Vector3f OffsetAt(const dynamic_array<Vector3f>* offsets, size_t index)
{
    return offsets != nullptr && index < offsets->size() ? (*offsets)[index] : Vector3f(0.0f, 0.0f, 0.0f);
}

// The constrained transform and the resolving sources. The parent kind takes each resolving
// source's own offsets, so the four arrays pair by index; a missing offset entry counts as zero.
void FillTransforms(ConstraintJobRecord& record, const ConstraintBehaviour& constraint)
{
    // Without an owner or a usable transform, `constrained` keeps its reset value, an empty
    // access.
    if (GameObject* owner = constraint.GetGameObjectPtr())
        UsableAccess(static_cast<Transform*>(GameObjectGetTransform(*owner)), record.constrained);

    const bool parent = record.kind == ConstraintKind::kParent;
    const dynamic_array<Vector3f>* translations = parent ? constraint.GetTranslationOffsets() : nullptr;
    const dynamic_array<Vector3f>* rotations = parent ? constraint.GetRotationOffsets() : nullptr;
    const dynamic_array<ConstraintSource>& entries = constraint.GetSources();
    // Reserves for the full source count, an upper bound since unusable sources are skipped; the
    // pushes below then need no regrowth.
    record.sources.reserve(entries.size());
    record.sourceWeights.reserve(entries.size());
    record.sourceTranslationOffsets.reserve(entries.size());
    record.sourceRotationOffsets.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        TransformAccess access;
        // Skipping before any push keeps the four arrays equal in length.
        if (!UsableAccess(entries[i].sourceTransform.Get(), access))
            continue;
        record.sources.push_back(access);
        record.sourceWeights.push_back(entries[i].weight);
        // Offsets are looked up by the component's index `i`, not by the position in the record.
        // If source 0 of three does not resolve, source 1 lands in record slot 0 but still takes
        // offset entry 1.
        record.sourceTranslationOffsets.push_back(OffsetAt(translations, i));
        record.sourceRotationOffsets.push_back(OffsetAt(rotations, i));
    }
}

void FillWorldUpObject(ConstraintJobRecord& record, const ConstraintBehaviour& constraint)
{
    // An unresolved object leaves the empty access from the reset, while worldUpType keeps the
    // type the builder chose.
    UsableAccess(constraint.GetWorldUpObject().Get(), record.worldUpObject);
}

Vector4f Lanes(const Vector3f& v, float w)
{
    return Vector4f(v.x, v.y, v.z, w);
}

// Position, rotation and scale share one shape: at rest, offset and axes of one channel.
void BuildChannelRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint,
                        ConstraintKind kind, Vector3f ConstraintJobRecord::*atRest,
                        Vector3f ConstraintJobRecord::*offset, int32_t ConstraintJobRecord::*axes)
{
    ResetRecord(record, kind);
    const BuildRules rules = RulesOf(constraint);
    if (rules.TakesAtRest())
        record.*atRest = constraint.GetAtRest();
    if (rules.TakesOffset())
        record.*offset = constraint.GetOffset();
    record.weight = ClampedWeight(constraint, rules);
    // Outside locked normal mode the component's own mask is ignored and all three axes are
    // driven.
    record.*axes = rules.TakesAxes() ? GetConstraintAxisMask(constraint) : kConstraintAllAxes;
    FillTransforms(record, constraint);
}
} // namespace

void BuildPositionConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint)
{
    BuildChannelRecord(record, constraint, ConstraintKind::kPosition, &ConstraintJobRecord::translationAtRest,
                       &ConstraintJobRecord::translationOffset, &ConstraintJobRecord::translationAxes);
}

void BuildRotationConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint)
{
    BuildChannelRecord(record, constraint, ConstraintKind::kRotation, &ConstraintJobRecord::rotationAtRest,
                       &ConstraintJobRecord::rotationOffset, &ConstraintJobRecord::rotationAxes);
}

void BuildScaleConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint)
{
    BuildChannelRecord(record, constraint, ConstraintKind::kScale, &ConstraintJobRecord::scaleAtRest,
                       &ConstraintJobRecord::scaleOffset, &ConstraintJobRecord::scaleAxes);
}

void BuildParentConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint)
{
    ResetRecord(record, ConstraintKind::kParent);
    const BuildRules rules = RulesOf(constraint);
    if (rules.TakesAtRest())
    {
        record.translationAtRest = constraint.GetTranslationAtRest();
        record.rotationAtRest = constraint.GetRotationAtRest();
    }
    // The parent's offsets are per source and come in through FillTransforms, so no single offset
    // is copied here and the lock state does not affect them.
    record.weight = ClampedWeight(constraint, rules);
    const bool axes = rules.TakesAxes();
    record.translationAxes = axes ? GetConstraintFirstAxisMask(constraint) : kConstraintAllAxes;
    record.rotationAxes = axes ? GetConstraintSecondAxisMask(constraint) : kConstraintAllAxes;
    FillTransforms(record, constraint);
}

void BuildAimConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint)
{
    ResetRecord(record, ConstraintKind::kAim);
    const BuildRules rules = RulesOf(constraint);
    if (rules.TakesAtRest())
        record.rotationAtRest = constraint.GetAtRest();
    if (rules.TakesOffset())
        record.rotationOffset = constraint.GetOffset();
    record.weight = ClampedWeight(constraint, rules);
    record.rotationAxes = rules.TakesAxes() ? GetConstraintAxisMask(constraint) : kConstraintAllAxes;
    // The three direction vectors are copied in every mode and lock state; only at-rest value,
    // offset, weight and axes depend on the rules.
    record.aimVector = Lanes(constraint.GetAimVector(), 0.0f);
    record.upVector = Lanes(constraint.GetUpVector(), 0.0f);
    record.worldUpVector = Lanes(constraint.GetWorldUpVector(), 0.0f);
    record.worldUpType = constraint.GetWorldUpType();
    FillTransforms(record, constraint);
    FillWorldUpObject(record, constraint);
}

// Yields a record of the aim kind, so the solve sees no separate look-at kind. The aim direction
// is fixed to +Z, all axes are driven, and worldUpVector stays zero because only the scene-up and
// object-up types are chosen here.
void BuildLookAtConstraintRecord(ConstraintJobRecord& record, const ConstraintBehaviour& constraint)
{
    ResetRecord(record, ConstraintKind::kAim);
    const BuildRules rules = RulesOf(constraint);
    // Stricter than the other builders: the at-rest rotation also needs the lock, so an unlocked
    // look-at in normal mode keeps the zero rotation from the reset.
    if (rules.locked && rules.TakesAtRest())
        record.rotationAtRest = constraint.GetAtRest();
    if (rules.TakesOffset())
        record.rotationOffset = constraint.GetOffset();
    record.weight = constraint.GetWeight(); // the look-at keeps its weight as it is
    record.rotationAxes = kConstraintAllAxes;
    record.aimVector = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    record.upVector = Lanes(constraint.GetUpVector(), 0.0f);
    record.worldUpType =
        constraint.GetUseUpObject() ? ConstraintWorldUpType::kObjectUp : ConstraintWorldUpType::kSceneUp;
    FillTransforms(record, constraint);
    FillWorldUpObject(record, constraint);
}
