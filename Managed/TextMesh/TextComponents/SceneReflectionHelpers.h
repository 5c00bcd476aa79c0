#pragma once
// Small scene and reflection helpers:
//
// - EnumerateSceneComponents<T>: a lazy sequence (SceneComponentSequence<T>, both the sequence and
//   its cursor) of the first component of T on every game object of the active scene, breadth-first
//   from the roots. The scene is read at the first MoveNext; a destroyed component is skipped but its
//   object's children are visited. The first GetEnumerator of a fresh sequence returns it (one
//   compare-and-swap); later ones return a separate cursor with its own walk. Reset raises
//   NotSupportedException; Dispose ends the walk (closing an open child walk).
// - A member-access expression is described by the caller as a chain of ExpressionNode records
//   (kind, member name and kind, the class declaring the member, the inner expression); a lambda is
//   a kLambda node whose inner node is its body. GetMemberPath spells the dotted member path of a
//   lambda's body; GetFieldAttributes answers the attributes declared on the field a member access
//   names (not inherited). Both raise InvalidOperationException for a body that is not a member
//   access; GetFieldAttributes raises InvalidCastException for a member that is not a field, or
//   a field its class does not declare.
// - GetOrCreate<T>: the object in the slot, made with T's parameterless constructor when empty.
// - GetTypeAttribute<T>: the first attribute of T declared on a class (not inherited);
//   IndexOutOfRangeException when it has none.
//
// Threads: main thread (the scene); GetEnumerator's hand-over is atomic.

#include <atomic>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"

namespace TextMesh
{
enum class ExpressionKind : std::int32_t
{
    kMemberAccess = 0,
    kParameter = 1,
    kConstant = 2,
    kCall = 3,
    kConvert = 4,
    kLambda = 5,
};

enum class MemberKind : std::int32_t
{
    kField = 0,
    kProperty = 1,
    kOther = 2,
};

struct ExpressionNode
{
    ExpressionKind kind;
    const char* memberName;            // member access: the member's name
    MemberKind memberKind;             // member access: what the member is
    scripting::ClassRecord* declaring; // member access: the class declaring the member
    const ExpressionNode* inner;       // member access: the object expression (null: static); lambda: body
};

namespace scenedetail
{
// The active scene's root game objects (GameObject[]); raises as the scene does.
scripting::Array* ActiveSceneRoots();
[[noreturn]] void RaiseNotSupported();
} // namespace scenedetail

struct SceneComponentSequenceDefinition : scripting::Object
{
    SCRIPTING_OBJECT(SceneComponentSequenceDefinition, scripting::Object)
};

template <class T>
struct SceneComponentSequence : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(SceneComponentSequence, scripting::Object, SceneComponentSequenceDefinition)

    static constexpr std::int32_t kFresh = -2;
    static constexpr std::int32_t kNotStarted = 0;
    static constexpr std::int32_t kAfterRoot = 1;
    static constexpr std::int32_t kInChildWalk = 2;
    static constexpr std::int32_t kFinished = -1;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/SceneComponentSequence.members.inc"
    // The walk's positions, not registered.
    std::int32_t pendingHead; // the front of the pending queue
    std::int32_t rootIndex;
    std::int32_t childIndex; // the next child of childWalk
    bool disposing;

    static SceneComponentSequence* New(std::int32_t initialState)
    {
        auto* sequence = static_cast<SceneComponentSequence*>(scripting::ObjectNew(ManagedClass()));
        sequence->state = initialState;
        return sequence;
    }

    SceneComponentSequence* GetEnumerator()
    {
        std::int32_t expected = kFresh;
        if (std::atomic_ref<std::int32_t>(state).compare_exchange_strong(expected, kNotStarted))
            return this;
        return New(kNotStarted);
    }
    SceneComponentSequence* GetEnumeratorUntyped()
    {
        return GetEnumerator();
    }
    T* get_Current() const
    {
        return currentComponent;
    }
    scripting::Object* get_CurrentUntyped() const
    {
        return currentComponent;
    }
    void Reset()
    {
        scenedetail::RaiseNotSupported();
    }

    void Dispose()
    {
        disposing = true;
        const std::int32_t was = state;
        state = kFinished;
        if (was == kInChildWalk)
            childWalk = nullptr;
    }

    bool MoveNext()
    {
        const std::int32_t entry = state;
        state = kFinished;
        try
        {
            return Step(entry);
        }
        catch (...)
        {
            childWalk = nullptr;
            state = kFinished;
            throw;
        }
    }

private:
    static bool Present(T* component)
    {
        return RazezAraruz::Object::op_Implicit(component);
    }

    bool Yield(T* component, std::int32_t resume)
    {
        currentComponent = component;
        if (!disposing)
            state = resume;
        return true;
    }

    bool Step(std::int32_t entry)
    {
        switch (entry)
        {
            case kNotStarted:
                pending = scripting::List<RazezAraruz::Transform*>::New();
                pendingHead = 0;
                roots = scenedetail::ActiveSceneRoots();
                rootIndex = 0;
                break;
            case kAfterRoot:
                ++rootIndex;
                break;
            case kInChildWalk:
                return WalkChildren();
            default:
                return false;
        }
        const auto rootCount =
            roots != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(roots)) : 0;
        for (; rootIndex < rootCount; ++rootIndex)
        {
            rootObject = scripting::ArrayData<RazezAraruz::GameObject*>(roots)[rootIndex];
            if (!RazezAraruz::Object::op_Implicit(rootObject))
                continue;
            pending->Add(rootObject->get_transform());
            rootComponent = rootObject->template GetComponent<T>();
            if (Present(rootComponent))
                return Yield(rootComponent, kAfterRoot);
        }
        return WalkChildren();
    }

    // The queue phase, from the open child walk (if any) on.
    bool WalkChildren()
    {
        for (;;)
        {
            while (childWalk != nullptr)
            {
                if (!RazezAraruz::Object::op_Implicit(childWalk) || childIndex >= childWalk->get_childCount())
                {
                    childWalk = nullptr;
                    break;
                }
                childTransform = childWalk->GetChild(childIndex++);
                pending->Add(childTransform);
                childComponent = childTransform->template GetComponent<T>();
                if (Present(childComponent))
                    return Yield(childComponent, kInChildWalk);
            }
            if (pendingHead >= pending->GetCount())
                return false;
            childWalk = pending->GetItem(pendingHead++);
            childIndex = 0;
        }
    }

public:
    static void Describe(scripting::ClassBuilder<SceneComponentSequence>& builder)
    {
        builder.GenericArguments({T::ManagedClass()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/SceneComponentSequence.members.inc"
    }
};

template <class T>
scripting::ClassRecord* SceneComponentSequence<T>::ManagedClass()
{
    static scripting::ClassRecord* const record =
        scripting::ClassBuilder<SceneComponentSequence>::RegisterObjectClass(
            "TextMesh", "SceneComponentSequence`1", "TextMesh.dll", nullptr, scripting::ClassKind::kClass,
            &scripting::ClassBuilder<SceneComponentSequence>::template DescribeThunk<
                &SceneComponentSequence::Describe>);
    return record;
}

template <class T>
SceneComponentSequence<T>* EnumerateSceneComponents()
{
    return SceneComponentSequence<T>::New(SceneComponentSequence<T>::kFresh);
}

// The attributes declared on the field the (lambda's) member access names, as a new Attribute[].
scripting::Array* GetFieldAttributes(const ExpressionNode& expression);
// "a.b.c" for x => x.a.b.c.
scripting::String* GetMemberPath(const ExpressionNode& lambda);

template <class T>
T* GetOrCreate(T*& slot)
{
    if (slot != nullptr)
        return slot;
    T* made = static_cast<T*>(scripting::ActivatorCreateInstance(T::ManagedClass()));
    slot = made;
    return slot;
}

template <class T>
T* GetTypeAttribute(scripting::ClassRecord* type)
{
    scripting::Array* attributes = scripting::ClassGetCustomAttributes(type, T::ManagedClass(), false);
    if (attributes == nullptr || scripting::ArrayLength(attributes) == 0)
        scripting::Raise(
            scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), nullptr));
    scripting::Object* first = scripting::ArrayData<scripting::Object*>(attributes)[0];
    if (first == nullptr || !scripting::ClassHasParent(scripting::ObjectGetClass(first), T::ManagedClass()))
        scripting::Raise(scripting::ExceptionNew(scripting::InvalidCastException::ManagedClass(), nullptr));
    return static_cast<T*>(first);
}
} // namespace TextMesh
