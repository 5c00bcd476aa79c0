/*
 * Converts mesh faces and vertex groups between their native form and managed records, and
 * registers the three record classes with the scripting runtime. Reading checks the stored data,
 * builds the result aside and hands it over only when every element has passed; otherwise it
 * returns false with a reason. Writing allocates a new managed array with one record per element
 * and does no such checks. A new UV setting has to be carried through Construct and both settings
 * converters, or it is lost between the two forms.
 */
#include "Managed/ZuvEvovado/Records/StoredMeshFields.h"

#include <memory>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
namespace
{
// Allocates a managed object of T's registered class and runs Construct on it by hand, so T must
// supply both ManagedClass and Construct. A failed allocation raises an out-of-memory exception,
// so callers need no null test.
template <typename T>
T* NewRecord()
{
    auto* record = static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
    if (record == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    record->Construct();
    return record;
}

// The array holds references, so the element address is that of a pointer, which is read here and
// may be null. The caller keeps i below the array's length.
template <typename T>
T* ElementAt(scripting::Array* array, std::size_t i)
{
    return *static_cast<T**>(scripting::ArrayElementAddress(array, i));
}

// The elements are plain integers and are written straight into the array's data, while arrays of
// records are filled through ArraySetReference.
scripting::Array* NewIndexArray(const IndexList& indexes)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<std::int32_t>(), indexes.size());
    for (std::size_t i = 0; i < indexes.size(); ++i)
        scripting::ArrayData<std::int32_t>(array)[i] = indexes[i];
    return array;
}

// The stored indexes, each checked against the vertex count; false (reason set) for one outside.
bool IndexesFromStored(scripting::Array* stored, std::size_t vertexCount, IndexList& indexes,
                       const std::string& where, std::string& error)
{
    // A missing array counts as an empty one and succeeds; whether empty is acceptable is the
    // caller's decision. FacesFromStored refuses it and GroupsFromStored accepts it.
    const std::size_t count = stored != nullptr ? scripting::ArrayLength(stored) : 0;
    indexes.resize(count);
    const std::int32_t* values = count != 0 ? scripting::ArrayData<std::int32_t>(stored) : nullptr;
    for (std::size_t i = 0; i < count; ++i)
    {
        // With 8 positions the valid indexes are 0 to 7. A stored 8 at place 1 of face 2 gives
        // "face 2 index 1 is 8, outside the 8 positions". The list is then only partly filled, and
        // both callers discard it.
        if (values[i] < 0 || static_cast<std::size_t>(values[i]) >= vertexCount)
        {
            error = where + " index " + std::to_string(i) + " is " + std::to_string(values[i]) + ", outside the " +
                    std::to_string(vertexCount) + " positions";
            return false;
        }
        indexes[i] = values[i];
    }
    return true;
}

// The live material of an instance ID; none for kNoMaterial, a destroyed object or one of another
// class (a face's ID names a material, but nothing else enforces it).
RazezAraruz::Material* MaterialOf(MaterialId id)
{
    if (id == kNoMaterial)
        return nullptr;
    RazezAraruz::Object* object = RazezAraruz::Object::FindObjectFromInstanceID(id);
    // The order matters: a null or destroyed object is rejected before its class is asked for, and
    // the class is checked before the cast below, which checks nothing itself.
    if (!RazezAraruz::Object::op_Implicit(object) ||
        !scripting::ClassIsSubclassOf(scripting::ObjectGetClass(object), RazezAraruz::Material::ManagedClass(), false))
        return nullptr;
    return static_cast<RazezAraruz::Material*>(object);
}

// A record without settings yields the defaults. The two enum values are cast as stored, with no
// range check, so FacesFromStored tests them afterwards.
FaceUvSettings SettingsFromStored(const FaceUvSettingsFields* stored)
{
    FaceUvSettings settings;
    if (stored == nullptr)
        return settings;
    settings.useWorldSpace = stored->useWorldSpace;
    settings.mirrorU = stored->mirrorU;
    settings.mirrorV = stored->mirrorV;
    settings.exchangeUV = stored->exchangeUV;
    settings.fitMode = static_cast<UVFitMode>(stored->fitMode);
    settings.scale = stored->scale;
    settings.offset = stored->offset;
    settings.rotation = stored->rotation;
    settings.retiredAlignment = stored->retiredAlignment;
    settings.localPivot = stored->localPivot;
    settings.localSize = stored->localSize;
    settings.anchor = static_cast<Anchor>(stored->anchor);
    settings.groupVector = stored->groupVector;
    return settings;
}

// Mirrors SettingsFromStored field by field, so a setting added to one must be added to the other.
FaceUvSettingsFields* StoredFromSettings(const FaceUvSettings& settings)
{
    auto* stored = NewRecord<FaceUvSettingsFields>();
    stored->useWorldSpace = settings.useWorldSpace;
    stored->mirrorU = settings.mirrorU;
    stored->mirrorV = settings.mirrorV;
    stored->exchangeUV = settings.exchangeUV;
    stored->fitMode = static_cast<std::int32_t>(settings.fitMode);
    stored->scale = settings.scale;
    stored->offset = settings.offset;
    stored->rotation = settings.rotation;
    stored->retiredAlignment = settings.retiredAlignment;
    stored->localPivot = settings.localPivot;
    stored->localSize = settings.localSize;
    stored->anchor = static_cast<std::int32_t>(settings.anchor);
    stored->groupVector = settings.groupVector;
    return stored;
}
} // namespace

void FaceUvSettingsFields::Construct()
{
    // The values come from a default FaceUvSettings, so a fresh record and a fresh native one
    // agree and a changed default needs editing in one place only.
    const FaceUvSettings defaults;
    useWorldSpace = defaults.useWorldSpace;
    mirrorU = defaults.mirrorU;
    mirrorV = defaults.mirrorV;
    exchangeUV = defaults.exchangeUV;
    fitMode = static_cast<std::int32_t>(defaults.fitMode);
    scale = defaults.scale;
    offset = defaults.offset;
    rotation = defaults.rotation;
    retiredAlignment = defaults.retiredAlignment;
    localPivot = defaults.localPivot;
    localSize = defaults.localSize;
    anchor = static_cast<std::int32_t>(defaults.anchor);
    groupVector = defaults.groupVector;
}

// A record left in this state does not read back as a face: its missing index array counts as
// empty, which FacesFromStored refuses. Missing settings and a missing material are accepted, as
// the defaults and kNoMaterial.
void MeshFaceFields::Construct()
{
    m_TriangleIndexes = nullptr;
    m_SmoothGroup = 0;
    m_UvSettings = nullptr;
    m_FaceMaterial = nullptr;
    m_UvIsManual = false;
    m_ElementGroupId = 0;
    m_TextureGroupId = -1;
}

// The missing array reads back as an empty group, which GroupsFromStored accepts.
void SharedVertexGroupFields::Construct()
{
    m_Indices = nullptr;
}

// The caller's faces are cleared at once and filled only at the end, so after a failure they are
// empty, never half read. A missing stored array gives no faces and counts as success.
bool FacesFromStored(scripting::Array* stored, std::size_t vertexCount, std::vector<MeshFace>& faces,
                     std::string& error)
{
    faces.clear();
    const std::size_t count = stored != nullptr ? scripting::ArrayLength(stored) : 0;
    std::vector<MeshFace> read;
    read.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string where = "face " + std::to_string(i);
        const MeshFaceFields* face = ElementAt<MeshFaceFields>(stored, i);
        if (face == nullptr)
        {
            error = where + " is null";
            return false;
        }
        auto indexes = std::make_shared<IndexList>();
        if (!IndexesFromStored(face->m_TriangleIndexes, vertexCount, *indexes, where, error))
            return false;
        if (indexes->empty())
        {
            error = where + " has no indexes";
            return false;
        }
        const FaceUvSettings settings = SettingsFromStored(face->m_UvSettings);
        // One unsigned comparison covers both ends of the range: a stored -1 becomes 4294967295
        // and exceeds the limit just as a too large value does. An enumerator added after
        // StretchAxes or None would be refused until the limit here is changed.
        if (static_cast<std::uint32_t>(settings.fitMode) > static_cast<std::uint32_t>(UVFitMode::StretchAxes) ||
            static_cast<std::uint32_t>(settings.anchor) > static_cast<std::uint32_t>(Anchor::None))
        {
            error = where + " has an unknown UV fit mode or anchor";
            return false;
        }
        // The material is asked for its ID only if it passes the object test, so a missing or
        // destroyed one is read as kNoMaterial.
        const MaterialId material = RazezAraruz::Object::op_Implicit(face->m_FaceMaterial)
                                        ? face->m_FaceMaterial->GetInstanceID()
                                        : kNoMaterial;
        read.emplace_back(std::move(indexes), material, settings, face->m_SmoothGroup, face->m_TextureGroupId,
                          face->m_ElementGroupId, face->m_UvIsManual);
    }
    faces = std::move(read);
    return true;
}

// Writes the faces as they are. One with no index array gets an empty one, which FacesFromStored
// would refuse when reading it back.
scripting::Array* StoredFromFaces(const std::vector<MeshFace>& faces)
{
    scripting::Array* stored = scripting::collections::NewStorage(MeshFaceFields::ManagedClass(), faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i)
    {
        const MeshFace& face = faces[i];
        auto* record = NewRecord<MeshFaceFields>();
        record->m_TriangleIndexes = NewIndexArray(face.Indexes() != nullptr ? *face.Indexes() : IndexList{});
        record->m_SmoothGroup = face.SmoothGroup();
        record->m_UvSettings = StoredFromSettings(face.UvSettings());
        // An ID that no longer leads to a live material is stored as a null reference, so the face
        // reads back with kNoMaterial.
        record->m_FaceMaterial = MaterialOf(face.FaceMaterial());
        record->m_UvIsManual = face.m_UvIsManual;
        record->m_ElementGroupId = face.m_ElementGroupId;
        record->m_TextureGroupId = face.m_TextureGroupId;
        scripting::ArraySetReference(stored, i, record);
    }
    return stored;
}

// Follows the same pattern as FacesFromStored, clearing first and moving the result in last, but a
// group without indexes is accepted.
bool GroupsFromStored(scripting::Array* stored, std::size_t vertexCount, GroupArray& groups, std::string& error)
{
    groups.clear();
    const std::size_t count = stored != nullptr ? scripting::ArrayLength(stored) : 0;
    GroupArray read;
    read.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string where = "group " + std::to_string(i);
        const SharedVertexGroupFields* group = ElementAt<SharedVertexGroupFields>(stored, i);
        if (group == nullptr)
        {
            error = where + " is null";
            return false;
        }
        auto indexes = std::make_shared<IndexList>();
        if (!IndexesFromStored(group->m_Indices, vertexCount, *indexes, where, error))
            return false;
        read.emplace_back(std::move(indexes));
    }
    groups = std::move(read);
    return true;
}

// A group without an array is stored with an empty one, so the difference between the two does not
// survive a round trip.
scripting::Array* StoredFromGroups(const GroupArray& groups)
{
    scripting::Array* stored =
        scripting::collections::NewStorage(SharedVertexGroupFields::ManagedClass(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        auto* record = NewRecord<SharedVertexGroupFields>();
        record->m_Indices = NewIndexArray(groups[i].GetArray() != nullptr ? *groups[i].GetArray() : IndexList{});
        scripting::ArraySetReference(stored, i, record);
    }
    return stored;
}

// Each member list is included twice: here in define mode for the class named by the macro, and
// again in register mode inside that class's SCRIPTING_CLASS block below.
#define SCRIPTING_MEMBERS_DEFINE FaceUvSettingsFields
#include "Managed/ZuvEvovado/Records/FaceUvSettingsFields.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MeshFaceFields
#include "Managed/ZuvEvovado/Records/MeshFaceFields.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SharedVertexGroupFields
#include "Managed/ZuvEvovado/Records/SharedVertexGroupFields.members.inc"

namespace
{
// Attaches SerializeField to the field and returns the record, so the call can stand within a
// larger registration expression.
scripting::FieldRecord& StoredFaceField(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}

scripting::FieldRecord& StoredGroupField(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace
} // namespace ZuvEvovado

using ZuvEvovado::FaceUvSettingsFields;
using ZuvEvovado::MeshFaceFields;
using ZuvEvovado::SharedVertexGroupFields;

// Managed code knows this class as FaceUvSettings, a name the native settings type already has in
// C++. The other two records are registered in the same way, under the names of their native
// counterparts.
SCRIPTING_CLASS(FaceUvSettingsFields, ZuvEvovado::kZuvEvovadoNamespace, "FaceUvSettings",
                ZuvEvovado::kZuvEvovadoFileName)
{
    // The class is flagged serializable as a whole, while SerializeField is attached to single
    // fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Records/FaceUvSettingsFields.members.inc"
}

SCRIPTING_CLASS(MeshFaceFields, ZuvEvovado::kZuvEvovadoNamespace, "MeshFace", ZuvEvovado::kZuvEvovadoFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Records/MeshFaceFields.members.inc"
}

SCRIPTING_CLASS(SharedVertexGroupFields, ZuvEvovado::kZuvEvovadoNamespace, "SharedVertexGroup",
                ZuvEvovado::kZuvEvovadoFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Records/SharedVertexGroupFields.members.inc"
}
