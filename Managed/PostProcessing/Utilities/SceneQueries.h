#pragma once
// The stack's lazy sequences over what is loaded ("PostProcessing.dll"):
// - LoadedTypeSequence: every type (System.Type) of every assembly the runtime had when the sequence
//   was made, assembly by assembly in the order they were first named, each assembly's types listed
//   again by each enumeration (top-level classes in their order, each followed by its nested types,
//   depth first). Closed generic instantiations are not types of an assembly and are left out. The
//   per-assembly listing starts from an empty Type[] and answers it when listing the assembly's
//   types raises, so one broken assembly does not stop the walk. GetEnumerator answers a new
//   LoadedTypeCursor each time.
// - SceneComponentSequence<T>: the component T of every game object of the active scene, breadth
//   first: the roots in the scene's order, then the queue of transforms, each transform's children
//   in child order. Nothing is read until the first MoveNext; an object without the component is
//   skipped, its children are not. GetEnumerator answers a new cursor each time, so each
//   enumeration walks the scene as it is then.
// Reset raises NotSupportedException on both cursors.
//
// Threads: main thread only (the scene; the image list is read under the runtime's lock).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
// The listing of one assembly's types as a Type[] (native only; tests give their own).
using AssemblyTypeListing = scripting::Array* (*)(scripting::ImageRecord* image);

namespace querydetail
{
// Every type the image declares, as a new Type[].
scripting::Array* ImageTypes(scripting::ImageRecord* image);
// The active scene's root game objects (GameObject[]).
scripting::Array* ActiveSceneRoots();
[[noreturn]] void RaiseNotSupported();
} // namespace querydetail

struct LoadedTypeCursor;

struct LoadedTypeSequence : scripting::Object
{
    SCRIPTING_OBJECT(LoadedTypeSequence, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/LoadedTypeSequence.members.inc"
    // The listing function (native; set once when the sequence is made).
    AssemblyTypeListing listing;

    // A sequence over the images the runtime has now, listed through `listing` (null: ImageTypes).
    static LoadedTypeSequence* New(AssemblyTypeListing listing);
    // The listing through `listing`: an empty Type[] first, answered when the listing raises.
    static scripting::Array* ListOrEmpty(AssemblyTypeListing listing, scripting::ImageRecord* image);
};

struct LoadedTypeCursor : scripting::Object
{
    SCRIPTING_OBJECT(LoadedTypeCursor, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/LoadedTypeCursor.members.inc"
    // Positions, not registered.
    std::int32_t imageIndex;
    std::int32_t typeIndex;

    static LoadedTypeCursor* New(LoadedTypeSequence* sequence);
};

struct SceneComponentSequenceDefinition : scripting::Object
{
    SCRIPTING_OBJECT(SceneComponentSequenceDefinition, scripting::Object)
};

template <class T>
struct SceneComponentSequence : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(SceneComponentSequence, scripting::Object, SceneComponentSequenceDefinition)

    static constexpr std::int32_t kNotStarted = 0;
    static constexpr std::int32_t kInRoots = 1;
    static constexpr std::int32_t kInQueue = 2;
    static constexpr std::int32_t kFinished = -1;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/SceneComponentSequence.members.inc"
    // Positions, not registered.
    std::int32_t queueHead;  // the front of the queue
    std::int32_t rootIndex;  // the next root
    std::int32_t childIndex; // the next child of `parent`

    static SceneComponentSequence* New()
    {
        auto* sequence = static_cast<SceneComponentSequence*>(scripting::ObjectNew(ManagedClass()));
        sequence->state = kNotStarted;
        return sequence;
    }

    SceneComponentSequence* GetEnumerator()
    {
        return New();
    }
    T* get_Current() const
    {
        return current;
    }
    void Reset()
    {
        querydetail::RaiseNotSupported();
    }
    void Dispose()
    {
        state = kFinished;
        parent = nullptr;
    }

    bool MoveNext()
    {
        try
        {
            return Step();
        }
        catch (...)
        {
            Dispose();
            throw;
        }
    }

private:
    bool Found(RazezAraruz::GameObject* gameObject)
    {
        T* component = gameObject->template GetComponent<T>();
        if (!RazezAraruz::Object::op_Implicit(component))
            return false;
        current = component;
        return true;
    }

    bool Step()
    {
        if (state == kNotStarted)
        {
            queue = scripting::List<RazezAraruz::Transform*>::New();
            queueHead = 0;
            roots = querydetail::ActiveSceneRoots();
            rootIndex = 0;
            state = kInRoots;
        }
        if (state == kInRoots)
        {
            const auto rootCount = static_cast<std::int32_t>(scripting::ArrayLength(roots));
            while (rootIndex < rootCount)
            {
                RazezAraruz::GameObject* root = scripting::ArrayData<RazezAraruz::GameObject*>(roots)[rootIndex++];
                if (!RazezAraruz::Object::op_Implicit(root))
                    continue;
                queue->Add(root->get_transform());
                if (Found(root))
                    return true;
            }
            roots = nullptr;
            state = kInQueue;
        }
        if (state != kInQueue)
            return false;
        for (;;)
        {
            if (parent != nullptr)
            {
                if (RazezAraruz::Object::op_Implicit(parent) && childIndex < parent->get_childCount())
                {
                    RazezAraruz::Transform* child = parent->GetChild(childIndex++);
                    queue->Add(child);
                    if (Found(child->get_gameObject()))
                        return true;
                    continue;
                }
                parent = nullptr;
            }
            if (queueHead >= queue->GetCount())
            {
                state = kFinished;
                queue = nullptr;
                return false;
            }
            parent = queue->GetItem(queueHead++);
            childIndex = 0;
        }
    }

public:
    static void Describe(scripting::ClassBuilder<SceneComponentSequence>& builder)
    {
        builder.GenericArguments({T::ManagedClass()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/SceneComponentSequence.members.inc"
    }
};

template <class T>
scripting::ClassRecord* SceneComponentSequence<T>::ManagedClass()
{
    static scripting::ClassRecord* const record =
        scripting::ClassBuilder<SceneComponentSequence>::RegisterObjectClass(
            "Vantorel.Post", "SceneComponentSequence`1", "PostProcessing.dll", nullptr,
            scripting::ClassKind::kClass,
            &scripting::ClassBuilder<SceneComponentSequence>::template DescribeThunk<
                &SceneComponentSequence::Describe>);
    return record;
}
} // namespace Vantorel::Post
