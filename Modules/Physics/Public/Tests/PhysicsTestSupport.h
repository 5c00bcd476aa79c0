/*
 * Brings up a small engine runtime around each test and takes it down again in the opposite order.
 * Setup goes from the type registry through messages, graphics and jobs to the physics kit, and
 * each stage relies on those before it. Derived fixtures add classes and messages through two
 * hooks that run at fixed points in that sequence. Objects made by the helpers are recorded in one
 * list, which teardown empties of live objects before it stops the kit and compares the memory
 * count with the one taken at setup.
 */
#pragma once
// The physics module tests' fixture: object tables with the mesh class, a null graphics device, a
// job system with two workers and the kit started through the module (stopped again after each
// test, which must leave no Physics-label block behind).

#include <gtest/gtest.h>

#include <vector>

#include "Modules/Physics/Public/PhysicsModule.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/RuntimeStatic.h"

class PhysicsModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        InitializeRuntimeStatics();
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(RegisterMeshClass("Core"));
        // The hook has to run before the types are initialised below, so that classes added by a
        // derived fixture are included.
        RegisterTestClasses();
        InitializeAllRuntimeTypes();
        MessageHandler& messages = GetMessageHandler();
        InitializeMessageHandler(messages, Object::GetClassRuntimeType());
        // Test messages go in after the handler is initialised and before its handlers are
        // resolved.
        RegisterTestMessages(messages);
        ResolveMessageHandlers(messages);
        // The capabilities are global state, so they are copied before the null device is
        // installed and put back in teardown.
        m_SavedCaps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
        JobSystemCreateWithWorkers(2);
        // Taken before the kit starts, so blocks that already existed are not counted as leaks.
        m_PhysicsBlocks = GetMemoryManager().GetLiveAllocationCount(kMemPhysics);
        ASSERT_TRUE(StartPhysicsKit());
    }

    void TearDown() override
    {
        // Deletes the newest object first, while the kit is still running. The decrement inside
        // the condition lets the unsigned index stop at zero and skips an empty list.
        for (size_t i = m_Produced.size(); i-- > 0;)
            DeleteObjectInternal(m_Produced[i]);
        StopPhysicsKit();
        EXPECT_EQ(GetPhysicsSDK(), nullptr);
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemPhysics), m_PhysicsBlocks)
            << "the Physics label holds blocks after the kit stopped";
        JobSystemDestroy();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        CleanupMessageHandler(GetMessageHandler());
        ReleaseRuntimeStatics();
        DestroyObjectTablesAndTypeRegistry();
    }

    // The fixture owns the returned mesh and deletes it in teardown, so a test must not delete it
    // as well.
    Mesh* MakeMesh(const char* name, const std::vector<Vector3f>& positions,
                   const std::vector<uint32_t>& indices)
    {
        auto* mesh = static_cast<Mesh*>(ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0,
                                                              kMemBaseObject, kCreateObjectDefault));
        mesh->SetName(name);
        m_Produced.push_back(mesh);
        MeshSetVertices(*mesh, positions.data(), uint32_t(positions.size()));
        EXPECT_TRUE(MeshSetTriangles(*mesh, indices.data(), uint32_t(indices.size()), 0,
                                     MeshTopology::kTriangles, 0, 0));
        return mesh;
    }

    // A cube of 24 vertices (four a face, so welding leaves 8) and 12 triangles.
    Mesh* MakeCube(const char* name = "cube", float half = 1.0f)
    {
        static const int kFaces[6][4][3] = {{{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
                                            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                                            {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
                                            {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
                                            {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
                                            {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}};
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        for (const auto& face : kFaces)
        {
            // Indices start at the face's first vertex. The second face has base 4 and adds 4, 5,
            // 6 and 4, 6, 7, and six faces give 36 indices.
            const uint32_t base = uint32_t(positions.size());
            for (const auto& corner : face)
                positions.push_back(Vector3f(half * corner[0], half * corner[1], half * corner[2]));
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        return MakeMesh(name, positions, indices);
    }

    template <class T>
    T* Make()
    {
        // The cast is unchecked and relies on T's own runtime type being the one produced. T must
        // have been registered during setup.
        auto* object = static_cast<T*>(ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0,
                                                             kMemBaseObject, kCreateObjectDefault));
        m_Produced.push_back(object);
        return object;
    }

    virtual void RegisterTestClasses() {}
    virtual void RegisterTestMessages(MessageHandler&) {}

    std::vector<Object*> m_Produced;

private:
    GfxDeviceNull m_Device;
    GraphicsCaps m_SavedCaps;
    int64_t m_PhysicsBlocks = 0;
};
