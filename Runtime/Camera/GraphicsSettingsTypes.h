#pragma once
// Small value types of the graphics and quality settings, kept apart from the manager headers.
//
// Class keys: the settings refer to shaders, shader variant collections, materials and scripts,
// whose classes come with later subsystems. A key stands in for such a class in PPtr<Key>: it gives
// the stored type name ("PPtr<Shader>") and resolves the class in the type registry by name, so a
// reference keeps its target only when the object's class is, or derives from, the registered class
// of that name; while the build registers no such class every stored reference reads as null. A
// key is not the class, so PPtr<Key>::Get is not available: callers use GetInstanceID. When the
// class lands, its subsystem replaces PPtr<Key> with PPtr<Class>; the stored form does not change.
//
// Plain values; any thread (the keys' class lookup: as FindRuntimeTypeByName).

#include <cstdint>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Math/Vector3.h"

#define DECLARE_GRAPHICS_CLASS_KEY(Key, Name)                                                                \
    struct Key                                                                                               \
    {                                                                                                        \
        static constexpr char kClassName[] = Name;                                                           \
        static const RuntimeTypeRecord* GetClassRuntimeType() { return FindRuntimeTypeByName(kClassName); }  \
    };

DECLARE_GRAPHICS_CLASS_KEY(ShaderClassKey, "Shader")
DECLARE_GRAPHICS_CLASS_KEY(ShaderVariantCollectionClassKey, "ShaderVariantCollection")
DECLARE_GRAPHICS_CLASS_KEY(MaterialClassKey, "Material")
DECLARE_GRAPHICS_CLASS_KEY(MonoBehaviourClassKey, "MonoBehaviour")

#undef DECLARE_GRAPHICS_CLASS_KEY

