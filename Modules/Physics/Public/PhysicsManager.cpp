/*
 * Keeps the project's physics settings, loads and checks them, and hands gravity, bounce threshold
 * and default material to the running kit. It also owns the simulation callback receiver, the
 * report buffers and the mesh cooker, and heads the intrusive lists that link bodies and deferred
 * collider messages. Registering the class ties kit start and shutdown to the class's own
 * initialisation and clean-up. The constructor sets defaults before anything reads them, and
 * destruction unlinks the lists and detaches the receiver before the memory goes. Several members
 * do nothing while the kit is not running.
 */
#include "Modules/Physics/Public/PhysicsManager.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/ControllerCallbacks.h"
#include "Modules/Physics/Public/MeshCollider.h"
#include "Modules/Physics/Public/MeshCooking.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SimulationCallbackReceiver.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "Modules/Physics/Public/WheelCollider.h"
#include "PhysicsKit/KitMaterial.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Logging/LogTypes.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(PhysicsManager, kPhysicsManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PhysicsManager)

namespace
{
constexpr int32_t kMinIterations = 1;
// The mode of a deferred message logged as an error (within the error mask).
constexpr uint32_t kDeferredErrorMode = 0x100;
constexpr int32_t kMaxIterations = 255;

// The stored world bounds: centre and extent.
struct StoredBounds
{
    Vector3f m_Center;
    Vector3f m_Extent;
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

bool LayersIgnore(int32_t a, int32_t b)
{
    // Installed as the layer filter for queries. It looks the manager up at each call, so it holds
    // no pointer that could outlive one; without a manager no pair is ignored.
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->GetIgnoreLayerCollision(a, b);
}

// The module's classes in the engine class list: the material, the colliders, then the manager,
// whose class initialisation starts the kit.
bool RegisterPhysicsEngineClasses()
{
    // Each result goes into its own variable, so one failed registration does not stop the later
    // ones, as chained && calls would.
    const bool material = PhysicMaterial::RegisterPhysicMaterialClass();
    const bool body = Rigidbody::RegisterRigidbodyClass();
    const bool collider = Collider::RegisterColliderClass();
    const bool sphere = SphereCollider::RegisterSphereColliderClass();
    const bool capsule = CapsuleCollider::RegisterCapsuleColliderClass();
    const bool box = BoxCollider::RegisterBoxColliderClass();
    const bool mesh = MeshCollider::RegisterMeshColliderClass();
    const bool wheel = WheelCollider::RegisterWheelColliderClass();
    const bool manager = PhysicsManager::RegisterPhysicsManagerClass();
    return material && body && collider && sphere && capsule && box && mesh && wheel && manager;
}
} // namespace

REGISTER_ENGINE_CLASS("Physics", kEngineClassOrderBehaviours + 50, &RegisterPhysicsEngineClasses);

PhysicsManager* GetPhysicsManager()
{
    // The slot is typed as Object, so the exact type test turns an object of another class into
    // null instead of a wrong cast.
    Object* manager = GetManagerPtrFromContext(kManagerPhysicsManager);
    return manager != nullptr && manager->GetRuntimeType() == PhysicsManager::GetClassRuntimeType()
               ? static_cast<PhysicsManager*>(manager)
               : nullptr;
}

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Comes first: it clears m_DefaultMaterial, which ApplyDefaultMaterial resolves below.
    SetDefaults();
    reports = new PhysicsReportBuffers();
    meshCooker = CreateFastCooker(GetPhysicsFoundation());
    if (GetPhysicsSDK() != nullptr)
    {
        ApplyDefaultMaterial();
        AttachSimulationCallback();
        interpolationEnabled = true;
    }
    else
    {
        receiver = new SimulationCallbackReceiver(*this);
    }
    SetPhysicsLayerIgnoreQuery(LayersIgnore);
}

PhysicsManager::~PhysicsManager()
{
    // MainThreadCleanup may have done the unlinking and the receiver's release already; both find
    // nothing left then. The report buffers are freed after the receiver, which was built on this
    // manager.
    UnlinkRecords();
    FinishPendingWork();
    ReleaseSimulationCallback();
    delete reports;
    ReleaseCooker(meshCooker);
}

void PhysicsManager::UnlinkRecords()
{
    // The manager does not own the nodes. Unlinking resets their pointers, so a node unlinked
    // again later does not write into this manager's list heads after they are gone. Each pass
    // removes the first node, so the loops end.
    while (deferredMessages.IsLinked() && deferredMessages.next != &deferredMessages)
        deferredMessages.next->Unlink();
    for (RigidbodyListNode& list : bodiesByDepth)
        while (!list.IsEmpty())
            list.next->Unlink();
    while (!interpolatedBodies.IsEmpty())
        interpolatedBodies.next->Unlink();
}

void PhysicsManager::ReleaseSimulationCallback()
{
    if (receiver == nullptr)
        return;
    if (PhysicsKit::KitScene* scene = GetPhysicsScene())
        if (scene->getSimulationEventCallback() == receiver)
            scene->setSimulationEventCallback(nullptr);
    delete receiver;
    receiver = nullptr;
}

void PhysicsManager::AttachSimulationCallback()
{
    ReleaseSimulationCallback();
    receiver = new SimulationCallbackReceiver(*this);
    if (PhysicsKit::KitScene* scene = GetPhysicsScene())
        scene->setSimulationEventCallback(receiver);
}

// Pairs and their queued removals go together, so no removal is left that names a pair already
// dropped.
void PhysicsManager::ClearTriggerPairs()
{
    reports->stayTriggerPairs.clear();
    reports->trackedTriggerPairs.clear();
    // clear() frees the storage.
    reports->stayPairRemovals.clear();
    reports->trackedPairRemovals.clear();
}

void RigidbodyListNode::Unlink()
{
    // A null `next` marks a node outside any list, so a second call does nothing. Linked nodes
    // form a ring, so both neighbours exist and need no null test.
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

void RigidbodyListNode::PushBack(RigidbodyListNode& node)
{
    if (&node == this)
        return;
    // A node sits in one list at a time, so it leaves its old one first; pushing it again to the
    // same list moves it to the end.
    node.Unlink();
    // An empty head points at itself. Pushing A then gives head.next = head.previous = A, with A
    // pointing to the head both ways; pushing B puts it between A and the head.
    if (next == nullptr)
        previous = next = this;
    node.previous = previous;
    node.next = this;
    // Must run before `previous` is overwritten, since it still names the old last node.
    previous->next = &node;
    previous = &node;
}

void DeferredColliderMessage::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

void PhysicsManager::QueueDeferredMessage(DeferredColliderMessage& message)
{
    if (&message == &deferredMessages)
        return;
    // A message queued twice before the next flush moves to the end and is logged once.
    message.Unlink();
    // The head is tied into a ring on first use; until then the loops over the queue are skipped
    // by their IsLinked test.
    if (!deferredMessages.IsLinked())
        deferredMessages.previous = deferredMessages.next = &deferredMessages;
    message.previous = deferredMessages.previous;
    message.next = &deferredMessages;
    deferredMessages.previous->next = &message;
    deferredMessages.previous = &message;
}

size_t PhysicsManager::GetDeferredMessageCount() const
{
    size_t count = 0;
    if (deferredMessages.IsLinked())
        for (const DeferredColliderMessage* m = deferredMessages.next; m != &deferredMessages; m = m->next)
            ++count;
    return count;
}

void PhysicsManager::LogDeferredMessages()
{
    while (deferredMessages.IsLinked() && deferredMessages.next != &deferredMessages)
    {
        DeferredColliderMessage& message = *deferredMessages.next;
        // Taken out before logging so the loop moves on; Unlink clears just the links, so text and
        // collider are still readable.
        message.Unlink();
        core::string text = message.text != nullptr ? message.text : "";
        text += " ";
        text += GetHierarchyPathDescription(static_cast<Object*>(message.collider));
        LogMessageOnce(text, message.warning ? uint32_t(kLogModeWarning) : kDeferredErrorMode,
                       message.collider != nullptr ? static_cast<Object*>(message.collider)->GetInstanceID()
                                                   : 0);
    }
}

bool PhysicsManager::RegisterPhysicsManagerClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = InitializePhysicsModule;
    extras.cleanup = CleanupPhysicsModule;
    return RegisterClass(moduleName, extras);
}

void PhysicsManager::RegisterRenamedFields()
{
    RegisterRenamedField("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterRenamedField("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterRenamedField("PhysicsManager", "m_SolverVelocityIterationCount",
                         "m_DefaultSolverVelocityIterations");
    RegisterRenamedField("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");
}

void PhysicsManager::SetDefaults()
{
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_BounceThreshold = 2.0f;
    m_ClothInterCollisionDistance = 0.0f;
    m_ClothInterCollisionStiffness = 0.0f;
    m_ClothInterCollisionSettingsToggle = false;
    // Cleared before the resize because resize fills new rows only; existing rows would keep their
    // old masks.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize(kPhysicsLayerCount, 0xFFFFFFFFu);
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = kDefaultContactOffset;
    m_QueriesHitTriggers = true;
    m_QueriesHitBackfaces = false;
    m_EnableAdaptiveForce = false;
    m_AutoSimulation = true;
    m_AutoSyncTransforms = true;
    inSimulation = false;
    m_ContactsGeneration = 1;
    m_ContactPairsMode = 0;
    m_BroadphaseType = 0;
    m_WorldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(250.0f, 250.0f, 250.0f));
    m_WorldSubdivisions = 8;
    stepStartTime = 0.0;
    stepDuration = 0.0f;
    // Clears the reference but not defaultMaterialCache, so with the kit running the callers
    // follow up with ApplyDefaultMaterial.
    m_DefaultMaterial = PPtr<PhysicMaterial>();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    // Without the kit the settings keep their values; just the base reset has run.
    if (GetPhysicsSDK() == nullptr)
        return;
    SetDefaults();
    ApplyDefaultMaterial();
    reports->stayTriggerPairs.clear();
    reports->stayPairRemovals.clear();
}

void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetPhysicsSDK() == nullptr)
        return;
    if (PhysicsKit::KitScene* scene = GetPhysicsScene())
    {
        // Transfer fills fields only, so loaded gravity and bounce threshold reach the scene here.
        scene->setGravity({m_Gravity.x, m_Gravity.y, m_Gravity.z});
        scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    if (GetManagerPtrFromContext(kManagerPhysicsManager) != nullptr)
        ApplyDefaultMaterial();
}

void PhysicsManager::MainThreadCleanup()
{
    PreDestroyCleanup();
    Super::MainThreadCleanup();
}

void PhysicsManager::PreDestroyCleanup()
{
    UnlinkRecords();
    ReleaseSimulationCallback();
    // Only the registered manager leaves the context; an instance that was never registered, or
    // has been replaced, must not remove the current one.
    if (GetManagerPtrFromContext(kManagerPhysicsManager) == this)
        GameManagerRemoveFromContext(this);
}

PhysicMaterial* PhysicsManager::ResolveMaterialReference(PPtr<PhysicMaterial> reference) const
{
    return reference.GetInstanceID() != 0 ? static_cast<PhysicMaterial*>(reference) : nullptr;
}

void PhysicsManager::ApplyDefaultMaterial()
{
    // Set before the kit checks, because PhysicMaterial's Reset reads the cache even when the kit
    // has no material to update.
    defaultMaterialCache = ResolveMaterialReference(m_DefaultMaterial);
    PhysicsKit::KitPhysics* physics = GetPhysicsSDK();
    PhysicsKit::KitMaterial* first = nullptr;
    if (physics == nullptr || physics->getMaterials(&first, 1, 0) != 1)
        return;
    if (defaultMaterialCache != nullptr)
    {
        // Writes into the existing first material instead of replacing it, so colliders that
        // already use it pick up the change.
        PhysicMaterial::ApplyToKitMaterial(*defaultMaterialCache, first);
        return;
    }
    first->setDynamicFriction(0.6f);
    first->setStaticFriction(0.6f);
    first->setRestitution(0.0f);
}

bool PhysicsManager::GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const
{
    // Checked before the shift below, where a negative count or one of 32 or more is undefined.
    if (layerA < 0 || layerA >= kPhysicsLayerCount || layerB < 0 || layerB >= kPhysicsLayerCount)
    {
        ErrorStringMsg("layer numbers must be between 0 and %d", kPhysicsLayerCount - 1);
        return false;
    }
    // A set bit means the layers collide. With row 0xFFFFFDFF bit 9 is clear, so layerB 9 is
    // ignored and layerB 8 is not. A row missing from the matrix counts as all bits set.
    const uint32_t row =
        size_t(layerA) < m_LayerCollisionMatrix.size() ? m_LayerCollisionMatrix[size_t(layerA)] : 0xFFFFFFFFu;
    return (row & (1u << layerB)) == 0;
}

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (GetPhysicsSDK() == nullptr)
        return;
    // Zero, negative, infinite and NaN values keep the old offset; Transfer relies on this for
    // loaded data.
    if (!std::isfinite(value) || value <= 0.0f)
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = value;
}

void PhysicsManager::SetClothInterCollisionDistance(float value)
{
    if (GetPhysicsSDK() == nullptr || value == m_ClothInterCollisionDistance)
        return;
    m_ClothInterCollisionDistance = value;
}

void PhysicsManager::SetClothInterCollisionStiffness(float value)
{
    if (GetPhysicsSDK() == nullptr || value == m_ClothInterCollisionStiffness)
        return;
    m_ClothInterCollisionStiffness = value;
}

void PhysicsManager::NormalizeLayerMatrix()
{
    // Loaded data may hold another number of rows: surplus ones are cut, and missing ones are
    // added as collide-with-all, so the rows in range keep their masks.
    if (m_LayerCollisionMatrix.size() > size_t(kPhysicsLayerCount))
        m_LayerCollisionMatrix.resize(kPhysicsLayerCount);
    while (m_LayerCollisionMatrix.size() < size_t(kPhysicsLayerCount))
        m_LayerCollisionMatrix.push_back(0xFFFFFFFFu);
}

template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The one object reference among these settings; a remap pass needs no other field here.
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        return;
    }
    else
    {
        constexpr bool kReading = TransferFunction::IsReading();
        // The type-checked read keeps these only while the kit runs; the streamed read always.
        const bool storeKitValues = !TransferFunction::IsTypeCheckedRead() || GetPhysicsSDK() != nullptr;
        transfer.Transfer(m_Gravity, "m_Gravity");
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
        // Goes through a local, like the other values checked below: a write stores the current
        // value, while a read reaches the member only after the checks at the end.
        float sleepThreshold = m_SleepThreshold;
        transfer.Transfer(sleepThreshold, "m_SleepThreshold");
        float contactOffset = m_DefaultContactOffset;
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        int32_t iterations = m_DefaultSolverIterations;
        transfer.Transfer(iterations, "m_DefaultSolverIterations");
        int32_t velocityIterations = m_DefaultSolverVelocityIterations;
        transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
        transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
        if (transfer.IsOldVersion(1))
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        else
            transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
        // Pads the stream after the run of bools so the next field starts on a boundary; reading
        // and writing must pad at the same places.
        transfer.Align();
        float clothDistance = m_ClothInterCollisionDistance;
        transfer.Transfer(clothDistance, "m_ClothInterCollisionDistance");
        float clothStiffness = m_ClothInterCollisionStiffness;
        transfer.Transfer(clothStiffness, "m_ClothInterCollisionStiffness");
        if (transfer.IsOldVersion(3))
        {
            // Older data has a bool here: true becomes 1 and false 0.
            bool enablePcm = m_ContactsGeneration == 1;
            transfer.Transfer(enablePcm, "m_EnablePCM");
            m_ContactsGeneration = enablePcm ? 1 : 0;
        }
        else
        {
            transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
        }
        transfer.Align();
        transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
        transfer.Align();
        transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
        transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
        transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle",
                          0x800000);
        transfer.Align();
        transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
        transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
        StoredBounds bounds{m_WorldBounds.m_Center, m_WorldBounds.m_Extent};
        transfer.Transfer(bounds, "m_WorldBounds");
        transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");
        if constexpr (kReading)
        {
            m_WorldBounds = AABB(bounds.m_Center, bounds.m_Extent);
            if (storeKitValues)
            {
                m_SleepThreshold = sleepThreshold;
                // A stored 0 becomes 1 and 300 becomes 255.
                m_DefaultSolverIterations = std::clamp(iterations, kMinIterations, kMaxIterations);
                m_DefaultSolverVelocityIterations =
                    std::clamp(velocityIterations, kMinIterations, kMaxIterations);
            }
            // The setters repeat the kit check, and the first also rejects an invalid offset, so
            // such data leaves the current value in place.
            SetDefaultContactOffset(contactOffset);
            SetClothInterCollisionDistance(clothDistance);
            SetClothInterCollisionStiffness(clothStiffness);
            NormalizeLayerMatrix();
        }
    }
}
