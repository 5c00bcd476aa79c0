#pragma once
// The builder's realtime GI: what a scene's "lightmapSettings.realtimeGI" block becomes.
//
// - Each system's renderers are flat meshes of the description: a mesh whose positions are an
//   affine function of its second UV channel (its first when it has no second) is the rectangle its
//   UV bounds span, taken through its object's transform, facing where its faces do. The renderer's
//   scale-offset places that rectangle on whole texels of the system's output.
// - The kit's precompute runs once over every system and probe set of the scene; its files, and the
//   builder's own per system ("caw": each cluster's texels and its renderer's material slot, the
//   slots named by the renderers' instance hashes; "rgb": the texels' world normals as 0.5 (n + 1)
//   with coverage in the fourth byte; "ecm": each texel's renderer number, 0 for none) are named as
//   the player's GI load looks them up in the scene's GI folder.
// - The scene's GI mapping gets its atlases (size, a key of their content, their first system),
//   systems (renderer run, atlas place, the system key as input and radiosity hash) and renderers
//   (instance, scale-offset in the system, system, instance hash); each renderer gets the atlas as
//   its dynamic lightmap index and its place in the atlas as its dynamic scale-offset. The settings,
//   when given, replace the lightmap settings' GI settings.
//
// Keys: a system's is the hash of its place among the scene's systems and its rectangles; a
// renderer's instance hash that of its system's key and its place there; a probe set's that of its
// place among the sets and its positions. The same description gives the same keys.
//
// Threads: the builder's main thread.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "GIKit/GIPrecompute.h"
#include "Runtime/Utilities/Hash128.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

class GameObject;
class LightmapSettings;

// A file of the scene's GI folder: its path relative to that folder and its bytes.
struct SceneGIFile
{
    std::string relativePath;
    std::vector<uint8_t> bytes;
};

// A column-major affine transform (the top three rows of a 4 x 4 matrix).
using GIAffine = std::array<double, 12>;

// The local-to-world transform of scene.objects[index] from the described positions, rotations
// and scales of it and its parents.
GIAffine DescribedObjectToWorld(const DescribedHierarchy& scene, size_t index);

// The rectangle of a flat mesh through a transform, facing the side its faces show (flipNormal when
// that is against edgeU x edgeV): false with `error` set ("is not flat", "has no UV", "has no face")
// for a mesh that makes none.
bool FlatMeshRectangle(const DescribedMesh& mesh, const GIAffine& toWorld, GIKit::PrecomputeRectangle& out,
                       std::string& error);

// The key of a probe set.
Hash128 DescribedProbeSetHash(size_t index, const DescribedProbeSet& set);

// The scene's realtime GI (above): the mapping and renderers are set, the files listed. `objects`
// are the scene's game objects by name. False with `error` set (the block's place first).
bool MakeSceneRealtimeGI(const DescribedHierarchy& scene, const std::vector<DescribedMesh>& meshes,
                         const std::map<std::string, GameObject*>& objects, LightmapSettings& settings,
                         std::vector<SceneGIFile>& files, std::string& error);
