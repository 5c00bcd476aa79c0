#include "Runtime/Misc/GameObjectPrimitives.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/MaterialServices.h"

namespace
{
// What a collider needs after the mesh is set.
enum class PrimitiveColliderSetup
{
    kNone,          // sphere: its defaults fit
    kCapsuleHeight, // capsule and cylinder: height through the physics module
    kResetFromMesh, // box and mesh colliders: both resets and an awake take the shape of the mesh
};

struct PrimitiveRow
{
    const char* name;
    const char* colliderClass;
    const char* meshName;
    PrimitiveColliderSetup colliderSetup;
};

constexpr PrimitiveRow kPrimitiveRows[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", PrimitiveColliderSetup::kNone},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", PrimitiveColliderSetup::kCapsuleHeight},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", PrimitiveColliderSetup::kCapsuleHeight},
    {"Cube", "BoxCollider", "Cube.fbx", PrimitiveColliderSetup::kResetFromMesh},
    {"Plane", "MeshCollider", "New-Plane.fbx", PrimitiveColliderSetup::kResetFromMesh},
    {"Quad", "MeshCollider", "Quad.fbx", PrimitiveColliderSetup::kResetFromMesh},
};

const PrimitiveRow* RowOf(PrimitiveType kind)
{
    const int32_t index = int32_t(kind);
    if (index < 0 || size_t(index) >= sizeof(kPrimitiveRows) / sizeof(kPrimitiveRows[0]))
        return nullptr;
    return &kPrimitiveRows[index];
}

// The first component of the named class (or a subclass); null when the class is not registered.
Component* QueryComponentByClassName(const GameObject& gameObject, const char* className)
{
    const RuntimeTypeRecord* type = FindRuntimeTypeByName(className, kFindTypeNameExact);
    return type != nullptr ? GameObjectQueryComponent(gameObject, type) : nullptr;
}

void SetBuiltinMesh(GameObject& gameObject, const PrimitiveRow& row)
{
    // An unregistered mesh class gives no entry, so the request logs the resource error line.
    Object* mesh = GetBuiltinResource(FindRuntimeTypeByName("Mesh", kFindTypeNameExact), row.meshName);
    Component* filter = QueryComponentByClassName(gameObject, "MeshFilter");
    if (mesh != nullptr && filter != nullptr)
        MeshFilterSetSharedMesh(filter, mesh->GetInstanceID());
}

void SetUpCollider(GameObject& gameObject, const PrimitiveRow& row)
{
    switch (row.colliderSetup)
    {
        case PrimitiveColliderSetup::kNone:
            break;
        case PrimitiveColliderSetup::kCapsuleHeight:
            if (Component* capsule = QueryComponentByClassName(gameObject, "CapsuleCollider"))
            {
                if (IPhysics* physics = GetIPhysics())
                    physics->SetCapsuleColliderHeight(*capsule, kPrimitiveCapsuleHeight);
            }
            break;
        case PrimitiveColliderSetup::kResetFromMesh:
            if (Component* collider = QueryComponentByClassName(gameObject, "Collider"))
                ObjectResetAndAwake(*collider);
            break;
    }
}

void SetDefaultMaterial(GameObject& gameObject)
{
    Object* material = GetBuiltinDefaultMaterial(BuiltinMaterialKind::kDefault);
    Component* renderer = QueryComponentByClassName(gameObject, "Renderer");
    if (material != nullptr && renderer != nullptr)
        RendererSetMaterialAt(renderer, material->GetInstanceID(), 0);
}
} // namespace

const char* GetPrimitiveName(PrimitiveType kind)
{
    const PrimitiveRow* row = RowOf(kind);
    return row != nullptr ? row->name : nullptr;
}

const char* GetPrimitiveMeshName(PrimitiveType kind)
{
    const PrimitiveRow* row = RowOf(kind);
    return row != nullptr ? row->meshName : nullptr;
}

const char* GetPrimitiveColliderClassName(PrimitiveType kind)
{
    const PrimitiveRow* row = RowOf(kind);
    return row != nullptr ? row->colliderClass : nullptr;
}

GameObject* CreatePrimitive(PrimitiveType kind)
{
    const PrimitiveRow* row = RowOf(kind);
    if (row == nullptr)
    {
        ErrorStringMsg("CreatePrimitive: %d is not a primitive type", int(kind));
        return nullptr;
    }
    return CreatePrimitiveWithName(row->name, kind);
}

GameObject* CreatePrimitiveWithName(const char* name, PrimitiveType kind)
{
    const PrimitiveRow* row = RowOf(kind);
    if (row == nullptr)
    {
        ErrorStringMsg("CreatePrimitive: %d is not a primitive type", int(kind));
        return nullptr;
    }
    // The transform comes first by name: it is the game object's first component even when the
    // shape's classes (which would require it) are not registered in this program.
    GameObject* gameObject = CreateGameObjectWithComponents(name, "Transform", "MeshFilter",
                                                            row->colliderClass, "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    SetBuiltinMesh(*gameObject, *row);
    SetUpCollider(*gameObject, *row);
    SetDefaultMaterial(*gameObject);
    return gameObject;
}
