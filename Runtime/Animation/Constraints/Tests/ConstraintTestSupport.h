#pragma once
// Test support for the constraint tests: six component classes registered under the constraint
// class names, every query a plain field, and a fixture with game objects and transforms. Each
// constraint records its name in gBuilt when a builder reads it (GetEvaluationMode is read exactly
// once per build), so tests see the order the manager evaluates in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Constraints/ConstraintJobRecord.h"
#include "Runtime/Animation/Constraints/ConstraintManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/RuntimeStatic.h"

inline std::vector<std::string> gBuilt;

class TestConstraint : public ConstraintBehaviour
{
    DECLARE_OBJECT_CLASS(TestConstraint, ConstraintBehaviour)
public:
    TestConstraint(MemLabelId label, ObjectCreationMode mode) : ConstraintBehaviour(label, mode) {}

    float GetWeight() const override { return weight; }
    bool IsConstraintActive() const override { return active; }
    bool IsLocked() const override { return locked; }
    ConstraintEvaluationMode GetEvaluationMode() const override
    {
        gBuilt.push_back(name);
        return mode;
    }
    const dynamic_array<ConstraintSource>& GetSources() const override { return sources; }
    Vector3f GetAtRest() const override { return atRest; }
    Vector3f GetOffset() const override { return offset; }
    int32_t GetAxisBits() const override { return axisBits; }
    Vector3f GetTranslationAtRest() const override { return translationAtRest; }
    Vector3f GetRotationAtRest() const override { return rotationAtRest; }
    const dynamic_array<Vector3f>* GetTranslationOffsets() const override { return &translationOffsets; }
    const dynamic_array<Vector3f>* GetRotationOffsets() const override { return &rotationOffsets; }
    Vector3f GetAimVector() const override { return aimVector; }
    Vector3f GetUpVector() const override { return upVector; }
    Vector3f GetWorldUpVector() const override { return worldUpVector; }
    ConstraintWorldUpType GetWorldUpType() const override { return worldUpType; }
    PPtr<Transform> GetWorldUpObject() const override { return worldUpObject; }
    bool GetUseUpObject() const override { return useUpObject; }

    void AddSource(Transform* transform, float sourceWeight)
    {
        ConstraintSource source;
        source.sourceTransform = PPtr<Transform>(transform);
        source.weight = sourceWeight;
        sources.push_back(source);
    }

    std::string name;
    float weight = 1.0f;
    bool active = true;
    bool locked = false;
    ConstraintEvaluationMode mode = ConstraintEvaluationMode::kNormal;
    dynamic_array<ConstraintSource> sources{kMemDynamicArray};
    Vector3f atRest{0.0f, 0.0f, 0.0f};
    Vector3f offset{0.0f, 0.0f, 0.0f};
    int32_t axisBits = kConstraintAllAxes;
    Vector3f translationAtRest{0.0f, 0.0f, 0.0f};
    Vector3f rotationAtRest{0.0f, 0.0f, 0.0f};
    dynamic_array<Vector3f> translationOffsets{kMemDynamicArray};
    dynamic_array<Vector3f> rotationOffsets{kMemDynamicArray};
    Vector3f aimVector{0.0f, 0.0f, 1.0f};
    Vector3f upVector{0.0f, 1.0f, 0.0f};
    Vector3f worldUpVector{0.0f, 1.0f, 0.0f};
    ConstraintWorldUpType worldUpType = ConstraintWorldUpType::kSceneUp;
    PPtr<Transform> worldUpObject;
    bool useUpObject = false;
};

#define CONSTRAINT_TEST_CLASS(Name)                                                                          \
    class Name final : public TestConstraint                                                                 \
    {                                                                                                        \
        DECLARE_OBJECT_CLASS(Name, TestConstraint)                                                           \
    public:                                                                                                  \
        Name(MemLabelId label, ObjectCreationMode mode) : TestConstraint(label, mode) {}                     \
    };
CONSTRAINT_TEST_CLASS(PositionConstraint)
CONSTRAINT_TEST_CLASS(RotationConstraint)
CONSTRAINT_TEST_CLASS(ScaleConstraint)
CONSTRAINT_TEST_CLASS(ParentConstraint)
CONSTRAINT_TEST_CLASS(AimConstraint)
CONSTRAINT_TEST_CLASS(LookAtConstraint)
#undef CONSTRAINT_TEST_CLASS

// Registers the object model, transforms, behaviours and (unless told otherwise) the constraint
// classes; builds game objects with transforms.
class ConstraintSceneTest : public ::testing::Test
{
protected:
    void SetUpScene(bool registerConstraintClasses);
    void SetUp() override { SetUpScene(true); }
    void TearDown() override;

    template <class T>
    T* Produce()
    {
        return static_cast<T*>(ProduceObjectFromType(Object::GetClassRuntimeType(), T::GetClassRuntimeType(),
                                                     0, kMemBaseObject, kCreateObjectDefault));
    }
    // A game object (active unless told otherwise) with a transform at a local position below parent.
    Transform* Node(const char* name, Transform* parent = nullptr,
                    const Vector3f& position = Vector3f(0, 0, 0), bool activate = true);
    template <class T>
    T* AddConstraint(Transform* node, const char* name)
    {
        T* constraint = Produce<T>();
        constraint->name = name;
        EXPECT_TRUE(GameObjectAddComponentInternal(node->GetGameObject(), constraint));
        return constraint;
    }
    // The names the builders read since the last call, joined with spaces.
    static std::string TakeBuilt();
    // Components first (detached), then game objects and the rest.
    static void DeleteAllObjects();
};
