#pragma once
// The data builder's input: a small JSON description of a player data folder, read and checked here
// into plain records before anything is built or written. The description is outside input: every
// value's type, every name and path, the parent references and the hierarchy's shape are checked,
// and the first fault is reported as one line ("<where>: <what>") with a failure result. The JSON is
// parsed without recursion, and sizes are capped, so a hostile file can neither exhaust the stack nor
// make the builder allocate without bound.
//
// Shape (every key optional unless marked):
//   {
//     "dataFolder": "Data",                    the folder written, relative to the output folder
//     "bootConfig": { "key": "value", ... },   lines of boot.config (strings, numbers or booleans)
//     "player": { "companyName": "...", "productName": "..." },   the player settings' names
//     "scene": {                               the first scene (level0) (required)
//       "path": "Assets/Scenes/First.durez",   its asset path in the build settings' scene list
//       "objects": [ OBJECT, ... ] },
//     "resources": [ { "path": "prefabs/tile", "objects": [ OBJECT, ... ] }, ... ]
//   }
//   OBJECT: { "name": "Board" (required), "parent": "Root" or null, "active": true, "layer": 0,
//             "tag": "MainCamera",
//             "position": [x, y, z], "rotation": [x, y, z, w], "scale": [x, y, z],
//             "components": [ "ClassName", ... ] }
// Names are unique within one object list (parents are named); a resource is one hierarchy (one
// root). Component class names and tags are checked against the engine's classes and built-in tags
// by the builder, which knows them (PlayerDataWriter.h). Not thread-safe state: plain functions over their
// arguments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Caps on what one description may ask for.
inline constexpr size_t kDescriptionMaxFileSize = 16u << 20;
inline constexpr size_t kDescriptionMaxObjectsPerList = 10000;
inline constexpr size_t kDescriptionMaxResources = 1000;
inline constexpr size_t kDescriptionMaxComponentsPerObject = 64;
inline constexpr size_t kDescriptionMaxHierarchyDepth = 128;
inline constexpr size_t kDescriptionMaxNameLength = 1024;
inline constexpr size_t kDescriptionMaxBootConfigEntries = 1000;
inline constexpr int32_t kDescriptionLayerCount = 32;

inline constexpr char kDescriptionDefaultDataFolder[] = "Data";

struct DescribedObject
{
    std::string name;
    std::string parent; // empty for a root
    bool active = true;
    int32_t layer = 0;
    std::string tag; // empty: untagged
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1}; // normalised
    float scale[3] = {1, 1, 1};
    std::vector<std::string> components; // class names besides the transform every object has
};

// One object list in creation order: depth first from the roots in listed order, each parent's
// children in listed order. parentIndex is the parent's position in this order (-1 for a root).
struct DescribedHierarchy
{
    std::vector<DescribedObject> objects;
    std::vector<int32_t> parentIndex;
    // Where each object was listed in the description ("scene.objects[3]"), for the builder's errors.
    std::vector<std::string> where;
};

struct DescribedResource
{
    std::string path;
    DescribedHierarchy hierarchy; // exactly one root
};

struct DescribedBootConfigEntry
{
    std::string key;
    std::string value;
};

// A managed assembly the scripting manager lists: its file name and its assembly-type flags.
struct DescribedAssembly
{
    std::string name;
    int32_t type = 0;
};
inline constexpr size_t kDescriptionMaxAssemblies = 256;

// Without "scripting": "RazezAraruz.dll" (index 0, whose classes live in the modules) and the core
// module, both with the engine flag (2).
std::vector<DescribedAssembly> DefaultDescribedAssemblies();

struct PlayerDataDescription
{
    std::string dataFolder = kDescriptionDefaultDataFolder;
    std::vector<DescribedBootConfigEntry> bootConfig; // in file order
    std::string companyName;                          // empty: the player settings' default
    std::string productName;
    std::string scenePath;
    DescribedHierarchy scene;
    std::vector<DescribedResource> resources;
    std::vector<DescribedAssembly> assemblies = DefaultDescribedAssemblies(); // "scripting.assemblies"
};

// Parses and checks the JSON text. False with `error` set ("<where>: <what>") on the first fault.
bool ParsePlayerDataDescription(const std::string& json, PlayerDataDescription& out, std::string& error);

// A relative path of whole components that stays inside the folder it is taken from: not empty, not
// absolute, no backslash, no NUL or control byte, no empty, "." or ".." component. "." alone (the
// folder itself) is allowed when allowSelf is set.
bool IsContainedRelativePath(const std::string& path, bool allowSelf);
