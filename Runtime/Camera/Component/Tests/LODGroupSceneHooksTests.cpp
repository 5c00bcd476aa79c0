// The scene side of the LOD group managers and projectors on the engine: each manager's two
// transform-change systems, groups that follow their game object's transform (position, rotation,
// scale), the camera's key and the clean-up of its records, the camera's values for projector nodes
// and a projector's placement.
#include "Runtime/Camera/Component/LODGroupSceneHooks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Tests/CameraRenderFixture.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/ProjectorNodes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/EngineClock.h"

namespace
{
// The camera tests' fixture, for its cameras.
class LODGroupSceneHooksTest : public cameratests::CameraRenderFixture
{
protected:
    static Transform& TransformOf(GameObject& gameObject)
    {
        return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
    }
};

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}
} // namespace

TEST_F(LODGroupSceneHooksTest, EachManagerRegistersItsTwoTransformSystems)
{
    // The engine made the default manager when it started.
    LODGroupManager* standard = GetLODGroupManager();
    ASSERT_NE(standard, nullptr);
    EXPECT_NE(standard->m_PositionRotationSystem, -1);

    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t position = -1;
    int32_t scale = -1;
    {
        LODGroupManager manager;
        position = manager.m_PositionRotationSystem;
        scale = manager.m_ScaleSystem;
        ASSERT_TRUE(dispatch.IsRegistered(position));
        ASSERT_TRUE(dispatch.IsRegistered(scale));
        EXPECT_STREQ(dispatch.GetSystemName(position), "kSystemLODGroupPositionRotation");
        EXPECT_STREQ(dispatch.GetSystemName(scale), "kSystemLODGroupScale");
        const uint64_t positionBit = uint64_t(1) << position;
        const uint64_t scaleBit = uint64_t(1) << scale;
        EXPECT_NE(dispatch.GetSystemsInterestedIn(TransformChangeMask::kWorldPosition) & positionBit, 0u);
        EXPECT_NE(dispatch.GetSystemsInterestedIn(TransformChangeMask::kWorldRotation) & positionBit, 0u);
        EXPECT_EQ(dispatch.GetSystemsInterestedIn(TransformChangeMask::kWorldScale) & positionBit, 0u);
        EXPECT_NE(dispatch.GetSystemsInterestedIn(TransformChangeMask::kWorldScale) & scaleBit, 0u);
        EXPECT_EQ(dispatch.GetSystemsInterestedIn(TransformChangeMask::kWorldPosition) & scaleBit, 0u);
    }
    EXPECT_FALSE(dispatch.IsRegistered(position));
    EXPECT_FALSE(dispatch.IsRegistered(scale));
}

// A group's world reference point follows its transform's position and rotation; a scale change
// refreshes its world size and thresholds. Only the group's own transform counts, and each change
// is taken once.
TEST_F(LODGroupSceneHooksTest, AGroupFollowsItsGameObjectsTransform)
{
    LODGroupManager manager;
    GameObject* owner = NewGameObject("Group");
    GameObject* other = NewGameObject("Other");
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(other, nullptr);
    LODGroupData group;
    group.gameObject = owner;
    group.localReferencePoint = Vector3f(0.0f, 1.0f, 0.0f);
    group.size = 2.0f;
    group.lods.resize(2);
    group.lods[0].screenRelativeHeight = 0.5f;
    group.lods[1].screenRelativeHeight = 0.25f;
    const int32_t index = AddLODGroup(manager, group);
    ASSERT_EQ(index, 1);
    UpdateGroupData(manager, index, group, Vector3f(0.0f, 1.0f, 0.0f), 2.0f);
    const LODGroupRecord& record = manager.m_Groups[1];

    TransformOf(*owner).SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    TransformOf(*other).SetPosition(Vector3f(-7.0f, 0.0f, 0.0f));
    UpdateLODGroupManagerTransforms(manager);
    ExpectNear(record.worldReferencePoint, Vector3f(5.0f, 1.0f, 0.0f), "moved");
    EXPECT_FLOAT_EQ(record.worldSize, 2.0f);

    // Scale (1, 3, -4): the reference point scales with it, the world size is 2 x 4.
    TransformOf(*owner).SetLocalScale(Vector3f(1.0f, 3.0f, -4.0f));
    UpdateLODGroupManagerTransforms(manager);
    ExpectNear(record.worldReferencePoint, Vector3f(5.0f, 3.0f, 0.0f), "scaled");
    EXPECT_FLOAT_EQ(record.worldSize, 8.0f);
    EXPECT_FLOAT_EQ(record.thresholds[0], 16.0f);
    EXPECT_FLOAT_EQ(record.cullThreshold, 32.0f);
    EXPECT_FLOAT_EQ(LODGroupMaxScale(TransformOf(*owner).GetAccess()), 4.0f);

    // A quarter turn about z takes the local (0, 3, 0) to (-3, 0, 0).
    const float half = 0.5f * 3.14159265f / 2.0f;
    TransformOf(*owner).SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    UpdateLODGroupManagerTransforms(manager);
    ExpectNear(record.worldReferencePoint, Vector3f(2.0f, 0.0f, 0.0f), "rotated");

    // Nothing pending any more: a record written by hand stays.
    manager.m_Groups[1].worldReferencePoint = Vector3f(9.0f, 9.0f, 9.0f);
    TransformOf(*other).SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    UpdateLODGroupManagerTransforms(manager);
    ExpectNear(record.worldReferencePoint, Vector3f(9.0f, 9.0f, 9.0f), "untouched");
}

TEST_F(LODGroupSceneHooksTest, TheCameraGivesItsKeyAndItsRecordsGoWithIt)
{
    Camera* camera = NewCamera("Camera");
    ASSERT_NE(camera, nullptr);
    camera->SetCullingMask(0x30u);
    LODCameraKey key;
    key.flag = 7;
    FillCameraKey(*camera, key);
    EXPECT_EQ(key.cullingMask, 0x30u);
    EXPECT_EQ(key.cameraInstanceID, camera->GetInstanceID());
    EXPECT_EQ(key.flag, 0);

    // The culling pass's LOD step makes the camera's record in the default manager.
    LODGroupManager* standard = GetLODGroupManager();
    ASSERT_NE(standard, nullptr);
    LODCameraResults results;
    LODParameters parameters;
    EXPECT_EQ(GetLODAnimationStep(), 0.0f) << "no time manager in this test";
    ComputeCameraLODs(key, parameters, GetLODAnimationStep(), results);
    ASSERT_GE(results.managers.size(), 1u);
    EXPECT_EQ(results.managers[0], standard);
    for (size_t i = 1; i < results.managers.size(); ++i)
        EXPECT_EQ(results.managers[i], nullptr) << "no other manager is alive";
    ASSERT_EQ(results.arrays[0].count, 1u);
    EXPECT_EQ(results.sets[0].masks, results.arrays[0].masks);
    ASSERT_EQ(standard->m_Cameras.size(), 1u);
    EXPECT_EQ(standard->m_Cameras[0]->cameraInstanceID, camera->GetInstanceID());

    RemoveCameraLODRecords(*camera);
    EXPECT_TRUE(standard->m_Cameras.empty());

    ProjectorCameraValues values;
    values.hasCullingScene = true;
    values.replacementShaderResolves = true;
    FillProjectorCameraValues(*camera, values);
    EXPECT_EQ(values.cullingMask, 0x30u);
    EXPECT_FALSE(values.hasCullingScene);
    EXPECT_FALSE(values.replacementShaderResolves);
}

// A projector node is checked against the render manager's current camera, when one is current.
TEST_F(LODGroupSceneHooksTest, AProjectorNodeIsCheckedAgainstTheCurrentCamera)
{
    GameObject* gameObject = NewGameObject("Projector");
    ASSERT_NE(gameObject, nullptr);
    ASSERT_TRUE(GameObjectSetLayer(*gameObject, 6));
    TransformOf(*gameObject).SetPosition(Vector3f(0.0f, 0.0f, -5.0f));
    Projector projector;
    projector.m_GameObject = gameObject;
    // A material of its own (no shader: no passes), destroyed before the test ends.
    Material* material = MaterialCreateWithShader(nullptr, kMaterialInternalHideFlags);
    ASSERT_NE(material, nullptr);
    projector.m_Material = PPtr<Material>(material);
    Camera* camera = NewCamera("Camera");
    ASSERT_NE(camera, nullptr);

    RenderNodeQueue queue(kMemRenderer);
    PagedBuffer pages;
    pages.m_Allocator = &queue.m_PageAllocator;
    struct Case
    {
        bool current;
        uint32_t cullingMask;
        bool added;
    };
    const Case cases[] = {
        {false, 0u, true}, {true, 0xFFFFFFFFu, true}, {true, ~(1u << 6), false}, {true, 1u << 6, true}};
    for (const Case& c : cases)
    {
        camera->SetCullingMask(c.cullingMask);
        GetRenderManager().SetCurrentCamera(c.current ? camera : nullptr);
        queue.m_Nodes.resize(2);
        queue.m_Nodes[0].worldAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
        queue.m_PreparedCount = 1;
        Projector* set[] = {&projector};
        EXPECT_EQ(AddProjectorNodes(queue, pages, set, 1), c.added ? 1 : 0)
            << c.current << " " << c.cullingMask;
        RenderNodeQueueClear(queue, true);
        pages = PagedBuffer();
        pages.m_Allocator = &queue.m_PageAllocator;
    }
    GetRenderManager().SetCurrentCamera(nullptr);
    DestroyObjectImmediately(material, true);
}

TEST_F(LODGroupSceneHooksTest, AProjectorIsPlacedByItsGameObjectsTransform)
{
    Projector projector;
    Matrix4x4f worldToLocal;
    EXPECT_FALSE(GetProjectorWorldToLocal(projector, worldToLocal)) << "no game object, no placement";

    GameObject* gameObject = NewGameObject("Projector");
    ASSERT_NE(gameObject, nullptr);
    TransformOf(*gameObject).SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    TransformOf(*gameObject).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    projector.m_GameObject = gameObject;
    ASSERT_TRUE(GetProjectorWorldToLocal(projector, worldToLocal));
    ExpectNear(worldToLocal.MultiplyPoint3(Vector3f(1.0f, 2.0f, 3.0f)), Vector3f(0.0f, 0.0f, 0.0f), "origin");
    ExpectNear(worldToLocal.MultiplyPoint3(Vector3f(1.0f, 2.0f, 7.0f)), Vector3f(0.0f, 0.0f, 2.0f), "axis");

    // The matrices of a node follow: the projector's axis point 4 ahead is at distance 2 (local units).
    ProjectorNodeData data;
    projector.m_FarClipPlane = 10.0f;
    ComputeProjectorMatrices(projector, worldToLocal, data);
    EXPECT_NEAR(data.projectorDistanceMatrix.MultiplyPoint3(Vector3f(1.0f, 2.0f, 7.0f)).x, 0.2f, 1e-5f);
}
