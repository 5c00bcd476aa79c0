// Feeds arbitrary stored bytes to the 2D components' readers: the box collider (its current form and
// the version-1 form with "m_Center"), the rigidbody (its current form and the version-3 and
// version-1 forms with "m_IsKinematic" and "m_FixedAngle"), the settings, the material and the
// polygon collider (its paths of any size, empty or with non-finite or far points), each by the
// streamed or the type-checked read (FuzzObjectRead.h's mode byte; bits 2-4 pick the class). A box or
// a polygon joins an active, rotated and scaled game object that holds a rigidbody, a rigidbody an
// active game object that holds a box; either is awoken and the world takes ten steps. Whatever was
// read, every body pose stays finite, every shape is a valid polygon and a collider's shapes hang on
// its rigidbody's body or the ground body; a polygon's points are all finite after its check and its
// path getter answers any index. Settings are checked and awoken (their values in range) and a
// material is checked (its values in [0, 100000]). A composite collider (its records of integer
// paths of any size or reach, its stored merged paths) joins the same game object beside a box that
// feeds it, builds from its stored paths, then merges its records again after an offset change:
// its settings stay in range after its check, its path reads answer any index, and its shapes are
// closed chains or valid polygons on the rigidbody's body.
//
// Seeds (PHYSICS2D_COMPONENTS_SEED_DIR): default and edited components written by their own stored
// form, in every mode.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The first input byte picks a component class and a stored form, and the rest is read through the
// matching type tree, put to use once and deleted. SetUp must run first: it builds the trees and
// two long-lived game objects, one with a rigidbody that takes read colliders and one with a box
// that takes read rigidbodies. Each collider or body joins its owner, awakes, steps the shared
// world and is cleaned up, so that the next input meets the same scene. Settings act on the shared
// world too and are reset after use, while a material is only checked by itself. The values below
// are shifted by two so that the low two bits stay free for the read mode.
enum Kind : uint8_t
{
    kBox = 0 << 2,
    kBoxVersion1 = 1 << 2,
    kBody = 2 << 2,
    kBodyVersion3 = 3 << 2,
    kBodyVersion1 = 4 << 2,
    kSettings = 5 << 2,
    kMaterial = 6 << 2,
    kPolygon = 7 << 2,
    kComposite = 8 << 2,
};
// Four bits, 2 to 5 (0x3C): kComposite is 32 and needs bit 5. Values 9 to 15 of this field name no
// kind and fall to the default case of the input switch.
constexpr uint8_t kKindMask = 15 << 2;

// Indexed by kind >> 2. Slots 9 to 15 stay null, so an index must come from one of the named
// kinds.
TypeTree* g_Trees[16] = {};
// These four live for the whole process and are shared by all inputs. g_BoxOwner carries
// g_OwnerBody and takes the read boxes, polygons and composites; g_BodyOwner carries g_OwnerBox
// and has no rigidbody of its own until a read one joins it.
GameObject* g_BoxOwner = nullptr;
GameObject* g_BodyOwner = nullptr;
Rigidbody2D* g_OwnerBody = nullptr;
BoxCollider2D* g_OwnerBox = nullptr;

// Makes an object with instance ID 0 as the ID argument and resets it, so fields that a read
// leaves alone hold the class's reset values. The caller owns the result.
template <class T>
T* New()
{
    auto* object = static_cast<T*>(
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// The transform is added before its pose is set, and the object is activated last. Components that
// join later therefore find an owner that is already active and placed.
GameObject* MakeOwner(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    auto* owner = New<GameObject>();
    auto* transform = New<Transform>();
    GameObjectAddComponentInternal(*owner, transform);
    transform->SetPosition(position);
    transform->SetRotation(rotation);
    transform->SetLocalScale(scale);
    GameObjectSetActive(*owner, true);
    return owner;
}

// Walks the world's linked list of bodies and each body's list of shapes, so it covers the shared
// owners and the ground body as well as the component just read. Any shape type other than a chain
// or a polygon fails.
void RequireWorldSound()
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    FuzzRequire(manager != nullptr && manager->GetWorld() != nullptr);
    for (Solver2D::b2RigidBody* body = manager->GetWorld()->bodyList; body != nullptr; body = body->next)
    {
        FuzzRequire(std::isfinite(body->pose.position.x) && std::isfinite(body->pose.position.y));
        for (Solver2D::b2BodyShape* shape = body->shapeList; shape != nullptr; shape = shape->next)
        {
            FuzzRequire(shape->shape != nullptr);
            if (shape->shape->type == Solver2D::kChainShape)
            {
                // A composite's outline: a closed loop of at least three points.
                const auto& chain = *static_cast<const Solver2D::b2ChainShape*>(shape->shape);
                // The closing point is counted too, so the smallest outline, a triangle, has 4
                // points.
                FuzzRequire(chain.pointCount >= 4 && chain.points != nullptr);
                for (int32_t i = 0; i < chain.pointCount; ++i)
                    FuzzRequire(std::isfinite(chain.points[i].x) && std::isfinite(chain.points[i].y));
                // A chain is done here; the polygon checks below would reject it by its type.
                continue;
            }
            FuzzRequire(shape->shape->type == Solver2D::kPolygonShape);
            const auto& polygon = *static_cast<const Solver2D::b2PolygonShape*>(shape->shape);
            FuzzRequire(polygon.pointCount >= 3 && polygon.pointCount <= Solver2D::kMaxPolygonPoints);
            for (int32_t i = 0; i < polygon.pointCount; ++i)
                FuzzRequire(std::isfinite(polygon.points[i].x) && std::isfinite(polygon.points[i].y));
        }
    }
}

// Ten steps of 1/50 s make 0.2 s of simulated time. Each step must report success, but the walk
// over the world comes once, after the last.
void Step()
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    for (int step = 0; step < 10; ++step)
        FuzzRequire(manager->Simulate(1.0f / 50.0f));
    RequireWorldSound();
}

void UseBox(BoxCollider2D& box)
{
    // Only a box without an owner goes on, since it is about to be added to the shared one.
    if (box.GetGameObjectPtr() != nullptr)
        return;
    // Brings the stored values into range before the box reaches the world; the other component
    // paths keep the same order.
    box.CheckConsistency();
    if (!GameObjectAddComponentInternal(*g_BoxOwner, &box))
        return;
    box.AwakeFromLoad(kAwakeFromCode);
    Step();
    // Stored sizes may leave the box with no shapes, and then there is no body to compare. With
    // shapes, it must hang on the rigidbody that shares its game object.
    if (!box.GetShapes().empty())
        FuzzRequire(box.GetBody() == g_OwnerBody->GetBody());
    // The shapes must leave the world before the box is deleted, as the owner's body outlives it
    // and would keep shapes of a dead collider.
    box.MainThreadCleanup();
    FuzzRequire(box.GetShapes().empty());
}

// Checks the cleaned points before the polygon joins the world, then its shapes, error code and
// composite outline while it is awake, and at last that cleanup empties it.
void UsePolygon(PolygonCollider2D& polygon)
{
    if (polygon.GetGameObjectPtr() != nullptr)
        return;
    polygon.CheckConsistency();
    for (const Polygon2DPath& path : polygon.GetPolygon().GetPaths())
        for (const Vector2f& point : path)
            FuzzRequire(std::isfinite(point.x) && std::isfinite(point.y));
    // The nearest indices outside the range on both sides, -1 and the path count, must give an
    // empty path. With no paths the second one is index 0.
    FuzzRequire(polygon.GetPath(-1).empty());
    FuzzRequire(polygon.GetPath(int(polygon.GetPathCount())).empty());
    if (!GameObjectAddComponentInternal(*g_BoxOwner, &polygon))
        return;
    polygon.AwakeFromLoad(kAwakeFromCode);
    Step();
    if (!polygon.GetShapes().empty())
        FuzzRequire(polygon.GetBody() == g_OwnerBody->GetBody());
    const int32_t error = polygon.GetShapeErrorCode();
    FuzzRequire(error >= 0 && error <= 2);
    // Reads as an implication: code 1 requires that there are no shapes, while 0 and 2 say nothing
    // about them here.
    FuzzRequire(error != 1 || polygon.GetShapes().empty());
    // The outline itself is not compared with anything; the call only has to get through whatever
    // paths the polygon holds. It runs before cleanup, while the polygon is still awake on its
    // owner.
    ColliderIntPaths2D outline;
    polygon.GetCompositePathsSlot(outline, polygon.GetColliderTransform());
    polygon.MainThreadCleanup();
    FuzzRequire(polygon.GetShapes().empty());
}

// Needs a second collider to feed the merge, so it makes its own box and must delete it on each
// way out after that. The composite itself stays the caller's to delete.
void UseComposite(CompositeCollider2D& composite)
{
    if (composite.GetGameObjectPtr() != nullptr)
        return;
    composite.CheckConsistency();
    FuzzRequire(composite.m_GeometryType == 0 || composite.m_GeometryType == 1);
    FuzzRequire(composite.m_GenerationType == 0 || composite.m_GenerationType == 1);
    FuzzRequire(composite.m_VertexDistance >= 0.0005f && composite.m_VertexDistance <= 1000000.0f);
    FuzzRequire(composite.m_EdgeRadius >= 0.0f && composite.m_EdgeRadius <= 1000000.0f);
    for (const Polygon2DPath& path : composite.GetCompositePaths().GetPaths())
        for (const Vector2f& point : path)
            FuzzRequire(std::isfinite(point.x) && std::isfinite(point.y));
    // Four slots are enough for the checks: the third argument is the capacity, so a path 0 of six
    // points may report no more than 4, and indices outside the range must report 0.
    Vector2f out[4];
    FuzzRequire(composite.GetPath(-1, out, 4) == 0);
    FuzzRequire(composite.GetPath(int(composite.GetPathCount()), out, 4) == 0);
    FuzzRequire(composite.GetPath(0, out, 4) <= 4);
    auto* contributor = New<BoxCollider2D>();
    contributor->m_Size = Vector2f(2, 1);
    contributor->m_UsedByComposite = true;
    // The composite is tried first, and if it is refused the box is not added at all. Either
    // failure ends here, with the box deleted and the composite left to the caller.
    if (!GameObjectAddComponentInternal(*g_BoxOwner, &composite) ||
        !GameObjectAddComponentInternal(*g_BoxOwner, contributor))
    {
        FuzzDeleteReadObject(contributor);
        return;
    }
    // The stored paths first, then the records merged again.
    composite.AwakeFromLoad(kAwakeAfterLoading);
    // The box awakes after the composite, so that there is a composite on the owner for it to
    // join.
    contributor->AwakeFromLoad(kAwakeFromCode);
    // A box used by a composite makes no shapes of its own; its outline goes into the composite's.
    FuzzRequire(contributor->GetShapes().empty());
    Step();
    // Moves the offset by half a unit from its checked value, which makes the composite build
    // again, this time from its records and not from the stored paths. The second Step then checks
    // the rebuilt shapes.
    composite.SetOffset(Vector2f(composite.m_Offset.x + 0.5f, composite.m_Offset.y));
    Step();
    for (const Solver2D::b2BodyShape* shape : composite.GetShapes())
        FuzzRequire(shape->body == g_OwnerBody->GetBody());
    // The box goes first, while the composite is still alive, so that the next line can see that
    // it was taken off the composite's list. Deleting it while still listed would leave the
    // composite with a dangling entry.
    contributor->MainThreadCleanup();
    FuzzRequire(!composite.ListsSubCollider(*contributor));
    FuzzDeleteReadObject(contributor);
    composite.MainThreadCleanup();
    FuzzRequire(composite.GetShapes().empty());
}

// The reverse of the collider paths: here the read body joins an object whose box is already awake
// on the ground body, and the box has to move to the new body and back again.
void UseBody(Rigidbody2D& body)
{
    if (body.GetGameObjectPtr() != nullptr)
        return;
    body.CheckConsistency();
    if (!GameObjectAddComponentInternal(*g_BodyOwner, &body))
        return;
    body.AwakeFromLoad(kAwakeFromCode);
    // Holds for any stored mass, negative, zero or huge, since the range check and the awake both
    // come before it.
    FuzzRequire(body.GetMass() >= 0.0001f && body.GetMass() <= 1000000.0f);
    Step();
    // The box may have no shapes and the body may be absent; only when both exist must they be
    // joined.
    if (body.GetBody() != nullptr && !g_OwnerBox->GetShapes().empty())
        FuzzRequire(g_OwnerBox->GetBody() == body.GetBody());
    // Must come before deletion: it drops the solver body, and g_OwnerBox, which stays for later
    // inputs, may not keep pointing at it.
    body.MainThreadCleanup();
    FuzzRequire(body.GetBody() == nullptr);
    // The box goes back to the ground body.
    if (!g_OwnerBox->GetShapes().empty())
        FuzzRequire(g_OwnerBox->GetBody() == GetPhysicsManager2DInstance()->GetGroundBody());
}

// No game object and no stepping: the values are checked right after the awake, which brings them
// into range.
void UseSettings(Physics2DSettings& settings)
{
    settings.AwakeFromLoad(kAwakeFromCode);
    FuzzRequire(settings.m_VelocityIterations >= 1 && settings.m_PositionIterations >= 1);
    FuzzRequire(settings.m_DefaultContactOffset >= 0.0001f && settings.m_DefaultContactOffset <= 1.0f);
    // One row for each of the 32 layers, whatever count was stored; a seed stores only 3 rows to
    // reach this.
    FuzzRequire(settings.m_LayerCollisionMatrix.size() == 32u);
    FuzzRequire(settings.m_JobOptions.m_InterpolationPosesPerJob >= 1);
    // Asks about the last layer against itself, the far corner of the matrix. The answer is
    // dropped, as only the access matters.
    settings.GetIgnoreLayerCollision(31, 31);
    // The next inputs step with sane settings again.
    settings.Reset();
    // Awakes the object a second time so that the reset values take over from the ones applied by
    // the first awake.
    settings.AwakeFromLoad(kAwakeFromCode);
}

// A material needs no owner and no world, so it is neither awoken nor stepped here.
void UseMaterial(PhysicsMaterial2D& material)
{
    material.CheckConsistency();
    FuzzRequire(material.GetFriction() >= 0.0f && material.GetFriction() <= kMaxPhysicsMaterial2DValue);
    FuzzRequire(material.GetBounciness() >= 0.0f && material.GetBounciness() <= kMaxPhysicsMaterial2DValue);
}

// Writes the object once and saves the same bytes under both read modes. The mode sits in the low
// bits of the first byte: kBody is 8, so its two seeds start with 8 and 9. The index is a
// reference and runs on through all calls, which keeps the seed numbers distinct.
void WriteObjectSeeds(const char* folder, int& index, Object& object, uint8_t kind)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteObjectToMemory(object, bytes, 0))
        std::exit(1);
    for (uint8_t reader : {uint8_t(0), uint8_t(1)})
        FuzzWriteSeed(folder, index++, uint8_t(kind | reader), bytes);
}

// Each object is edited in place between writes, so a later seed also carries the earlier edits.
// Seeds are numbered in call order, and a call put in the middle shifts the numbers after it.
void WriteSeeds(const char* folder)
{
    int index = 0;
    BoxCollider2D* box = New<BoxCollider2D>();
    WriteObjectSeeds(folder, index, *box, kBox);
    box->m_Size = Vector2f(3, 0.5f);
    box->m_Offset = Vector2f(0.5f, -1);
    box->m_EdgeRadius = 0.51f;
    box->m_IsTrigger = true;
    box->m_Density = 5.0f;
    WriteObjectSeeds(folder, index, *box, kBox);
    // The same bytes as the seed before, still in the current layout; only the kind differs, which
    // sends them through the tree marked version 1.
    WriteObjectSeeds(folder, index, *box, kBoxVersion1);
    DeleteObjectInternal(box);
    Rigidbody2D* body = New<Rigidbody2D>();
    WriteObjectSeeds(folder, index, *body, kBody);
    body->m_BodyType = 1;
    body->m_Constraints = kFreezePositionX2D | kFreezeRotation2D;
    body->m_Interpolate = 1;
    body->m_SleepingMode = 2;
    body->m_UseAutoMass = true;
    WriteObjectSeeds(folder, index, *body, kBody);
    // The edited body in its current layout again, here and on the next line, tagged for the older
    // forms.
    WriteObjectSeeds(folder, index, *body, kBodyVersion3);
    WriteObjectSeeds(folder, index, *body, kBodyVersion1);
    DeleteObjectInternal(body);
    Physics2DSettings* settings = New<Physics2DSettings>();
    WriteObjectSeeds(folder, index, *settings, kSettings);
    settings->m_JobOptions.useMultithreading = true;
    // Too few rows on purpose, as a full matrix has 32.
    settings->m_LayerCollisionMatrix.resize(3);
    WriteObjectSeeds(folder, index, *settings, kSettings);
    DeleteObjectInternal(settings);
    PhysicsMaterial2D* material = New<PhysicsMaterial2D>();
    material->SetFriction(2.0f);
    WriteObjectSeeds(folder, index, *material, kMaterial);
    DeleteObjectInternal(material);
    PolygonCollider2D* polygon = New<PolygonCollider2D>();
    WriteObjectSeeds(folder, index, *polygon, kPolygon);
    // An L of six points with an inner corner at (1, 1). It is concave, so it cannot be a single
    // convex shape.
    const Vector2f lShape[] = {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 1),
                               Vector2f(1, 1), Vector2f(1, 2), Vector2f(0, 2)};
    polygon->SetPoints(lShape, 6);
    WriteObjectSeeds(folder, index, *polygon, kPolygon);
    // A hole, a bow tie, a path of two points and one that reaches past 1e6.
    Polygon2DSetPathCount(polygon->m_Points, 5);
    // Lies within the lower left part of the L, from 0.2 to 0.6 on both axes.
    const Vector2f hole[] = {Vector2f(0.2f, 0.2f), Vector2f(0.6f, 0.2f), Vector2f(0.6f, 0.6f),
                             Vector2f(0.2f, 0.6f)};
    // The edge from (3, 0) to (5, 2) crosses the one from (5, 0) to (3, 2) at (4, 1), so the path
    // intersects itself.
    const Vector2f bowTie[] = {Vector2f(3, 0), Vector2f(5, 2), Vector2f(5, 0), Vector2f(3, 2)};
    const Vector2f pair[] = {Vector2f(0, 0), Vector2f(1, 1)};
    const Vector2f far[] = {Vector2f(-3, 0), Vector2f(-2, 0), Vector2f(2e6f, 5), Vector2f(-3, 1)};
    polygon->m_Points.GetPath(1).assign(hole, hole + 4);
    polygon->m_Points.GetPath(2).assign(bowTie, bowTie + 4);
    polygon->m_Points.GetPath(3).assign(pair, pair + 2);
    polygon->m_Points.GetPath(4).assign(far, far + 4);
    polygon->m_Offset = Vector2f(0.5f, -0.25f);
    polygon->m_AutoTiling = true;
    WriteObjectSeeds(folder, index, *polygon, kPolygon);
    DeleteObjectInternal(polygon);
    CompositeCollider2D* composite = New<CompositeCollider2D>();
    WriteObjectSeeds(folder, index, *composite, kComposite);
    // Records with a square, a far point, an empty path; merged paths with a short path; polygons.
    const int64_t unit = 10000000;
    composite->m_ColliderPaths.push_back(
        {PPtr<Collider2D>(),
         {{{0, 0}, {unit, 0}, {unit, unit}, {0, unit}}, {{0, 0}, {INT64_MAX, 0}, {0, unit}}, {}}});
    // At y = 0 this triangle runs from half a unit to two units and the square from 0 to one unit,
    // so the two records overlap and have something to merge.
    composite->m_ColliderPaths.push_back(
        {PPtr<Collider2D>(), {{{unit / 2, 0}, {2 * unit, 0}, {unit, 2 * unit}}}});
    Polygon2DSetPathCount(composite->m_CompositePaths, 2);
    composite->m_CompositePaths.GetPath(0).assign(lShape, lShape + 6);
    composite->m_CompositePaths.GetPath(1).assign(pair, pair + 2);
    composite->m_EdgeRadius = 0.05f;
    WriteObjectSeeds(folder, index, *composite, kComposite);
    // The first edited seed keeps the reset geometry and generation types; this one stores the
    // other value of both, with the same paths and records.
    composite->m_GeometryType = 1;
    composite->m_GenerationType = 1;
    composite->m_VertexDistance = 0.01f;
    WriteObjectSeeds(folder, index, *composite, kComposite);
    DeleteObjectInternal(composite);
    // A box and a polygon following a sliced, a tiled and an adaptively tiled sprite.
    ColliderSpriteTiling tiling;
    tiling.border = Vector4f(0.25f, 0.25f, 0.25f, 0.25f);
    tiling.pivot = Vector2f(0.5f, 0.5f);
    tiling.oldSize = Vector2f(1, 1);
    // Three times as wide as oldSize and equally high, so the size changes along x alone.
    tiling.newSize = Vector2f(3, 1);
    tiling.drawMode = 1;
    BoxCollider2D* tiledBox = New<BoxCollider2D>();
    tiledBox->m_AutoTiling = true;
    tiledBox->m_SpriteTilingProperty = tiling;
    WriteObjectSeeds(folder, index, *tiledBox, kBox);
    tiledBox->m_Size = Vector2f(0.4f, 0.2f);
    tiledBox->m_SpriteTilingProperty.drawMode = 2;
    // No whole multiple of the 1 by 1 old size on either axis: 2.75 leaves 0.75 of a tile and 1.6
    // leaves 0.6.
    tiledBox->m_SpriteTilingProperty.newSize = Vector2f(2.75f, 1.6f);
    WriteObjectSeeds(folder, index, *tiledBox, kBox);
    tiledBox->m_SpriteTilingProperty.adaptiveTiling = true;
    // Below both leftover parts, 0.75 and 0.6, of the size set above.
    tiledBox->m_SpriteTilingProperty.adaptiveTilingThreshold = 0.3f;
    WriteObjectSeeds(folder, index, *tiledBox, kBox);
    DeleteObjectInternal(tiledBox);
    PolygonCollider2D* tiledPolygon = New<PolygonCollider2D>();
    const Vector2f square[] = {Vector2f(-0.4f, -0.4f), Vector2f(0.4f, -0.4f), Vector2f(0.4f, 0.4f),
                               Vector2f(-0.4f, 0.4f)};
    tiledPolygon->SetPoints(square, 4);
    tiledPolygon->m_AutoTiling = true;
    // Takes the untouched local, so the polygon starts again from draw mode 1 and size 3 by 1; the
    // edits above changed only the box's own copy.
    tiledPolygon->m_SpriteTilingProperty = tiling;
    WriteObjectSeeds(folder, index, *tiledPolygon, kPolygon);
    tiledPolygon->m_SpriteTilingProperty.drawMode = 2;
    tiledPolygon->m_SpriteTilingProperty.newSize = Vector2f(2.25f, 1.6f);
    WriteObjectSeeds(folder, index, *tiledPolygon, kPolygon);
    DeleteObjectInternal(tiledPolygon);
}

// The order matters: classes are registered before the type system is initialized, message
// callbacks before they are resolved, and the settings stand in the manager context before the
// first component awakes. Only then can objects be made, added and turned into type trees.
void SetUp()
{
    CreateObjectTablesAndTypeRegistry();
    InitializeRuntimeStatics();
    EditorExtension::RegisterClass("Core");
    GameObject::RegisterGameObjectClass("Core");
    Component::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    Transform::RegisterClass("Core");
    Behaviour::RegisterBehaviourClass("Core");
    RegisterGameManagerClasses();
    PhysicsMaterial2D::RegisterPhysicsMaterial2DClass();
    Rigidbody2D::RegisterRigidbody2DClass();
    Collider2D::RegisterCollider2DClass();
    BoxCollider2D::RegisterBoxCollider2DClass();
    PolygonCollider2D::RegisterPolygonCollider2DClass();
    CompositeCollider2D::RegisterCompositeCollider2DClass();
    Physics2DSettings::RegisterPhysics2DSettingsClass();
    InitializeAllRuntimeTypes();
    CallRuntimeTypeInitializers();
    InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
    CompositeCollider2D::RegisterMessageCallbacks(GetMessageHandler());
    ResolveMessageHandlers(GetMessageHandler());
    if (GetPhysicsManager2DInstance() == nullptr)
        std::abort();
    auto* settings = New<Physics2DSettings>();
    SetManagerInContext(kManagerPhysics2DSettings, settings);
    settings->AwakeFromLoad(kAwakeFromCode);

    // Half of 0.3 radians, as a quaternion holds the half angle: (0, 0, sin 0.15, cos 0.15) turns
    // the owner by 0.3 radians about z.
    const float h = 0.5f * 0.3f;
    // The scale of -1 on x mirrors the colliders and so reverses the winding of their points,
    // while y is doubled. Every read collider goes through this transform.
    g_BoxOwner =
        MakeOwner(Vector3f(1, 2, 3), Quaternionf(0, 0, std::sin(h), std::cos(h)), Vector3f(-1, 2, 0.5f));
    g_OwnerBody = New<Rigidbody2D>();
    GameObjectAddComponentInternal(*g_BoxOwner, g_OwnerBody);
    g_OwnerBody->AwakeFromLoad(kAwakeFromCode);
    g_BodyOwner = MakeOwner(Vector3f(0, 5, 0), Quaternionf::identity(), Vector3f(1, 1, 1));
    // There is no rigidbody on this owner, so the box starts on the ground body, the state that
    // UseBody expects to find and to leave behind.
    g_OwnerBox = New<BoxCollider2D>();
    GameObjectAddComponentInternal(*g_BodyOwner, g_OwnerBox);
    g_OwnerBox->AwakeFromLoad(kAwakeFromCode);

    g_Trees[kBox >> 2] = FuzzTypeTreeOf(New<BoxCollider2D>());
    // Needs a tree of its own, because the version is overwritten in the root node; sharing the
    // tree above would change the current form as well. The layout stays the current one, and only
    // the version number differs.
    g_Trees[kBoxVersion1 >> 2] = FuzzTypeTreeOf(New<BoxCollider2D>());
    g_Trees[kBoxVersion1 >> 2]->m_Nodes[0].m_Version = 1;
    g_Trees[kBody >> 2] = FuzzTypeTreeOf(New<Rigidbody2D>());
    g_Trees[kBodyVersion3 >> 2] = FuzzTypeTreeOf(New<Rigidbody2D>());
    g_Trees[kBodyVersion3 >> 2]->m_Nodes[0].m_Version = 3;
    g_Trees[kBodyVersion1 >> 2] = FuzzTypeTreeOf(New<Rigidbody2D>());
    g_Trees[kBodyVersion1 >> 2]->m_Nodes[0].m_Version = 1;
    g_Trees[kSettings >> 2] = FuzzTypeTreeOf(New<Physics2DSettings>());
    g_Trees[kMaterial >> 2] = FuzzTypeTreeOf(New<PhysicsMaterial2D>());
    g_Trees[kPolygon >> 2] = FuzzTypeTreeOf(New<PolygonCollider2D>());
    g_Trees[kComposite >> 2] = FuzzTypeTreeOf(New<CompositeCollider2D>());
    // Comes last, since writing seeds makes and serializes objects of all the classes registered
    // above.
    FuzzWriteSeedsIfAsked("PHYSICS2D_COMPONENTS_SEED_DIR", WriteSeeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Runs before the console is quieted, so log output from a failing setup is not swallowed by
    // the hook.
    SetUp();
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte is the mode byte, so empty input has nothing to choose by.
    if (size == 0)
        return 0;
    // For example, 0x21 & 0x3C is 0x20, which is kComposite; the low bit that was masked off is
    // the read mode. The whole input, mode byte included, is passed on below.
    const uint8_t kind = data[0] & kKindMask;
    switch (kind)
    {
        case kBox:
        case kBoxVersion1:
            // New is handed over as a function, so the object to read into is made inside the
            // call, already reset.
            FuzzReadUseDelete(data, size, *g_Trees[kind >> 2], New<BoxCollider2D>,
                              [](BoxCollider2D& box) { UseBox(box); });
            break;
        case kBody:
        case kBodyVersion3:
        case kBodyVersion1:
            FuzzReadUseDelete(data, size, *g_Trees[kind >> 2], New<Rigidbody2D>,
                              [](Rigidbody2D& body) { UseBody(body); });
            break;
        case kSettings:
            FuzzReadUseDelete(data, size, *g_Trees[kind >> 2], New<Physics2DSettings>,
                              [](Physics2DSettings& settings) { UseSettings(settings); });
            break;
        case kPolygon:
            FuzzReadUseDelete(data, size, *g_Trees[kind >> 2], New<PolygonCollider2D>,
                              [](PolygonCollider2D& polygon) { UsePolygon(polygon); });
            break;
        case kComposite:
            FuzzReadUseDelete(data, size, *g_Trees[kind >> 2], New<CompositeCollider2D>,
                              [](CompositeCollider2D& composite) { UseComposite(composite); });
            break;
        // Takes kMaterial and the unnamed values 9 to 15. The tree is therefore looked up by
        // kMaterial and not by kind, whose slot would be null for those values.
        default:
            FuzzReadUseDelete(data, size, *g_Trees[kMaterial >> 2], New<PhysicsMaterial2D>,
                              [](PhysicsMaterial2D& material) { UseMaterial(material); });
            break;
    }
    return 0;
}
