/*
 * Keeps each mesh component's geometry in a native record outside the managed object, found
 * through a serial number the component holds. The managed array fields only carry the geometry
 * across serialization: OnBeforeSerialize fills them from the record, and OnAfterDeserialize
 * checks them, moves them into the record and nulls them. Data is the way in for the other methods
 * and makes the record on first use. OnDestroy and Finalize drop the record and reset the serial
 * to 0, which means no record.
 */
#include "Managed/ZuvEvovado/Records/EditableMesh.h"

#include <memory>
#include <unordered_map>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/ZuvEvovado/Records/RoundedPositionKey.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
namespace
{
// The components' native records by data serial. Main thread only, as the components are.
struct DataStore
{
    // Records are held by pointer so that a reference given out by Data survives a rehash; it ends
    // when the record is erased.
    std::unordered_map<std::int64_t, std::unique_ptr<EditableMeshData>> records;
    // Incremented before use, so the first serial is 1 and 0 stays free to mean none.
    std::int64_t lastSerial = 0;
};

DataStore& Store()
{
    static DataStore store;
    return store;
}

void DropRecords(std::int64_t serial)
{
    if (serial != 0)
        Store().records.erase(serial);
}

// A null array and an empty one both give an empty vector, so a caller that must tell them apart
// tests for null first, as is done for uv3 and uv4.
template <typename T>
std::vector<T> ValuesOf(scripting::Array* stored)
{
    const std::size_t count = stored != nullptr ? scripting::ArrayLength(stored) : 0;
    const T* values = count != 0 ? scripting::ArrayData<T>(stored) : nullptr;
    return std::vector<T>(values, values + count);
}

template <typename T>
scripting::Array* StoredValues(const std::vector<T>& values)
{
    scripting::Array* stored =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<T>(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        scripting::ArrayData<T>(stored)[i] = values[i];
    return stored;
}

bool HasStoredGeometry(const EditableMesh& mesh)
{
    // One non-null field is enough, even an empty array. A new stored field has to be added here,
    // in ReadStoredGeometry, in OnBeforeSerialize and in both halves of AdoptStoredGeometry, or it
    // is lost on one of those paths.
    return mesh.faces != nullptr || mesh.positionGroups != nullptr || mesh.positions != nullptr ||
           mesh.uv0 != nullptr || mesh.uv3 != nullptr || mesh.uv4 != nullptr || mesh.tangents != nullptr ||
           mesh.uvGroups != nullptr || mesh.colors != nullptr || mesh.faceSelection != nullptr ||
           mesh.edgeSelection != nullptr || mesh.vertexSelection != nullptr;
}

// The stored fields as records; false (reason set, `records` unspecified) when they are refused.
bool ReadStoredGeometry(const EditableMesh& mesh, EditableMeshData& records, std::string& error)
{
    // Positions come first because their count is the bound for the faces, both kinds of groups
    // and the selected edges and vertices.
    records.positions = ValuesOf<RazezAraruz::Vector3>(mesh.positions);
    const std::size_t vertexCount = records.positions.size();
    if (!FacesFromStored(mesh.faces, vertexCount, records.faces, error))
        return false;
    if (!GroupsFromStored(mesh.positionGroups, vertexCount, records.positionGroups, error))
    {
        // Both group lists go through the same reader, so the prefix tells which one was refused.
        error = "position " + error;
        return false;
    }
    if (!GroupsFromStored(mesh.uvGroups, vertexCount, records.uvGroups, error))
    {
        error = "UV " + error;
        return false;
    }
    records.uv0 = ValuesOf<RazezAraruz::Vector2>(mesh.uv0);
    // Left unset when the field is null, so that a missing channel stays distinct from an empty
    // one; OnBeforeSerialize writes null back for it.
    if (mesh.uv3 != nullptr)
        records.uv3 = ValuesOf<RazezAraruz::Vector4>(mesh.uv3);
    if (mesh.uv4 != nullptr)
        records.uv4 = ValuesOf<RazezAraruz::Vector4>(mesh.uv4);
    records.tangents = ValuesOf<RazezAraruz::Vector4>(mesh.tangents);
    records.colors = ValuesOf<RazezAraruz::Color>(mesh.colors);
    // The selections name faces and vertices of this mesh.
    records.faceSelection = ValuesOf<std::int32_t>(mesh.faceSelection);
    records.edgeSelection = ValuesOf<MeshEdge>(mesh.edgeSelection);
    records.vertexSelection = ValuesOf<std::int32_t>(mesh.vertexSelection);
    // The widest allowed index is count - 1: with 4 positions, 3 passes while 4 and -1 are
    // refused.
    const auto outside = [](std::int64_t index, std::size_t count)
    { return index < 0 || static_cast<std::size_t>(index) >= count; };
    // Needs records.faces already filled, since selected faces are bounded by the face count and
    // not by the vertex count.
    for (std::size_t i = 0; i < records.faceSelection.size(); ++i)
        if (outside(records.faceSelection[i], records.faces.size()))
        {
            error = "selected face " + std::to_string(i) + " is " + std::to_string(records.faceSelection[i]) +
                    ", outside the " + std::to_string(records.faces.size()) + " faces";
            return false;
        }
    for (std::size_t i = 0; i < records.edgeSelection.size(); ++i)
        if (outside(records.edgeSelection[i].first, vertexCount) ||
            outside(records.edgeSelection[i].second, vertexCount))
        {
            error = "selected edge " + std::to_string(i) + " " + records.edgeSelection[i].ToText() +
                    " names a vertex outside the " + std::to_string(vertexCount) + " positions";
            return false;
        }
    for (std::size_t i = 0; i < records.vertexSelection.size(); ++i)
        if (outside(records.vertexSelection[i], vertexCount))
        {
            error = "selected vertex " + std::to_string(i) + " is " + std::to_string(records.vertexSelection[i]) +
                    ", outside the " + std::to_string(vertexCount) + " positions";
            return false;
        }
    return true;
}

// Gives an empty string when there is no owner or no name, so the refusal message can still be
// built.
std::string OwnerName(EditableMesh& mesh)
{
    std::string name;
    RazezAraruz::GameObject* owner = mesh.get_gameObject();
    if (RazezAraruz::Object::op_Implicit(owner))
        if (scripting::String* text = owner->get_name())
            scripting::StringToUtf8(text, name);
    return name;
}
} // namespace

void EditableMesh::AdoptStoredGeometry(EditableMeshData& records)
{
    // Read into a local first: a refusal can come halfway, and the half-read values must not reach
    // the live record.
    EditableMeshData read;
    std::string error;
    if (ReadStoredGeometry(*this, read, error))
    {
        records = std::move(read);
    }
    else
    {
        const std::string message = "EditableMesh: the stored mesh of '" + OwnerName(*this) + "' is refused: " + error;
        RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
        // A refused mesh becomes an empty one, whatever the record held before. The two optional
        // channels are reset instead of cleared, so they count as missing.
        records.faces.clear();
        records.positionGroups.clear();
        records.positions.clear();
        records.uv0.clear();
        records.uv3.reset();
        records.uv4.reset();
        records.tangents.clear();
        records.uvGroups.clear();
        records.colors.clear();
        records.faceSelection.clear();
        records.edgeSelection.clear();
        records.vertexSelection.clear();
    }
    // The fields are nulled on both outcomes, leaving the record as the single holder of the
    // geometry. Refused fields are therefore not read again, and the next OnBeforeSerialize writes
    // the emptied record.
    faces = positionGroups = positions = uv0 = uv3 = uv4 = tangents = uvGroups = colors = nullptr;
    faceSelection = edgeSelection = vertexSelection = nullptr;
}

// Runs the same checks as adoption but discards what was read, leaving the record and the stored
// fields as they are. The error is set only when the answer is false.
bool EditableMesh::CheckStoredGeometry(std::string& error)
{
    EditableMeshData read;
    return ReadStoredGeometry(*this, read, error);
}

void EditableMesh::OnBeforeSerialize()
{
    // Looks the record up directly instead of through Data, which would make one and consume the
    // stored fields.
    auto found = Store().records.find(m_DataSerial);
    if (m_DataSerial == 0 || found == Store().records.end())
        return; // no records: the stored fields stand as they were given
    const EditableMeshData& records = *found->second;
    faces = StoredFromFaces(records.faces);
    positionGroups = StoredFromGroups(records.positionGroups);
    positions = StoredValues(records.positions);
    uv0 = StoredValues(records.uv0);
    uv3 = records.uv3 ? StoredValues(*records.uv3) : nullptr;
    uv4 = records.uv4 ? StoredValues(*records.uv4) : nullptr;
    tangents = StoredValues(records.tangents);
    uvGroups = StoredFromGroups(records.uvGroups);
    colors = StoredValues(records.colors);
    faceSelection = StoredValues(records.faceSelection);
    edgeSelection = StoredValues(records.edgeSelection);
    vertexSelection = StoredValues(records.vertexSelection);
}

void EditableMesh::OnAfterDeserialize()
{
    // A record that already exists is overwritten in place, so references to it stay valid but
    // show the new geometry.
    auto found = Store().records.find(m_DataSerial);
    if (m_DataSerial == 0 || found == Store().records.end() || found->second == nullptr)
        (void)Data(); // made now, from the fields just read
    else
        AdoptStoredGeometry(*found->second);
}

void EditableMesh::Construct()
{
    m_ManualColliders = false;
    m_Pickable = true;
    m_UnwrapParameters = LightmapUnwrapOptions::New();
    m_KeepMeshOnDestroy = false;
    // The records themselves are made on first use: a new component's are all empty.
    m_DataSerial = ++Store().lastSerial;
}

EditableMeshData& EditableMesh::Data()
{
    DataStore& store = Store();
    if (m_DataSerial == 0)
        m_DataSerial = ++store.lastSerial; // made without its constructor
    // Indexing inserts a null entry for a new serial, which the next test takes as the sign to
    // make the record.
    std::unique_ptr<EditableMeshData>& records = store.records[m_DataSerial];
    if (records == nullptr)
    {
        // The record is in the map before adoption starts, so a call to Data made while the stored
        // fields are being read or a refusal is logged returns this record instead of starting
        // over.
        records = std::make_unique<EditableMeshData>();
        EditableMeshData& made = *records; // the reference stays valid as the map grows
        if (HasStoredGeometry(*this))
            AdoptStoredGeometry(made);
        return made;
    }
    return *records;
}

// Replaces all position groups with those built from the lookup; nothing of the former groups is
// merged in.
void EditableMesh::SetSharedVertices(std::span<const IndexPair> lookup)
{
    Data().positionGroups = FromLookup(lookup);
}

void EditableMesh::SetSharedUvs(std::span<const IndexPair> lookup)
{
    Data().uvGroups = FromLookup(lookup);
}

// Callers must pass indexes that lie inside this mesh: they are stored as given, and one out of
// range makes ReadStoredGeometry refuse the whole mesh when it is read back.
void EditableMesh::SetSelection(std::vector<std::int32_t> faces, std::vector<MeshEdge> edges,
                                std::vector<std::int32_t> vertices)
{
    EditableMeshData& data = Data();
    data.faceSelection = std::move(faces);
    data.edgeSelection = std::move(edges);
    data.vertexSelection = std::move(vertices);
    // Raised after all three lists are in place, so a handler does not see a mix of old and new
    // selection.
    SelectionChanged().Raise(this);
}

std::int32_t EditableMesh::get_id()
{
    // The id is that of the owning game object, not of this component.
    RazezAraruz::GameObject* owner = get_gameObject();
    if (owner == nullptr)
        RaiseMissingObject();
    return owner->GetInstanceID();
}

std::int32_t EditableMesh::get_vertexCount()
{
    return static_cast<std::int32_t>(Data().positions.size());
}

std::int32_t EditableMesh::GetPositionHash(float x, float y, float z)
{
    return PositionHash(x, y, z);
}

namespace
{
// One hook serves all meshes: setting another replaces it, and while it is null Awake does
// nothing.
EditableMesh::WakeRepair g_WakeRepair = nullptr;
} // namespace

void EditableMesh::SetWakeRepair(WakeRepair repair)
{
    g_WakeRepair = repair;
}

void EditableMesh::Awake()
{
    if (g_WakeRepair != nullptr)
        g_WakeRepair(*this);
}

void EditableMesh::OnDestroy()
{
    // Handlers run before the record is dropped, so they can still read the geometry through Data.
    DestroyingEvent().Raise(this);
    DropRecords(m_DataSerial);
    m_DataSerial = 0;
}

void EditableMesh::Finalize()
{
    // After OnDestroy the serial is already 0 and this does nothing; otherwise it frees the record
    // of a component that was not destroyed through OnDestroy.
    DropRecords(m_DataSerial);
    m_DataSerial = 0;
}

EditableMeshNotifications& EditableMesh::DestroyingEvent()
{
    // One list shared by all meshes, made on first call; handlers tell the meshes apart by the one
    // passed to Raise.
    static EditableMeshNotifications list;
    return list;
}

EditableMeshNotifications& EditableMesh::SelectionChanged()
{
    static EditableMeshNotifications list;
    return list;
}

std::size_t EditableMesh::LiveDataCount()
{
    // Counts records, not components: a constructed mesh is not counted until Data is first called
    // for it.
    return Store().records.size();
}

// The same member list is included again in the SCRIPTING_CLASS block below, so a change to it
// takes effect in both places.
#define SCRIPTING_MEMBERS_DEFINE EditableMesh
#include "Managed/ZuvEvovado/Records/EditableMesh.members.inc"

namespace
{
// A stored private field of the component.
scripting::FieldRecord& StoredMeshField(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace
} // namespace ZuvEvovado

using ZuvEvovado::EditableMesh;

SCRIPTING_CLASS(EditableMesh, ZuvEvovado::kZuvEvovadoNamespace, "EditableMesh",
                ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Records/EditableMesh.members.inc"
    // Declares the class a receiver of the serialization callbacks, which OnBeforeSerialize and
    // OnAfterDeserialize answer.
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
}
