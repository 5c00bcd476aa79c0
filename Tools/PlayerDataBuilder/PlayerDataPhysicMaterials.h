#pragma once
// The description's "physicMaterials": physic material assets of resources.assets (class 134),
// listed in the resource manager's table by their path after the audio clips, so that a 3D
// collider's "m_Material" names one.
//
// A material has "path" (required) and "name" (the path's last part), and its stored fields by their
// stored names: "dynamicFriction" and "staticFriction" (0 to the largest finite float, 0.6 when left
// out), "bounciness" (0 to 1, 0 when left out), "frictionCombine" and "bounceCombine" (the stored
// modes: 0 average, 1 minimum, 2 multiply, 3 maximum; 0 when left out).
//
// Threads: the builder's main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

inline constexpr size_t kDescriptionMaxPhysicMaterials = 1000;

struct DescribedPhysicMaterial
{
    std::string path;
    std::string name;
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    int32_t frictionCombine = 0; // stored mode
    int32_t bounceCombine = 0;   // stored mode
    std::string where;           // "physicMaterials[0]"
};

// Reads "physicMaterials". Paths are unique and not in `usedPaths`. False with `error` set
// ("physicMaterials[i].field: what").
bool ReadDescribedPhysicMaterials(const rapidjson::Value& materials,
                                  const std::vector<std::string>& usedPaths,
                                  std::vector<DescribedPhysicMaterial>& out, std::string& error);

// Makes the materials from nextPathID on, listing (path, path ID) pairs. False with `error` set.
bool MakeDescribedPhysicMaterials(const std::vector<DescribedPhysicMaterial>& materials,
                                  const MakeFileObject& make, int64_t nextPathID,
                                  std::vector<std::pair<std::string, int64_t>>& listed, std::string& error);
