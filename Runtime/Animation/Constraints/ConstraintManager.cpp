#include "Runtime/Animation/Constraints/ConstraintManager.h"

#include <algorithm>

#include "Runtime/Animation/Constraints/ConstraintJobRecord.h"
#include "Runtime/Animation/Constraints/ConstraintSolve.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Utilities/HashTable.h"
#include "Runtime/Utilities/LazyStatic.h"

const char* const kConstraintClassNames[kConstraintClassCount] = {
    "PositionConstraint", "RotationConstraint", "ScaleConstraint",
    "AimConstraint",      "ParentConstraint",   "LookAtConstraint",
};

namespace
{
RuntimeStatic<ConstraintManager> s_ConstraintManager(kMemAnimation, "Animation", "ConstraintManager", true,
                                                     16);

void ConstraintManagerUpdate()
{
    if (ConstraintManager* manager = s_ConstraintManager.GetIfCreated())
        manager->Update();
}

// The animation area's start: the manager exists from then on, so the loop runs it every frame.
bool StartConstraintManager()
{
    return GetConstraintManager() != nullptr;
}
REGISTER_ENGINE_CLASS("ConstraintManager", kEngineClassOrderBehaviours + 30, &StartConstraintManager);

enum ConstraintClassIndex
{
    kPositionClass = 0,
    kRotationClass = 1,
    kScaleClass = 2,
    kAimClass = 3,
    kParentClass = 4,
    kLookAtClass = 5,
};

using RecordBuilder = void (*)(ConstraintJobRecord&, const ConstraintBehaviour&);
const RecordBuilder kBuilders[kConstraintClassCount] = {
    &BuildPositionConstraintRecord, &BuildRotationConstraintRecord, &BuildScaleConstraintRecord,
    &BuildAimConstraintRecord,      &BuildParentConstraintRecord,   &BuildLookAtConstraintRecord,
};

// The constraint classes as the registry knows them this update. A class counts only when it
// derives from ConstraintBehaviour, so a component taken is always one.
struct ConstraintClasses
{
    const RuntimeTypeRecord* classes[kConstraintClassCount] = {};
    bool any = false;

    ConstraintClasses()
    {
        const RuntimeTypeRecord* base = ConstraintBehaviour::GetClassRuntimeType();
        for (int i = 0; i < kConstraintClassCount; ++i)
        {
            const RuntimeTypeRecord* type = FindRuntimeTypeByName(kConstraintClassNames[i]);
            if (type != nullptr && type->IsDerivedFrom(base))
            {
                classes[i] = type;
                any = true;
            }
        }
    }

    bool IsConstraintClass(const Object& object) const
    {
        for (const RuntimeTypeRecord* type : classes)
            if (type != nullptr && object.IsDerivedFrom(type))
                return true;
        return false;
    }

    // The component as a constraint the manager evaluates: one of the classes, active, with
    // sources. Null otherwise.
    ConstraintBehaviour* Usable(Object* object) const
    {
        if (!any || object == nullptr || !IsConstraintClass(*object))
            return nullptr;
        ConstraintBehaviour* constraint = static_cast<ConstraintBehaviour*>(object);
        if (!constraint->IsConstraintActive() || constraint->GetSources().empty())
            return nullptr;
        return constraint;
    }
};

struct ConstraintEntry
{
    int32_t order;
    ConstraintBehaviour* constraint;
};

struct ConstraintGroup
{
    int32_t order;
    dynamic_array<ConstraintBehaviour*> constraints{kMemTempAlloc};
};

Transform* TransformOf(GameObject& gameObject)
{
    return static_cast<Transform*>(GameObjectGetTransform(gameObject));
}

GameObject* ParentObject(GameObject& gameObject)
{
    Transform* transform = TransformOf(gameObject);
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

bool SelfActive(const GameObject& gameObject)
{
    return gameObject.IsSelfActive() && !gameObject.IsPersistent();
}

// Active-in-hierarchy answers for one update, found without recursion: an unknown object's chain
// is walked up to the first known answer (or the root) and filled in from the top down.
class ActiveInHierarchy
{
public:
    bool operator()(GameObject& gameObject)
    {
        auto found = m_Known.Find(&gameObject);
        if (found != m_Known.end())
            return found->second;
        m_Path.clear();
        bool active = true;
        for (GameObject* node = &gameObject; node != nullptr; node = ParentObject(*node))
        {
            auto known = m_Known.Find(node);
            if (known != m_Known.end())
            {
                active = known->second;
                break;
            }
            m_Path.push_back(node);
        }
        for (size_t i = m_Path.size(); i-- > 0;)
        {
            active = active && SelfActive(*m_Path[i]);
            m_Known.FindOrInsert(m_Path[i]).first->second = active;
        }
        return active;
    }

private:
    HashMap<GameObject*, bool> m_Known{kMemTempAlloc};
    dynamic_array<GameObject*> m_Path{kMemTempAlloc};
};

struct CollectContext
{
    const ConstraintClasses* classes;
    dynamic_array<ConstraintEntry>* entries;
};

void CollectOne(Behaviour& behaviour, void* userData)
{
    CollectContext& context = *static_cast<CollectContext*>(userData);
    if (ConstraintBehaviour* constraint = context.classes->Usable(&behaviour))
        context.entries->push_back(ConstraintEntry{0, constraint});
}

// The number of usable constraints on the game object's descendants (the object itself counts
// only for constraints on other objects, which it has none of), depth first, children in order.
int32_t CountDescendantConstraints(GameObject& root, const ConstraintClasses& classes,
                                   ActiveInHierarchy& active, dynamic_array<Transform*>& stack)
{
    int32_t count = 0;
    Transform* rootTransform = TransformOf(root);
    if (rootTransform == nullptr || !active(root))
        return 0;
    stack.clear();
    stack.push_back(rootTransform);
    while (!stack.empty())
    {
        Transform* node = stack.back();
        stack.pop_back();
        GameObject* gameObject = node->GetGameObjectPtr();
        // Below an inactive object every object is inactive too: nothing to collect there.
        if (gameObject == nullptr || (node != rootTransform && !SelfActive(*gameObject)))
            continue;
        if (gameObject != &root)
            for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
                if (classes.Usable(GameObjectGetComponentAt(*gameObject, i)) != nullptr)
                    ++count;
        for (size_t i = node->GetChildrenCount(); i-- > 0;)
            stack.push_back(node->GetChild(i));
    }
    return count;
}

// One step of the dependency walk: the constraint whose sources are being followed, the source
// under way and how far up its ancestors and through their components the walk is.
struct DependencyFrame
{
    ConstraintBehaviour* constraint;
    size_t nextSource;
    GameObject* node; // null: take the next source
    size_t nextComponent;
};

// Every usable constraint on the sources of `start` and on their ancestors, followed through
// their own sources in turn (each newly found constraint is followed at once, before the walk it
// interrupted goes on).
void CollectDependencies(ConstraintBehaviour& start, const ConstraintClasses& classes,
                         ActiveInHierarchy& active, HashSet<ConstraintBehaviour*>& found,
                         dynamic_array<DependencyFrame>& stack)
{
    stack.clear();
    stack.push_back(DependencyFrame{&start, 0, nullptr, 0});
    while (!stack.empty())
    {
        DependencyFrame& frame = stack.back();
        if (frame.node == nullptr)
        {
            const dynamic_array<ConstraintSource>& sources = frame.constraint->GetSources();
            if (frame.nextSource >= sources.size())
            {
                stack.pop_back();
                continue;
            }
            Transform* source = sources[frame.nextSource++].sourceTransform.Get();
            frame.node = source != nullptr ? source->GetGameObjectPtr() : nullptr;
            frame.nextComponent = 0;
            continue;
        }
        GameObject& node = *frame.node;
        if (!active(node) || frame.nextComponent >= node.GetComponentCount())
        {
            frame.node = ParentObject(node);
            frame.nextComponent = 0;
            continue;
        }
        ConstraintBehaviour* constraint =
            classes.Usable(GameObjectGetComponentAt(node, frame.nextComponent++));
        if (constraint != nullptr && found.FindOrInsert(constraint).second)
            stack.push_back(DependencyFrame{constraint, 0, nullptr, 0}); // `frame` is not used after this
    }
}

// Writes the three local values; true when any of them changed (the changes are marked, the caller
// queues the transform).
bool SetLocalTRSWithChangeMarking(const TransformAccess& access, const Vector3f& position,
                                  const Quaternionf& rotation, const Vector3f& scale)
{
    const Quaternionf normalized = TransformNormalizeRotation(rotation);
    if (position == TransformGetLocalPosition(access) && normalized == TransformGetLocalRotation(access) &&
        scale == TransformGetLocalScale(access))
        return false;
    TransformSetLocalPositionWithOptions(access, position, 0);
    TransformSetLocalRotationWithOptions(access, normalized, 0);
    TransformSetLocalScaleWithOptions(access, scale, 0);
    return true;
}

void WriteBack(const ConstraintJobData& data)
{
    for (size_t i = 0; i < data.records.size(); ++i)
    {
        const TransformAccess& access = data.records[i].constrained;
        const int32_t mask = data.outputMasks[i];
        if (access.hierarchy == nullptr || mask == 0)
            continue;
        const ConstraintOutputTransform& output = data.outputs[i];
        Vector3f position = TransformGetLocalPosition(access);
        Quaternionf rotation = TransformGetLocalRotation(access);
        Vector3f scale = TransformGetLocalScale(access);
        if ((mask & kConstraintOutputPosition) != 0)
            position = Vector3f(output.position.x, output.position.y, output.position.z);
        if ((mask & kConstraintOutputRotation) != 0)
            rotation = output.rotation;
        if ((mask & kConstraintOutputScale) != 0)
            scale = Vector3f(output.scale.x, output.scale.y, output.scale.z);
        if (SetLocalTRSWithChangeMarking(access, position, rotation, scale))
            TransformQueueChange(access);
    }
}

void EvaluateGroup(const ConstraintGroup& group, const ConstraintClasses& classes)
{
    ConstraintJobData data;
    data.records.reserve(group.constraints.size());
    for (ConstraintBehaviour* constraint : group.constraints)
        for (int k = 0; k < kConstraintClassCount; ++k)
        {
            if (classes.classes[k] == nullptr || !constraint->IsDerivedFrom(classes.classes[k]))
                continue;
            ConstraintJobRecord record;
            kBuilders[k](record, *constraint);
            data.records.push_back(record);
        }
    if (data.records.empty())
        return;
    ConstraintJobDataPrepareOutputs(data);
    JobBatchRange ranges[kJobMaxBatchCount];
    const int batches = ConfigureJobBatches(ranges, data.records.size(), 1);
    RunConstraintJob(data, batches);
    WriteBack(data);
}
} // namespace

ConstraintManager::ConstraintManager()
{
    PlayerLoopSlot(PlayerLoopSystem::PreLateUpdate_ConstraintManagerUpdate) = &ConstraintManagerUpdate;
}

ConstraintManager::~ConstraintManager()
{
    if (PlayerLoopSlot(PlayerLoopSystem::PreLateUpdate_ConstraintManagerUpdate) == &ConstraintManagerUpdate)
        PlayerLoopSlot(PlayerLoopSystem::PreLateUpdate_ConstraintManagerUpdate) = nullptr;
}

void ConstraintManager::Update()
{
    // Collect (the pass also moves the newly added behaviours into the active lists).
    const ConstraintClasses classes;
    dynamic_array<ConstraintEntry> entries(kMemTempAlloc);
    CollectContext collect{&classes, &entries};
    RunPassWithVisitor(&CollectOne, &collect);
    if (entries.empty())
        return;

    // Same-object rank: the last collected constraint of an object gets 1, the one before it 2...
    {
        HashMap<GameObject*, int32_t> counts(kMemTempAlloc);
        for (size_t i = entries.size(); i-- > 0;)
        {
            int32_t& count = counts.FindOrInsert(entries[i].constraint->GetGameObjectPtr()).first->second;
            count += 1;
            entries[i].order = count;
        }
    }

    ActiveInHierarchy active;
    dynamic_array<int32_t> baseOrders(kMemTempAlloc);
    baseOrders.reserve(entries.size());
    {
        dynamic_array<Transform*> stack(kMemTempAlloc);
        for (ConstraintEntry& entry : entries)
        {
            if (GameObject* owner = entry.constraint->GetGameObjectPtr())
                entry.order += CountDescendantConstraints(*owner, classes, active, stack);
            baseOrders.push_back(entry.order);
        }
    }

    // Whatever moves a constraint's sources runs before it: those constraints grow by its order.
    {
        HashSet<ConstraintBehaviour*> found(kMemTempAlloc);
        dynamic_array<DependencyFrame> stack(kMemTempAlloc);
        for (size_t e = 0; e < entries.size(); ++e)
        {
            found.clear();
            CollectDependencies(*entries[e].constraint, classes, active, found, stack);
            for (ConstraintBehaviour* dependency : found)
                for (ConstraintEntry& other : entries)
                    if (other.constraint == dependency)
                    {
                        other.order += baseOrders[e];
                        break;
                    }
        }
    }

    std::stable_sort(entries.begin(), entries.end(),
                     [](const ConstraintEntry& a, const ConstraintEntry& b) { return a.order > b.order; });

    dynamic_array<ConstraintGroup> groups(kMemTempAlloc);
    for (const ConstraintEntry& entry : entries)
    {
        if (groups.empty() || groups.back().order != entry.order)
        {
            groups.emplace_back();
            groups.back().order = entry.order;
        }
        groups.back().constraints.push_back(entry.constraint);
    }
    for (const ConstraintGroup& group : groups)
        EvaluateGroup(group, classes);
}

ConstraintManager* GetConstraintManager()
{
    return s_ConstraintManager.Get();
}

ConstraintManager* GetConstraintManagerIfCreated()
{
    return s_ConstraintManager.GetIfCreated();
}

void ConstraintBehaviour::RegisterWithManagers()
{
    if (ConstraintManager* manager = GetConstraintManager())
        manager->AddBehaviour(m_ManagerNode, 0);
}

void ConstraintBehaviour::UnregisterFromManagers()
{
    BaseBehaviourManagerRemoveBehaviour(m_ManagerNode);
}
