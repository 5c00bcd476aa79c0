#pragma once
// Component queries by managed type: the engine side of GetComponent, GetComponentInChildren,
// GetComponentInParent and GetComponentsInternal. The type is classified once: an engine component
// class (maps to a native runtime type; matched by type range), a script class (a MonoBehaviour whose
// script class is the class or derives from it) or an interface (a component whose managed class
// implements it). Any other type (a value type, say) matches nothing.
//
// Order: the game object's components in list order; downward searches are depth-first pre-order
// over the transform's children; upward searches go from the starting object to the root.
// Activity: the starting object is searched whatever its state; below it (and above it, upward) an
// object that is not active contributes nothing unless include-inactive is set. Downward, a child
// whose own active flag is clear is not entered at all (nor anything below it).
//
// Threads: main thread; the hierarchy must not change during a query. What a queried class is, and
// whether each script class or engine type met is of it, is kept per thread while the class tables
// and the native-type maps stay as they are (their stamps); the components are read afresh each time.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;

enum class ComponentQueryDirection : int32_t
{
    kDownward = 0, // the children (recursive only)
    kUpward = 1,   // the parent chain (recursive only)
};

// Filled by the caller (the internal calls of GameObject and Component).
struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr systemType = nullptr; // the System.Type searched for
    ScriptingObjectPtr resultList = nullptr; // a corlib generic list to fill, or null
    bool recursive = false;
    bool singleResult = false;
    bool includeInactive = false;
    ComponentQueryDirection direction = ComponentQueryDirection::kDownward;
    // When clear, all-mode arrays are made of RazezAraruz.Component.
    bool useSearchTypeAsArrayElementType = true;
};

// One wrapper (single result), a new array (no result list), or null (a result list was filled, or
// nothing was found in single mode). A null type (or a null game object) stores a new
// ArgumentException in `exception` ("Type cannot be null." for the type) and answers null.
ScriptingObjectPtr GetComponentsImplementation(const ComponentQuery& query, ScriptingExceptionPtr* exception);
// The same, raising the exception in the managed caller when there is one.
ScriptingObjectPtr GetComponentsImplementationOrThrow(const ComponentQuery& query);
// The first component of an engine component type without classifying or allocating; other types go
// through GetComponentsImplementationOrThrow (single, self only, inactive included).
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType);
