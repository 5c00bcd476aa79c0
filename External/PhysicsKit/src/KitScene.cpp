// The scene over a Bullet discrete dynamics world: actors, the step as one kit task, pair
// filtering through the filter shader, combine modes and the touch reports.

#include "PhysicsKit/KitScene.h"

#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitPhysics.h"
#include "PhysicsKit/KitShape.h"
#include "src/KitInternal.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <mutex>

namespace PhysicsKit
{
namespace
{
// The same key for both argument orders, with the smaller serial in the high half: (9, 4) and (4,
// 9) both give 4 << 32 | 9. The code that looks for one shape's pairs depends on this layout when
// it splits the key into halves.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b)
{
    const std::uint32_t lo = std::min(a, b);
    const std::uint32_t hi = std::max(a, b);
    return (std::uint64_t(lo) << 32) | hi;
}

// Keeps the given order, so (a, b) and (b, a) are different keys.
std::uint64_t PairKeyOrdered(std::uint32_t first, std::uint32_t second)
{
    return (std::uint64_t(first) << 32) | second;
}

// Killed and suppressed pairs are treated alike wherever this is asked.
bool Refused(const KitPairRecord& record)
{
    return (record.filterFlags & (kFilterKill | kFilterSuppress)) != 0;
}

// The user index tells what the user pointer is: a KitShape for a shape's own object, otherwise
// the actor. Casting without that test would read one type as the other.
KitRigidActor* ActorOfObject(const btCollisionObject* object)
{
    if (object == nullptr || object->getUserPointer() == nullptr)
    {
        return nullptr;
    }
    if (object->getUserIndex() == kObjectIsShape)
    {
        return static_cast<KitShape*>(object->getUserPointer())->getActor();
    }
    return static_cast<KitRigidActor*>(object->getUserPointer());
}

KitShape* OwnShapeOfObject(const btCollisionObject* object)
{
    if (object != nullptr && object->getUserIndex() == kObjectIsShape)
    {
        return static_cast<KitShape*>(object->getUserPointer());
    }
    return nullptr;
}

// The shapes an object stands for: a shape's own object, or the actor's simulation shapes.
template <class Visit>
bool AnyShapeOf(const btCollisionObject* object, Visit&& visit)
{
    // Stops at the first shape for which visit returns true. Nested for two objects it tries shape
    // pairs until one fits, and an actor without simulation shapes gives false.
    if (KitShape* own = OwnShapeOfObject(object))
    {
        return visit(own);
    }
    KitRigidActor* actor = ActorOfObject(object);
    if (actor == nullptr)
    {
        return false;
    }
    for (KitShape* shape : actor->shapeList())
    {
        if (shape->isSimulation() && visit(shape))
        {
            return true;
        }
    }
    return false;
}

// Neither simulated nor a trigger; null is not query-only, so an actor's main object passes this
// test.
bool IsQueryOnly(const KitShape* shape)
{
    return shape != nullptr && !shape->isSimulation() && !shape->isTrigger();
}

bool StaticOrKinematic(const KitRigidActor& actor)
{
    return actor.getType() == KitActorType::kRigidStatic || actor.isKinematic();
}

// Finds the scene through the shape's actor, because the Bullet callbacks that lead here are plain
// functions without a scene argument.
bool ShapesAllowed(KitShape* a, KitShape* b)
{
    KitScene* scene = a->getActor()->getScene();
    return scene != nullptr && !Refused(scene->pairRecord(*a, *b));
}

// Decides for single children of compounds, where needsCollision has only said that some pair of
// the two objects is allowed. Children without a kit shape are let through.
bool ChildPairCallback(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    auto* a = static_cast<KitShape*>(shape0->getUserPointer());
    auto* b = static_cast<KitShape*>(shape1->getUserPointer());
    return a == nullptr || b == nullptr || ShapesAllowed(a, b);
}

// Records the two shapes on every new point and sets its friction and restitution from the
// shapes' first materials under the larger combine mode.
bool ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                  const btCollisionObjectWrapper* wrapper1, int, int)
{
    KitShape* a = ShapeOfWrapper(wrapper0);
    KitShape* b = ShapeOfWrapper(wrapper1);
    if (a == nullptr || b == nullptr)
    {
        return false;
    }
    // Marks the index fields as holding shape serials, which FallbackShape checks before it looks
    // one up. The cast to int is undone there by the cast back to uint32.
    point.m_partId0 = kPointHasSerials;
    point.m_partId1 = kPointHasSerials;
    point.m_index0 = int(a->getSerial());
    point.m_index1 = int(b->getSerial());
    const KitMaterial* ma = a->getMaterial(0);
    const KitMaterial* mb = b->getMaterial(0);
    const float fa = ma != nullptr ? ma->getDynamicFriction() : 0.5f;
    const float fb = mb != nullptr ? mb->getDynamicFriction() : 0.5f;
    const float ra = ma != nullptr ? ma->getRestitution() : 0.0f;
    const float rb = mb != nullptr ? mb->getRestitution() : 0.0f;
    const auto modeA = ma != nullptr ? ma->getFrictionCombineMode() : KitCombineMode::kAverage;
    const auto modeB = mb != nullptr ? mb->getFrictionCombineMode() : KitCombineMode::kAverage;
    const auto bounceA = ma != nullptr ? ma->getRestitutionCombineMode() : KitCombineMode::kAverage;
    const auto bounceB = mb != nullptr ? mb->getRestitutionCombineMode() : KitCombineMode::kAverage;
    // Without a material a shape counts as friction 0.5, restitution 0 and averaging. The larger
    // enumerator wins, so the order of KitCombineMode's values decides which mode applies;
    // friction and restitution choose separately.
    point.m_combinedFriction = KitCombineValues(fa, fb, std::max(modeA, modeB));
    point.m_combinedRestitution = KitCombineValues(ra, rb, std::max(bounceA, bounceB));
    return true;
}
} // namespace

// Walks from the innermost wrapper outwards and takes the first shape with a user pointer. A
// compound's child is thus found before the compound, and a shape without a user pointer falls
// back to its parent.
KitShape* ShapeOfWrapper(const btCollisionObjectWrapper* wrapper)
{
    for (const btCollisionObjectWrapper* w = wrapper; w != nullptr; w = w->m_parent)
    {
        if (void* user = w->getCollisionShape()->getUserPointer())
        {
            return static_cast<KitShape*>(user);
        }
    }
    return nullptr;
}

// These are global Bullet hooks, shared by all scenes in the process, which is why the callbacks
// take their scene from the shapes.
void InstallContactCallbacks()
{
    gContactAddedCallback = ContactAdded;
    gCompoundChildShapePairCallback = ChildPairCallback;
    gCompoundCompoundChildShapePairCallback = ChildPairCallback;
}

// Object-level decisions for each step: a pair collides when some shape pair is allowed, and
// responds when some allowed shape pair solves contacts.
class KitDispatcherBullet : public btCollisionDispatcher
{
public:
    using btCollisionDispatcher::btCollisionDispatcher;

    // Bullet's own test comes first, as it is cheap and spares the walk over shape pairs. One
    // allowed pair is enough; refused children are sorted out later by ChildPairCallback, and
    // refused contacts by collectTouches.
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        if (!btCollisionDispatcher::needsCollision(body0, body1))
        {
            return false;
        }
        return AnyShapeOf(body0, [&](KitShape* a)
                          { return AnyShapeOf(body1, [&](KitShape* b) { return ShapesAllowed(a, b); }); });
    }

    bool needsResponse(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        if (!btCollisionDispatcher::needsResponse(body0, body1))
        {
            return false;
        }
        return AnyShapeOf(body0,
                          [&](KitShape* a)
                          {
                              return AnyShapeOf(body1,
                                                [&](KitShape* b)
                                                {
                                                    // Being allowed is not enough for a response: the
                                                    // shader must also have set kSolveContact. A pair
                                                    // that only wants reports keeps its contact points
                                                    // but is not pushed apart.
                                                    const KitPairRecord& record =
                                                        a->getActor()->getScene()->pairRecord(*a, *b);
                                                    return !Refused(record) &&
                                                           (record.pairFlags & kSolveContact) != 0;
                                                });
                          });
    }
};

// Broad-phase pairs: never within one actor, never for query-only shapes or two triggers, and
// between static and kinematic actors only as the scene's flags allow.
class KitPairFilterBullet : public btOverlapFilterCallback
{
public:
    explicit KitPairFilterBullet(const KitScene& owner) : scene(owner) {}

    // Runs before any shape pair is looked at, so it uses only what the two objects and their
    // actors tell, and never asks the filter shader.
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        KitRigidActor* actor0 = ActorOfObject(object0);
        KitRigidActor* actor1 = ActorOfObject(object1);
        if (actor0 == nullptr || actor1 == nullptr || actor0 == actor1)
        {
            return false;
        }
        KitShape* own0 = OwnShapeOfObject(object0);
        KitShape* own1 = OwnShapeOfObject(object1);
        // Two shape objects that get past the query-only tests are both triggers, and triggers do
        // not meet each other. A trigger against an actor's main object goes on.
        if (IsQueryOnly(own0) || IsQueryOnly(own1) || (own0 != nullptr && own1 != nullptr))
        {
            return false;
        }
        if (StaticOrKinematic(*actor0) && StaticOrKinematic(*actor1))
        {
            const bool static0 = actor0->getType() == KitActorType::kRigidStatic;
            const bool static1 = actor1->getType() == KitActorType::kRigidStatic;
            if (static0 && static1)
            {
                return false;
            }
            // Two statics have been refused above, so at most one side is static here; the other,
            // or both, are kinematic.
            const std::uint32_t needed =
                (static0 || static1) ? kSceneKinematicStaticPairs : kSceneKinematicKinematicPairs;
            return (scene.getFlags() & needed) != 0;
        }
        return true;
    }

private:
    const KitScene& scene;
};

// Forgets the filter answers of object pairs the broad phase drops, so that their next overlap is
// a new pair for the shader.
class KitPairEventsBullet : public btOverlappingPairCallback
{
public:
    explicit KitPairEventsBullet(KitScene& owner) : scene(owner) {}

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*) override { return nullptr; }

    // Called as the pair cache drops a pair. The proxies' objects must still carry their actors at
    // this point, so objects have to leave the world before actors or shapes go away.
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher*) override
    {
        KitRigidActor* actor0 = ActorOfObject(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
        KitRigidActor* actor1 = ActorOfObject(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
        if (actor0 != nullptr && actor1 != nullptr)
        {
            scene.forgetPairs(*actor0, *actor1);
        }
        return nullptr;
    }

    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

private:
    KitScene& scene;
};

namespace
{
class KitStepTask : public KitLightCpuTask
{
public:
    explicit KitStepTask(KitScene& owner) : scene(owner) {}
    void run() override { scene.runStep(); }
    const char* getName() const override { return "KitScene.step"; }
    // finishStep comes last: once stepDone is set, a waiting thread may release the scene, which
    // owns this task. Nothing of the task may be touched after it.
    void release() override
    {
        KitLightCpuTask::release();
        scene.finishStep();
    }

private:
    KitScene& scene;
};

constexpr int kAxisSweepStartCapacity = 64;
} // namespace

std::unique_ptr<btBroadphaseInterface> CreateBroadPhase(KitScene&, KitBroadPhaseType type,
                                                        const KitBounds3* bounds)
{
    // The axis sweep needs fixed world bounds for its quantized axes; without them the dynamic
    // tree is used, whatever the type.
    if (type == KitBroadPhaseType::kMultiBoxPruning && bounds != nullptr)
    {
        return std::make_unique<bt32BitAxisSweep3>(ToBullet(bounds->minimum), ToBullet(bounds->maximum),
                                                   kAxisSweepStartCapacity);
    }
    return std::make_unique<btDbvtBroadphase>();
}

// Both callbacks live in the pair cache, which belongs to the broad phase. They must be installed
// again after each change of broad phase, or filtering and the forgetting of pairs would stop.
void InstallPairCallbacks(KitScene& scene, btBroadphaseInterface& broadPhase)
{
    btOverlappingPairCache* cache = broadPhase.getOverlappingPairCache();
    cache->setOverlapFilterCallback(scene.bullet().pairFilter.get());
    cache->setInternalGhostPairCallback(scene.bullet().pairEvents.get());
}

KitScene::KitScene(KitPhysics& owner, const KitSceneDesc& desc)
    : physics(&owner), world(std::make_unique<KitSceneBullet>()), taskManager(desc.cpuDispatcher),
      eventCallback(desc.simulationEventCallback),
      filterShader(desc.filterShader != nullptr ? desc.filterShader : KitDefaultFilterShader),
      filterData(desc.filterShaderData), filterDataSize(desc.filterShaderDataSize),
      broadPhaseType(desc.broadPhaseType), flags(desc.flags), gravity(desc.gravity),
      bounceThreshold(desc.bounceThresholdVelocity)
{
    KitSceneBullet& b = *world;
    // Built in order of dependence: the dispatcher takes the configuration, and the world takes
    // all four parts as raw pointers. The scene owns them, not Bullet.
    b.configuration = std::make_unique<btDefaultCollisionConfiguration>();
    b.dispatcher = std::make_unique<KitDispatcherBullet>(b.configuration.get());
    b.pairFilter = std::make_unique<KitPairFilterBullet>(*this);
    b.pairEvents = std::make_unique<KitPairEventsBullet>(*this);
    // Starts on the dynamic tree even for kMultiBoxPruning, as there are no regions yet;
    // addBroadPhaseRegion switches to the sweep.
    b.broadPhase = CreateBroadPhase(*this, KitBroadPhaseType::kSweepAndPrune, nullptr);
    b.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    b.world = std::make_unique<btDiscreteDynamicsWorld>(b.dispatcher.get(), b.broadPhase.get(),
                                                        b.solver.get(), b.configuration.get());
    InstallPairCallbacks(*this, *b.broadPhase);
    // Only awake objects move in a step; every pose, shape or body change the kit makes refreshes
    // the object's bounds itself, so sleeping and static objects keep theirs between steps.
    b.world->setForceUpdateAllAabbs(false);
    b.world->setGravity(ToBullet(gravity));
    b.world->getSolverInfo().m_restitutionVelocityThreshold = bounceThreshold;
    b.stepTask = std::make_unique<KitStepTask>(*this);
}

KitScene::~KitScene()
{
    KitSceneBullet& b = *world;
    // The world goes first because its destructor still uses the broad phase and the dispatcher;
    // the configuration goes last because the dispatcher refers to it.
    b.world.reset();
    b.solver.reset();
    b.broadPhase.reset();
    b.dispatcher.reset();
    b.configuration.reset();
}

void KitScene::release()
{
    // Waits for a running step and clears the simulating flag. Without this removeActor would
    // refuse, the list would not shrink, and the loop below would not end.
    fetchResults(true);
    while (!actors.empty())
    {
        removeActor(*actors.back());
    }
    physics->onSceneReleased(this);
    KitDelete(this);
}

// Guards calls that change the world while the step task may be using it. It reports and returns
// true when the caller must back out.
bool KitScene::refuseWhileSimulating(const char* call) const
{
    if (simulating)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation, "%s: not allowed while the scene simulates", call);
        return true;
    }
    return false;
}

void KitScene::addActor(KitRigidActor& actor)
{
    if (refuseWhileSimulating("KitScene::addActor"))
    {
        return;
    }
    if (actor.getScene() != nullptr)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation, "KitScene::addActor: the actor is in a scene already");
        return;
    }
    // The actor is listed before its Bullet objects are added because addBulletObjects may rebuild
    // the broad phase, which adds back just the listed actors. The scene is set first too, since
    // filtering finds it through the actor.
    actors.push_back(&actor);
    actor.setScene(this);
    for (KitShape* shape : actor.shapeList())
    {
        shapesBySerial[shape->getSerial()] = shape;
    }
    addBulletObjects(actor);
}

void KitScene::removeActor(KitRigidActor& actor)
{
    if (refuseWhileSimulating("KitScene::removeActor"))
    {
        return;
    }
    if (actor.getScene() != this)
    {
        KIT_REPORT(KitErrorCode::kInvalidOperation, "KitScene::removeActor: the actor is not in this scene");
        return;
    }
    // The Bullet objects go while the actor still has its scene and shapes, because dropping their
    // pairs calls forgetPairs. Only then are the records that point to the shapes erased, and the
    // scene link last.
    removeBulletObjects(actor);
    for (KitShape* shape : actor.shapeList())
    {
        onShapeRemoved(*shape);
    }
    std::erase(actors, &actor);
    reportedSleeping.erase(&actor);
    actor.setScene(nullptr);
}

std::uint32_t KitScene::getNbActors(KitActorType type) const
{
    return static_cast<std::uint32_t>(
        std::count_if(actors.begin(), actors.end(), [&](KitRigidActor* a) { return a->getType() == type; }));
}

// Copies in list order and returns how many it wrote, so a caller can page with startIndex; a
// start at or past the end gives 0.
std::uint32_t KitScene::getActors(KitRigidActor** buffer, std::uint32_t capacity,
                                  std::uint32_t startIndex) const
{
    std::uint32_t copied = 0;
    for (std::size_t i = startIndex; i < actors.size() && copied < capacity; ++i)
    {
        buffer[copied++] = actors[i];
    }
    return copied;
}

void KitScene::addBulletObjects(KitRigidActor& actor)
{
    ++pairGeneration;
    btDiscreteDynamicsWorld& w = *world->world;
    if (broadPhaseType == KitBroadPhaseType::kMultiBoxPruning && !regions.empty())
    {
        // An upper bound on the handles needed: shapes without an object of their own are counted
        // too. With a capacity of 64 the rebuild happens once needed reaches 62.
        const std::uint32_t needed = std::uint32_t(w.getNumCollisionObjects()) + 1 + actor.getNbShapes();
        if (needed + 2 >= sweepCapacity)
        {
            rebuildBroadPhase(); // re-adds every listed actor, this one included
            return;
        }
    }
    if (KitRigidDynamic* dynamic = actor.isRigidDynamic())
    {
        w.addRigidBody(dynamic->bulletBody());
        // Has to follow addRigidBody, which gives the body the world's gravity and would overwrite
        // the zero.
        if ((actor.getActorFlags() & kDisableGravity) != 0)
        {
            dynamic->bulletBody()->setGravity(btVector3(0, 0, 0));
        }
    }
    else
    {
        w.addCollisionObject(actor.bulletObject());
        // Keeps the static object out of the per-step bounds refresh, which the constructor limits
        // to active objects.
        actor.bulletObject()->setActivationState(ISLAND_SLEEPING);
    }
    for (KitShape* shape : actor.shapeList())
    {
        if (shape->bulletObject() != nullptr)
        {
            w.addCollisionObject(shape->bulletObject());
        }
    }
}

void KitScene::removeBulletObjects(KitRigidActor& actor)
{
    ++pairGeneration;
    btDiscreteDynamicsWorld& w = *world->world;
    for (KitShape* shape : actor.shapeList())
    {
        // An object without a broad-phase handle is not in the world. rebuildBroadPhase relies on
        // this test, as it also calls here for an actor that has been listed but not yet added.
        if (shape->bulletObject() != nullptr && shape->bulletObject()->getBroadphaseHandle() != nullptr)
        {
            w.removeCollisionObject(shape->bulletObject());
        }
    }
    if (actor.bulletObject()->getBroadphaseHandle() == nullptr)
    {
        return;
    }
    if (KitRigidDynamic* dynamic = actor.isRigidDynamic())
    {
        w.removeRigidBody(dynamic->bulletBody());
    }
    else
    {
        w.removeCollisionObject(actor.bulletObject());
    }
}

void KitScene::addShapeObject(KitShape& shape)
{
    ++pairGeneration;
    shapesBySerial[shape.getSerial()] = &shape;
    world->world->addCollisionObject(shape.bulletObject());
}

// Takes out only the Bullet object; the serial stays known until onShapeRemoved erases it.
void KitScene::removeShapeObject(KitShape& shape)
{
    ++pairGeneration;
    world->world->removeCollisionObject(shape.bulletObject());
}

void KitScene::refreshActorPairs(KitRigidActor& actor)
{
    ++pairGeneration;
    for (KitShape* shape : actor.shapeList())
    {
        resetFiltering(*shape);
    }
}

KitShape* KitScene::shapeBySerial(std::uint32_t serial) const
{
    auto found = shapesBySerial.find(serial);
    return found != shapesBySerial.end() ? found->second : nullptr;
}

// Asks the shader once per shape pair and keeps the answer until resetFiltering or forgetPairs
// erases it. The returned reference points into the cache, so it must not be held across either of
// them.
const KitPairRecord& KitScene::pairRecord(const KitShape& a, const KitShape& b)
{
    const std::uint64_t key = PairKey(a.getSerial(), b.getSerial());
    auto found = pairCache.find(key);
    if (found != pairCache.end())
    {
        return found->second;
    }
    KitPairRecord record;
    const bool sameActor = a.getActor() == b.getActor();
    const bool queryOnly = IsQueryOnly(&a) || IsQueryOnly(&b);
    // Such pairs are killed without asking the shader, and that answer is cached like any other.
    if (sameActor || queryOnly || (a.isTrigger() && b.isTrigger()))
    {
        record.filterFlags = kFilterKill;
    }
    else
    {
        // The shader sees the lower serial first, so its answer cannot depend on the order in
        // which Bullet names the pair.
        const KitShape& first = a.getSerial() < b.getSerial() ? a : b;
        const KitShape& second = &first == &a ? b : a;
        const std::uint32_t attributes0 = first.getActor()->filterAttributes() |
                                          (first.isTrigger() ? std::uint32_t(kFilterObjectTrigger) : 0u);
        const std::uint32_t attributes1 = second.getActor()->filterAttributes() |
                                          (second.isTrigger() ? std::uint32_t(kFilterObjectTrigger) : 0u);
        // The shader writes the pair flags straight into the record through the reference argument
        // and returns the filter flags.
        record.filterFlags =
            filterShader(attributes0, first.getSimulationFilterData(), attributes1,
                         second.getSimulationFilterData(), record.pairFlags, filterData, filterDataSize);
    }
    return pairCache.emplace(key, record).first->second;
}

void KitScene::resetFiltering(const KitShape& shape)
{
    ++pairGeneration;
    const std::uint32_t serial = shape.getSerial();
    // Bodies resting on a pair whose answer may change must not sleep through the change.
    auto wake = [](KitRigidActor* actor)
    {
        if (KitRigidDynamic* dynamic = actor->isRigidDynamic())
        {
            dynamic->wakeUp();
        }
    };
    // Wakes the shape's own actor and, through last step's touches, both sides of each pair the
    // shape was in. This needs lastTouching intact, so onShapeRemoved erases from it only
    // afterwards.
    wake(shape.getActor());
    for (const KitTouchRecord& touch : lastTouching)
    {
        if (std::uint32_t(touch.key >> 32) == serial || std::uint32_t(touch.key) == serial)
        {
            wake(touch.shapes[0]->getActor());
            wake(touch.shapes[1]->getActor());
        }
    }
    std::erase_if(
        pairCache, [&](const auto& entry)
        { return std::uint32_t(entry.first >> 32) == serial || std::uint32_t(entry.first) == serial; });
}

// Erases the answers for all shape combinations of the two actors, not just those of the object
// pair that ended. A pair that still overlaps is asked of the shader again when next needed.
void KitScene::forgetPairs(const KitRigidActor& a, const KitRigidActor& b)
{
    ++pairGeneration;
    for (KitShape* x : a.shapeList())
    {
        for (KitShape* y : b.shapeList())
        {
            pairCache.erase(PairKey(x->getSerial(), y->getSerial()));
        }
    }
}

void KitScene::onShapeRemoved(const KitShape& shape)
{
    const std::uint32_t serial = shape.getSerial();
    resetFiltering(shape);
    auto involves = [&](const KitTouchRecord& touch)
    { return std::uint32_t(touch.key >> 32) == serial || std::uint32_t(touch.key) == serial; };
    // The records hold raw shape pointers, so they must not outlive the shape. With the record
    // gone from both lists, reportEvents sends no lost event for it.
    std::erase_if(lastTouching, involves);
    std::erase_if(touching, involves);
    shapesBySerial.erase(serial);
}

bool KitScene::simulate(float elapsedTime, KitBaseTask* completionTask)
{
    if (refuseWhileSimulating("KitScene::simulate"))
    {
        return false;
    }
    // The finite test also catches NaN, which would pass the comparison. Zero must not get
    // through, because BulletDamping divides by the step time.
    if (!IsFinite(elapsedTime) || elapsedTime <= 0.0f)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitScene::simulate: the elapsed time %f must be positive", double(elapsedTime));
        return false;
    }
    stepTime = elapsedTime;
    prepareStep();
    simulating = true;
    {
        std::lock_guard<std::mutex> lock(stepMutex);
        stepDone = false;
    }
    // The task is handed over last: step time, body preparation and the cleared stepDone flag are
    // all in place before removeReference. Clearing the flag later could wipe out the signal of a
    // step that had already finished.
    KitLightCpuTask& task = *world->stepTask;
    task.setContinuation(taskManager, completionTask);
    task.removeReference();
    return true;
}

namespace
{
// The per-step factor that gives Bullet's (1 - d)^dt the kit's 1 / (1 + c dt).
float BulletDamping(float coefficient, float dt)
{
    if (coefficient <= 0.0f)
    {
        return 0.0f;
    }
    // Most bodies share their coefficients: remember the last answers (one step thread per scene
    // call, the main thread).
    thread_local float lastCoefficient[2] = {-1.0f, -1.0f};
    // Two slots suit prepareStep, which asks for a linear and then an angular coefficient per
    // body. The start values of -1 cannot match, since coefficient and step time are positive
    // here.
    thread_local float lastDt[2] = {-1.0f, -1.0f};
    thread_local float lastValue[2] = {0.0f, 0.0f};
    for (int i = 0; i < 2; ++i)
    {
        if (lastCoefficient[i] == coefficient && lastDt[i] == dt)
        {
            return lastValue[i];
        }
    }
    // With c = 1 and dt = 0.5 this is 1 - 1.5^-2 = 0.556; Bullet then scales the velocity by
    // 0.444^0.5 = 0.667, which is 1 / (1 + 0.5). The clamp keeps rounding from leaving Bullet's
    // range of 0 to 1.
    const float value = std::clamp(1.0f - std::pow(1.0f + coefficient * dt, -1.0f / dt), 0.0f, 1.0f);
    lastCoefficient[1] = lastCoefficient[0];
    lastDt[1] = lastDt[0];
    lastValue[1] = lastValue[0];
    lastCoefficient[0] = coefficient;
    lastDt[0] = dt;
    lastValue[0] = value;
    return value;
}
} // namespace

// Brings Bullet's state up to date before the task starts, on the thread that calls simulate.
// Static actors are passed over, as nothing here concerns them.
void KitScene::prepareStep()
{
    std::uint32_t iterations = 1;
    for (KitRigidActor* actor : actors)
    {
        KitRigidDynamic* dynamic = actor->isRigidDynamic();
        if (dynamic == nullptr)
        {
            continue;
        }
        dynamic->applyKinematicTarget();
        btRigidBody* body = dynamic->bulletBody();
        body->setDamping(BulletDamping(dynamic->getLinearDamping(), stepTime),
                         BulletDamping(dynamic->getAngularDamping(), stepTime));
        if (!dynamic->isKinematic() && !dynamic->isSleeping())
        {
            std::uint32_t position = 0;
            std::uint32_t velocity = 0;
            dynamic->getSolverIterationCounts(position, velocity);
            // Bullet has one iteration count for the whole world, so the most demanding awake
            // dynamic body sets it. Bodies asking for 4 and 12 both get 12; the velocity count is
            // read but does not enter.
            iterations = std::max(iterations, position);
        }
        if (!actor->hasOwnShapeObjects())
        {
            continue;
        }
        const KitTransform pose = dynamic->actorToWorld();
        for (KitShape* shape : actor->shapeList())
        {
            if (btCollisionObject* own = shape->bulletObject())
            {
                // A shape's own object is no part of the rigid body, so Bullet does not carry it
                // along. It is placed from the actor's pose for the coming step.
                own->setWorldTransform(ToBullet(pose) * shape->bulletLocalPose());
            }
        }
    }
    world->world->getSolverInfo().m_numIterations = int(iterations);
    // The solver gets the threshold here, which is how a value from setBounceThresholdVelocity
    // takes effect with the next step.
    world->world->getSolverInfo().m_restitutionVelocityThreshold = bounceThreshold;
}

void KitScene::runStep()
{
    // Zero substeps makes Bullet advance once by exactly stepTime, instead of cutting time into
    // fixed steps and interpolating.
    world->world->stepSimulation(stepTime, 0);
    collectTouches();
}

void KitScene::finishStep()
{
    // The notification is sent with the lock held, so a waiter cannot return and release the scene
    // before notify_all has been called.
    std::lock_guard<std::mutex> lock(stepMutex);
    stepDone = true;
    stepCondition.notify_all();
}

bool KitScene::checkResults(bool block)
{
    std::unique_lock<std::mutex> lock(stepMutex);
    if (block)
    {
        // The predicate covers a step that finished before the wait began, as well as spurious
        // wake-ups.
        stepCondition.wait(lock, [&] { return stepDone; });
    }
    return stepDone;
}

// Returns true at once when no step is open, so a second call sends no events again. A false
// result leaves everything as it was, and the caller can try later.
bool KitScene::fetchResults(bool block)
{
    if (!simulating)
    {
        return true;
    }
    if (!checkResults(block))
    {
        return false;
    }
    // Cleared before the callbacks run, so calls made from within them are no longer refused as
    // simulating.
    simulating = false;
    for (KitRigidActor* actor : actors)
    {
        if (!actor->hasOwnShapeObjects())
        {
            continue;
        }
        const KitTransform pose = actor->actorToWorld();
        for (KitShape* shape : actor->shapeList())
        {
            if (btCollisionObject* own = shape->bulletObject())
            {
                // The step moved the bodies but not the separate shape objects, so these now
                // follow to the new poses.
                own->setWorldTransform(ToBullet(pose) * shape->bulletLocalPose());
            }
        }
    }
    reportSleepChanges();
    reportEvents();
    return true;
}

void KitScene::reportSleepChanges()
{
    wokenActors.clear();
    sleptActors.clear();
    for (KitRigidActor* actor : actors)
    {
        KitRigidDynamic* dynamic = actor->isRigidDynamic();
        if (dynamic == nullptr || dynamic->isKinematic())
        {
            // Statics and kinematics are not tracked. A body that becomes dynamic again starts
            // with a new entry, and so without an event.
            reportedSleeping.erase(actor);
            continue;
        }
        const bool sleeping = dynamic->isSleeping();
        // The first sight of an actor only records its state. Later a change from false to true
        // lists it as slept, the reverse as woken, and an equal state is skipped.
        const auto [entry, added] = reportedSleeping.try_emplace(actor, sleeping);
        if (added || entry->second == sleeping)
        {
            continue;
        }
        entry->second = sleeping;
        (sleeping ? sleptActors : wokenActors).push_back(actor);
    }
    // Returns only after the states were updated, so a missing callback does not leave old states
    // behind.
    if (eventCallback == nullptr)
    {
        return;
    }
    if (!wokenActors.empty())
    {
        eventCallback->onWake(wokenActors.data(), static_cast<std::uint32_t>(wokenActors.size()));
    }
    if (!sleptActors.empty())
    {
        eventCallback->onSleep(sleptActors.data(), static_cast<std::uint32_t>(sleptActors.size()));
    }
}

namespace
{
// Tries the cheapest sure answer first: the object's own shape, then an actor's single simulation
// shape, and only then the serial stored in the point. Null when the point has no serial or its
// shape has gone.
KitShape* FallbackShape(const KitScene& scene, const btCollisionObject* object, int partId, int index)
{
    if (KitShape* own = OwnShapeOfObject(object))
    {
        return own;
    }
    KitRigidActor* actor = ActorOfObject(object);
    if (actor != nullptr && actor->soleSimulationShape() != nullptr)
    {
        return actor->soleSimulationShape();
    }
    return partId == kPointHasSerials ? scene.shapeBySerial(std::uint32_t(index)) : nullptr;
}
} // namespace

void KitScene::resolvePair(const btPersistentManifold& manifold, const btManifoldPoint& point,
                           KitResolvedPair& out)
{
    // Resetting first leaves found false on the early return, so a reused entry cannot show its
    // previous pair.
    out = KitResolvedPair{};
    KitShape* shape0 = FallbackShape(*this, manifold.getBody0(), point.m_partId0, point.m_index0);
    KitShape* shape1 = FallbackShape(*this, manifold.getBody1(), point.m_partId1, point.m_index1);
    if (shape0 == nullptr || shape1 == nullptr || shape0 == shape1)
    {
        return;
    }
    out.shape0 = shape0;
    out.shape1 = shape1;
    out.record = pairRecord(*shape0, *shape1);
    out.key = PairKey(shape0->getSerial(), shape1->getSerial());
    out.found = true;
    out.trigger = shape0->isTrigger() || shape1->isTrigger();
    // The shape with the lower serial is the first one in reports. Say shape0 has serial 7 on
    // actor 2 and shape1 has serial 3 on actor 5: swapped is true, key is 3 << 32 | 7 and actorKey
    // is 5 << 32 | 2.
    out.swapped = shape1->getSerial() < shape0->getSerial();
    const KitShape* first = out.swapped ? shape1 : shape0;
    const KitShape* second = out.swapped ? shape0 : shape1;
    out.actorKey = PairKeyOrdered(first->getActor()->getSerial(), second->getActor()->getSerial());
    // A trigger needs real contact, while solid shapes touch within the sum of their contact
    // offsets: 0.02 and 0.02 accept a gap of up to 0.04.
    out.reach = out.trigger ? 0.0f : shape0->getContactOffset() + shape1->getContactOffset();
}

// The manifold at `index` was most likely there in the last step, between the same shapes: what its
// first point resolved to is kept per index until a shape, an actor's objects or a pair's filtering
// changes (the pair generation), so a resting pair costs no look-up and touches no pair record.
const KitResolvedPair& KitScene::cachedPair(std::size_t index, const btPersistentManifold& manifold,
                                            const btManifoldPoint& point)
{
    if (manifoldCache.size() <= index)
    {
        manifoldCache.resize(index + 1);
    }
    KitManifoldCache& cache = manifoldCache[index];
    // One bump of pairGeneration makes all entries stale at once. The bodies and point ids are
    // compared as well, because the same index, or even the same manifold address, can serve
    // another pair later.
    if (cache.generation == pairGeneration && cache.manifold == &manifold &&
        cache.body0 == manifold.getBody0() && cache.body1 == manifold.getBody1() &&
        cache.part0 == point.m_partId0 && cache.index0 == point.m_index0 && cache.part1 == point.m_partId1 &&
        cache.index1 == point.m_index1)
    {
        return cache.pair;
    }
    cache.manifold = &manifold;
    cache.body0 = manifold.getBody0();
    cache.body1 = manifold.getBody1();
    cache.part0 = point.m_partId0;
    cache.index0 = point.m_index0;
    cache.part1 = point.m_partId1;
    cache.index1 = point.m_index1;
    cache.generation = pairGeneration;
    // The record is copied into the entry, so the entry stays readable after the pair cache has
    // dropped its own. The returned reference ends when manifoldCache grows, so it is used before
    // the next call.
    resolvePair(manifold, point, cache.pair);
    return cache.pair;
}

// Runs on the step's thread right after the world has stepped, and turns Bullet's manifolds into
// touch records in key order, one per shape pair, for reportEvents to compare with the last step.
void KitScene::collectTouches()
{
    recycleTouches(touching);
    btDispatcher& dispatcher = *world->dispatcher;
    const int manifolds = dispatcher.getNumManifolds();
    KitResolvedPair other;
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        // Points of one manifold nearly always share their shapes: resolve them once per identity.
        int lastPart0 = 0, lastIndex0 = -1, lastPart1 = 0, lastIndex1 = -1;
        KitTouchRecord* touch = nullptr;
        bool swapped = false;
        float reach = 0.0f;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // Ids that differ from the previous point's mean another shape pair, so touch is
            // cleared and looked up anew. If shapes alternate within a manifold, one pair gets
            // several records, which mergeTouchesByKey joins.
            if (p == 0 || point.m_partId0 != lastPart0 || point.m_index0 != lastIndex0 ||
                point.m_partId1 != lastPart1 || point.m_index1 != lastIndex1)
            {
                lastPart0 = point.m_partId0;
                lastIndex0 = point.m_index0;
                lastPart1 = point.m_partId1;
                lastIndex1 = point.m_index1;
                touch = nullptr;
                const KitResolvedPair* pair = &other;
                // Only the first point goes through the per-index cache; sending others there
                // would overwrite the entry and defeat it in the next step.
                if (p == 0)
                {
                    pair = &cachedPair(std::size_t(m), *manifold, point);
                }
                else
                {
                    resolvePair(*manifold, point, other);
                }
                // With touch left null, the later points of the same refused pair are skipped
                // without another look-up.
                if (!pair->found || Refused(pair->record))
                {
                    continue;
                }
                reach = pair->reach;
                swapped = pair->swapped;
                // The pointer is good only until the next touchFor, which may move the vector's
                // records.
                touch = &touchFor(pair->key);
                touch->shapes[0] = swapped ? pair->shape1 : pair->shape0;
                touch->shapes[1] = swapped ? pair->shape0 : pair->shape1;
                touch->actorKey = pair->actorKey;
                touch->trigger = pair->trigger;
                touch->pairFlags = pair->record.pairFlags;
            }
            if (touch == nullptr || point.getDistance() > reach)
            {
                continue;
            }
            // Bullet's normal points from body 1 to body 0; the kit's from the second shape to the first.
            const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
            KitContactPairPoint out;
            out.position = FromBullet((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            out.separation = float(point.getDistance());
            out.normal = FromBullet(normal);
            // The impulse along the normal alone; friction is not included. Its sign follows the
            // swapped normal, so it acts on the first shape.
            out.impulse = FromBullet(normal * point.getAppliedImpulse());
            touch->points.push_back(out);
        }
    }
    // A pair whose points were all beyond reach does not touch.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < touching.size(); ++i)
    {
        if (!touching[i].points.empty())
        {
            // Swapping, rather than erasing, gathers the empty records at the end with their point
            // arrays, while the kept ones stay in order. dropTouchesFrom then hands the arrays
            // back to the pool.
            std::swap(touching[kept++], touching[i]);
        }
    }
    dropTouchesFrom(kept);
    mergeTouchesByKey();
}

// Cuts the tail off touching and saves its point arrays, cleared but with their capacity, so that
// steady contact needs few new allocations.
void KitScene::dropTouchesFrom(std::size_t kept)
{
    while (touching.size() > kept)
    {
        touching.back().points.clear();
        pointPool.push_back(std::move(touching.back().points));
        touching.pop_back();
    }
}

// Each manifold gave a record of its own; a pair met in several manifolds (compound children) is
// one touch with all their points, in manifold order. The manifolds mostly come in key order already.
void KitScene::mergeTouchesByKey()
{
    const auto byKey = [](const KitTouchRecord& a, const KitTouchRecord& b) { return a.key < b.key; };
    if (!std::is_sorted(touching.begin(), touching.end(), byKey))
    {
        // Sort small (key, position) pairs rather than the records with their point arrays, then
        // move each record once. The position breaks ties, so one key keeps its manifold order.
        touchOrder.clear();
        touchOrder.reserve(touching.size());
        for (std::size_t i = 0; i < touching.size(); ++i)
        {
            touchOrder.emplace_back(touching[i].key, i);
        }
        std::sort(touchOrder.begin(), touchOrder.end());
        orderedTouches.clear();
        orderedTouches.reserve(touching.size());
        for (const auto& [key, position] : touchOrder)
        {
            orderedTouches.push_back(std::move(touching[position]));
        }
        touching.swap(orderedTouches);
        // What is left holds only moved-from records without points.
        orderedTouches.clear();
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < touching.size(); ++i)
    {
        // Works because equal keys are now neighbours. Keys 5, 5, 7: the second 5 adds its points
        // to the first, 7 is swapped into its place, and the used-up 5 ends at the tail with kept
        // = 2.
        if (kept != 0 && touching[kept - 1].key == touching[i].key)
        {
            std::vector<KitContactPairPoint>& into = touching[kept - 1].points;
            into.insert(into.end(), touching[i].points.begin(), touching[i].points.end());
            continue;
        }
        if (kept != i)
        {
            std::swap(touching[kept], touching[i]);
        }
        ++kept;
    }
    dropTouchesFrom(kept);
}

// Always appends, without looking for an existing record of that key; duplicates are left to
// mergeTouchesByKey.
KitTouchRecord& KitScene::touchFor(std::uint64_t key)
{
    touching.emplace_back();
    touching.back().key = key;
    if (!pointPool.empty())
    {
        touching.back().points = std::move(pointPool.back());
        pointPool.pop_back();
    }
    return touching.back();
}

void KitScene::recycleTouches(std::vector<KitTouchRecord>& records)
{
    for (KitTouchRecord& record : records)
    {
        record.points.clear();
        pointPool.push_back(std::move(record.points));
    }
    records.clear();
}

void KitScene::reportEvents()
{
    // collectTouches leaves the touches in key order.
    reportTriggers.clear();
    reportPairs.clear();
    reportPairKeys.clear();
    auto report = [&](const KitTouchRecord& touch, std::uint32_t event, bool withPoints)
    {
        // The shader's pair flags choose which events a pair reports. For a lost touch these are
        // the flags stored with the last step's record.
        if ((touch.pairFlags & event) == 0)
        {
            return;
        }
        if (touch.trigger)
        {
            if (event != kNotifyTouchPersists)
            {
                // The trigger is put first whichever serial is lower. Persisting trigger overlaps
                // are not reported at all.
                const int t = touch.shapes[0]->isTrigger() ? 0 : 1;
                reportTriggers.push_back({touch.shapes[t], touch.shapes[t]->getActor(), touch.shapes[1 - t],
                                          touch.shapes[1 - t]->getActor(), event});
            }
            return;
        }
        KitContactPair pair;
        pair.shapes[0] = touch.shapes[0];
        pair.shapes[1] = touch.shapes[1];
        pair.events = event;
        if (withPoints && (touch.pairFlags & kNotifyContactPoints) != 0)
        {
            pair.contactCount = static_cast<std::uint32_t>(touch.points.size());
            // Points into the touch record without copying, so touching must not be recycled or
            // swapped until the callbacks have returned.
            pair.points = touch.points.data();
        }
        reportPairs.push_back(pair);
        reportPairKeys.push_back(touch.actorKey);
    };
    auto now = touching.begin();
    auto before = lastTouching.begin();
    // Walks both key-ordered lists in step. With 3, 5 now and 5, 8 before, 3 is found, 5 persists
    // and 8 is lost. If either list were out of order, one lasting pair could come out as found
    // and lost.
    while (now != touching.end() || before != lastTouching.end())
    {
        if (before == lastTouching.end() || (now != touching.end() && now->key < before->key))
        {
            report(*now, kNotifyTouchFound, true);
            ++now;
        }
        else if (now == touching.end() || before->key < now->key)
        {
            report(*before, kNotifyTouchLost, false);
            ++before;
        }
        else
        {
            report(*now, kNotifyTouchPersists, true);
            ++now;
            ++before;
        }
    }
    // One call per actor pair, in the order of the actors' creation. Shapes are mostly numbered in
    // the order of their actors, so the pairs are mostly in order already.
    if (!std::is_sorted(reportPairKeys.begin(), reportPairKeys.end()))
    {
        reportOrder.resize(reportPairs.size());
        for (std::size_t i = 0; i < reportOrder.size(); ++i)
        {
            reportOrder[i] = i;
        }
        // A stable sort of positions keeps the shape pairs of one actor pair in key order. Pairs
        // and keys are then rearranged alike, since they are matched by index below.
        std::stable_sort(reportOrder.begin(), reportOrder.end(),
                         [&](std::size_t a, std::size_t b) { return reportPairKeys[a] < reportPairKeys[b]; });
        std::vector<KitContactPair> pairs(reportPairs.size());
        std::vector<std::uint64_t> keys(reportPairKeys.size());
        for (std::size_t i = 0; i < reportOrder.size(); ++i)
        {
            pairs[i] = reportPairs[reportOrder[i]];
            keys[i] = reportPairKeys[reportOrder[i]];
        }
        reportPairs.swap(pairs);
        reportPairKeys.swap(keys);
    }
    if (eventCallback != nullptr)
    {
        if (!reportTriggers.empty())
        {
            eventCallback->onTrigger(reportTriggers.data(),
                                     static_cast<std::uint32_t>(reportTriggers.size()));
        }
        for (std::size_t first = 0; first < reportPairs.size();)
        {
            // Collects the run of equal actor keys into one call. As the key keeps the order of
            // the actors, header.actors[0] owns shapes[0] of every pair in the run; a pair with
            // the two actors the other way round gets its own call.
            std::size_t last = first + 1;
            while (last < reportPairs.size() && reportPairKeys[last] == reportPairKeys[first])
            {
                ++last;
            }
            KitContactPairHeader header;
            header.actors[0] = reportPairs[first].shapes[0]->getActor();
            header.actors[1] = reportPairs[first].shapes[1]->getActor();
            eventCallback->onContact(header, &reportPairs[first], static_cast<std::uint32_t>(last - first));
            first = last;
        }
    }
    // Done even without a callback, so that the next step compares with this one. The old records
    // go to the pool first, which leaves touching empty after the swap.
    recycleTouches(lastTouching);
    lastTouching.swap(touching);
}

void KitScene::setGravity(const KitVec3& value)
{
    if (refuseWhileSimulating("KitScene::setGravity"))
    {
        return;
    }
    if (!IsFinite(value))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitScene::setGravity: the gravity is not finite");
        return;
    }
    gravity = value;
    world->world->setGravity(ToBullet(value));
}

void KitScene::setBounceThresholdVelocity(float value)
{
    if (refuseWhileSimulating("KitScene::setBounceThresholdVelocity"))
    {
        return;
    }
    if (!IsFinite(value) || value < 0.0f)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitScene::setBounceThresholdVelocity: %f must be finite and not negative", double(value));
        return;
    }
    // Only stored here; prepareStep passes it to the solver.
    bounceThreshold = value;
}

void KitScene::getSimulationStatistics(KitSimulationStatistics& statistics) const
{
    // Starts from zero, as the counters below are only ever raised. Sleeping bodies count as
    // dynamic but not as active.
    statistics = {};
    for (KitRigidActor* actor : actors)
    {
        const KitRigidDynamic* dynamic = const_cast<KitRigidActor*>(actor)->isRigidDynamic();
        if (dynamic == nullptr)
        {
            ++statistics.nbStaticBodies;
        }
        else if (dynamic->isKinematic())
        {
            ++statistics.nbKinematicBodies;
        }
        else
        {
            ++statistics.nbDynamicBodies;
            statistics.nbActiveDynamicBodies += dynamic->isSleeping() ? 0 : 1;
        }
    }
}

std::uint32_t KitScene::addBroadPhaseRegion(const KitBroadPhaseRegion& region, bool)
{
    if (refuseWhileSimulating("KitScene::addBroadPhaseRegion"))
    {
        return 0xFFFFFFFFu;
    }
    const KitBounds3& b = region.bounds;
    // The strict comparison refuses flat bounds as well as reversed ones on each axis.
    const bool valid = IsFinite(b.minimum) && IsFinite(b.maximum) && b.minimum.x < b.maximum.x &&
                       b.minimum.y < b.maximum.y && b.minimum.z < b.maximum.z;
    if (!valid || regions.size() >= kKitMaxRegions)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitScene::addBroadPhaseRegion: regions need finite non-empty bounds, at most %u of them",
                   kKitMaxRegions);
        return 0xFFFFFFFFu;
    }
    regions.push_back(region);
    // Other broad-phase types just keep the region in the list, where getBroadPhaseRegions can
    // return it.
    if (broadPhaseType == KitBroadPhaseType::kMultiBoxPruning)
    {
        rebuildBroadPhase();
    }
    return static_cast<std::uint32_t>(regions.size() - 1);
}

std::uint32_t KitScene::getBroadPhaseRegions(KitBroadPhaseRegion* buffer, std::uint32_t capacity) const
{
    // Fills at most capacity entries and returns the number written, not the number that exist.
    const std::uint32_t count = std::min<std::uint32_t>(capacity, std::uint32_t(regions.size()));
    std::copy_n(regions.begin(), count, buffer);
    return count;
}

// The axis sweep covers the union of the regions; objects move to a new sweep when the regions
// change or the sweep runs out of handles.
void KitScene::rebuildBroadPhase()
{
    // Needs at least one region, which both callers ensure: one has just added a region, the other
    // checks that the list is not empty.
    KitBounds3 bounds = regions.front().bounds;
    for (const KitBroadPhaseRegion& region : regions)
    {
        bounds.minimum = {std::min(bounds.minimum.x, region.bounds.minimum.x),
                          std::min(bounds.minimum.y, region.bounds.minimum.y),
                          std::min(bounds.minimum.z, region.bounds.minimum.z)};
        bounds.maximum = {std::max(bounds.maximum.x, region.bounds.maximum.x),
                          std::max(bounds.maximum.y, region.bounds.maximum.y),
                          std::max(bounds.maximum.z, region.bounds.maximum.z)};
    }
    btDiscreteDynamicsWorld& w = *world->world;
    for (KitRigidActor* actor : actors)
    {
        // All objects must leave while the old broad phase still exists, because their handles
        // belong to it.
        removeBulletObjects(*actor);
    }
    unsigned capacity = kAxisSweepStartCapacity;
    std::size_t objects = 0;
    for (KitRigidActor* actor : actors)
    {
        objects += 1 + actor->getNbShapes();
    }
    // Doubles from 64 until there is room for twice the objects plus 16: 10 objects need 36 and
    // keep 64, 30 need 76 and get 128. The spare room puts off the next rebuild.
    while (capacity < objects * 2 + 16)
    {
        capacity *= 2;
    }
    auto sweep =
        std::make_unique<bt32BitAxisSweep3>(ToBullet(bounds.minimum), ToBullet(bounds.maximum), capacity);
    // Set before the actors return, because addBulletObjects checks against it. With the old value
    // it could call this method again from inside the loop.
    sweepCapacity = capacity;
    // The world is pointed at the new sweep before the assignment below destroys the old broad
    // phase. The new pair cache has no callbacks yet, so they are installed before any object is
    // added.
    w.setBroadphase(sweep.get());
    world->broadPhase = std::move(sweep);
    InstallPairCallbacks(*this, *world->broadPhase);
    for (KitRigidActor* actor : actors)
    {
        addBulletObjects(*actor);
    }
}

} // namespace PhysicsKit
