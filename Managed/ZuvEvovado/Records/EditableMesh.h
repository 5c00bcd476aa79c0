#pragma once
// ZuvEvovado.EditableMesh: the modelling package's mesh component. It holds a mesh as the editing
// operations see it: faces over vertices of their own, the shared vertex groups that join the
// vertices meeting at one corner (and the UV groups that join texture coordinates), the vertex
// channels, the flags its refresh and its picking read, the lightmap unwrap settings and the
// current face, edge and vertex selections.
//
// Stored order: faces, position groups, positions, UV0, UV3, UV4, tangents, UV groups, colours,
// the manual-colliders flag, the pickable flag, the unwrap settings, the keep-mesh-on-destroy flag,
// then the face, edge and vertex selections. The flags and the unwrap settings are managed fields
// of the component; the live geometry and selections are native records (faces and groups are
// native values) kept in EditableMeshData, one per component, owned by a class-wide store and
// found by a serial number the constructor gives the component. The store drops a component's
// data when the component is destroyed (after the destroying notification) or finalised; serials
// are never reused, so data can never pass to another component. A destroyed component reads as
// empty.
//
// The geometry (faces to colours) and the selections also have a stored form: managed fields of
// the component holding the records' managed forms (StoredMeshFields.h), which the data and the
// data builder's descriptions carry. Storing writes them from the native records when the
// component has records; a component that has none (fields given by a description) keeps the
// fields as given. Reading (and the first use of records that were never made) turns them into the
// native records and empties the fields. A stored mesh is refused when a face, a group or a
// selected edge or vertex names a vertex outside the positions, a selected face is not one of its
// faces, or a face has no indexes: the error is logged ("EditableMesh: the stored mesh of '...' is
// refused: ...") and the mesh reads as empty, so no bad index reaches a compile.
//
// A new component has no faces, positions or channels, empty UV groups and selections, manual
// colliders off, pickable on, keep-mesh-on-destroy off and a new LightmapUnwrapOptions (88, 4, 8,
// 15). UV3 and UV4 start absent (not empty), as an unset channel.
//
// Class-wide: two notification lists taking the component, both empty at start: the first is raised
// when a component is being destroyed, the second when a component's selection changes. Adding and
// removing callbacks is safe from any thread; everything else is main-thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/ZuvEvovado/Records/LightmapUnwrapOptions.h"
#include "Managed/ZuvEvovado/Records/MeshEdge.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/NotificationList.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "Managed/ZuvEvovado/Records/StoredMeshFields.h"
#include "ScriptingRuntime/MemberTable.h"

namespace ZuvEvovado
{
struct EditableMesh;

// The component's native records, in stored order (the managed fields sit between the colours and
// the selections).
struct EditableMeshData
{
    std::vector<MeshFace> faces;
    GroupArray positionGroups;
    std::vector<RazezAraruz::Vector3> positions;
    std::vector<RazezAraruz::Vector2> uv0;
    std::optional<std::vector<RazezAraruz::Vector4>> uv3;
    std::optional<std::vector<RazezAraruz::Vector4>> uv4;
    std::vector<RazezAraruz::Vector4> tangents;
    GroupArray uvGroups;
    std::vector<RazezAraruz::Color> colors;
    std::vector<std::int32_t> faceSelection;
    std::vector<MeshEdge> edgeSelection;
    std::vector<std::int32_t> vertexSelection;
};

using EditableMeshNotifications = NotificationList<EditableMesh*>;

struct EditableMesh : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(EditableMesh, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Records/EditableMesh.members.inc"

    // The component's records (made on first use when the store has none for it).
    EditableMeshData& Data();

    std::span<MeshFace> Faces()
    {
        return Data().faces;
    }
    // Replaces the faces.
    void SetFaces(std::vector<MeshFace> faces)
    {
        Data().faces = std::move(faces);
    }
    std::span<const RazezAraruz::Vector3> Positions()
    {
        return Data().positions;
    }
    // The positions, used in place (the caller edits them).
    std::vector<RazezAraruz::Vector3>& MutablePositions()
    {
        return Data().positions;
    }
    const GroupArray& SharedVertices()
    {
        return Data().positionGroups;
    }
    const GroupArray& SharedUvs()
    {
        return Data().uvGroups;
    }
    // From (vertex, group) pairs; a negative group gives the vertex a group of its own.
    void SetSharedVertices(std::span<const IndexPair> lookup);
    void SetSharedUvs(std::span<const IndexPair> lookup);
    // The same from a vertex -> group map.
    void SetSharedVertices(const SharedIndexMap& lookup)
    {
        SetSharedVertices(lookup.Entries());
    }
    void SetSharedUvs(const SharedIndexMap& lookup)
    {
        SetSharedUvs(lookup.Entries());
    }

    std::span<const std::int32_t> SelectedFaces()
    {
        return Data().faceSelection;
    }
    std::span<const MeshEdge> SelectedEdges()
    {
        return Data().edgeSelection;
    }
    std::span<const std::int32_t> SelectedVertices()
    {
        return Data().vertexSelection;
    }
    // Replaces the three selections, then raises the selection notification once.
    void SetSelection(std::vector<std::int32_t> faces, std::vector<MeshEdge> edges,
                      std::vector<std::int32_t> vertices);

    // The unwrap settings (never none on a constructed component).
    LightmapUnwrapOptions* UnwrapParameters() const
    {
        return m_UnwrapParameters;
    }
    bool ManualColliders() const
    {
        return m_ManualColliders;
    }
    bool Pickable() const
    {
        return m_Pickable;
    }
    bool KeepMeshOnDestroy() const
    {
        return m_KeepMeshOnDestroy;
    }

    // The first class-wide notification (raised as a component is destroyed) and the second (raised
    // when a component's selection changes).
    static EditableMeshNotifications& DestroyingEvent();
    static EditableMeshNotifications& SelectionChanged();
    // Whether the stored geometry fields can be read into records: false with the reason (a face or
    // group naming a vertex outside the positions, a face without indexes) in `error`. The data
    // builder refuses such a description.
    bool CheckStoredGeometry(std::string& error);

    // How many components have records in the store (the tests' view of the store's clean-up).
    static std::size_t LiveDataCount();

    // What a waking component runs: the modelled object's repair of a missing or unusable engine
    // mesh, installed by the area that builds engine meshes (none until then). Main thread.
    using WakeRepair = void (*)(EditableMesh& mesh);
    static void SetWakeRepair(WakeRepair repair);

private:
    // The stored fields as records (an empty mesh when they are refused); the fields are emptied.
    void AdoptStoredGeometry(EditableMeshData& records);
};
} // namespace ZuvEvovado
