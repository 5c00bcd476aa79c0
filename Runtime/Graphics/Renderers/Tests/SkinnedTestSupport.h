/*
 * Lets a test run the real skinning code and check the outcome as plain floats. SkinnedTest
 * installs its StoringDevice as the current device; NewStrip then makes a mesh, NewRig puts it on
 * a renderer above a chain of bones, and after a skin SkinnedXY reads back what was written
 * through BeginBufferWrite. GPU skinning requests compute nothing: the device records them and
 * answers with the accept switches. Tests tell the CPU path from the GPU path by the writes
 * counter, so the switches have to be set before the skinning call they are meant to steer.
 */
#pragma once
// What the skinned renderer tests share: a device whose buffers keep their bytes (so the skinned
// vertices can be read back), and a fixture that builds bone chains and skinned meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRendererManager.h"
#include "Runtime/Graphics/Renderers/SkinningPipeline.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace skinnedtests
{
// Buffers with storage: writes through BeginBufferWrite land in the buffer's bytes.
class StoringDevice : public GfxDeviceNull
{
public:
    struct Stored
    {
        std::unique_ptr<GfxBuffer> buffer;
        std::vector<uint8_t> bytes;
    };
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        // Bit 2 is raw access. A target of 4 (raw only, the compute pose buffer) is refused, while
        // 5 (raw plus vertex, the skinned vertices) still passes, so a test can fail the pose
        // buffer alone.
        if (refuseRawBuffers && (desc.target & (1u << 2)) != 0 && (desc.target & kGfxBufferTargetVertex) == 0)
            return nullptr;
        auto stored = std::make_unique<Stored>();
        stored->buffer = std::make_unique<GfxBuffer>();
        stored->buffer->desc = desc;
        // A non-zero fill keeps a buffer that nobody wrote from reading as vertices at the origin.
        stored->bytes.assign(desc.size, 0xCD);
        GfxBuffer* buffer = stored->buffer.get();
        // The GfxBuffer's own address is the key. It lives on the heap, so moving the Stored into
        // the map leaves the returned pointer valid until DeleteBuffer.
        buffers[buffer] = std::move(stored);
        ++created;
        return buffer;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        buffers.erase(buffer);
        ++deleted;
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        auto it = buffers.find(buffer);
        // A refused, unknown or too small buffer gives null and is not counted in writes. For the
        // 60 bytes of a two-bone strip, offset 48 with size 12 fits and size 13 does not.
        if (refuseWrites || it == buffers.end() || offset + size > it->second->bytes.size())
            return nullptr;
        ++writes;
        // This points straight into the stored bytes, which are not resized after creation, so it
        // stays usable until the buffer is deleted.
        return it->second->bytes.data() + offset;
    }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        auto it = buffers.find(buffer);
        // The copy length is the buffer's full size, so data must hold at least that many bytes.
        // Such an update does not raise writes.
        if (it != buffers.end() && data != nullptr)
            std::memcpy(it->second->bytes.data(), data, it->second->bytes.size());
    }
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override
    {
        UpdateBuffer(buffer, data, flags);
    }
    // The floats of a buffer (empty for one that does not exist).
    std::vector<float> Floats(const GfxBuffer* buffer) const
    {
        auto it = buffers.find(const_cast<GfxBuffer*>(buffer));
        if (it == buffers.end())
            return {};
        // Bytes beyond the last whole float are dropped; memcpy reads them as floats without
        // breaking the aliasing rules.
        std::vector<float> out(it->second->bytes.size() / 4);
        std::memcpy(out.data(), it->second->bytes.data(), out.size() * 4);
        return out;
    }
    bool Exists(const GfxBuffer* buffer) const { return buffers.count(const_cast<GfxBuffer*>(buffer)) != 0; }

    ComputeBufferID CreateComputeBufferID() override
    {
        // IDs start at 1 and are not reused after being freed, which leaves 0 to mean a buffer
        // without a compute ID.
        const ComputeBufferID id = ++lastComputeID;
        liveComputeIDs.insert(id);
        return id;
    }
    void FreeComputeBufferID(ComputeBufferID id) override { liveComputeIDs.erase(id); }
    // Compute skinning requests are recorded; answered with acceptComputeSkinning.
    struct ComputeSkinCall
    {
        GfxBuffer* pose = nullptr;
        GfxBuffer* destination = nullptr;
        int streamCount = 0;
        int vertexCount = 0;
        int bonesPerVertex = 0;
        uint32_t channelBits = 0;
    };
    bool SkinOnGPUCompute(const VertexStreamSource*, int sourceCount, GfxBuffer* pose, GfxBuffer* destination,
                              int vertexCount, int bonesPerVertex, const VertexChannelsInfo&,
                              uint32_t channelBits) override
    {
        // Recorded whether or not it is accepted. The destination is left untouched, so after an
        // accepted request its bytes are still the fill and only the arguments are worth checking.
        computeSkinCalls.push_back({pose, destination, sourceCount, vertexCount, bonesPerVertex, channelBits});
        return acceptComputeSkinning;
    }

    // GPU skinning with a pose buffer: buffers are made only when givePoseBuffers is set; the pose
    // uploads and skinning requests are recorded, the latter answered with acceptPoseSkinning.
    GPUSkinPoseBuffer* CreateSkinPoseBuffer() override
    {
        if (!givePoseBuffers)
            return nullptr;
        // Each pose buffer has its own allocation, so the pointers handed out survive growth of
        // the vector.
        poseBuffers.push_back(std::make_unique<GPUSkinPoseBuffer>());
        return poseBuffers.back().get();
    }
    void DeleteSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override
    {
        for (auto it = poseBuffers.begin(); it != poseBuffers.end(); ++it)
            if (it->get() == buffer)
            {
                poseBuffers.erase(it);
                // Erasing invalidates the iterator, so the search has to stop here. A pointer that
                // is not in the list is ignored.
                return;
            }
    }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SkinPoseData* pose) override
    {
        // -1 marks an upload without a pose, distinct from a pose of zero bones.
        poseUploads.push_back({buffer, pose != nullptr ? int(pose->boneCount) : -1});
    }
    bool SkinOnGPUWithPose(const VertexStreamSource*, int, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                           int vertexCount, int bonesPerVertex, const VertexChannelsInfo&, uint32_t, bool) override
    {
        poseSkinCalls.push_back({pose, destination, vertexCount, bonesPerVertex});
        return acceptPoseSkinning;
    }
    struct PoseSkinCall
    {
        GPUSkinPoseBuffer* pose = nullptr;
        GfxBuffer* destination = nullptr;
        int vertexCount = 0;
        int bonesPerVertex = 0;
    };
    struct PoseUpload
    {
        GPUSkinPoseBuffer* buffer = nullptr;
        int boneCount = 0;
    };
    // With the switches at their defaults no GPU request succeeds, so a test has to opt in to see
    // the GPU path complete.
    bool givePoseBuffers = false;
    bool acceptPoseSkinning = false;
    std::vector<std::unique_ptr<GPUSkinPoseBuffer>> poseBuffers;
    std::vector<PoseUpload> poseUploads;

    std::map<GfxBuffer*, std::unique_ptr<Stored>> buffers;
    int created = 0;
    int deleted = 0;
    // Counts only writes that were granted. The CPU path makes one per renderer skinned, so a rise
    // of one means one CPU skin.
    int writes = 0;
    bool refuseWrites = false;
    // Compute pose buffers (raw access without the vertex target) are not made.
    bool refuseRawBuffers = false;
    bool acceptComputeSkinning = false;
    std::vector<ComputeSkinCall> computeSkinCalls;
    std::vector<PoseSkinCall> poseSkinCalls;
    std::set<ComputeBufferID> liveComputeIDs;
    ComputeBufferID lastComputeID = 0;
};

inline Quaternionf RotationZ(float degrees)
{
    // Quaternions take half the angle, hence 360 and not 180: 90 degrees gives about 0.785
    // radians, with sine and cosine both 0.707, which turns +x into +y.
    const float half = degrees * 3.14159265358979f / 360.0f;
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}

class SkinnedTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The base class cleans up while the device is still installed, so buffers released by
        // dying renderers reach it. Only then is the pointer cleared, before the device member
        // itself is destroyed.
        EngineTest::TearDown();
        SetGfxDevice(nullptr);
    }

    template <class T>
    T* Add(GameObject& gameObject)
    {
        core::string error;
        auto* component =
            static_cast<T*>(AddComponent(gameObject, T::GetClassRuntimeType(), nullptr, &error));
        // A failed add marks the test as failed but does not stop it; the caller then gets null.
        EXPECT_NE(component, nullptr) << error.c_str();
        return component;
    }

    static Transform& TransformOf(GameObject& gameObject)
    {
        return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
    }
    static TransformAccess Access(GameObject& gameObject)
    {
        return TransformGetTransformAccess(TransformOf(gameObject));
    }

    // A child of parent (or a root) at a local position.
    GameObject* NewChild(const char* name, GameObject* parent, const Vector3f& position)
    {
        GameObject* gameObject = NewGameObject(name);
        if (parent != nullptr)
            TransformSetParent(TransformOf(*gameObject), &TransformOf(*parent), TransformSetParentMode(0));
        // Set after parenting, so the position counts from the new parent whatever the parenting
        // did to the transform.
        TransformSetLocalPosition(Access(*gameObject), position);
        return gameObject;
    }

    // A strip of 2n + 1 vertices along x (x = 0, 0.5, 1, ... n), one bone a unit of length: bone b
    // sits at x = b, vertex x belongs fully to bone floor(x) (the last to the last bone). Bind poses
    // are the bones' inverses at rest.
    Mesh* NewStrip(int32_t bones, int32_t bindPoses = -1, int32_t badBone = -1)
    {
        // Only a negative count means one per bone; 0 is taken literally and gives a mesh without
        // bind poses.
        if (bindPoses < 0)
            bindPoses = bones;
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        mesh->SetName("Strip");
        DestroyAtTearDown(mesh->GetInstanceID());
        std::vector<Vector3f> positions;
        std::vector<BoneWeights4> weights;
        for (int32_t i = 0; i <= 2 * bones; ++i)
        {
            const float x = float(i) * 0.5f;
            positions.push_back(Vector3f(x, 0, 0));
            BoneWeights4 w;
            w.weight[0] = 1.0f;
            // The clamp matters for the end vertex alone: with two bones, x = 1.5 gives bone 1,
            // and x = 2 would give bone 2, which does not exist.
            w.boneIndex[0] = std::min<int32_t>(int32_t(x), bones - 1);
            weights.push_back(w);
        }
        // Vertex 1, at x = 0.5, gets the given index unchecked, so a test can name a bone the mesh
        // does not have.
        if (badBone >= 0)
            weights[1].boneIndex[0] = badBone;
        MeshSetVertices(*mesh, positions.data(), uint32_t(positions.size()));
        std::vector<uint32_t> indices;
        // Each vertex but the last two starts a triangle: five vertices give (0, 1, 2), (1, 2, 3)
        // and (2, 3, 4). They have no area, as all points lie on one line.
        for (uint32_t i = 0; i + 2 < positions.size(); ++i)
            indices.insert(indices.end(), {i, i + 1, i + 2});
        MeshSetSubMeshCount(*mesh, 1, false);
        EXPECT_TRUE(MeshSetTriangles(*mesh, indices.data(), uint32_t(indices.size()), 0,
                                     MeshTopology::kTriangles, 0, 0));
        EXPECT_TRUE(MeshSetBoneWeights(*mesh, weights.data(), uint32_t(weights.size())));
        std::vector<Matrix4x4f> poses(static_cast<size_t>(bindPoses));
        // Moving by -b takes a vertex into its bone's space. The vertex at x = 1.5 becomes 0.5
        // from bone 1; with that bone turned 90 degrees at x = 1 it lands at (1, 0.5).
        for (int32_t b = 0; b < bindPoses; ++b)
            Matrix4x4SetTranslate(poses[size_t(b)], Vector3f(-float(b), 0, 0));
        MeshSetBindposes(*mesh, poses.data(), uint32_t(poses.size()));
        MeshRecalculateBounds(*mesh);
        return mesh;
    }

    // Plain pointers that own nothing: they are stale once the owner has been destroyed.
    struct Rig
    {
        GameObject* owner = nullptr;
        SkinnedMeshRenderer* renderer = nullptr;
        std::vector<GameObject*> bones;
    };

    // A renderer on its own game object at origin with a chain of bones below it (bone b at x = b in
    // the owner's space), using the first boneRefs of them as m_Bones.
    Rig NewRig(Mesh* mesh, int32_t bones, int32_t boneRefs = -1, const Vector3f& at = Vector3f(0, 0, 0))
    {
        // boneRefs must not exceed bones, since the reference loop indexes the chain directly. A
        // smaller value leaves the renderer with fewer bones than the chain has.
        if (boneRefs < 0)
            boneRefs = bones;
        Rig rig;
        rig.owner = NewChild("Skin", nullptr, at);
        GameObject* parent = rig.owner;
        for (int32_t b = 0; b < bones; ++b)
        {
            // Each bone hangs from the one before, so offsets of 0, 1, 1 add up to x = 0, 1, 2,
            // and turning one bone carries all later ones along.
            parent = NewChild("Bone", parent, Vector3f(b == 0 ? 0.0f : 1.0f, 0, 0));
            rig.bones.push_back(parent);
        }
        rig.renderer = Add<SkinnedMeshRenderer>(*rig.owner);
        std::vector<PPtr<Transform>> refs;
        for (int32_t b = 0; b < boneRefs; ++b)
            refs.push_back(PPtr<Transform>(&TransformOf(*rig.bones[size_t(b)])));
        rig.renderer->SetBones(refs.data(), refs.size());
        if (mesh != nullptr)
            rig.renderer->SetSharedMesh(PPtr<Mesh>(mesh));
        return rig;
    }

    // The renderer's node in a queue of one node: its index, or -1.
    int32_t BuildNode(SkinnedMeshRenderer& renderer, RenderNodeQueue& queue)
    {
        // The slot is added before the renderer is asked and stays when it declines, so after one
        // refusal the next success on the same queue returns 1, not 0.
        queue.m_Nodes.push_back(RenderNode());
        // The shared pages draw from this queue's allocator, so the queue must outlive their use.
        pages.m_Allocator = &queue.m_PageAllocator;
        RenderNodeSetup setup;
        setup.pages = &pages;
        setup.nodeIndex = int32_t(queue.m_Nodes.size()) - 1;
        return renderer.AddAsRenderNode(queue, setup);
    }

    // The x, y of every vertex of the renderer's skinned buffer (position-only strips).
    std::vector<float> SkinnedXY(const SkinnedMeshRenderer& renderer) const
    {
        const std::vector<float> floats = device.Floats(renderer.GetSkinnedVertexBuffer());
        std::vector<float> xy;
        // Assumes three floats a vertex; another channel in the buffer would shift the pairs. A
        // missing buffer yields an empty list, which a size check then catches.
        for (size_t i = 0; i + 2 < floats.size(); i += 3)
        {
            xy.push_back(floats[i]);
            xy.push_back(floats[i + 1]);
        }
        return xy;
    }

    StoringDevice device;
    PagedBuffer pages;
};

inline void ExpectFloatsNear(const std::vector<float>& actual, const std::vector<float>& expected,
                             float tolerance)
{
    // Guards the indexing below. A size mismatch leaves only this function, so the calling test
    // carries on, and the index reported later is that of a float, not of a vertex.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "at " << i;
}
} // namespace skinnedtests
