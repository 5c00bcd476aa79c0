#include "Managed/ZuvEvovado/Records/EditableMesh.h"

#include <memory>
#include <unordered_map>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/ZuvEvovado/Records/RoundedPositionKey.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
namespace
{
// The components' native records by data serial. Main thread only, as the components are.
struct DataStore
{
    std::unordered_map<std::int64_t, std::unique_ptr<EditableMeshData>> records;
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
} // namespace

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
    std::unique_ptr<EditableMeshData>& records = store.records[m_DataSerial];
    if (records == nullptr)
        records = std::make_unique<EditableMeshData>();
    return *records;
}

void EditableMesh::SetSharedVertices(std::span<const IndexPair> lookup)
{
    Data().positionGroups = FromLookup(lookup);
}

void EditableMesh::SetSharedUvs(std::span<const IndexPair> lookup)
{
    Data().uvGroups = FromLookup(lookup);
}

void EditableMesh::SetSelection(std::vector<std::int32_t> faces, std::vector<MeshEdge> edges,
                                std::vector<std::int32_t> vertices)
{
    EditableMeshData& data = Data();
    data.faceSelection = std::move(faces);
    data.edgeSelection = std::move(edges);
    data.vertexSelection = std::move(vertices);
    SelectionChanged().Raise(this);
}

std::int32_t EditableMesh::get_id()
{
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

void EditableMesh::OnDestroy()
{
    DestroyingEvent().Raise(this);
    DropRecords(m_DataSerial);
    m_DataSerial = 0;
}

void EditableMesh::Finalize()
{
    DropRecords(m_DataSerial);
    m_DataSerial = 0;
}

EditableMeshNotifications& EditableMesh::DestroyingEvent()
{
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
    return Store().records.size();
}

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
}
