#pragma once
// What the scene runtime uses of mesh filters and renderers: setting a filter's shared mesh, a
// renderer's material slots, and reading the object references both hold (primitives set them; the
// unused-asset collection follows them without a generic transfer).
//
// The mesh and renderer classes live with their subsystem; the class that implements them installs
// its function table here when it is registered (SetMeshFilterServices / SetRendererServices), and
// removes it (null) when it goes. The operations below dispatch through the installed table; with
// none installed, or with an object of another class, they log an error and fail.
//
// Threads: main thread. Installing happens at class registration, before any object exists; the
// tables are read without a lock afterwards and must outlive their installation.

#include <cstddef>
#include <cstdint>

class Object;
struct RuntimeTypeRecord;

struct MeshFilterServices
{
    const RuntimeTypeRecord* type = nullptr; // the mesh filter class (exact)
    int32_t (*getSharedMesh)(const Object& meshFilter) = nullptr;
    void (*setSharedMesh)(Object& meshFilter, int32_t meshInstanceID) = nullptr;
};

// A renderer holds two object references beside its material list.
inline constexpr size_t kRendererFurtherReferenceCount = 2;
// The most material slots RendererSetMaterialAt grows a list to.
inline constexpr int32_t kRendererMaxMaterialSlots = 1024;

struct RendererServices
{
    const RuntimeTypeRecord* type = nullptr; // the renderer base class: every class derived from it
    size_t (*getMaterialCount)(const Object& renderer) = nullptr;
    int32_t (*getMaterialAt)(const Object& renderer, size_t index) = nullptr;
    // Stores the material at index, the list grown with empty slots up to it.
    void (*setMaterialAt)(Object& renderer, int32_t materialInstanceID, size_t index) = nullptr;
    // The further references (0 where there is none).
    void (*getFurtherReferences)(const Object& renderer,
                                 int32_t (&references)[kRendererFurtherReferenceCount]) = nullptr;
};

// Null removes the table. A table without a type or with a missing function is refused (logged).
bool SetMeshFilterServices(const MeshFilterServices* services);
bool SetRendererServices(const RendererServices* services);
// The installed tables, null when none.
const MeshFilterServices* GetMeshFilterServices();
const RendererServices* GetRendererServices();

// False (logged) for null, an object that is not a mesh filter, or no mesh filter implementation.
bool MeshFilterSetSharedMesh(Object* meshFilter, int32_t meshInstanceID);
// The shared mesh's instance ID; 0 (logged) on the same failures.
int32_t MeshFilterGetSharedMesh(const Object* meshFilter);
// False (logged) for null, an object that is not a renderer, no renderer implementation, or an index
// outside 0 .. kRendererMaxMaterialSlots - 1.
bool RendererSetMaterialAt(Object* renderer, int32_t materialInstanceID, int32_t index);
size_t RendererGetMaterialCount(const Object* renderer);
// 0 past the end and on the failures above.
int32_t RendererGetMaterialAt(const Object* renderer, size_t index);
