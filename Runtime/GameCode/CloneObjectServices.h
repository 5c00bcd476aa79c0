#pragma once
// The seams through which cloning (CloneObject.h) reaches the units above it: the scripting bridge
// binds copies of script behaviours, the rect-transform unit places and wakes rect transform copies.
// Those units install their table at start-up and remove it at shutdown; they include this header
// alone, not the cloning operations.

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
class Transform;

// Script behaviours (Object::IsScriptedBehaviour) are bound by the scripting bridge.
struct CloneObjectScriptServices
{
    // The script asset the behaviour refers to, or null when it has no valid script reference.
    Object* (*getScript)(Object* behaviour) = nullptr;
    // The behaviour's managed class.
    ScriptingClassPtr (*getClass)(Object* behaviour) = nullptr;
    // Binds a fresh copy, before its data is read, to script or (script null) to klass.
    void (*bindCopy)(Object* copy, Object* script, ScriptingClassPtr klass) = nullptr;
};
// The table stays owned by the caller and must outlive its installation; null removes it.
void InstallCloneObjectScriptServices(const CloneObjectScriptServices* services);

// Rect transforms live in a later unit, which installs this table: InstantiateObject wakes a placed
// rect transform copy with kAwakeFromCode before its setters and runs the global change processing
// after them. Until then no transform counts as a rect transform.
struct CloneRectTransformServices
{
    bool (*isRectTransform)(const Transform& transform) = nullptr;
    // The rect transforms' global change processing, after a placed copy's setters.
    void (*processGlobalChanges)() = nullptr;
};
void InstallCloneRectTransformServices(const CloneRectTransformServices* services);
