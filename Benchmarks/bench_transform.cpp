// Transform benchmarks: the world position of a transform at depth 1, 8 and 64 walked through its
// hierarchy (Engine) against the same chain of glm affine 4×4 products (Glm); a local-position write
// that marks a 1,000-slot subtree; and 1,000 re-parentings of one transform between two trees.

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
struct LevelTRS
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

std::vector<LevelTRS> MakeLevels(size_t count)
{
    // The fixed seed gives the engine and glm cases the same chain for a given depth, so their
    // times compare like with like.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    std::vector<LevelTRS> levels(count);
    for (LevelTRS& l : levels)
    {
        l.position = Vector3f(any(random), any(random), any(random));
        // Four independent random numbers do not form a unit quaternion, hence the normalization.
        l.rotation =
            TransformNormalizeRotation(Quaternionf(any(random), any(random), any(random), any(random)));
        // Factors between 0.99 and 1.01 keep the product over a deep chain moderate: over 64
        // levels it stays between about 0.53 and 1.89.
        l.scale =
            Vector3f(1.0f + 0.01f * any(random), 1.0f + 0.01f * any(random), 1.0f + 0.01f * any(random));
    }
    return levels;
}

// A chain 0 -> 1 -> ... -> depth-1.
TransformHierarchy* MakeChain(const std::vector<LevelTRS>& levels)
{
    const size_t depth = levels.size();
    TransformHierarchy* h = TransformHierarchyCreate(depth, kMemTransform);
    // The last index is inclusive: depth 8 claims slots 0 to 7.
    TransformHierarchyClaimSlots(h, 0, static_cast<int32_t>(depth) - 1);
    for (size_t i = 0; i < depth; ++i)
    {
        // Slot 0 gets parent -1, which marks the root. A subtree size counts the slot itself, so
        // at depth 8 slot 0 holds 8 and slot 7 holds 1. The caller must destroy the returned
        // hierarchy.
        h->parentIndices[i] = static_cast<int32_t>(i) - 1;
        h->subtreeSizes[i] = static_cast<uint32_t>(depth - i);
        TransformHierarchySetLocalTRS(h, static_cast<int32_t>(i), levels[i].position, levels[i].rotation,
                                      levels[i].scale);
    }
    return h;
}

void BM_WorldPosition_Engine(benchmark::State& state)
{
    const size_t depth = static_cast<size_t>(state.range(0));
    TransformHierarchy* h = MakeChain(MakeLevels(depth));
    const TransformAccess leaf{h, static_cast<int32_t>(depth) - 1};
    for (auto _ : state)
    {
        // Passing the pointer out makes the compiler assume the hierarchy may have changed, so it
        // can't compute the position once and reuse it.
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(TransformGetPosition(leaf));
    }
    TransformHierarchyDestroy(h);
}

void BM_WorldPosition_Glm(benchmark::State& state)
{
    const std::vector<LevelTRS> levels = MakeLevels(static_cast<size_t>(state.range(0)));
    std::vector<glm::mat4> matrices;
    for (const LevelTRS& l : levels)
    {
        // The glm constructor takes w first.
        const glm::quat q(l.rotation.w, l.rotation.x, l.rotation.y, l.rotation.z);
        glm::mat4 m = glm::mat4_cast(q);
        // Scaling the rotation's columns and then setting the fourth column yields translation *
        // rotation * scale without further matrix products.
        m[0] *= l.scale.x;
        m[1] *= l.scale.y;
        m[2] *= l.scale.z;
        m[3] = glm::vec4(l.position.x, l.position.y, l.position.z, 1.0f);
        matrices.push_back(m);
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(matrices.data());
        // Multiplies from root to leaf, so the fourth column ends as the leaf's world position.
        // Depth 64 costs 63 products, while depth 1 only copies a matrix.
        glm::mat4 m = matrices[0];
        for (size_t i = 1; i < matrices.size(); ++i)
            m = m * matrices[i];
        benchmark::DoNotOptimize(m[3]);
    }
}

void BM_SetLocalPosition_Engine(benchmark::State& state)
{
    constexpr size_t kNodes = 1000;
    TransformHierarchy* h = TransformHierarchyCreate(kNodes, kMemTransform);
    TransformHierarchyClaimSlots(h, 0, kNodes - 1);
    for (size_t i = 0; i < kNodes; ++i)
    {
        // A flat tree: slot 0 is the root with subtree size 1000, and the other 999 slots are its
        // direct children with size 1.
        h->parentIndices[i] = i == 0 ? -1 : 0;
        h->subtreeSizes[i] = i == 0 ? kNodes : 1;
        // With all 64 interest bits set, every slot matches both system bits assigned below.
        h->interestMasks[i] = ~uint64_t(0);
    }
    h->systemMasks[kSystemMaskPosition] = 1;
    h->systemMasks[kSystemMaskLocal] = 2;
    float x = 0.0f;
    for (auto _ : state)
    {
        // Moves the value on, so that the write is a change of position and not a repeat of the
        // stored one.
        x += 1.0f;
        TransformSetLocalPositionWithOptions(TransformAccess{h, 0}, Vector3f(x, 0, 0), 0);
        // Reads the last slot of the subtree, the far end of the marking.
        benchmark::DoNotOptimize(h->changedMasks[kNodes - 1]);
    }
    TransformHierarchyDestroy(h);
}

void BM_SetParent_Engine(benchmark::State& state)
{
    // The tables must exist before classes are registered, and the types must be initialized
    // before the first object is produced. The end of the function undoes this in reverse, after
    // the last object is gone.
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    Component::RegisterClass("Core");
    GameObject::RegisterGameObjectClass("Core");
    Transform::RegisterTransformClass("Core");
    InitializeAllRuntimeTypes();
    CallRuntimeTypeInitializers();
    std::vector<Object*> objects;
    auto node = [&objects](Transform* parent)
    {
        GameObject* go = static_cast<GameObject*>(
            ProduceObjectFromType(Object::GetClassRuntimeType(), GameObject::GetClassRuntimeType(), 0,
                                  kMemBaseObject, kCreateObjectDefault));
        Transform* t = static_cast<Transform*>(ProduceObjectFromType(Object::GetClassRuntimeType(),
                                                                     Transform::GetClassRuntimeType(), 0,
                                                                     kMemBaseObject, kCreateObjectDefault));
        t->Reset();
        GameObjectAddComponentInternal(*go, t);
        if (parent != nullptr)
            TransformSetParent(*t, parent, TransformSetParentMode::kLocalPositionStays);
        // The transform is stored before its game object, so the backward deletion below reaches
        // the game object first.
        objects.push_back(t);
        objects.push_back(go);
        return t;
    };
    Transform* a = node(nullptr);
    Transform* b = node(nullptr);
    for (int i = 0; i < 16; ++i)
    {
        node(a);
        node(b);
    }
    // The moved transform has one child, so each re-parenting carries a subtree of two.
    Transform* moving = node(a);
    node(moving);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            TransformSetParent(*moving, i % 2 == 0 ? b : a, TransformSetParentMode::kWorldPositionStays);
    state.SetItemsProcessed(state.iterations() * 1000);
    // Deletes newest first, so children go before the parents created ahead of them. The test
    // precedes the decrement, which ends the unsigned loop at index 0.
    for (size_t i = objects.size(); i-- > 0;)
        DeleteObjectInternal(objects[i]);
    CallRuntimeTypeCleanups();
    DestroyObjectTablesAndTypeRegistry();
}
} // namespace

// The arguments are chain depths, read through state.range(0); both cases use the same three so
// that their rows pair up.
BENCHMARK(BM_WorldPosition_Engine)->Name("BM_WorldPosition/Engine")->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_WorldPosition_Glm)->Name("BM_WorldPosition/Glm")->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_SetLocalPosition_Engine)->Name("BM_SetLocalPosition/Engine");
BENCHMARK(BM_SetParent_Engine)->Name("BM_SetParent/Engine");

BENCHMARK_MAIN();
