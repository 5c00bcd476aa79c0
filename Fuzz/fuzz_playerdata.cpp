// Feeds arbitrary bytes to the data builder's description reader and checks what it promises: a
// refusal carries a one-line "<where>: <what>" message; an accepted description
// holds only contained paths, names and values within the caps, hierarchies in creation order
// (every parent placed before its children, one root per resource, the depth within the cap), and
// reading the same text again gives the same records. Any crash, sanitizer report, hang or
// unbounded allocation is a finding.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/Audio/Public/AudioMixerRuntime.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// True for text of 1 to maxLength bytes without control bytes. Length counts bytes, not
// characters, so a name in multi-byte UTF-8 reaches the cap with fewer characters.
bool IsPlainText(const std::string& text, size_t maxLength)
{
    if (text.empty() || text.size() > maxLength)
        return false;
    // The unsigned type matters: with a signed char, UTF-8 bytes from 0x80 up would be negative,
    // fall below 0x20 and be refused.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Checks one object by itself; name uniqueness and the parent link need the whole list and are
// checked in CheckHierarchy.
void CheckObject(const DescribedObject& object)
{
    FuzzRequire(IsPlainText(object.name, kDescriptionMaxNameLength));
    FuzzRequire(object.layer >= 0 && object.layer < kDescriptionLayerCount);
    FuzzRequire(object.components.size() <= kDescriptionMaxComponentsPerObject);
    for (const std::string& component : object.components)
        FuzzRequire(IsPlainText(component, kDescriptionMaxNameLength));
    // Sums the squares of the rotation's components, so this is the squared length. The identity
    // (0, 0, 0, 1) gives exactly 1, and an all-zero rotation gives 0 and fails.
    float length = 0;
    for (float f : object.rotation)
    {
        FuzzRequire(std::isfinite(f));
        length += f * f;
    }
    // No square root is needed near 1: a tolerance of 1e-3 on the square is about 5e-4 on the
    // length itself.
    FuzzRequire(std::fabs(length - 1.0f) < 1e-3f);
    for (float f : object.position)
        FuzzRequire(std::isfinite(f));
    // Zero and negative scales pass; finiteness is the one demand.
    for (float f : object.scale)
        FuzzRequire(std::isfinite(f));
}

// Creation order: each parent is placed before its children, names are unique, the depth is capped.
// Returns the number of roots.
size_t CheckHierarchy(const DescribedHierarchy& hierarchy)
{
    const size_t count = hierarchy.objects.size();
    FuzzRequire(count <= kDescriptionMaxObjectsPerList);
    // The three lists run in parallel, so their sizes must agree before the loop indexes
    // parentIndex by object number.
    FuzzRequire(hierarchy.parentIndex.size() == count && hierarchy.where.size() == count);
    std::set<std::string> names;
    // A root has depth 1. With A as root, B under A and C under B, the depths become 1, 2 and 3.
    std::vector<size_t> depth(count, 1);
    size_t roots = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const DescribedObject& object = hierarchy.objects[i];
        CheckObject(object);
        // The insert happens inside the check, so FuzzRequire has to evaluate its argument in
        // every build, or duplicates would go unseen.
        FuzzRequire(names.insert(object.name).second);
        const int32_t parent = hierarchy.parentIndex[i];
        if (parent < 0)
        {
            // -1 is the single accepted mark for "no parent"; any other negative index fails, as
            // does a root that still names a parent.
            FuzzRequire(parent == -1 && object.parent.empty());
            ++roots;
            continue;
        }
        // The index is tested first, which keeps the name lookup in range. It also means the
        // parent's depth is already final when the next line reads it, so one pass is enough.
        FuzzRequire(size_t(parent) < i && hierarchy.objects[size_t(parent)].name == object.parent);
        depth[i] = depth[size_t(parent)] + 1;
        FuzzRequire(depth[i] <= kDescriptionMaxHierarchyDepth);
    }
    // An empty hierarchy returns 0, which the scene may do but a resource may not.
    return roots;
}

// The realtime GI block: atlases and systems within the size cap, each system inside its atlas and
// clear of the others there, every atlas holding one, every renderer on whole texels of its system.
void CheckRealtimeGI(const DescribedHierarchy& hierarchy)
{
    FuzzRequire(hierarchy.giSystems.size() <= kDescriptionMaxGISystems);
    std::vector<bool> held(hierarchy.giAtlases.size(), false);
    for (int32_t size : hierarchy.giAtlases)
        FuzzRequire(size >= 1 && size <= kDescriptionMaxGIOutputSize);
    for (size_t s = 0; s < hierarchy.giSystems.size(); ++s)
    {
        const DescribedGISystem& system = hierarchy.giSystems[s];
        // Must come before the atlas index is used for held and giAtlases below.
        FuzzRequire(system.atlas >= 0 && size_t(system.atlas) < hierarchy.giAtlases.size());
        held[size_t(system.atlas)] = true;
        const int32_t size = hierarchy.giAtlases[size_t(system.atlas)];
        FuzzRequire(system.width >= 1 && system.height >= 1 && system.offsetX >= 0 && system.offsetY >= 0);
        FuzzRequire(system.offsetX + system.width <= size && system.offsetY + system.height <= size);
        // Comparing with earlier systems alone covers each pair once.
        for (size_t o = 0; o < s; ++o)
        {
            const DescribedGISystem& other = hierarchy.giSystems[o];
            // Two rectangles are clear when they lie in different atlases or one ends at or before
            // the other's start on either axis. Touching is allowed: offset 0 with width 4 leaves
            // offset 4 free.
            FuzzRequire(other.atlas != system.atlas || other.offsetX >= system.offsetX + system.width ||
                        system.offsetX >= other.offsetX + other.width ||
                        other.offsetY >= system.offsetY + system.height ||
                        system.offsetY >= other.offsetY + other.height);
        }
        FuzzRequire(!system.renderers.empty() &&
                    system.renderers.size() <= kDescriptionMaxGIRenderersPerSystem);
        for (const DescribedGIRenderer& renderer : system.renderers)
        {
            FuzzRequire(IsPlainText(renderer.object, kDescriptionMaxNameLength));
            const std::array<float, 4>& st = renderer.scaleOffset;
            // scaleOffset holds the scale in its first two values and the offset in the last two.
            // These comparisons also refuse NaN.
            FuzzRequire(st[0] > 0.0f && st[1] > 0.0f);
            // The rectangle's low and high edges in texels, as x, y, x, y. For a width of 8, scale
            // 0.5 and offset 0.25 give x edges at 2 and 6.
            const double edges[4] = {double(st[2]) * system.width, double(st[3]) * system.height,
                                     (double(st[0]) + st[2]) * system.width,
                                     (double(st[1]) + st[3]) * system.height};
            // The small tolerance absorbs float rounding in the stored fractions. An infinite or
            // NaN edge fails too, since its distance to the rounded value is NaN.
            for (double edge : edges)
                FuzzRequire(std::fabs(edge - std::round(edge)) <= 1e-3 && edge > -0.5 &&
                            edge < double(std::max(system.width, system.height)) + 0.5);
        }
    }
    // Passes trivially when there are no atlases.
    for (bool atlasHeld : held)
        FuzzRequire(atlasHeld);
}

// Runs after a successful parse. The path sets built along the way are shared between sections, so
// resources must be checked before materials, and materials before mixers.
void CheckAccepted(const PlayerDataDescription& description)
{
    FuzzRequire(IsContainedRelativePath(description.dataFolder, true));
    FuzzRequire(description.bootConfig.size() <= kDescriptionMaxBootConfigEntries);
    std::set<std::string> keys;
    for (const DescribedBootConfigEntry& entry : description.bootConfig)
    {
        // An '=' is refused in the key alone; a value may contain one, and may be empty.
        FuzzRequire(IsPlainText(entry.key, kDescriptionMaxNameLength) &&
                entry.key.find('=') == std::string::npos);
        FuzzRequire(keys.insert(entry.key).second);
        FuzzRequire(entry.value.size() <= kDescriptionMaxNameLength);
    }
    // The root count is ignored here: a scene may have none or several.
    CheckHierarchy(description.scene);
    CheckRealtimeGI(description.scene);
    FuzzRequire(description.resources.size() <= kDescriptionMaxResources);
    std::set<std::string> paths;
    for (const DescribedResource& resource : description.resources)
    {
        FuzzRequire(IsContainedRelativePath(resource.path, false));
        FuzzRequire(paths.insert(resource.path).second);
        FuzzRequire(CheckHierarchy(resource.hierarchy) == 1);
    }
    // Physic materials: contained unique paths, values within what the material stores.
    FuzzRequire(description.physicMaterials.size() <= kDescriptionMaxPhysicMaterials);
    std::set<std::string> materialPaths;
    for (const DescribedPhysicMaterial& material : description.physicMaterials)
    {
        FuzzRequire(IsContainedRelativePath(material.path, false) &&
                    materialPaths.insert(material.path).second);
        // A material may not share a path with a resource, although each kind has its own set.
        FuzzRequire(paths.count(material.path) == 0);
        // Infinity would pass the lower bound, so finiteness is tested separately; bounciness
        // below needs no such test because it is bounded on both sides.
        for (float friction : {material.dynamicFriction, material.staticFriction})
            FuzzRequire(std::isfinite(friction) && friction >= 0.0f);
        FuzzRequire(material.bounciness >= 0.0f && material.bounciness <= 1.0f);
        FuzzRequire(material.frictionCombine >= 0 && material.frictionCombine <= 3);
        FuzzRequire(material.bounceCombine >= 0 && material.bounceCombine <= 3);
    }
    // Audio mixers: their paths and their groups' unique and apart from the rest; every accepted
    // mixer compiles to a constant the mixer takes.
    FuzzRequire(description.audioMixers.size() <= kDescriptionMaxAudioMixers);
    for (const DescribedAudioMixer& mixer : description.audioMixers)
    {
        FuzzRequire(IsContainedRelativePath(mixer.path, false));
        // materialPaths is reused to collect mixer and group paths as well, so a clash with a
        // material, an earlier mixer or another path of this mixer fails the insert.
        for (const std::string& path : DescribedAudioMixerPaths(mixer))
            FuzzRequire(paths.count(path) == 0 && materialPaths.count(path) == 0 &&
                        materialPaths.insert(path).second);
        FuzzRequire(!mixer.groups.empty() && mixer.groups.size() <= kDescriptionMaxMixerGroups);
        FuzzRequire(!mixer.snapshots.empty() && mixer.startSnapshot < mixer.snapshots.size());
        const std::unique_ptr<AudioMixerConstant> constant = CompileDescribedAudioMixer(mixer);
        // An empty result means the validator has no complaint.
        FuzzRequire(ValidateMixerConstant(*constant).empty());
    }
}

// Compares exactly, without tolerance, because both sides come from the same text. NaN would never
// equal itself, but CheckObject has already ruled it out by the time this runs.
bool SameObjects(const DescribedHierarchy& a, const DescribedHierarchy& b)
{
    // Equal sizes are settled first so that the loop can index both lists with i.
    if (a.objects.size() != b.objects.size() || a.parentIndex != b.parentIndex || a.where != b.where)
        return false;
    for (size_t i = 0; i < a.objects.size(); ++i)
    {
        const DescribedObject& x = a.objects[i];
        const DescribedObject& y = b.objects[i];
        if (x.name != y.name || x.parent != y.parent || x.active != y.active || x.layer != y.layer ||
            x.tag != y.tag || x.components != y.components)
            return false;
        for (size_t k = 0; k < 3; ++k)
            if (x.position[k] != y.position[k] || x.scale[k] != y.scale[k])
                return false;
        for (size_t k = 0; k < 4; ++k)
            if (x.rotation[k] != y.rotation[k])
                return false;
    }
    return true;
}

// As in SameObjects, list sizes are compared before any element, and entries must match in order.
bool Same(const PlayerDataDescription& a, const PlayerDataDescription& b)
{
    if (a.dataFolder != b.dataFolder || a.companyName != b.companyName || a.productName != b.productName ||
        a.scenePath != b.scenePath || a.bootConfig.size() != b.bootConfig.size() ||
        a.resources.size() != b.resources.size() || !SameObjects(a.scene, b.scene))
        return false;
    for (size_t i = 0; i < a.bootConfig.size(); ++i)
        if (a.bootConfig[i].key != b.bootConfig[i].key || a.bootConfig[i].value != b.bootConfig[i].value)
            return false;
    for (size_t i = 0; i < a.resources.size(); ++i)
        if (a.resources[i].path != b.resources[i].path ||
            !SameObjects(a.resources[i].hierarchy, b.resources[i].hierarchy))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // Built from pointer and length, so zero bytes in the input reach the parser instead of ending
    // the text.
    const std::string json(reinterpret_cast<const char*>(bytes), size);
    PlayerDataDescription description;
    std::string error;
    const bool accepted = ParsePlayerDataDescription(json, description, error);
    if (!accepted)
    {
        FuzzRequire(!error.empty() && error.find(": ") != std::string::npos);
        // One line, whole: text from the input is shown with its control bytes spelled out.
        for (unsigned char c : error)
            FuzzRequire(c >= 0x20 && c != 0x7F);
        // A refusal is a normal outcome, and description is not examined after one.
        return 0;
    }
    FuzzRequire(error.empty());
    CheckAccepted(description);

    // Fresh objects keep anything left by the first parse out of the comparison.
    PlayerDataDescription again;
    std::string againError;
    FuzzRequire(ParsePlayerDataDescription(json, again, againError) && Same(description, again));
    return 0;
}
