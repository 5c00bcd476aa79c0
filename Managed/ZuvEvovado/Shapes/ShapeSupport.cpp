/*
 * Checks and small factories that the shape builders call on the way to a finished model. Counts
 * and positions are tested before any game object exists, and CreateNamed fixes the order: check,
 * construct, rename.
 */
#include "Managed/ZuvEvovado/Shapes/ShapeSupport.h"

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/RoundedPositionKey.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado::shapes
{
std::size_t CheckedCount(std::int64_t count)
{
    // The 64-bit parameter lets callers multiply counts without wrapping: 65536 * 65536 arrives as
    // 4294967296 and is refused here.
    if (count < 0 || count > std::numeric_limits<std::int32_t>::max())
        RaiseOverflow();
    return static_cast<std::size_t>(count);
}

void CheckPositions(std::span<const RazezAraruz::Vector3> positions)
{
    // The key is thrown away; Quantized is called only for the exception it raises.
    for (const RazezAraruz::Vector3 p : positions)
        (void)RoundedPositionKey::From(p).Quantized();
}

MaterialId DefaultMaterial()
{
    RazezAraruz::Material* material = StandardMaterials::DefaultMaterial();
    // A material that fails the engine's object test is never dereferenced.
    return RazezAraruz::Object::op_Implicit(material) ? material->GetInstanceID() : kNoMaterial;
}

MeshFace IndexFace(std::initializer_list<std::int32_t> indexes, MaterialId material)
{
    return MeshFace(std::make_shared<IndexList>(indexes), material);
}

void Rename(EditableMesh& model, const char* name)
{
    model.get_gameObject()->set_name(scripting::StringNew(name));
}

EditableMesh* CreateNamed(std::span<const RazezAraruz::Vector3> positions, std::vector<MeshFace>&& faces,
                          const char* name)
{
    CheckPositions(positions);
    EditableMesh* model = ModelConstruction::CreateFromPositionsAndFaces(positions, std::move(faces));
    Rename(*model, name);
    return model;
}
} // namespace ZuvEvovado::shapes
