// The skinned mesh renderer natives: registered under their managed names, reading and writing the
// renderer (the bones as a managed array of transforms), and refusing a receiver of another class.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using enginetests::EngineTest;

// Looks up each native by its managed name, casts it to a plain function pointer and calls it
// directly, with managed objects as receivers. One test carries a single renderer through quality,
// the offscreen flag, root bone, bones and local box. Most values are written through a native and
// then checked on the C++ object, through the matching getter, or both. The steps share that
// renderer, so later ones start from the state earlier ones left.
template <class F>
F Icall(const char* name)
{
    // The cast is unchecked: F has to match the native's real signature, receiver first, or the
    // call is undefined behaviour. An unknown name must be caught as null before the pointer is
    // called.
    return reinterpret_cast<F>(const_cast<void*>(FindIcallFunction(name)));
}

class SkinnedMeshRendererIcalls : public EngineTest
{
protected:
    SkinnedMeshRenderer* NewRenderer(GameObject& gameObject)
    {
        core::string error;
        // A null result stays null through the static_cast, so the caller has to test it; the
        // error text is dropped here.
        return static_cast<SkinnedMeshRenderer*>(
            AddComponent(gameObject, SkinnedMeshRenderer::GetClassRuntimeType(), nullptr, &error));
    }
};

TEST_F(SkinnedMeshRendererIcalls, PropertiesReachTheRenderer)
{
    using IntGet = int32_t (*)(ScriptingObjectPtr);
    using IntSet = void (*)(ScriptingObjectPtr, int32_t);
    using BoolGet = bool (*)(ScriptingObjectPtr);
    using BoolSet = void (*)(ScriptingObjectPtr, bool);
    using ObjGet = ScriptingObjectPtr (*)(ScriptingObjectPtr);
    using ObjSet = void (*)(ScriptingObjectPtr, ScriptingObjectPtr);
    using ArrayGet = ScriptingArrayPtr (*)(ScriptingObjectPtr);
    using ArraySet = void (*)(ScriptingObjectPtr, ScriptingArrayPtr);
    using BoxCall = void (*)(ScriptingObjectPtr, AABB*);
    const auto getQuality = Icall<IntGet>("RazezAraruz.SkinnedMeshRenderer::get_quality");
    const auto setQuality = Icall<IntSet>("RazezAraruz.SkinnedMeshRenderer::set_quality");
    const auto getOffscreen = Icall<BoolGet>("RazezAraruz.SkinnedMeshRenderer::get_updateWhenOffscreen");
    const auto setOffscreen = Icall<BoolSet>("RazezAraruz.SkinnedMeshRenderer::set_updateWhenOffscreen");
    const auto getRoot = Icall<ObjGet>("RazezAraruz.SkinnedMeshRenderer::get_rootBone");
    const auto setRoot = Icall<ObjSet>("RazezAraruz.SkinnedMeshRenderer::set_rootBone");
    const auto getBones = Icall<ArrayGet>("RazezAraruz.SkinnedMeshRenderer::get_bones");
    const auto setBones = Icall<ArraySet>("RazezAraruz.SkinnedMeshRenderer::set_bones");
    const auto getBox = Icall<BoxCall>("RazezAraruz.SkinnedMeshRenderer::GetLocalAABB_Injected");
    const auto setBox = Icall<BoxCall>("RazezAraruz.SkinnedMeshRenderer::SetLocalAABB_Injected");
    // Stops the test before a null function pointer could be called below.
    ASSERT_TRUE(getQuality && setQuality && getOffscreen && setOffscreen && getRoot && setRoot && getBones &&
                setBones && getBox && setBox);
    // For these two only the registration is checked; neither is called.
    ASSERT_NE(FindIcallFunction("RazezAraruz.SkinnedMeshRenderer::get_sharedMesh"), nullptr);
    ASSERT_NE(FindIcallFunction("RazezAraruz.SkinnedMeshRenderer::SetBlendShapeWeight"), nullptr);

    GameObject* owner = NewGameObject("Skin");
    SkinnedMeshRenderer* renderer = NewRenderer(*owner);
    ASSERT_NE(renderer, nullptr);
    GameObject* bone = NewGameObject("Bone");
    auto* boneTransform = static_cast<Transform*>(GameObjectGetTransform(*bone));
    ScriptingObjectPtr self = ManagedObjectForNative(renderer);
    ASSERT_NE(self, nullptr);

    setQuality(self, 2);
    EXPECT_EQ(renderer->GetQuality(), 2);
    EXPECT_EQ(getQuality(self), 2);
    setOffscreen(self, true);
    EXPECT_TRUE(renderer->GetUpdateWhenOffscreen());
    EXPECT_TRUE(getOffscreen(self));
    setRoot(self, ManagedObjectForNative(boneTransform));
    EXPECT_EQ(renderer->GetRootBone(), boneTransform);
    EXPECT_EQ(getRoot(self), ManagedObjectForNative(boneTransform));
    // Anything but a transform clears the root bone.
    setRoot(self, ManagedObjectForNative(bone));
    // The root was boneTransform just before, so null shows that the call cleared it and did not
    // merely ignore the argument.
    EXPECT_EQ(renderer->GetRootBone(), nullptr);

    // The second entry is deliberately null, to show that an empty slot survives the trip through
    // the managed array.
    PPtr<Transform> stored[2] = {PPtr<Transform>(boneTransform), PPtr<Transform>()};
    renderer->SetBones(stored, 2);
    ScriptingArrayPtr bones = getBones(self);
    ASSERT_EQ(GetArrayLengthSafe(bones), 2u);
    // A null array empties the list. The managed array fetched above keeps its two entries, so
    // writing it back starts from nothing and cannot pass on leftovers.
    setBones(self, nullptr);
    EXPECT_TRUE(renderer->GetBones().empty());
    setBones(self, bones);
    ASSERT_EQ(renderer->GetBones().size(), 2u);
    EXPECT_EQ(static_cast<Transform*>(renderer->GetBones()[0]), boneTransform);
    // Instance ID 0 is the null reference: the empty slot keeps its position and is not dropped,
    // which would shift later bones.
    EXPECT_EQ(renderer->GetBones()[1].GetInstanceID(), 0);

    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    setBox(self, &box);
    EXPECT_FALSE(renderer->IsAABBDirty());
    // The flag is still on from setOffscreen above, so it is turned off before the box is read
    // back.
    renderer->SetUpdateWhenOffscreen(false);
    AABB read;
    getBox(self, &read);
    EXPECT_EQ(read.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(read.m_Extent, Vector3f(4, 5, 6));

    // A game object is a live, non-null receiver of the wrong class, yet the getter raises the
    // same exception a null one would.
    ScriptingObjectPtr other = ManagedObjectForNative(NewGameObject("Other"));
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { getQuality(other); })),
              "System.NullReferenceException");
}
} // namespace
