// The description's physic materials read and checked (making them is
// PlayerDataPhysicMaterialAssets.cpp), apart so that the description reader links without the
// physics area.
#include "Tools/PlayerDataBuilder/PlayerDataPhysicMaterials.h"

#include <set>

#include "Tools/PlayerDataBuilder/DescriptionEntryReader.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"

namespace
{
// One step below the largest finite float, as the material's own setters take.
constexpr float kMaxFriction = 3.4028233e38f;

// An absent member is accepted and leaves `out` untouched, so the caller's preset (0 in
// DescribedPhysicMaterial) stands as the default.
bool CombineMode(EntryReader& reader, const char* member, int32_t& out)
{
    const rapidjson::Value& entry = reader.Entry();
    if (!entry.HasMember(member))
        return true;
    // IsInt comes first because GetInt may only be called on an integer value; it also refuses 2.0
    // and "2", which are not JSON integers.
    if (!entry[member].IsInt() || entry[member].GetInt() < 0 || entry[member].GetInt() > 3)
        return reader.Fail(member, "must be a whole number from 0 to 3 (0 average, 1 minimum, 2 multiply, "
                                   "3 maximum)");
    out = entry[member].GetInt();
    return true;
}

bool ReadMaterial(EntryReader& reader, DescribedPhysicMaterial& material)
{
    // The chain stops at the first check that fails, so one entry yields one message.
    if (!reader.Keys({"path", "name", "dynamicFriction", "staticFriction", "bounciness", "frictionCombine",
                      "bounceCombine"}) ||
        !reader.Text("path", material.path, true) ||
        !reader.Number("dynamicFriction", material.dynamicFriction, 0.0f, kMaxFriction) ||
        !reader.Number("staticFriction", material.staticFriction, 0.0f, kMaxFriction) ||
        !reader.Number("bounciness", material.bounciness, 0.0f, 1.0f) ||
        !CombineMode(reader, "frictionCombine", material.frictionCombine) ||
        !CombineMode(reader, "bounceCombine", material.bounceCombine))
        return false;
    // The default name needs the path already read and must be set before the optional "name" is
    // read over it. "materials/ice" gives "ice"; for "ice" rfind returns npos, npos + 1 wraps to 0
    // and the whole path is taken.
    material.name = material.path.substr(material.path.rfind('/') + 1);
    return reader.Text("name", material.name, false);
}
} // namespace

// Entries are appended to `out` as they pass, so after a failure it still holds the ones before
// the bad entry. An empty array succeeds and adds nothing.
bool ReadDescribedPhysicMaterials(const rapidjson::Value& materials,
                                  const std::vector<std::string>& usedPaths,
                                  std::vector<DescribedPhysicMaterial>& out, std::string& error)
{
    // The array test must precede Size(), which is only valid on an array.
    if (!materials.IsArray() || materials.Size() > kDescriptionMaxPhysicMaterials)
    {
        error = "physicMaterials: must be an array of at most " +
                std::to_string(kDescriptionMaxPhysicMaterials) + " physic materials";
        return false;
    }
    // Seeding the set with the used paths lets one insert below catch both a clash with them and a
    // repeat within this list.
    std::set<std::string> paths(usedPaths.begin(), usedPaths.end());
    for (rapidjson::SizeType i = 0; i < materials.Size(); ++i)
    {
        EntryReader reader(materials[i], "physicMaterials[" + std::to_string(i) + "]", error);
        DescribedPhysicMaterial material;
        material.where = reader.Where();
        if (!ReadMaterial(reader, material))
            return false;
        if (!IsContainedRelativePath(material.path, false))
            return reader.Fail("path", "must be a relative path of plain components (no \"..\", \".\", empty "
                                       "component, backslash or leading \"/\")");
        if (!paths.insert(material.path).second)
            return reader.Fail("path", "\"" + PrintableDescriptionText(material.path) +
                                           "\" names a resource, an asset or another listed object already");
        // The set holds its own copy of the path, so moving the material away does not disturb
        // later duplicate checks.
        out.push_back(std::move(material));
    }
    return true;
}
