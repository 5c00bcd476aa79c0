#pragma once
// MeshFilter: the component that names a game object's mesh. It pushes the mesh into the MeshRenderer
// of the same game object whenever either side changes (awake, "OnDidAddComponent", setting the
// shared mesh, the game object starting to be destroyed) and tells the game object
// ("OnMeshFilterChanged").
//
// The instantiated mesh (MeshFilterGetInstantiatedMesh) is a mesh the filter owns (the mesh's owner
// instance ID is the filter's): a copy of the shared mesh named "<shared name> Instance", or, when
// the shared mesh holds no vertices, that mesh itself (or a new one) reset and claimed.
//
// Stored form: the component's fields, then "m_Mesh" (read under its former name "m_LodMesh" too).
// The class installs the scene runtime's MeshFilterServices table.
//
// Threads: main thread.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;
class MeshRenderer;

inline constexpr int32_t kMeshFilterClassID = 33;

// "OnMeshFilterChanged", sent to the game object (defined with the mesh's messages).
extern MessageIdentifier kMeshFilterChanged;

class MeshFilter : public Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Component)
    DECLARE_OBJECT_TRANSFER(MeshFilter)
public:
    MeshFilter(MemLabelId label, ObjectCreationMode mode);
    ~MeshFilter() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void WillDestroyComponent() override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh, hands it to the game object's renderer, then "OnMeshFilterChanged".
    void SetSharedMesh(PPtr<Mesh> mesh);
    // A mesh this filter owns, made on first use and then the filter's shared mesh (the renderer's
    // static-batch information survives the switch). Null only when no mesh could be made.
    Mesh* GetInstantiatedMesh();
    // Hands the mesh to the renderer when the renderer's differs; "OnMeshFilterChanged" in any case.
    void AssignToRenderer();

private:
    MeshRenderer* FindRenderer() const;
    void SendChanged();

    PPtr<Mesh> m_Mesh;
};

// The message "Instantiating mesh due to calling MeshFilter.mesh during edit mode. ..." is logged
// when the world is not playing; tests and tools say which it is (the default asks IsPlaying()).
void SetMeshFilterPlayingQuery(bool (*isPlaying)());
