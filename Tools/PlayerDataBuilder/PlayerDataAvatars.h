#pragma once
// The description's "avatars": avatar objects of resources.assets (class 90), listed in the resource
// manager's table by their path, after the render textures. An animator names one in "m_Avatar" as
// {"asset": path}.
//
// An avatar has a "path", a "name" (the path's last component by default), "nodes" and, for a humanoid,
// "human". Node 0 is the root, the animated transform itself: it has no "name" and no "parent". Every
// later node is {"name" (one path component, no "/"), "parent" (the index of an earlier node),
// "position" [x, y, z], "rotation" [x, y, z, w] (normalised when written), "scale" [x, y, z]}: its path is
// its parent's path and its name joined with "/" (the root's path is empty), and the avatar skeleton
// names it by that path's CRC-32. "human" is {"bones" (bone name to node path, for any of the 25 human
// bones; the hips, spine, head, legs, feet, arms and hands must be given, each bone on its own node,
// below its parent bone's node), "scale", "armTwist", "foreArmTwist", "upperLegTwist", "legTwist",
// "armStretch", "legStretch", "feetSpacing"}. The human skeleton is the root, the bones' nodes and every
// node between them, with the avatar nodes' default pose as its reference pose; nodes outside it are not
// driven by the human. Every node path goes into the avatar's table of strings ("m_TOS").

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Tools/PlayerDataBuilder/PlayerDataTextures.h"

struct DescribedAvatarNode
{
    std::string name;
    int32_t parent = -1;
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::string path; // derived: the parent's path and the name
};

struct DescribedAvatarHuman
{
    std::array<int32_t, 25> boneNodes; // the avatar node of each human bone, -1 when not given
    float scale = 1.0f;
    float armTwist = 0.5f;
    float foreArmTwist = 0.5f;
    float upperLegTwist = 0.5f;
    float legTwist = 0.5f;
    float armStretch = 0.05f;
    float legStretch = 0.05f;
    float feetSpacing = 0.0f;
    DescribedAvatarHuman() { boneNodes.fill(-1); }
};

struct DescribedAvatar
{
    std::string path;
    std::string name;
    std::vector<DescribedAvatarNode> nodes;
    bool hasHuman = false;
    DescribedAvatarHuman human;
    std::string where; // "avatars[0]"
};
inline constexpr size_t kDescriptionMaxAvatars = 1000;
inline constexpr size_t kDescriptionMaxAvatarNodes = 4096;

// Reads "avatars". Paths are unique and not in `usedPaths`; node parents come before their nodes and node
// paths are unique; bone names and node paths resolve; numbers are finite. False with `error` set
// ("avatars[i].field: what").
bool ReadDescribedAvatars(const rapidjson::Value& avatars, const std::vector<std::string>& usedPaths,
                          std::vector<DescribedAvatar>& out, std::string& error);

// Makes the avatars from nextPathID on, listing (path, path ID) pairs. False with `error` set.
bool MakeDescribedAvatars(const std::vector<DescribedAvatar>& avatars, const MakeFileObject& make,
                          int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                          std::string& error);
