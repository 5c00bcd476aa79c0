// Static and dynamic actors over Bullet collision objects and rigid bodies, each with one compound
// of its simulation shapes (an empty shape while it has none).

#include "PhysicsKit/KitActor.h"

#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitPhysics.h"
#include "PhysicsKit/KitScene.h"
#include "PhysicsKit/KitShape.h"
#include "src/KitInternal.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>

namespace PhysicsKit
{
namespace
{
// Returns true only when the actor is in a scene and that scene refuses the call; an actor outside
// a scene is never refused. Callers test it first and return before they have changed anything.
bool RefuseInStep(const KitRigidActor& actor, const char* call)
{
    return actor.getScene() != nullptr && actor.getScene()->refuseWhileSimulating(call);
}

// Reports under the caller's name, so call must be the public method the user invoked.
bool ValidVector(const KitVec3& v, const char* call)
{
    if (!IsFinite(v))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "%s: the value is not finite", call);
        return false;
    }
    return true;
}

// Zero passes; negative, infinite and NaN values are reported and rejected, and the caller then
// keeps its old value.
bool ValidScalar(float v, const char* call)
{
    if (!IsFinite(v) || v < 0.0f)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "%s: %f must be finite and not negative", call,
                   double(v));
        return false;
    }
    return true;
}
} // namespace

// Builds only what both actor kinds share. The pose is not used here and object is not created:
// the derived constructor must do both before a method that reads object runs.
KitRigidActor::KitRigidActor(KitPhysics& owner, KitActorType actorType, const KitTransform&)
    : physics(&owner), type(actorType), serial(owner.nextSerial())
{
    // Created without Bullet's dynamic AABB tree and with room for four children up front; more
    // children simply make the array grow.
    compound = new btCompoundShape(false, 4);
    emptyShape = new btEmptyShape();
}

// The actor owns its shapes, their separate collision objects, its main object and both collision
// shapes. An object goes before the shape it points to: each separate object before its KitShape,
// and the main object before the compound and the empty shape.
KitRigidActor::~KitRigidActor()
{
    for (KitShape* shape : shapes)
    {
        if (shape->bulletObject() != nullptr)
        {
            delete shape->bulletObject();
        }
        KitDelete(shape);
    }
    shapes.clear();
    delete object;
    delete compound;
    delete emptyShape;
}

// Decides by the type tag set at construction, so no run-time type information is needed; a static
// actor gives null.
KitRigidDynamic* KitRigidActor::isRigidDynamic()
{
    return type == KitActorType::kRigidDynamic ? static_cast<KitRigidDynamic*>(this) : nullptr;
}

// Right as it stands for a static actor, whose object sits exactly at the actor's pose.
// KitRigidDynamic has its own version because its body sits at the centre of mass.
KitTransform KitRigidActor::getGlobalPose() const
{
    return FromBullet(object->getWorldTransform());
}

KitTransform KitRigidActor::actorToWorld() const
{
    return FromBullet(object->getWorldTransform());
}

// The transform placed in front of each child's local pose in the compound. There is no mass frame
// here to compensate for; KitRigidDynamic returns the inverse of its own.
KitTransform KitRigidActor::childOffset() const
{
    return {};
}

// The unnamed wake argument is ignored here. Shapes with their own collision object are not
// children of the compound, so they do not follow the main object and must be moved one by one.
void KitRigidActor::setGlobalPose(const KitTransform& pose, bool)
{
    if (RefuseInStep(*this, "KitRigidStatic::setGlobalPose"))
    {
        return;
    }
    if (!IsValidPose(pose))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitRigidStatic::setGlobalPose: the pose is not valid");
        return;
    }
    object->setWorldTransform(ToBullet(pose));
    for (KitShape* shape : shapes)
    {
        if (btCollisionObject* own = shape->bulletObject())
        {
            own->setWorldTransform(ToBullet(pose) * shape->bulletLocalPose());
        }
    }
    if (scene != nullptr)
    {
        scene->bullet().world->updateSingleAabb(object);
        // The argument forces activation, because Bullet's activate otherwise ignores static
        // objects.
        object->activate(true);
    }
}

// Kinematic is an extra bit on top of the dynamic one, so a test for dynamic also matches
// kinematic bodies.
std::uint32_t KitRigidActor::filterAttributes() const
{
    if (type == KitActorType::kRigidStatic)
    {
        return kFilterObjectRigidStatic;
    }
    return kFilterObjectRigidDynamic | (kinematic ? std::uint32_t(kFilterObjectKinematic) : 0u);
}

KitShape* KitRigidActor::createShape(const KitGeometry& geometry, KitMaterial& material,
                                     const KitTransform& localPose, std::uint32_t flags)
{
    // This array lives only for the duration of the call below.
    KitMaterial* list[1] = {&material};
    return createShape(geometry, list, 1, localPose, flags);
}

// Every check runs before anything is allocated, so a refused or failed call returns null and
// leaves the actor as it was.
KitShape* KitRigidActor::createShape(const KitGeometry& geometry, KitMaterial* const* materials,
                                     std::uint16_t materialCount, const KitTransform& localPose,
                                     std::uint32_t flags)
{
    if (RefuseInStep(*this, "KitRigidActor::createShape"))
    {
        return nullptr;
    }
    // The null test on the array comes before any_of, which would otherwise read through it.
    if (!geometry.IsValid() || !IsValidPose(localPose) || materialCount == 0 || materials == nullptr ||
        std::any_of(materials, materials + materialCount, [](KitMaterial* m) { return m == nullptr; }))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitRigidActor::createShape: needs a valid geometry and pose and at least one material");
        return nullptr;
    }
    // Simulation shapes join the compound while others get an object without contact response, so
    // one shape cannot be both. Having neither flag is accepted.
    if ((flags & kSimulationShape) != 0 && (flags & kTriggerShape) != 0)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitRigidActor::createShape: a shape cannot be a simulation shape and a trigger");
        return nullptr;
    }
    const bool concave =
        geometry.type == KitGeometryType::kPlane || geometry.type == KitGeometryType::kTriangleMesh;
    // A concave shape is still accepted on a moving dynamic actor when it lacks the simulation
    // flag, since it then never enters the body's compound.
    if (concave && type == KitActorType::kRigidDynamic && !kinematic && (flags & kSimulationShape) != 0)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation, "KitRigidActor::createShape: planes and triangle meshes "
                                                    "simulate on static or kinematic actors only");
        return nullptr;
    }
    KitShape* shape = KitNew<KitShape>(*this, geometry, localPose, flags, physics->nextSerial());
    if (shape == nullptr)
    {
        return nullptr;
    }
    shape->setMaterials(materials, materialCount);
    // The shape must be listed before it is attached, because attaching recounts by walking this
    // list.
    shapes.push_back(shape);
    attachBulletShape(*shape);
    return shape;
}

// Simulation shapes become children of the compound and move with the body. Any other shape gets a
// collision object of its own, which can be found in the world without pushing anything. The shape
// must not be attached already.
void KitRigidActor::attachBulletShape(KitShape& shape)
{
    if (shape.isSimulation())
    {
        // The child pose is relative to the Bullet body, not to the actor, hence the offset in
        // front of the local pose.
        compound->addChildShape(ToBullet(childOffset()) * shape.bulletLocalPose(), shape.bulletShape());
        refreshCollisionShape();
        updateShapeCounts();
        return;
    }
    auto* own = new btCollisionObject();
    own->setCollisionShape(shape.bulletShape());
    own->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                           btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Bullet skips a pair when both of its objects are inactive; this keeps the shape's object
    // active at all times.
    own->setActivationState(DISABLE_DEACTIVATION);
    own->setUserPointer(&shape);
    // The user pointer is untyped. This index tells readers that it holds a KitShape here, while
    // kObjectIsActorBody marks one that holds an actor.
    own->setUserIndex(kObjectIsShape);
    own->setWorldTransform(ToBullet(actorToWorld()) * shape.bulletLocalPose());
    // Must precede the recount, which sorts shapes by whether they have an object of their own.
    shape.setBulletObject(own);
    updateShapeCounts();
    if (scene != nullptr)
    {
        scene->addShapeObject(shape);
    }
}

// Chooses the branch by the object the shape has now, not by its flags, so it undoes the actual
// attachment. It does not take the shape off the actor's list or delete it.
void KitRigidActor::detachBulletShape(KitShape& shape)
{
    if (btCollisionObject* own = shape.bulletObject())
    {
        // The world must let go of the object before it is deleted.
        if (scene != nullptr)
        {
            scene->removeShapeObject(shape);
        }
        delete own;
        shape.setBulletObject(nullptr);
        updateShapeCounts();
        return;
    }
    // Removing a child moves the last one into its slot, so the walk goes downwards. With three
    // children, removing index 1 brings index 2 into its place, and that one has already been
    // checked.
    for (int i = compound->getNumChildShapes() - 1; i >= 0; --i)
    {
        if (compound->getChildShape(i) == shape.bulletShape())
        {
            compound->removeChildShapeByIndex(i);
        }
    }
    refreshCollisionShape();
    updateShapeCounts();
}

// Call after each change to the compound's children. It picks the compound or the empty shape,
// drops stale pair data and renews the bounds.
void KitRigidActor::refreshCollisionShape()
{
    btCollisionShape* wanted = compound->getNumChildShapes() > 0 ? static_cast<btCollisionShape*>(compound)
                                                                 : static_cast<btCollisionShape*>(emptyShape);
    // Bullet caches a collision algorithm per overlapping pair, chosen for the shapes at that
    // time. They are dropped before the swap so that none outlives the old shape or child layout.
    // A null broadphase handle means the object is not in the world and has no pairs.
    if (scene != nullptr && object->getBroadphaseHandle() != nullptr)
    {
        btDiscreteDynamicsWorld& world = *scene->bullet().world;
        world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(object->getBroadphaseHandle(),
                                                                              world.getDispatcher());
    }
    object->setCollisionShape(wanted);
    if (scene != nullptr && object->getBroadphaseHandle() != nullptr)
    {
        scene->bullet().world->updateSingleAabb(object);
    }
}

// Removes and destroys the shape, so the caller's pointer is dead after a successful call. A shape
// of another actor is reported and left alone.
void KitRigidActor::detachShape(KitShape& shape)
{
    if (RefuseInStep(*this, "KitRigidActor::detachShape"))
    {
        return;
    }
    auto found = std::find(shapes.begin(), shapes.end(), &shape);
    if (found == shapes.end())
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitRigidActor::detachShape: the shape is not this actor's");
        return;
    }
    // The scene is told first, while the shape is still attached, listed and alive.
    if (scene != nullptr)
    {
        scene->onShapeRemoved(shape);
    }
    detachBulletShape(shape);
    shapes.erase(found);
    // Detaching a compound child has already counted once, but with the shape still in the list;
    // this second count leaves it out.
    updateShapeCounts();
    KitDelete(&shape);
}

// Copies one page and returns its size. With five shapes, a start of 4 and a capacity of 2 it
// copies one pointer; a start at or past the end gives 0. The buffer must have room for capacity
// entries.
std::uint32_t KitRigidActor::getShapes(KitShape** buffer, std::uint32_t capacity,
                                       std::uint32_t startIndex) const
{
    std::uint32_t copied = 0;
    for (std::size_t i = startIndex; i < shapes.size() && copied < capacity; ++i)
    {
        buffer[copied++] = shapes[i];
    }
    return copied;
}

// Recomputed from scratch, so it can be called at any point of a change. A shape that has no own
// object and is not a simulation shape, as in the middle of a detach, is counted in neither group.
void KitRigidActor::updateShapeCounts()
{
    simulationShapes = 0;
    ownObjectShapes = 0;
    soleShape = nullptr;
    for (KitShape* shape : shapes)
    {
        if (shape->bulletObject() != nullptr)
        {
            ++ownObjectShapes;
        }
        else if (shape->isSimulation())
        {
            ++simulationShapes;
            soleShape = shape;
        }
    }
    // The loop leaves the last simulation shape here; it is kept only if it was the only one, so
    // users of soleShape must expect null.
    if (simulationShapes != 1)
    {
        soleShape = nullptr;
    }
}

// The new flags may move the shape between the compound and an object of its own. It is therefore
// taken off under the old flags, changed, then attached again, and only then does the scene reset
// its filtering.
void KitRigidActor::onShapeFlagsChanging(KitShape& shape, std::uint32_t newFlags)
{
    detachBulletShape(shape);
    shape.assignFlags(newFlags);
    attachBulletShape(shape);
    if (scene != nullptr)
    {
        scene->resetFiltering(shape);
    }
}

void KitRigidActor::onShapeGeometryChanged(KitShape& shape)
{
    // The compound child is found by its Bullet shape pointer, so this must come before the
    // rebuild. It also ensures that neither the compound nor a collision object holds the shape
    // while it is rebuilt.
    detachBulletShape(shape);
    shape.rebuildBulletShape();
    attachBulletShape(shape);
    if (scene != nullptr)
    {
        scene->resetFiltering(shape);
    }
}

// Moves the shape in place without detaching it. A separate object needs only its own transform
// and bounds; a compound child also changes the body's bounds and its cached pairs, which the
// refresh at the end handles.
void KitRigidActor::onShapePoseChanged(KitShape& shape)
{
    if (btCollisionObject* own = shape.bulletObject())
    {
        own->setWorldTransform(ToBullet(actorToWorld()) * shape.bulletLocalPose());
        if (scene != nullptr)
        {
            scene->bullet().world->updateSingleAabb(own);
        }
        return;
    }
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
    {
        if (compound->getChildShape(i) == shape.bulletShape())
        {
            compound->updateChildTransform(i, ToBullet(childOffset()) * shape.bulletLocalPose());
        }
    }
    refreshCollisionShape();
}

// The bit is stored for either actor kind, but only kDisableGravity on a dynamic actor changes
// Bullet state here.
void KitRigidActor::setActorFlag(KitActorFlag flag, bool on)
{
    if (RefuseInStep(*this, "KitRigidActor::setActorFlag"))
    {
        return;
    }
    actorFlags = on ? (actorFlags | flag) : (actorFlags & ~std::uint32_t(flag));
    if (KitRigidDynamic* dynamic = isRigidDynamic(); dynamic != nullptr && flag == kDisableGravity)
    {
        btRigidBody* body = dynamic->bulletBody();
        if (on)
        {
            // The flag stops Bullet from handing the body the world's gravity when it is added to
            // a world. The gravity already stored in the body must be zeroed as well.
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        else
        {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            // Outside a scene there is no gravity to copy, so zero is stored; Bullet sets the
            // world's value when a dynamic body without the flag is added.
            body->setGravity(scene != nullptr ? ToBullet(scene->getGravity()) : btVector3(0, 0, 0));
        }
    }
}

// Leaves the scene, informs the physics object, then destroys the actor, so the pointer is dead
// afterwards. If the scene is simulating, the call is refused and the actor stays alive.
void KitRigidActor::release()
{
    if (RefuseInStep(*this, "KitRigidActor::release"))
    {
        return;
    }
    if (scene != nullptr)
    {
        scene->removeActor(*this);
    }
    physics->onActorReleased(this);
    if (KitRigidDynamic* dynamic = isRigidDynamic())
    {
        KitDelete(dynamic);
    }
    else
    {
        KitDelete(static_cast<KitRigidStatic*>(this));
    }
}

KitRigidStatic::KitRigidStatic(KitPhysics& owner, const KitTransform& pose)
    : KitRigidActor(owner, KitActorType::kRigidStatic, pose)
{
    // Starts on the empty shape; attaching the first simulation shape switches it to the compound.
    // The material callback flag makes Bullet call the global contact-added callback for this
    // object's contacts.
    object = new btCollisionObject();
    object->setCollisionShape(emptyShape);
    object->setWorldTransform(ToBullet(pose));
    object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    object->setUserPointer(this);
    object->setUserIndex(kObjectIsActorBody);
}

KitRigidDynamic::KitRigidDynamic(KitPhysics& owner, const KitTransform& pose)
    : KitRigidActor(owner, KitActorType::kRigidDynamic, pose)
{
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, emptyShape, ToBullet(inertia));
    info.m_startWorldTransform = ToBullet(pose);
    info.m_friction = 0.5f;
    auto* body = new btRigidBody(info);
    // Adds to the flags that the btRigidBody constructor has set instead of replacing them.
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    body->setUserPointer(this);
    body->setUserIndex(kObjectIsActorBody);
    object = body;
    // Needs object to be set, since it reaches the body through bulletBody().
    setSleepThreshold(sleepThreshold);
}

// The cast holds because this class's constructor only ever stores a btRigidBody in object.
btRigidBody* KitRigidDynamic::bulletBody() const
{
    return static_cast<btRigidBody*>(object);
}

KitTransform KitRigidDynamic::childOffset() const
{
    return FromBullet(ToBullet(massFrame).inverse());
}

// The body's transform is the actor's pose times the mass frame, so the inverse takes the mass
// frame off again. Without rotation, a body at (0, 3, 0) with a mass frame at (0, 1, 0) gives an
// actor at (0, 2, 0).
KitTransform KitRigidDynamic::actorToWorld() const
{
    return FromBullet(bulletBody()->getWorldTransform() * ToBullet(massFrame).inverse());
}

KitTransform KitRigidDynamic::getGlobalPose() const
{
    return actorToWorld();
}

// Places the body and its separate shape objects for a given actor pose. It checks neither the
// pose nor the step, so callers must.
void KitRigidDynamic::setBodyTransform(const KitTransform& actorPose, bool teleport)
{
    const btTransform bodyPose = ToBullet(actorPose) * ToBullet(massFrame);
    btRigidBody* body = bulletBody();
    if (teleport)
    {
        // Also updates the interpolation transform and the world inertia, as a jump should not
        // count as motion for a dynamic body.
        body->setCenterOfMassTransform(bodyPose);
    }
    else
    {
        // Leaves the interpolation transform at the old place. Bullet derives a kinematic body's
        // velocity from the difference, so the body pushes what it touches instead of just
        // appearing there.
        body->setWorldTransform(bodyPose);
    }
    for (KitShape* shape : shapes)
    {
        if (btCollisionObject* own = shape->bulletObject())
        {
            own->setWorldTransform(ToBullet(actorPose) * shape->bulletLocalPose());
        }
    }
    if (scene != nullptr)
    {
        scene->bullet().world->updateSingleAabb(body);
    }
}

// A teleport: the velocities are kept. With autoWake false a sleeping body stays asleep at its new
// place.
void KitRigidDynamic::setGlobalPose(const KitTransform& pose, bool autoWake)
{
    if (RefuseInStep(*this, "KitRigidDynamic::setGlobalPose"))
    {
        return;
    }
    if (!IsValidPose(pose))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitRigidDynamic::setGlobalPose: the pose is not valid");
        return;
    }
    setBodyTransform(pose, true);
    if (autoWake && !kinematic)
    {
        bulletBody()->activate(true);
    }
}

// Passes mass, inertia and the kinematic state to Bullet. Must run after any of the three changes.
void KitRigidDynamic::updateMassProperties()
{
    btRigidBody* body = bulletBody();
    const int flagsBefore = body->getCollisionFlags();
    if (kinematic)
    {
        // Zero mass makes the body immovable for the solver. The mass and inertia members keep
        // their values and return when the body becomes dynamic again.
        body->setMassProps(0, btVector3(0, 0, 0));
    }
    else
    {
        body->setMassProps(mass, ToBullet(inertia));
    }
    // Kinematic-ness is the kit's flag, not Bullet's static marker that a zero mass sets.
    body->setCollisionFlags((flagsBefore & ~btCollisionObject::CF_STATIC_OBJECT) |
                            (kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : 0));
    // The call above can only add the kinematic bit; the saved flags may still carry it after a
    // switch back to dynamic, so it is cleared here.
    if (!kinematic)
    {
        body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    // setMassProps changes only the local inverse inertia; this derives the world tensor from it.
    body->updateInertiaTensor();
}

// Zero is refused because Bullet treats a massless body as static. The inertia is not rescaled,
// and on a kinematic body the value is only stored until it turns dynamic.
void KitRigidDynamic::setMass(float value)
{
    if (RefuseInStep(*this, "KitRigidDynamic::setMass"))
    {
        return;
    }
    if (!IsFinite(value) || value <= 0.0f)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitRigidDynamic::setMass: %f must be positive and finite", double(value));
        return;
    }
    mass = value;
    updateMassProperties();
}

// The values are the diagonal of the tensor in the mass frame. Bullet takes a zero component as
// infinite inertia, so the body then cannot be turned about that axis.
void KitRigidDynamic::setMassSpaceInertiaTensor(const KitVec3& value)
{
    if (RefuseInStep(*this, "KitRigidDynamic::setMassSpaceInertiaTensor"))
    {
        return;
    }
    if (!IsFinite(value) || value.x < 0 || value.y < 0 || value.z < 0)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitRigidDynamic::setMassSpaceInertiaTensor: components must be finite and not negative");
        return;
    }
    inertia = value;
    updateMassProperties();
}

// Moves the centre of mass while actor and shapes stay where they are in the world. For an actor
// at (0, 2, 0) and a new frame at (0, 1, 0), the body goes to (0, 3, 0) and a shape at the actor's
// origin becomes a child at (0, -1, 0), which is still (0, 2, 0) in the world.
void KitRigidDynamic::setCMassLocalPose(const KitTransform& pose)
{
    if (RefuseInStep(*this, "KitRigidDynamic::setCMassLocalPose"))
    {
        return;
    }
    if (!IsValidPose(pose))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitRigidDynamic::setCMassLocalPose: the pose is not valid");
        return;
    }
    // Must be read before massFrame changes, because actorToWorld() uses it.
    const KitTransform actorPose = actorToWorld();
    massFrame = pose;
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
    {
        // Relies on each child's Bullet shape carrying its KitShape as user pointer.
        KitShape* shape = static_cast<KitShape*>(compound->getChildShape(i)->getUserPointer());
        compound->updateChildTransform(i, ToBullet(childOffset()) * shape->bulletLocalPose());
    }
    const btVector3 linear = bulletBody()->getLinearVelocity();
    const btVector3 angular = bulletBody()->getAngularVelocity();
    setBodyTransform(actorPose, true);
    bulletBody()->setLinearVelocity(linear);
    bulletBody()->setAngularVelocity(angular);
    refreshCollisionShape();
}

// Kinematic bodies are refused, as their motion comes from targets. With autoWake false the
// activation state is not touched.
void KitRigidDynamic::setLinearVelocity(const KitVec3& value, bool autoWake)
{
    if (RefuseInStep(*this, "KitRigidDynamic::setLinearVelocity") ||
        !ValidVector(value, "KitRigidDynamic::setLinearVelocity"))
    {
        return;
    }
    if (kinematic)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation,
                   "KitRigidDynamic::setLinearVelocity: the body is kinematic");
        return;
    }
    bulletBody()->setLinearVelocity(ToBullet(value));
    if (autoWake)
    {
        bulletBody()->activate(true);
    }
}

KitVec3 KitRigidDynamic::getLinearVelocity() const
{
    return FromBullet(bulletBody()->getLinearVelocity());
}

void KitRigidDynamic::setAngularVelocity(const KitVec3& value, bool autoWake)
{
    if (RefuseInStep(*this, "KitRigidDynamic::setAngularVelocity") ||
        !ValidVector(value, "KitRigidDynamic::setAngularVelocity"))
    {
        return;
    }
    if (kinematic)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation,
                   "KitRigidDynamic::setAngularVelocity: the body is kinematic");
        return;
    }
    bulletBody()->setAngularVelocity(ToBullet(value));
    if (autoWake)
    {
        bulletBody()->activate(true);
    }
}

KitVec3 KitRigidDynamic::getAngularVelocity() const
{
    return FromBullet(bulletBody()->getAngularVelocity());
}

// Acts through the centre of mass, so it causes no spin. With mass 2 and a value of 4, an impulse
// adds 2 to the velocity at once and a velocity change adds 4, while an acceleration gives 4 per
// second and a plain force 2 per second during the step.
void KitRigidDynamic::addForce(const KitVec3& force, KitForceMode mode, bool autoWake)
{
    if (RefuseInStep(*this, "KitRigidDynamic::addForce") || !ValidVector(force, "KitRigidDynamic::addForce"))
    {
        return;
    }
    if (kinematic)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation, "KitRigidDynamic::addForce: the body is kinematic");
        return;
    }
    btRigidBody* body = bulletBody();
    const btVector3 f = ToBullet(force);
    switch (mode)
    {
        case KitForceMode::kImpulse:
            body->applyCentralImpulse(f);
            break;
        case KitForceMode::kVelocityChange:
            body->setLinearVelocity(body->getLinearVelocity() + f);
            break;
        case KitForceMode::kAcceleration:
            // Multiplied by the mass so that Bullet's division by it cancels out.
            body->applyCentralForce(f * mass);
            break;
        default:
            body->applyCentralForce(f);
            break;
    }
    if (autoWake)
    {
        body->activate(true);
    }
}

void KitRigidDynamic::addTorque(const KitVec3& torque, KitForceMode mode, bool autoWake)
{
    if (RefuseInStep(*this, "KitRigidDynamic::addTorque") ||
        !ValidVector(torque, "KitRigidDynamic::addTorque"))
    {
        return;
    }
    if (kinematic)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation, "KitRigidDynamic::addTorque: the body is kinematic");
        return;
    }
    btRigidBody* body = bulletBody();
    const btVector3 t = ToBullet(torque);
    const btMatrix3x3 rotation = body->getWorldTransform().getBasis();
    // The inertia is diagonal only in the mass frame, while the torque is in world axes, so the
    // tensor is rotated into the world: R * diag(inertia) * R transposed.
    const btMatrix3x3 worldInertia = rotation.scaled(ToBullet(inertia)) * rotation.transpose();
    switch (mode)
    {
        case KitForceMode::kImpulse:
            body->applyTorqueImpulse(t);
            break;
        case KitForceMode::kVelocityChange:
            body->setAngularVelocity(body->getAngularVelocity() + t);
            break;
        case KitForceMode::kAcceleration:
            // Bullet multiplies by the inverse inertia, which cancels this factor. Unrotated, with
            // inertia (2, 4, 6), an acceleration of (0, 3, 0) becomes a torque of (0, 12, 0).
            body->applyTorque(worldInertia * t);
            break;
        default:
            body->applyTorque(t);
            break;
    }
    if (autoWake)
    {
        body->activate(true);
    }
}

// Drops the force and torque gathered so far. Impulses and velocity changes have already altered
// the velocity and stay.
void KitRigidDynamic::clearForce()
{
    bulletBody()->clearForces();
}

// Stored in the member only; nothing is passed to the Bullet body here.
void KitRigidDynamic::setLinearDamping(float value)
{
    if (ValidScalar(value, "KitRigidDynamic::setLinearDamping"))
    {
        linearDamping = value;
    }
}

void KitRigidDynamic::setAngularDamping(float value)
{
    if (ValidScalar(value, "KitRigidDynamic::setAngularDamping"))
    {
        angularDamping = value;
    }
}

// Every flag is stored. CCD and kinematic also change the body, and setting the kinematic state it
// already has does nothing more.
void KitRigidDynamic::setRigidBodyFlag(KitRigidBodyFlag flag, bool on)
{
    if (RefuseInStep(*this, "KitRigidDynamic::setRigidBodyFlag"))
    {
        return;
    }
    bodyFlags = on ? (bodyFlags | flag) : (bodyFlags & ~std::uint32_t(flag));
    btRigidBody* body = bulletBody();
    if (flag == kEnableCcd)
    {
        btVector3 mn;
        btVector3 mx;
        compound->getAabb(btTransform::getIdentity(), mn, mx);
        const btVector3 size = compound->getNumChildShapes() > 0 ? mx - mn : btVector3(0.1f, 0.1f, 0.1f);
        // Half the smallest extent of the compound's bounds: 2 by 0.4 by 1 gives 0.2, and a body
        // without simulation shapes gets 0.05. It is measured now, so later shape changes do not
        // alter it. Zero turns Bullet's CCD off.
        const float radius = on ? 0.5f * float(size[size.minAxis()]) : 0.0f;
        body->setCcdMotionThreshold(radius);
        body->setCcdSweptSphereRadius(radius);
        return;
    }
    if (flag != kKinematic || kinematic == on)
    {
        return;
    }
    kinematic = on;
    // A target left from before must not move the body after a later switch back to kinematic.
    hasTarget = false;
    // Bullet picks the collision group and applies gravity by the body's flags when it is added.
    // The body therefore leaves the world before the change and returns after it.
    if (scene != nullptr)
    {
        scene->removeBulletObjects(*this);
    }
    updateMassProperties();
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    // Forced, because the plain setter cannot leave DISABLE_DEACTIVATION.
    body->forceActivationState(on ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    body->setDeactivationTime(0);
    if (scene != nullptr)
    {
        scene->addBulletObjects(*this);
        scene->refreshActorPairs(*this);
    }
}

// Only records the pose; the body moves when applyKinematicTarget() runs. A second call before
// that replaces the first target.
void KitRigidDynamic::setKinematicTarget(const KitTransform& pose)
{
    if (RefuseInStep(*this, "KitRigidDynamic::setKinematicTarget"))
    {
        return;
    }
    if (!kinematic)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation,
                   "KitRigidDynamic::setKinematicTarget: the body is not kinematic");
        return;
    }
    if (!IsValidPose(pose))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitRigidDynamic::setKinematicTarget: the pose is not valid");
        return;
    }
    target = pose;
    hasTarget = true;
}

// Reports only a target that has not been applied yet. On false the output is left untouched.
bool KitRigidDynamic::getKinematicTarget(KitTransform& value) const
{
    if (!kinematic || !hasTarget)
    {
        return false;
    }
    value = target;
    return true;
}

// Each target is used once. It is applied without teleporting so that Bullet sees the move as
// velocity.
void KitRigidDynamic::applyKinematicTarget()
{
    if (kinematic && hasTarget)
    {
        setBodyTransform(target, false);
        hasTarget = false;
    }
}

void KitRigidDynamic::setSleepThreshold(float value)
{
    if (!ValidScalar(value, "KitRigidDynamic::setSleepThreshold"))
    {
        return;
    }
    sleepThreshold = value;
    // The threshold is kinetic energy per unit of mass, v * v / 2, while Bullet wants a speed:
    // 0.005 gives 0.1. The same limit serves for linear and angular speed.
    const float limit = std::sqrt(2.0f * value);
    bulletBody()->setSleepingThresholds(limit, limit);
}

// A body that Bullet has only marked as wanting to sleep still counts as awake.
bool KitRigidDynamic::isSleeping() const
{
    return bulletBody()->getActivationState() == ISLAND_SLEEPING;
}

void KitRigidDynamic::wakeUp()
{
    if (!kinematic)
    {
        bulletBody()->activate(true);
    }
}

// Kinematic bodies are skipped without a report. The velocities are cleared so that the body does
// not resume its old motion on waking.
void KitRigidDynamic::putToSleep()
{
    if (RefuseInStep(*this, "KitRigidDynamic::putToSleep") || kinematic)
    {
        return;
    }
    btRigidBody* body = bulletBody();
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->setActivationState(ISLAND_SLEEPING);
    // A sleeping body's bounds are not recomputed by the step: take them where it stopped.
    if (scene != nullptr)
    {
        scene->bullet().world->updateSingleAabb(body);
    }
}

// Values are clamped without a report: 0 becomes 1 and 1000 becomes 255.
void KitRigidDynamic::setSolverIterationCounts(std::uint32_t position, std::uint32_t velocity)
{
    positionIterations = std::clamp<std::uint32_t>(position, 1, 255);
    velocityIterations = std::clamp<std::uint32_t>(velocity, 1, 255);
}

void KitRigidDynamic::getSolverIterationCounts(std::uint32_t& position, std::uint32_t& velocity) const
{
    position = positionIterations;
    velocity = velocityIterations;
}

} // namespace PhysicsKit
