/*
 * Holds the control points and settings of a tube along a spline and has SplineTube build it into
 * the object's EditableMesh. Changing the points does not rebuild anything: AddDefaultPoints only
 * fills the list, and Refresh has to be called to pass the current values on.
 */
#include "Managed/ZuvEvovado/Behaviours/SplineTubeShape.h"

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Shapes/SplineTube.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
void SplineTubeShape::Construct()
{
    m_ControlPoints = ControlPointList::New();
    m_CloseLoop = false;
    m_Radius = kDefaultTubeRadius;
    m_Rows = kDefaultTubeRows;
    m_Columns = kDefaultTubeColumns;
    m_Smooth = true;
    m_ReservedFlag = false;
    m_Mesh = nullptr;
}

std::span<const SplineControlPoint> SplineTubeShape::ControlPoints() const
{
    // A missing list and an empty one both give an empty span. Otherwise the span looks straight
    // into the list's storage, so it must not be kept across a change to the list.
    if (m_ControlPoints == nullptr || m_ControlPoints->GetCount() == 0)
        return {};
    return {m_ControlPoints->Data(), static_cast<std::size_t>(m_ControlPoints->GetCount())};
}

EditableMesh* SplineTubeShape::get_Mesh()
{
    // Looked up on first use and again after the mesh was destroyed. The result is null when the
    // owner is gone or has no EditableMesh.
    if (!RazezAraruz::Object::op_Implicit(m_Mesh))
    {
        RazezAraruz::GameObject* owner = get_gameObject();
        m_Mesh = RazezAraruz::Object::op_Implicit(owner) ? owner->GetComponent<EditableMesh>() : nullptr;
    }
    return m_Mesh;
}

void SplineTubeShape::set_Mesh(EditableMesh* mesh)
{
    m_Mesh = mesh;
}

void SplineTubeShape::AddDefaultPoints()
{
    if (m_ControlPoints == nullptr)
        m_ControlPoints = ControlPointList::New();
    const RazezAraruz::Quaternion identity = RazezAraruz::Quaternion::get_identity();
    // Two slots are added after the existing points, so a second call leaves four points rather
    // than two. Both slots are filled at once, before the list can grow and move its storage.
    SplineControlPoint* added = m_ControlPoints->AddSlots(2);
    added[0] = SplineControlPoint({0, 0, 0}, {0, 0, -2}, {0, 0, 2}, identity);
    added[1] = SplineControlPoint({3, 0, 0}, {3, 0, 2}, {3, 0, -2}, identity);
}

void SplineTubeShape::Refresh()
{
    // A missing list reaches the builder as none, which raises NullReferenceException.
    std::vector<SplineControlPoint> points;
    const std::span<const SplineControlPoint> stored = ControlPoints();
    // The builder gets a copy, so whatever it does to the points leaves the stored list as it was.
    points.assign(stored.begin(), stored.end());
    EditableMesh* mesh = get_Mesh();
    // The list itself is tested because the span looks the same for a missing and an empty one.
    // Columns go before rows here, the reverse of their order in Construct.
    SplineTube::ExtrudeSpline(m_ControlPoints != nullptr ? &points : nullptr, m_Radius, m_Columns, m_Rows,
                              m_CloseLoop, m_Smooth, mesh);
    set_Mesh(mesh);
}

#define SCRIPTING_MEMBERS_DEFINE SplineTubeShape
#include "Managed/ZuvEvovado/Behaviours/SplineTubeShape.members.inc"

namespace
{
// A stored private field of the component.
scripting::FieldRecord& StoredTubeField(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace
} // namespace ZuvEvovado

using ZuvEvovado::SplineTubeShape;

SCRIPTING_CLASS(SplineTubeShape, ZuvEvovado::kZuvEvovadoNamespace, "SplineTubeShape",
                ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Behaviours/SplineTubeShape.members.inc"
}
