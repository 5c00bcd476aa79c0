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
// A mesh's record is its options block, then the parts those options name. A transform's is a
// property-count record (a count byte, then local position, rotation, scale and its game object's
// tag; a fill applies as many as the count names and stops at an index it does not know). A skinned
// mesh renderer's is a present byte, its bones as transform records, its local bounds, quality, mesh
// record and one weight per blend shape of that mesh. Reading a transform or a renderer (rather than
// filling one) makes a game object named kSaveKit2LoadedObjectName (SaveKit2UserTypes.h) that stays in the
// scene, as does every bone a renderer's record brings; the bones are parented under the renderer.
//
// A texture's record is its PNG bytes (ImageConversion.EncodeToPNG) and sampling settings, read back
// through ImageConversion.LoadImage; a sprite's is its texture's record, rectangle, pivot, pixels per
// unit and name; a material's is its shader's name and three sections: the main colour, the textures
// of a fixed property table (each its texture's record and scale and offset) and a fixed table of
// colours and floats. The box, capsule, sphere and mesh colliders' records are property-count records
// of their settings (centre, size or radius, height and axis, the mesh record, convex, is trigger);
// writing a mesh collider turns the writer's tangents option off. The 2D polygon collider's is a
// present byte, its trigger, offset and effector switches, then its paths; a fill keeps the
// collider's path count and drops (logging) a stored path beyond it. The auto-save
// manager's handler writes the scene's records (SaveKit2AutoSave.h) and reads them into an existing
// manager; a read without one skips the entry. Engine objects travel as pointers (`RazezAraruz::Transform*`, ...). Main thread only.

#include "Game/Save/Binary/SaveKit2Type.h"

namespace RazezAraruz
{
struct Material;
struct Mesh;
struct Transform;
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

// An optional transform stored by value, as the records of components that may have none write it:
// a live transform is its full record, none (or a destroyed one) the empty record, a count of 0.
// The read gives null for the empty record and makes nothing; any other record makes a game object
// named kSaveKit2LoadedObjectName whose transform receives the stored values.
void SaveKit2WriteOptionalTransform(SaveKit2Writer& writer, RazezAraruz::Transform* transform);
RazezAraruz::Transform* SaveKit2ReadOptionalTransform(SaveKit2Reader& reader);

// An optional material stored by value, as the records of renderers that may have none write it: a
// live material is its full record, none (or a destroyed one) the empty record, an empty shader name
// and a section count of 0. The material handler reads the empty record as null and a fill of it
// changes nothing.
void SaveKit2WriteOptionalMaterial(SaveKit2Writer& writer, RazezAraruz::Material* material);
