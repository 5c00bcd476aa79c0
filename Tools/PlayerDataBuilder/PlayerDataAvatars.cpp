// The described avatars: read and checked, then made as avatar objects whose constants are built from the
// described nodes (and human) in each avatar's own allocator.
#include "Tools/PlayerDataBuilder/PlayerDataAvatars.h"

#include <cmath>
#include <set>

#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/DescriptionText.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// Bounds each position and scale component in both directions, so a negative scale passes;
// rotation components have their own range of -1 to 1.
constexpr float kMaxCoordinate = 1.0e6f;

// The bones every human needs: the limb, twist, foot-goal and body-frame steps read them untested.
constexpr int32_t kRequiredHumanBones[] = {
    vovoraz::kHips,          vovoraz::kSpine,        vovoraz::kHead,          vovoraz::kLeftUpperLeg,
    vovoraz::kRightUpperLeg, vovoraz::kLeftLowerLeg, vovoraz::kRightLowerLeg, vovoraz::kLeftFoot,
    vovoraz::kRightFoot,     vovoraz::kLeftUpperArm, vovoraz::kRightUpperArm, vovoraz::kLeftLowerArm,
    vovoraz::kRightLowerArm, vovoraz::kLeftHand,     vovoraz::kRightHand};

// Checks only what one entry can show by itself. The rules between nodes (root first, parents
// earlier, unique paths) need the whole list and are left to CheckNodes.
bool ReadNode(EntryReader& reader, DescribedAvatarNode& node)
{
    if (!reader.Keys({"name", "parent", "position", "rotation", "scale"}) ||
        !reader.Text("name", node.name, false))
        return false;
    // -1 stands for no parent, which CheckNodes accepts for node 0 alone.
    float parent = -1.0f;
    if (!reader.Number("parent", parent, -1.0f, float(kDescriptionMaxAvatarNodes)))
        return false;
    // The number is read as a float, so without this test 1.5 would be cut to 1 by the cast below
    // and hang the node on the wrong parent.
    if (parent != std::floor(parent))
        return reader.Fail("parent", "must be a whole number");
    node.parent = int32_t(parent);
    if (!reader.Numbers("position", node.position, -kMaxCoordinate, kMaxCoordinate) ||
        !reader.Numbers("rotation", node.rotation, -1.0f, 1.0f) ||
        !reader.Numbers("scale", node.scale, -kMaxCoordinate, kMaxCoordinate))
        return false;
    // The rotation is scaled to unit length, so a description may give rounded or unnormalized
    // values: (0, 0, 1, 1) has length 1.414 and becomes (0, 0, 0.707, 0.707).
    const float length = std::sqrt(node.rotation[0] * node.rotation[0] + node.rotation[1] * node.rotation[1] +
                                   node.rotation[2] * node.rotation[2] + node.rotation[3] * node.rotation[3]);
    // A length near zero gives no direction to normalize, and the division below would yield
    // infinities or NaN.
    if (length < 1.0e-6f)
        return reader.Fail("rotation", "must not be the zero quaternion");
    for (float& lane : node.rotation)
        lane /= length;
    return true;
}

// Node 0 the root (no name, no parent), every later node a named child of an earlier one; paths derived.
bool CheckNodes(EntryReader& reader, std::vector<DescribedAvatarNode>& nodes)
{
    // FillAvatar marks node 0 without testing the count, so an empty list has to stop here.
    if (nodes.empty())
        return reader.Fail("nodes", "must list the root node at least");
    if (!nodes[0].name.empty() || nodes[0].parent != -1)
        return reader.Fail("nodes", "node 0 is the root: it has no name and no parent");
    // The root's empty path is not entered; no later node can collide with it, since each has a
    // non-empty name.
    std::set<std::string> paths;
    for (size_t i = 1; i < nodes.size(); ++i)
    {
        DescribedAvatarNode& node = nodes[i];
        const std::string at = "node " + std::to_string(i);
        if (node.name.empty() || node.name.find('/') != std::string::npos)
            return reader.Fail("nodes", at + " needs a name of one path component (no \"/\")");
        // Parents before children is the rule the rest of the file leans on: the parent's path is
        // already built here, walks up the parents must end because the index falls at each step,
        // and FillAvatar can renumber the nodes in one pass.
        if (node.parent < 0 || size_t(node.parent) >= i)
            return reader.Fail("nodes", at + ": its parent must be an earlier node");
        const std::string& parentPath = nodes[size_t(node.parent)].path;
        // The root adds nothing to a path: its child "Hips" gets "Hips", not "/Hips", and that
        // node's child "Spine" gets "Hips/Spine".
        node.path = parentPath.empty() ? node.name : parentPath + "/" + node.name;
        // As names hold no "/", equal paths can only come from two children of one parent with the
        // same name. Unique paths let ReadHuman find exactly one node for a path.
        if (!paths.insert(node.path).second)
            return reader.Fail("nodes", at + ": the path \"" + PrintableDescriptionText(node.path) +
                                            "\" is an earlier node's");
    }
    return true;
}

// Walks up from the node's parent, so a node is not below itself. Any distance counts, not just a
// direct child.
bool IsBelow(const std::vector<DescribedAvatarNode>& nodes, int32_t node, int32_t ancestor)
{
    for (int32_t at = nodes[size_t(node)].parent; at >= 0; at = nodes[size_t(at)].parent)
        if (at == ancestor)
            return true;
    return false;
}

// Works in three steps: the scalar settings, the table of bone names to node indices, then the
// checks on the finished table. It matches against the derived paths, so CheckNodes must have
// passed on the nodes first.
bool ReadHuman(EntryReader& reader, const std::vector<DescribedAvatarNode>& nodes,
               DescribedAvatarHuman& human)
{
    if (!reader.Keys({"bones", "scale", "armTwist", "foreArmTwist", "upperLegTwist", "legTwist", "armStretch",
                      "legStretch", "feetSpacing"}) ||
        !reader.Number("scale", human.scale, 1.0e-4f, 1.0e4f) ||
        !reader.Number("armTwist", human.armTwist, 0.0f, 1.0f) ||
        !reader.Number("foreArmTwist", human.foreArmTwist, 0.0f, 1.0f) ||
        !reader.Number("upperLegTwist", human.upperLegTwist, 0.0f, 1.0f) ||
        !reader.Number("legTwist", human.legTwist, 0.0f, 1.0f) ||
        !reader.Number("armStretch", human.armStretch, 0.0f, 1.0f) ||
        !reader.Number("legStretch", human.legStretch, 0.0f, 1.0f) ||
        !reader.Number("feetSpacing", human.feetSpacing, -10.0f, 10.0f))
        return false;
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember("bones") || !entry["bones"].IsObject())
        return reader.Fail("bones", "must be an object of bone names and node paths");
    // Nodes already given to a bone; one node cannot serve as two bones.
    std::set<int32_t> taken;
    for (auto member = entry["bones"].MemberBegin(); member != entry["bones"].MemberEnd(); ++member)
    {
        const std::string name(member->name.GetString(), member->name.GetStringLength());
        int32_t bone = -1;
        for (int32_t b = 0; b < vovoraz::kLastBone; ++b)
            if (name == HumanBoneName(b))
                bone = b;
        if (bone < 0)
            return reader.Fail("bones", "\"" + PrintableDescriptionText(name) + "\" is no human bone");
        if (!member->value.IsString())
            return reader.Fail("bones", name + " must name a node by its path");
        const std::string path(member->value.GetString(), member->value.GetStringLength());
        int32_t node = -1;
        // The search starts at 1, so the root cannot be a bone, and an empty path in the
        // description matches nothing and is refused.
        for (size_t i = 1; i < nodes.size(); ++i)
            if (nodes[i].path == path)
                node = int32_t(i);
        if (node < 0)
            return reader.Fail("bones", name + ": \"" + PrintableDescriptionText(path) +
                                            "\" is not the path of a node of the avatar");
        if (!taken.insert(node).second)
            return reader.Fail("bones", name + ": its node is another bone's");
        human.boneNodes[size_t(bone)] = node;
    }
    // Runs only after every member is read, since the object may list its bones in any order. An
    // entry below 0 is a bone that was not given.
    for (int32_t bone : kRequiredHumanBones)
        if (human.boneNodes[size_t(bone)] < 0)
            return reader.Fail("bones", std::string("needs the bone ") + HumanBoneName(bone));
    for (int32_t bone = 0; bone < vovoraz::kLastBone; ++bone)
    {
        if (human.boneNodes[size_t(bone)] < 0)
            continue;
        // Optional bones may be left out, so the nearest given ancestor is sought. If bone A's
        // parent B is not given but B's parent C is, A's node must lie below C's node; with no
        // given ancestor there is nothing to check.
        int32_t parent = vovoraz::kHumanBoneParent[bone];
        while (parent >= 0 && human.boneNodes[size_t(parent)] < 0)
            parent = vovoraz::kHumanBoneParent[parent];
        // Extra nodes between the two bones are allowed; FillAvatar carries them into the human
        // skeleton.
        if (parent >= 0 && !IsBelow(nodes, human.boneNodes[size_t(bone)], human.boneNodes[size_t(parent)]))
            return reader.Fail("bones",
                               std::string(HumanBoneName(bone)) + " must lie below " + HumanBoneName(parent));
    }
    return true;
}

// The order of the calls matters: the nodes are read, then checked and given their paths, and only
// then can the human's bones be looked up among them.
bool ReadAvatar(EntryReader& reader, DescribedAvatar& out)
{
    if (!reader.Keys({"path", "name", "nodes", "human"}) || !reader.Text("path", out.path, true) ||
        !reader.Text("name", out.name, false) ||
        !ReadList(reader, "nodes", kDescriptionMaxAvatarNodes, out.nodes, ReadNode) ||
        !CheckNodes(reader, out.nodes))
        return false;
    // The last path component serves as the name: "actors/Hero" gives "Hero". Without a "/", rfind
    // returns npos, and adding 1 wraps to 0, so the whole path is taken.
    if (out.name.empty())
        out.name = out.path.substr(out.path.rfind('/') + 1);
    if (!reader.Entry().HasMember("human"))
        return true;
    // The nested reader shares the outer reader's error sink and extends its place, so a failure
    // is reported under a prefix such as "avatars[0].human".
    EntryReader human(reader.Entry()["human"], reader.Where() + ".human", reader.ErrorSink());
    out.hasHuman = true;
    return ReadHuman(human, out.nodes, out.human);
}

// The ID of a skeleton node is the CRC-32 of its full path, not of its name, so equal names under
// different parents are hashed from different text.
uint32_t PathHash(const std::string& path)
{
    return ComputeCrc32(path.data(), path.size());
}

// Copies the node's local transform. The rotation was already normalized by ReadNode; the fourth
// lane of the translation and scale is padding, set to 0.
vovoraz::xform NodeTransform(const DescribedAvatarNode& node)
{
    vovoraz::xform x;
    x.t = vovoraz::float3{node.position[0], node.position[1], node.position[2], 0.0f};
    x.q = vovoraz::float4{node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]};
    x.s = vovoraz::float3{node.scale[0], node.scale[1], node.scale[2], 0.0f};
    return x;
}

// Lays the skeleton, poses and optional human out in local arrays, hands them to
// SetAvatarConstant, then measures the result. The nodes must have passed CheckNodes and, with a
// human, ReadHuman, because their indices are used here untested.
bool FillAvatar(const DescribedAvatar& described, Avatar& avatar, std::string& error)
{
    avatar.SetName(described.name.c_str());
    const size_t count = described.nodes.size();
    std::vector<vovoraz::SkeletonNode> nodes(count);
    std::vector<uint32_t> ids(count);
    std::vector<vovoraz::xform> poses(count);
    for (size_t i = 0; i < count; ++i)
    {
        nodes[i].m_ParentIndex = described.nodes[i].parent;
        ids[i] = PathHash(described.nodes[i].path);
        poses[i] = NodeTransform(described.nodes[i]);
        // Maps the hash back to its path text; the root has no name to record.
        if (i != 0)
            avatar.GetStringTable()[ids[i]] = core::string(described.nodes[i].path.c_str(), kMemAnimation);
    }
    vovoraz::Skeleton skeleton;
    skeleton.m_NodeCount = uint32_t(count);
    // The skeleton and pose refer to the vectors' own storage, so these must neither grow nor go
    // out of scope before SetAvatarConstant has run.
    skeleton.m_Nodes.Set(nodes.data());
    skeleton.m_NodeIDs.Set(ids.data());
    vovoraz::SkeletonPose pose;
    pose.m_Count = uint32_t(count);
    pose.m_Poses.Set(poses.data());

    // The human skeleton: the root, the bones' nodes and the nodes between them, in avatar order.
    std::vector<int32_t> humanOf(count, -1);
    // Declared outside the block below because the human constant points into them and is read
    // after that block ends.
    std::vector<vovoraz::SkeletonNode> humanNodes;
    std::vector<uint32_t> humanIDs;
    std::vector<vovoraz::xform> humanPoses;
    vovoraz::Skeleton humanSkeleton;
    vovoraz::SkeletonPose referencePose;
    vovoraz::HumanConstant human;
    if (described.hasHuman)
    {
        std::vector<bool> inHuman(count, false);
        inHuman[0] = true;
        // Marks each bone's node and its ancestors. The walk stops at the first marked node, whose
        // own ancestors are marked already, and a bone not given (-1) skips it at once.
        for (int32_t node : described.human.boneNodes)
            for (int32_t at = node; at >= 0 && !inHuman[size_t(at)]; at = described.nodes[size_t(at)].parent)
                inHuman[size_t(at)] = true;
        // Packs the marked nodes and renumbers them. With 0 root, 1 Hips (parent 0), 2 Prop
        // (parent 0) and 3 Spine (parent 1), and bones on 1 and 3, humanOf becomes 0, 1, -1, 2.
        for (size_t i = 0; i < count; ++i)
        {
            if (!inHuman[i])
                continue;
            humanOf[i] = int32_t(humanNodes.size());
            vovoraz::SkeletonNode node;
            // The parent has its new index by now: it comes earlier in the list, and the marking
            // above included every ancestor.
            node.m_ParentIndex = i == 0 ? -1 : humanOf[size_t(described.nodes[i].parent)];
            humanNodes.push_back(node);
            humanIDs.push_back(ids[i]);
            humanPoses.push_back(poses[i]);
        }
        // The pointers are taken only after the loop, as push_back may move the storage.
        humanSkeleton.m_NodeCount = uint32_t(humanNodes.size());
        humanSkeleton.m_Nodes.Set(humanNodes.data());
        humanSkeleton.m_NodeIDs.Set(humanIDs.data());
        referencePose.m_Count = uint32_t(humanPoses.size());
        referencePose.m_Poses.Set(humanPoses.data());
        human.m_HumanSkeleton.Set(&humanSkeleton);
        human.m_ReferencePose.Set(&referencePose);
        for (int32_t bone = 0; bone < vovoraz::kLastBone; ++bone)
        {
            const int32_t node = described.human.boneNodes[size_t(bone)];
            // Bones index the packed human skeleton, not the avatar's nodes: in the example above,
            // the bone on node 3 is stored as 2.
            human.m_BoneNodeIndex[bone] = node >= 0 ? humanOf[size_t(node)] : -1;
            human.m_BoneMass[bone] = vovoraz::kHumanBoneMass[bone];
        }
        human.m_HumanScale = described.human.scale;
        human.m_UpperArmTwist = described.human.armTwist;
        human.m_ForearmTwist = described.human.foreArmTwist;
        human.m_UpperLegTwist = described.human.upperLegTwist;
        human.m_LowerLegTwist = described.human.legTwist;
        human.m_ArmStretchLimit = described.human.armStretch;
        human.m_LegStretchLimit = described.human.legStretch;
        human.m_FeetSpacing = described.human.feetSpacing;
    }
    // A null human makes an avatar with the plain skeleton only.
    if (!avatar.SetAvatarConstant(skeleton, pose, described.hasHuman ? &human : nullptr))
    {
        error = described.where + ": the avatar's constant could not be built";
        return false;
    }
    // The stored size is the constant's streamed size: what a read reserves for it in one block.
    dynamic_array<uint8_t> streamed(kMemTempAlloc);
    // Must follow SetAvatarConstant, since it streams the constant which that call built.
    if (!WriteValueToMemory(const_cast<vovoraz::AvatarConstant&>(*avatar.GetAvatarConstant()), streamed))
    {
        error = described.where + ": the avatar's constant could not be written";
        return false;
    }
    avatar.SetAvatarSize(uint32_t(streamed.size()));
    return true;
}
} // namespace

// Entries are appended as they pass, so after a failure `out` may still hold the earlier avatars;
// it is complete only when true is returned.
bool ReadDescribedAvatars(const rapidjson::Value& avatars, const std::vector<std::string>& usedPaths,
                          std::vector<DescribedAvatar>& out, std::string& error)
{
    if (!avatars.IsArray() || avatars.Size() > kDescriptionMaxAvatars)
    {
        error = "avatars: must be an array of at most " + std::to_string(kDescriptionMaxAvatars) + " avatars";
        return false;
    }
    // Starts with the paths already in use and grows with each avatar, so a single insert catches
    // a clash with either.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    for (rapidjson::SizeType i = 0; i < avatars.Size(); ++i)
    {
        EntryReader reader(avatars[i], "avatars[" + std::to_string(i) + "]", error);
        DescribedAvatar avatar;
        // Kept with the avatar because FillAvatar reports its errors later, when this reader is
        // gone.
        avatar.where = reader.Where();
        if (!ReadAvatar(reader, avatar))
            return false;
        if (!IsContainedRelativePath(avatar.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        if (!paths.insert(avatar.path).second)
            return reader.Fail("path", "\"" + PrintableDescriptionText(avatar.path) +
                                           "\" names another listed object or avatar already");
        out.push_back(std::move(avatar));
    }
    return true;
}

// Path IDs are handed out in list order: three avatars from 100 take 100, 101 and 102. The counter
// is passed by value, so the caller has to advance its own by the number of avatars.
bool MakeDescribedAvatars(const std::vector<DescribedAvatar>& avatars, const MakeFileObject& make,
                          int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                          std::string& error)
{
    for (const DescribedAvatar& described : avatars)
    {
        const int64_t pathID = nextPathID++;
        auto* avatar = static_cast<Avatar*>(make(Avatar::GetClassRuntimeType(), pathID));
        if (avatar == nullptr)
        {
            error = described.where + ": the avatar could not be made (is the animation area registered?)";
            return false;
        }
        if (!FillAvatar(described, *avatar, error))
            return false;
        // Listed only once filled, so `listed` never names an avatar whose constant failed; those
        // made before a failure stay in it.
        listed.emplace_back(described.path, pathID);
    }
    return true;
}
