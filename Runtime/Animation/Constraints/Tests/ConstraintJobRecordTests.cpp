/*
 * Checks what the record builders copy out of a constraint component before any solving takes
 * place. Each test sets fields on a component attached to a scene node, calls the builder for its
 * kind and compares the resulting record with literal values or with the component's own fields.
 * The recurring questions are how lock state and evaluation mode decide between a component's
 * value and a neutral default, and how per-source arrays stay aligned. No solve or manager update
 * runs here, so the nodes serve only as constrained objects, sources and up objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Animation/Constraints/ConstraintJobRecord.h"
#include "Runtime/Animation/Constraints/Tests/ConstraintTestSupport.h"

namespace
{
class ConstraintRecordTest : public ConstraintSceneTest
{
protected:
    // The base set-up runs before the nodes are made, so a node added here must stay below that
    // call.
    void SetUp() override
    {
        ConstraintSceneTest::SetUp();
        owner = Node("Owner", nullptr, Vector3f(1, 2, 3));
        source = Node("Source", nullptr, Vector3f(4, 0, 0));
    }
    Transform* owner = nullptr;
    Transform* source = nullptr;
};

// Compares component by component with gtest's tolerance of 4 units in the last place. The checks
// are non-fatal, so one failure still reports the remaining components.
void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

TEST_F(ConstraintRecordTest, PositionWeightIsClampedUnlessFullWeightMode)
{
    // NaN fails every ordered comparison, so a clamp can let it through depending on how it is
    // written. The table pins the result to 0, and a stored NaN would fail the check because it
    // equals nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float weight;
        ConstraintEvaluationMode mode;
        float stored;
    } cases[] = {
        {1.7f, ConstraintEvaluationMode::kNormal, 1.0f},
        {-0.2f, ConstraintEvaluationMode::kNormal, 0.0f},
        {0.25f, ConstraintEvaluationMode::kNormal, 0.25f},
        {nan, ConstraintEvaluationMode::kNormal, 0.0f},
        {0.0f, ConstraintEvaluationMode::kFullWeight, 1.0f},
        {-3.0f, ConstraintEvaluationMode::kFullWeight, 1.0f},
        {0.4f, ConstraintEvaluationMode::kOffsetOnly, 0.4f},
    };
    PositionConstraint* c = AddConstraint<PositionConstraint>(owner, "p");
    for (const Case& test : cases)
    {
        // One component serves all the cases, so both weight and mode must be set each round or a
        // value from the previous case would carry over.
        c->weight = test.weight;
        c->mode = test.mode;
        ConstraintJobRecord record;
        BuildPositionConstraintRecord(record, *c);
        // Exact equality is intended: the stored value is either a clamp limit or the input
        // unchanged, as with 0.25 and 0.4.
        EXPECT_EQ(record.weight, test.stored) << "weight " << test.weight << " mode " << int(test.mode);
    }
}

// The inputs are chosen to differ from the expected record: weight 1.7 must survive unclamped, and
// axis bits of 1 on a locked component must still give all rotation axes.
TEST_F(ConstraintRecordTest, LookAtKeepsItsWeightAndAimsAlongZ)
{
    LookAtConstraint* c = AddConstraint<LookAtConstraint>(owner, "l");
    c->weight = 1.7f;
    c->axisBits = 1;
    c->locked = true;
    c->upVector = Vector3f(1, 0, 0);
    for (bool useUpObject : {false, true})
    {
        c->useUpObject = useUpObject;
        ConstraintJobRecord record;
        BuildLookAtConstraintRecord(record, *c);
        EXPECT_EQ(record.kind, ConstraintKind::kAim);
        EXPECT_EQ(record.weight, 1.7f);
        EXPECT_EQ(record.rotationAxes, kConstraintAllAxes);
        EXPECT_EQ(record.aimVector.x, 0.0f);
        EXPECT_EQ(record.aimVector.y, 0.0f);
        EXPECT_EQ(record.aimVector.z, 1.0f);
        EXPECT_EQ(record.upVector.x, 1.0f);
        EXPECT_EQ(record.worldUpType,
                  useUpObject ? ConstraintWorldUpType::kObjectUp : ConstraintWorldUpType::kSceneUp);
    }
}

// The at-rest value, offset and axes by lock and mode, for the position kind.
TEST_F(ConstraintRecordTest, PositionRulesByLockAndMode)
{
    // The atRest and offset flags say whether the component's own vector is expected in the
    // record; when false, the record must hold zeros.
    struct Case
    {
        bool locked;
        ConstraintEvaluationMode mode;
        bool atRest;
        bool offset;
        // Only the locked case in normal mode narrows the axes, to 5 (X and Z); every other case
        // expects 7, all three.
        int32_t axes;
    } cases[] = {
        {false, ConstraintEvaluationMode::kNormal, true, false, 7},
        {true, ConstraintEvaluationMode::kNormal, true, true, 5},
        {true, ConstraintEvaluationMode::kNoRestNoOffset, false, false, 7},
        {true, ConstraintEvaluationMode::kFullWeight, false, false, 7},
        {false, ConstraintEvaluationMode::kOffsetOnly, false, true, 7},
        {true, ConstraintEvaluationMode::kOffsetOnly, false, true, 7},
    };
    PositionConstraint* c = AddConstraint<PositionConstraint>(owner, "p");
    c->atRest = Vector3f(1, 2, 3);
    c->offset = Vector3f(-1, -2, -3);
    // 5 | 8 is 13, and masking with 7 leaves the expected 5.
    c->axisBits = 5 | 8; // bit 3 is not a position axis
    for (const Case& test : cases)
    {
        c->locked = test.locked;
        c->mode = test.mode;
        // A fresh record for each case keeps values built for an earlier one from satisfying these
        // checks.
        ConstraintJobRecord record;
        BuildPositionConstraintRecord(record, *c);
        // ExpectVector reports failures at its own lines, so the trace is what identifies the
        // failing case.
        SCOPED_TRACE(testing::Message() << "locked " << test.locked << " mode " << int(test.mode));
        EXPECT_EQ(record.kind, ConstraintKind::kPosition);
        ExpectVector(record.translationAtRest, test.atRest ? c->atRest : Vector3f(0, 0, 0));
        ExpectVector(record.translationOffset, test.offset ? c->offset : Vector3f(0, 0, 0));
        EXPECT_EQ(record.translationAxes, test.axes);
        EXPECT_EQ(record.rotationAxes, 0);
        EXPECT_EQ(record.scaleAxes, 0);
        // A position record still carries scale fields, and their neutral value is one rather than
        // zero.
        ExpectVector(record.scaleAtRest, Vector3f(1, 1, 1));
        ExpectVector(record.scaleOffset, Vector3f(1, 1, 1));
    }
}

TEST_F(ConstraintRecordTest, LookAtTakesItsAtRestOnlyWhenLocked)
{
    LookAtConstraint* c = AddConstraint<LookAtConstraint>(owner, "l");
    c->atRest = Vector3f(10, 20, 30);
    ConstraintJobRecord record;
    BuildLookAtConstraintRecord(record, *c);
    ExpectVector(record.rotationAtRest, Vector3f(0, 0, 0));
    c->locked = true;
    // Rebuilding into the same record also shows that the builder overwrites the zeros left by the
    // first call.
    BuildLookAtConstraintRecord(record, *c);
    ExpectVector(record.rotationAtRest, Vector3f(10, 20, 30));
}

TEST_F(ConstraintRecordTest, ScaleDefaultsAreOnes)
{
    // At-rest 2 and offset 3 differ from each other and from the default 1, so swapped or ignored
    // fields show up.
    ScaleConstraint* c = AddConstraint<ScaleConstraint>(owner, "s");
    c->atRest = Vector3f(2, 2, 2);
    c->offset = Vector3f(3, 3, 3);
    c->mode = ConstraintEvaluationMode::kNoRestNoOffset;
    ConstraintJobRecord record;
    BuildScaleConstraintRecord(record, *c);
    EXPECT_EQ(record.kind, ConstraintKind::kScale);
    ExpectVector(record.scaleAtRest, Vector3f(1, 1, 1));
    ExpectVector(record.scaleOffset, Vector3f(1, 1, 1));
    c->mode = ConstraintEvaluationMode::kNormal;
    c->locked = true;
    BuildScaleConstraintRecord(record, *c);
    ExpectVector(record.scaleAtRest, Vector3f(2, 2, 2));
    ExpectVector(record.scaleOffset, Vector3f(3, 3, 3));
    EXPECT_EQ(record.scaleAxes, kConstraintAllAxes);
}

// Offsets are matched by a source's index in the component, not by its place in the record.
// Dropping entry 1 moves the third source to record slot 1, yet it must keep translation offset 3,
// not 2. Its rotation offset would be entry 2 of a two-entry list, so zero is expected.
TEST_F(ConstraintRecordTest, SourcesSkipUnresolvedEntriesAndOffsetsPairWithThem)
{
    Transform* other = Node("Other", nullptr, Vector3f(0, 5, 0));
    Transform* doomed = Node("Doomed");
    ParentConstraint* c = AddConstraint<ParentConstraint>(owner, "parent");
    c->AddSource(source, 0.5f);
    c->AddSource(doomed, 0.7f);
    c->AddSource(other, 0.25f);
    c->translationOffsets = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)};
    c->rotationOffsets = {Vector3f(0, 10, 0), Vector3f(0, 20, 0)}; // one short: the missing entry is zero
    c->sources[1].sourceTransform = PPtr<Transform>();             // no longer resolves

    ConstraintJobRecord record;
    BuildParentConstraintRecord(record, *c);
    // These size checks are fatal because the indexed reads below would run past the end of a
    // shorter array.
    ASSERT_EQ(record.sources.size(), 2u);
    ASSERT_EQ(record.sourceWeights.size(), 2u);
    ASSERT_EQ(record.sourceTranslationOffsets.size(), 2u);
    ASSERT_EQ(record.sourceRotationOffsets.size(), 2u);
    EXPECT_EQ(record.sources[0], TransformGetTransformAccess(*source));
    EXPECT_EQ(record.sources[1], TransformGetTransformAccess(*other));
    EXPECT_EQ(record.sourceWeights[0], 0.5f);
    EXPECT_EQ(record.sourceWeights[1], 0.25f);
    ExpectVector(record.sourceTranslationOffsets[0], Vector3f(1, 0, 0));
    ExpectVector(record.sourceTranslationOffsets[1], Vector3f(3, 0, 0));
    ExpectVector(record.sourceRotationOffsets[0], Vector3f(0, 10, 0));
    ExpectVector(record.sourceRotationOffsets[1], Vector3f(0, 0, 0));
    EXPECT_EQ(record.constrained, TransformGetTransformAccess(*owner));
    EXPECT_EQ(record.sources.get_memory_label().identifier, kMemDynamicArray.identifier);
}

TEST_F(ConstraintRecordTest, OtherKindsGetZeroSourceOffsets)
{
    // Translation offsets set on a rotation constraint must not reach the record, but both offset
    // arrays still need one zero entry per source.
    RotationConstraint* c = AddConstraint<RotationConstraint>(owner, "r");
    c->AddSource(source, 1.0f);
    c->AddSource(owner, 2.0f);
    c->translationOffsets = {Vector3f(1, 1, 1), Vector3f(1, 1, 1)};
    ConstraintJobRecord record;
    BuildRotationConstraintRecord(record, *c);
    ASSERT_EQ(record.sourceTranslationOffsets.size(), 2u);
    ASSERT_EQ(record.sourceRotationOffsets.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        ExpectVector(record.sourceTranslationOffsets[i], Vector3f(0, 0, 0));
        ExpectVector(record.sourceRotationOffsets[i], Vector3f(0, 0, 0));
    }
}

TEST_F(ConstraintRecordTest, ParentAxesComeFromBothBitGroups)
{
    ParentConstraint* c = AddConstraint<ParentConstraint>(owner, "parent");
    // The low three bits, 011, give the translation mask 3; the next three, 110, give the rotation
    // mask 6.
    c->axisBits = 0b110011; // translation X and Y, rotation Y and Z
    c->locked = true;
    c->translationAtRest = Vector3f(1, 2, 3);
    c->rotationAtRest = Vector3f(4, 5, 6);
    EXPECT_EQ(GetConstraintAxisMask(*c), 3);
    EXPECT_EQ(GetConstraintFirstAxisMask(*c), 3);
    EXPECT_EQ(GetConstraintSecondAxisMask(*c), 6);
    ConstraintJobRecord record;
    BuildParentConstraintRecord(record, *c);
    EXPECT_EQ(record.kind, ConstraintKind::kParent);
    EXPECT_EQ(record.translationAxes, 3);
    EXPECT_EQ(record.rotationAxes, 6);
    ExpectVector(record.translationAtRest, Vector3f(1, 2, 3));
    ExpectVector(record.rotationAtRest, Vector3f(4, 5, 6));
    // Parent records expect a zero scale offset here, unlike the ones found in position records.
    ExpectVector(record.scaleOffset, Vector3f(0, 0, 0));
    c->locked = false;
    // Unlocked, both masks open to 7 although axisBits is unchanged.
    BuildParentConstraintRecord(record, *c);
    EXPECT_EQ(record.translationAxes, 7);
    EXPECT_EQ(record.rotationAxes, 7);
}

TEST_F(ConstraintRecordTest, AimCopiesItsVectorsAndWorldUpObject)
{
    Transform* up = Node("Up", nullptr, Vector3f(0, 9, 0));
    AimConstraint* c = AddConstraint<AimConstraint>(owner, "aim");
    c->aimVector = Vector3f(1, 0, 0);
    c->upVector = Vector3f(0, 0, 1);
    c->worldUpVector = Vector3f(0, -1, 0);
    c->worldUpType = ConstraintWorldUpType::kVector;
    c->worldUpObject = PPtr<Transform>(up);
    c->atRest = Vector3f(0, 90, 0);
    ConstraintJobRecord record;
    BuildAimConstraintRecord(record, *c);
    EXPECT_EQ(record.kind, ConstraintKind::kAim);
    EXPECT_EQ(record.aimVector.x, 1.0f);
    EXPECT_EQ(record.upVector.z, 1.0f);
    EXPECT_EQ(record.worldUpVector.y, -1.0f);
    EXPECT_EQ(record.worldUpType, ConstraintWorldUpType::kVector);
    EXPECT_EQ(record.worldUpObject, TransformGetTransformAccess(*up));
    ExpectVector(record.rotationAtRest, Vector3f(0, 90, 0));
    // The record still holds the earlier up object, so a null hierarchy afterwards proves that an
    // empty reference clears it.
    c->worldUpObject = PPtr<Transform>();
    BuildAimConstraintRecord(record, *c);
    EXPECT_EQ(record.worldUpObject.hierarchy, nullptr);
}

TEST_F(ConstraintRecordTest, CopiesOwnTheirArrays)
{
    PositionConstraint* c = AddConstraint<PositionConstraint>(owner, "p");
    c->AddSource(source, 1.0f);
    ConstraintJobRecord record;
    BuildPositionConstraintRecord(record, *c);
    ConstraintJobRecord copy = record;
    // Writing to the original after copying exposes shared storage: the copy must still read 1,
    // not 9.
    record.sourceWeights[0] = 9.0f;
    EXPECT_EQ(copy.sourceWeights[0], 1.0f);
    EXPECT_NE(copy.sources.data(), record.sources.data());
}
} // namespace
