// Feeds arbitrary stored bytes to the colliders' readers: the box (its current form and the version-1
// form with "m_Extents"), the sphere and the capsule, each by the streamed or the type-checked read
// (FuzzObjectRead.h's mode byte; bits 2-3 pick the class). A collider read without an owner joins an
// active game object with a scaled transform, is awoken and the scene takes ten steps. Whatever was
// read, a collider that made a shape has a valid geometry and a finite pose.
//
// With bit 4 of the mode byte set the bytes are a stored rigid body instead (bit 5: the version-1
// form with "m_FreezeRotation"): checked, it joins an active game object that holds a sphere
// collider, is awoken (the sphere moves onto it) and the scene takes ten steps; its pose stays
// finite and its mass in range.
//
// With bit 6 set (and bit 4 clear) the bytes are a stored mesh collider (bit 5: the version-2 form
// with "m_InflateMesh"): checked (the skin width must come out within its clamp), it collides with
// the read mesh or, when that names none, with a wedge of its own, and is used as the other colliders
// are; the shape, when one is made, is a convex or triangle mesh.
//
// Seeds (PHYSICS_COMPONENTS_SEED_DIR): default and edited colliders and bodies written by their own
// stored form, in every mode.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/MeshCollider.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "Modules/Physics/Public/VehiclesModule.h"
#include "Modules/Physics/Public/WheelCollider.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitShape.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The four kinds are already shifted into bits 2-3, giving 0, 4, 8 and 12, so they compare
// directly with the masked mode byte and can be combined with the reader bit in a seed.
constexpr uint8_t kBoxKind = 0 << 2;
constexpr uint8_t kBoxVersion1Kind = 1 << 2;
constexpr uint8_t kSphereKind = 2 << 2;
constexpr uint8_t kCapsuleKind = 3 << 2;
constexpr uint8_t kBodyBit = 1 << 4;
// Bit 5 has two meanings: the older body form when bit 4 is set, the older mesh collider form when
// bit 6 is set and bit 4 is clear. For the other classes it is ignored.
constexpr uint8_t kBodyVersion1Bit = 1 << 5;
constexpr uint8_t kMeshColliderBit = 1 << 6;
constexpr uint8_t kMeshColliderVersion2Bit = 1 << 5;
// Tested before the other class bits, so it wins over them: a mode byte of 0x90 reads a wheel
// although the body bit is set.
constexpr uint8_t kWheelColliderBit = 1 << 7;

// Each tree describes the stored layout that the bytes are read against. They are built once by
// SetUp and shared by all inputs.
TypeTree* g_BoxTree = nullptr;
TypeTree* g_BoxVersion1Tree = nullptr;
TypeTree* g_SphereTree = nullptr;
TypeTree* g_CapsuleTree = nullptr;
TypeTree* g_BodyTree = nullptr;
TypeTree* g_BodyVersion1Tree = nullptr;
TypeTree* g_MeshColliderTree = nullptr;
TypeTree* g_MeshColliderVersion2Tree = nullptr;
TypeTree* g_WheelColliderTree = nullptr;
// The car, its body and the other owners below outlive each input. Whatever joins them must be
// deactivated before the input ends, or it would affect the next one.
GameObject* g_WheelCar = nullptr;
Rigidbody* g_WheelCarBody = nullptr;
// Stands in when a mesh collider read from the input names no mesh.
Mesh* g_Wedge = nullptr;
GameObject* g_Owner = nullptr;
GameObject* g_BodyOwner = nullptr;
// Stays on g_BodyOwner for the whole run and moves between a body from the input and a static
// actor of its own.
SphereCollider* g_BodySphere = nullptr;

// Gives an object with its default values that has no owner and isn't awake. It also serves as the
// factory that FuzzReadUseDelete is given for each class.
template <class T>
T* New()
{
    auto* collider = static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    collider->Reset();
    return collider;
}

// Tests the rotation's four components as well as the position, since a NaN in either makes the
// pose useless.
bool Finite(const PhysicsKit::KitTransform& pose)
{
    return std::isfinite(pose.p.x) && std::isfinite(pose.p.y) && std::isfinite(pose.p.z) &&
           std::isfinite(pose.q.x) && std::isfinite(pose.q.y) && std::isfinite(pose.q.z) &&
           std::isfinite(pose.q.w);
}

// Takes one collider through its life on g_Owner: join, awake, simulate, check, leave. A shape
// isn't demanded, because the values read may give a collider that makes none, but one that exists
// must be valid.
void UseCollider(Collider& collider)
{
    // One that already has an owner is left alone, since it can't be added to g_Owner as well.
    if (collider.GetGameObjectPtr() != nullptr)
        return;
    if (!GameObjectAddComponentInternal(*g_Owner, &collider))
        return;
    collider.AwakeFromLoad(kAwakeFromCode);
    PhysicsManager* manager = GetPhysicsManager();
    // Ten steps of 0.02 seconds simulate 0.2 seconds.
    for (int step = 0; step < 10; ++step)
        manager->Simulate(1.0f / 50.0f);
    if (PhysicsKit::KitShape* shape = collider.GetShape())
    {
        FuzzRequire(shape->getGeometry().IsValid());
        FuzzRequire(Finite(shape->getActor()->getGlobalPose()));
        FuzzRequire(Finite(shape->getLocalPose()));
        // The cast picks out mesh colliders at run time, as this function serves the other classes
        // too.
        if (dynamic_cast<MeshCollider*>(&collider) != nullptr)
            FuzzRequire(shape->getGeometry().type == PhysicsKit::KitGeometryType::kConvexMesh ||
                        shape->getGeometry().type == PhysicsKit::KitGeometryType::kTriangleMesh);
    }
    AABB bounds;
    // The bounds aren't checked; the call only has to cope with whatever values were read.
    collider.GetBoundsSlot(bounds);
    // Removing the collider must also drop its shape: the scene lives on, and a shape left in it
    // would collide in later inputs.
    collider.Deactivate(DeactivationMode::kComponentRemoved);
    FuzzRequire(collider.GetShape() == nullptr);
}

// Prepares a mesh collider for UseCollider, which does the joining and the steps. The owner test
// is repeated here so that an attached collider isn't changed first.
void UseMeshCollider(MeshCollider& collider)
{
    if (collider.GetGameObjectPtr() != nullptr)
        return;
    // Must come before the skin width is checked, because the value read can be any bit pattern
    // until this brings it into range. A NaN would fail both comparisons.
    collider.CheckConsistency();
    const float skin = collider.GetSkinWidth();
    FuzzRequire(skin >= kMinMeshSkinWidth && skin <= kMaxMeshSkinWidth);
    // Without a mesh there would be nothing to build a shape from, and most inputs would end
    // early.
    if (collider.GetSharedMesh().Get() == nullptr)
        collider.SetSharedMesh(PPtr<Mesh>(g_Wedge));
    UseCollider(collider);
}

// A stored wheel joins the car: after awake its values keep the setters' rules, it has its slot on
// the car's vehicle, the steps run, and removing it frees the vehicle again.
void UseWheelCollider(WheelCollider& wheel)
{
    if (wheel.GetGameObjectPtr() != nullptr)
        return;
    // As with the mesh collider, the stored values are corrected before they are checked; the
    // spring's target must already lie in 0 to 1 when the wheel joins the car.
    wheel.CheckConsistency();
    const float target = wheel.GetSuspensionSpring().targetPosition;
    FuzzRequire(target >= 0.0f && target <= 1.0f);
    if (!GameObjectAddComponentInternal(*g_WheelCar, &wheel))
        return;
    wheel.AwakeFromLoad(kAwakeFromCode);
    // There is only a lower bound, which infinity would pass, so a finite test goes with it. The
    // same holds for the damping rate, the radius and the suspension distance.
    FuzzRequire(wheel.GetMass() >= kMinWheelMass && std::isfinite(wheel.GetMass()));
    FuzzRequire(wheel.GetWheelDampingRate() >= kMinWheelDampingRate &&
                std::isfinite(wheel.GetWheelDampingRate()));
    FuzzRequire(wheel.GetRadius() >= 0.0f && std::isfinite(wheel.GetRadius()));
    FuzzRequire(wheel.GetSuspensionDistance() >= 0.0f && std::isfinite(wheel.GetSuspensionDistance()));
    // The world radius has a positive minimum even when the stored radius is 0.
    FuzzRequire(wheel.GetWorldRadius() >= kMinPrimitiveSize);
    // A disabled wheel gets no slot, so the vehicle is required for an enabled one only. The index
    // is 0 because this is the car's single wheel.
    if (wheel.GetEnabled())
    {
        FuzzRequire(wheel.GetWheelIndex() == 0);
        FuzzRequire(g_WheelCarBody->GetVehicle() != nullptr);
    }
    PhysicsManager* manager = GetPhysicsManager();
    for (int step = 0; step < 10; ++step)
        manager->Simulate(1.0f / 50.0f);
    wheel.Deactivate(DeactivationMode::kComponentRemoved);
    // An index of -1 means no slot. This must hold after a disabled wheel too, which never had
    // one.
    FuzzRequire(wheel.GetWheelIndex() == -1);
    // The car had no other wheel, so its vehicle must go with this one.
    FuzzRequire(g_WheelCarBody->GetVehicle() == nullptr);
    // The car starts every input from the same place.
    g_WheelCarBody->SetPosition(Vector3f(0, 1, 20));
    // Velocities are cleared along with the pose: after ten steps the car may be falling or
    // spinning, and that motion would carry over into the next input.
    g_WheelCarBody->SetRotation(Quaternionf(0, 0, 0, 1));
    g_WheelCarBody->SetVelocity(Vector3f(0, 0, 0));
    g_WheelCarBody->SetAngularVelocity(Vector3f(0, 0, 0));
}

// The body shares g_BodyOwner with the permanent sphere. While the body is there the sphere must
// be attached to it, and afterwards the sphere must have let go of it.
void UseBody(Rigidbody& body)
{
    if (body.GetGameObjectPtr() != nullptr)
        return;
    // Brings the stored values into range before the body joins; the mass check below relies on
    // it.
    body.CheckConsistency();
    if (!GameObjectAddComponentInternal(*g_BodyOwner, &body))
        return;
    PhysicsManager* manager = GetPhysicsManager();
    for (int step = 0; step < 10; ++step)
        manager->Simulate(1.0f / 50.0f);
    // Checked after the steps, whether or not an actor was made. A NaN mass fails as well.
    FuzzRequire(body.GetMass() >= kMinBodyMass && body.GetMass() <= kMaxBodyMass);
    if (PhysicsKit::KitRigidDynamic* actor = body.GetActor())
    {
        // The pose is checked only when the body has an actor, because without one there is
        // nothing to simulate.
        FuzzRequire(Finite(actor->getGlobalPose()));
        FuzzRequire(g_BodySphere->GetAttachedRigidbodySlot() == &body);
    }
    body.Deactivate(DeactivationMode::kComponentRemoved);
    body.MainThreadCleanup();
    // The sphere goes back to a static actor of its own.
    g_BodySphere->CreateShapeIfActiveAndEnabled(&body);
    // The body is deleted after this function returns, so a sphere that still pointed at it would
    // hold a dangling pointer in the next input.
    FuzzRequire(g_BodySphere->GetAttachedRigidbodySlot() == nullptr);
}

// Writes two seeds for each call, one for each reader, with the same object bytes. The index is
// taken by reference so that numbering runs on across calls: the 15 calls in WriteSeeds give files
// 0 to 29.
void WriteObjectSeeds(const char* folder, int& index, Object& object, uint8_t kind)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Seeds can't be made without the object's bytes, so a failed write ends the run with an
    // error.
    if (!WriteObjectToMemory(object, bytes, 0))
        std::exit(1);
    // Bit 0 picks the reader and is combined with the class bits: a capsule, kind 12, gets the
    // mode bytes 12 and 13.
    for (uint8_t reader : {uint8_t(0), uint8_t(1)})
        FuzzWriteSeed(folder, index++, uint8_t(kind | reader), bytes);
}

// For each class the default object is written first and edited ones after it, using the same
// object. None of them joins a game object, so each can be deleted directly.
void WriteSeeds(const char* folder)
{
    int index = 0;
    BoxCollider* box = New<BoxCollider>();
    WriteObjectSeeds(folder, index, *box, kBoxKind);
    // A negative and a zero extent, the sizes from which no ordinary box can be built as they
    // stand.
    box->SetSize(Vector3f(-2, 0, 3));
    box->SetCenter(Vector3f(0, 1, 0));
    box->SetIsTriggerSlot(true);
    WriteObjectSeeds(folder, index, *box, kBoxKind);
    DeleteObjectInternal(box);
    SphereCollider* sphere = New<SphereCollider>();
    WriteObjectSeeds(folder, index, *sphere, kSphereKind);
    sphere->SetRadius(-1.0f);
    sphere->SetEnabled(false);
    WriteObjectSeeds(folder, index, *sphere, kSphereKind);
    DeleteObjectInternal(sphere);
    CapsuleCollider* capsule = New<CapsuleCollider>();
    WriteObjectSeeds(folder, index, *capsule, kCapsuleKind);
    // The capsule's direction is one of three axes, 0 to 2, so 7 tries a value outside them.
    capsule->SetDirection(7);
    capsule->SetHeight(4.0f);
    WriteObjectSeeds(folder, index, *capsule, kCapsuleKind);
    DeleteObjectInternal(capsule);
    Rigidbody* body = New<Rigidbody>();
    WriteObjectSeeds(folder, index, *body, kBodyBit);
    body->SetMass(2.0f);
    // Combined flags and non-default modes make the stored body differ from the default in many
    // fields at once.
    body->SetConstraints(kFreezeRotation | kFreezePositionY);
    body->SetInterpolation(2);
    body->SetCollisionDetectionMode(1);
    body->SetUseGravity(false);
    WriteObjectSeeds(folder, index, *body, kBodyBit);
    // The same bytes against the version-1 tree.
    WriteObjectSeeds(folder, index, *body, kBodyBit | kBodyVersion1Bit);
    DeleteObjectInternal(body);
    MeshCollider* mesh = New<MeshCollider>();
    WriteObjectSeeds(folder, index, *mesh, kMeshColliderBit);
    mesh->SetConvex(true);
    mesh->SetCookingOptions(15);
    mesh->SetSkinWidth(0.5f);
    WriteObjectSeeds(folder, index, *mesh, kMeshColliderBit);
    // The same bytes against the version-2 tree.
    WriteObjectSeeds(folder, index, *mesh, kMeshColliderBit | kMeshColliderVersion2Bit);
    DeleteObjectInternal(mesh);
    WheelCollider* wheel = New<WheelCollider>();
    WriteObjectSeeds(folder, index, *wheel, kWheelColliderBit);
    wheel->SetCenter(Vector3f(0.5f, -0.2f, 1));
    wheel->SetRadius(0.35f);
    wheel->SetSuspensionSpring(JointSpring{20000.0f, 3000.0f, 1.0f});
    wheel->SetSuspensionDistance(0.4f);
    wheel->SetMass(5.0f);
    wheel->SetForwardFriction(WheelFrictionCurve{0.3f, 0.0f, 0.6f, 0.0f, 2.0f});
    WriteObjectSeeds(folder, index, *wheel, kWheelColliderBit);
    // Same values but disabled, which leads UseWheelCollider past its check for a slot and a
    // vehicle.
    wheel->SetEnabled(false);
    WriteObjectSeeds(folder, index, *wheel, kWheelColliderBit);
    DeleteObjectInternal(wheel);
}

// Order matters: types are registered and initialized before objects of them are made, message
// callbacks are resolved before components join, and the physics kit, the scene and the manager
// exist before the first collider. Trees and seeds come after that.
void SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    InitializeRuntimeStatics();
    EditorExtension::RegisterClass("Core");
    GameObject::RegisterGameObjectClass("Core");
    Component::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    Transform::RegisterClass("Core");
    RegisterMeshClass("Core");
    RegisterGameManagerClasses();
    PhysicsManager::RegisterPhysicsManagerClass("Physics");
    PhysicMaterial::RegisterPhysicMaterialClass("Physics");
    Rigidbody::RegisterRigidbodyClass("Physics");
    Collider::RegisterColliderClass("Physics");
    BoxCollider::RegisterBoxColliderClass("Physics");
    SphereCollider::RegisterSphereColliderClass("Physics");
    CapsuleCollider::RegisterCapsuleColliderClass("Physics");
    MeshCollider::RegisterMeshColliderClass("Physics");
    WheelCollider::RegisterWheelColliderClass("Physics");
    InitializeAllRuntimeTypes();
    InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
    RegisterColliderMessageCallbacks(GetMessageHandler());
    Rigidbody::RegisterMessageCallbacks(GetMessageHandler());
    RegisterMeshColliderMessageCallbacks(GetMessageHandler());
    RegisterWheelColliderMessageCallbacks(GetMessageHandler());
    ResolveMessageHandlers(GetMessageHandler());
    InstallPhysicsModuleInterface();
    // Nothing below can work without the physics kit or its scene, so a failure of either stops
    // the process.
    if (!StartPhysicsKit())
        std::abort();
    StartVehiclesModule();
    if (CreatePhysicsScene(false, true, 0, 0, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 1) == nullptr)
        std::abort();
    auto* manager = static_cast<PhysicsManager*>(ProduceObjectFromType(
        nullptr, PhysicsManager::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    // The manager is put in the context before it awakes and before the Use functions ask
    // GetPhysicsManager for it.
    SetManagerInContext(kManagerPhysicsManager, manager);
    manager->AwakeFromLoad(kAwakeFromCode);

    g_Owner = static_cast<GameObject*>(ProduceObjectFromType(nullptr, GameObject::GetClassRuntimeType(), 0,
                                                             kMemBaseObject, kCreateObjectDefault));
    auto* transform = static_cast<Transform*>(ProduceObjectFromType(nullptr, Transform::GetClassRuntimeType(),
                                                                    0, kMemBaseObject, kCreateObjectDefault));
    // The transform is added before the object is made active, so colliders that join later find
    // an active owner with a place in the scene.
    GameObjectAddComponentInternal(*g_Owner, transform);
    transform->SetPosition(Vector3f(1, 2, 3));
    // Mirrored on x and different on each axis, so shapes must cope with a negative and uneven
    // scale. A box of size 1 would come out 1 by 2 by 0.5.
    transform->SetLocalScale(Vector3f(-1, 2, 0.5f));
    GameObjectSetActive(*g_Owner, true);

    g_BodyOwner = static_cast<GameObject*>(ProduceObjectFromType(nullptr, GameObject::GetClassRuntimeType(),
                                                                 0, kMemBaseObject, kCreateObjectDefault));
    auto* bodyTransform = static_cast<Transform*>(ProduceObjectFromType(
        nullptr, Transform::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    GameObjectAddComponentInternal(*g_BodyOwner, bodyTransform);
    bodyTransform->SetPosition(Vector3f(0, 5, 0));
    GameObjectSetActive(*g_BodyOwner, true);
    // Added once the owner is active, and kept there for all inputs.
    g_BodySphere = New<SphereCollider>();
    GameObjectAddComponentInternal(*g_BodyOwner, g_BodySphere);

    // A car body over a floor for the wheels.
    GameObject* floorOwner = static_cast<GameObject*>(ProduceObjectFromType(
        nullptr, GameObject::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* floorTransform = static_cast<Transform*>(ProduceObjectFromType(
        nullptr, Transform::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    GameObjectAddComponentInternal(*floorOwner, floorTransform);
    // With a height of 1 around y -0.5 the floor's top is at y 0, one unit below the car's start
    // at y 1.
    floorTransform->SetPosition(Vector3f(0, -0.5f, 20));
    GameObjectSetActive(*floorOwner, true);
    BoxCollider* floor = New<BoxCollider>();
    GameObjectAddComponentInternal(*floorOwner, floor);
    // The size is set before the floor awakes, so its shape is built at full size at once.
    floor->SetSize(Vector3f(50, 1, 50));
    floor->AwakeFromLoad(kAwakeFromCode);
    g_WheelCar = static_cast<GameObject*>(ProduceObjectFromType(nullptr, GameObject::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
    auto* carTransform = static_cast<Transform*>(ProduceObjectFromType(
        nullptr, Transform::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    GameObjectAddComponentInternal(*g_WheelCar, carTransform);
    // UseWheelCollider puts the car back to this same position after each wheel; change both
    // together.
    carTransform->SetPosition(Vector3f(0, 1, 20));
    GameObjectSetActive(*g_WheelCar, true);
    g_WheelCarBody = New<Rigidbody>();
    GameObjectAddComponentInternal(*g_WheelCar, g_WheelCarBody);
    g_WheelCarBody->AwakeFromLoad(kAwakeFromCode);
    g_WheelColliderTree = FuzzTypeTreeOf(New<WheelCollider>());

    g_BoxTree = FuzzTypeTreeOf(New<BoxCollider>());
    // A tree of its own, although the class is the same: the version is changed on the next line,
    // and a shared tree would change the current form too.
    g_BoxVersion1Tree = FuzzTypeTreeOf(New<BoxCollider>());
    // Node 0 is the root, which carries the class version. Only that number differs; the fields
    // are still named as in the current form, so this tests how the reader treats them under the
    // older version.
    g_BoxVersion1Tree->m_Nodes[0].m_Version = 1;
    g_SphereTree = FuzzTypeTreeOf(New<SphereCollider>());
    g_CapsuleTree = FuzzTypeTreeOf(New<CapsuleCollider>());
    g_BodyTree = FuzzTypeTreeOf(New<Rigidbody>());
    g_BodyVersion1Tree = FuzzTypeTreeOf(New<Rigidbody>());
    g_BodyVersion1Tree->m_Nodes[0].m_Version = 1;
    g_MeshColliderTree = FuzzTypeTreeOf(New<MeshCollider>());
    g_MeshColliderVersion2Tree = FuzzTypeTreeOf(New<MeshCollider>());
    // Here the older form is version 2, where the box and the body use version 1.
    g_MeshColliderVersion2Tree->m_Nodes[0].m_Version = 2;

    g_Wedge = static_cast<Mesh*>(
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    g_Wedge->SetName("wedge");
    // Four corners of a base at y 0 and two raised points at y 1 over its z 1 edge, which gives a
    // ramp.
    const Vector3f positions[] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {-1, 1, 1}, {1, 1, 1}};
    // Eight triangles that close the solid: each of its 12 edges belongs to exactly two of them.
    // It therefore has volume and can serve as a convex or a triangle mesh.
    const uint32_t indices[] = {0, 2, 1, 0, 3, 2, 3, 4, 5, 3, 5, 2, 0, 1, 5, 0, 5, 4, 0, 4, 3, 1, 2, 5};
    // Vertices go in first, because the triangle indices refer to them.
    MeshSetVertices(*g_Wedge, positions, 6);
    MeshSetTriangles(*g_Wedge, indices, 24, 0, MeshTopology::kTriangles, 0, 0);
    // Last, since writing seeds needs the registered classes.
    FuzzWriteSeedsIfAsked("PHYSICS_COMPONENTS_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    // Installed after SetUp, so that messages from a failed start can still be seen.
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

// The first byte picks class, stored form and reader. The class bits are tested in a fixed order,
// wheel, body, mesh collider, then the simple colliders, so a mode byte with several of them set
// still has one meaning: 0x50 is a body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The mode byte is read next, so an empty input must leave here.
    if (size == 0)
        return 0;
    if ((data[0] & kWheelColliderBit) != 0)
    {
        auto useWheel = [](WheelCollider& wheel) { UseWheelCollider(wheel); };
        FuzzReadUseDelete(data, size, *g_WheelColliderTree, New<WheelCollider>, useWheel);
        return 0;
    }
    if ((data[0] & kBodyBit) != 0)
    {
        auto useBody = [](Rigidbody& body) { UseBody(body); };
        // The version bit changes only the tree; the object made and the checks on it are the
        // same.
        FuzzReadUseDelete(data, size, (data[0] & kBodyVersion1Bit) != 0 ? *g_BodyVersion1Tree : *g_BodyTree,
                          New<Rigidbody>, useBody);
        return 0;
    }
    if ((data[0] & kMeshColliderBit) != 0)
    {
        auto useMesh = [](MeshCollider& collider) { UseMeshCollider(collider); };
        FuzzReadUseDelete(data, size,
                          (data[0] & kMeshColliderVersion2Bit) != 0 ? *g_MeshColliderVersion2Tree
                                                                    : *g_MeshColliderTree,
                          New<MeshCollider>, useMesh);
        return 0;
    }
    // Takes the base class, so one function serves the box, the sphere and the capsule.
    auto use = [](Collider& collider) { UseCollider(collider); };
    // The mask drops the reader bit and bit 5: a mode byte of 0x2D gives 0x0C, the capsule.
    switch (data[0] & 0x0C)
    {
        case kBoxKind:
            FuzzReadUseDelete(data, size, *g_BoxTree, New<BoxCollider>, use);
            break;
        case kBoxVersion1Kind:
            FuzzReadUseDelete(data, size, *g_BoxVersion1Tree, New<BoxCollider>, use);
            break;
        case kSphereKind:
            FuzzReadUseDelete(data, size, *g_SphereTree, New<SphereCollider>, use);
            break;
        // The mask leaves four values and three are handled above, so this is the capsule kind and
        // no other.
        default:
            FuzzReadUseDelete(data, size, *g_CapsuleTree, New<CapsuleCollider>, use);
            break;
    }
    return 0;
}
