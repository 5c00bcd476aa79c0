// SubmeshRecord's reading of an engine submesh and its text form.
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
// Gives null for a value outside the five named ones, and ToText then prints the number instead.
const char* TopologyName(MeshTopology topology)
{
    // The record's own enumeration is turned into the engine's by number, and the constructor
    // casts the other way, so both must keep the same values.
    switch (static_cast<RazezAraruz::MeshTopology>(topology))
    {
        case RazezAraruz::MeshTopology::Triangles:
            return "Triangles";
        case RazezAraruz::MeshTopology::Quads:
            return "Quads";
        case RazezAraruz::MeshTopology::Lines:
            return "Lines";
        case RazezAraruz::MeshTopology::LineStrip:
            return "LineStrip";
        case RazezAraruz::MeshTopology::Points:
            return "Points";
    }
    return nullptr;
}
} // namespace

SubmeshRecord::SubmeshRecord(RazezAraruz::Mesh* mesh, std::int32_t submesh, MaterialId material)
    : m_Material(material)
{
    // The pointer is tested before the object's own validity check, and both failures raise the
    // same error before the mesh is read.
    if (mesh == nullptr || !RazezAraruz::Object::op_Implicit(mesh))
        RaiseMissingObject();
    scripting::Array* indexes = mesh->GetIndices(submesh, true);
    // With a null array the record keeps an empty index list, and the topology is still read.
    if (indexes != nullptr)
    {
        const std::size_t count = scripting::ArrayLength(indexes);
        const auto* data = scripting::ArrayData<std::int32_t>(indexes);
        // The indexes are copied, so the record does not depend on the managed array afterwards.
        m_Indexes.assign(data, data + count);
    }
    m_Topology = static_cast<MeshTopology>(mesh->GetTopology(submesh));
}

std::string SubmeshRecord::ToText() const
{
    std::string name = "no material";
    RazezAraruz::Object* object = RazezAraruz::Object::FindObjectFromInstanceID(m_Material);
    // The order matters: the object must pass the validity check before its class is read. An ID
    // that finds nothing, or finds something other than a material, leaves the text at "no
    // material".
    if (m_Material != kNoMaterial && RazezAraruz::Object::op_Implicit(object) &&
        scripting::ClassIsSubclassOf(scripting::ObjectGetClass(object), RazezAraruz::Material::ManagedClass(), false))
    {
        name.clear();
        // A material with a null name is shown as two quotes with nothing between them.
        if (scripting::String* text = object->get_name())
            scripting::StringToUtf8(text, name);
        name = "'" + name + "'";
    }
    const char* topology = TopologyName(m_Topology);
    // Six indexes of a triangle submesh whose material is named Brick give "Submesh of 'Brick',
    // Triangles, 6 indexes".
    return "Submesh of " + name + ", " +
           (topology != nullptr ? std::string(topology) : std::to_string(static_cast<std::int32_t>(m_Topology))) +
           ", " + std::to_string(m_Indexes.size()) + " indexes";
}
} // namespace ZuvEvovado
