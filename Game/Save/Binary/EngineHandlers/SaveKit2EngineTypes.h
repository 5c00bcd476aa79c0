#pragma once

// The handlers of the engine's types in binary saves and the full type registration.
//
// SaveKit2TypeRegistry::Init builds the handler table anew with the 43 built-in handlers in their
// fixed order (the order the lookups by hash and key byte walk): textures, bone weights, bounds,
// colours, dates, the auto-save manager, enumerations, gradients and their keys, materials,
// matrices, meshes, quaternions, rectangles, sprites, the texture base, vectors, colliders, the
// skinned mesh renderer, transforms, then the numbers, object, text and the unsigned numbers; then
// the user types (SaveKit2UserTypes.h). This area installs it as the kit's registration when it
// starts, so every program that links it registers them all.
//
// Value records: vectors, quaternions, colours, rectangles, matrices (column by column) and
// gradient keys are their floats in member order; Color32 its four bytes; bounds the centre and the
// size (twice the extents); bone weights the four indices, then the four weights; gradients their
// colour keys then alpha keys, each as a counted array (a gradient is a managed object, so reading
// one needs the managed runtime). The texture base's records are polymorphic: the hash of the
// value's own handler, then its record.
//
// Meshes, materials, textures, sprites, colliders, transforms and the skinned mesh renderer are
// served by handlers that keep the base's behaviour: a write or read logs that the type is not
// supported yet, and writes or reads nothing. The auto-save manager's handler writes the scene's
// records (SaveKit2AutoSave.h) and reads them into an existing manager; a read without one skips
// the entry. Engine objects travel as pointers (`RazezAraruz::Transform*`, ...). Main thread only.

#include "Game/Save/Binary/SaveKit2Type.h"

namespace RazezAraruz
{
struct Mesh;
struct BoxCollider;
struct CapsuleCollider;
struct MeshCollider;
struct PolygonCollider2D;
struct SphereCollider;
} // namespace RazezAraruz

// The scene auto-save manager (SaveKit2AutoSave.h).
struct SaveKit2AutoSaveManager;

struct SaveKit2TypeRegistry
{
    // A new handler table holding the 43 built-in handlers and the user types, in order; sets the
    // kit's initialisation flag.
    static void Init();
};

inline constexpr std::size_t kSaveKit2HandlerCount = 43;
