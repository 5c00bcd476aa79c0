// Samples.ShapeGallery: every shape of the modelling package's factory in a grid (see
// SampleShapeGallery.h).
#include "Managed/Samples/Modelling/SampleShapeGallery.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Samples/Samples.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Shapes/PrimitiveFactory.h"
#include "Managed/ZuvEvovado/Shapes/SplineTube.h"
#include "Managed/ZuvEvovado/Topology/SmoothGrouping.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
using RA::Vector3;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::ModelledMesh;
using ZuvEvovado::PrimitiveFactory;

// Applies to the shape before it is turned, so the turned outline can be wider than this.
// PlaceInCell divides it by the measured extent to get the scale.
constexpr float kCell = 2.2f;       // the largest extent a shape is scaled to
constexpr float kColumnStep = 2.9f; // grid spacing
constexpr float kRowStep = 3.6f;

// The name is converted only after both the object test and the null test pass; otherwise the
// result is an empty string.
std::string NameOf(RA::Object* object)
{
    std::string name;
    if (RA::Object::op_Implicit(object))
        if (scripting::String* text = object->get_name())
            scripting::StringToUtf8(text, name);
    return name;
}

// The pointers refer to the model's own faces, not to copies, so collect them again after any step
// that may rebuild the face list. Finish does so itself instead of taking the list used for
// smoothing.
std::vector<MeshFace*> AllFaces(EditableMesh& model)
{
    std::vector<MeshFace*> faces;
    for (MeshFace& face : model.Faces())
        faces.push_back(&face);
    return faces;
}

// Scales the shape so its largest extent is one cell, turns it, and centres it on grid cell `slot`.
void PlaceInCell(EditableMesh& model, std::int32_t slot)
{
    const std::vector<Vector3>& positions = model.Data().positions;
    Vector3 low{0.0f, 0.0f, 0.0f};
    Vector3 high{0.0f, 0.0f, 0.0f};
    if (!positions.empty())
    {
        // Seeding from the first position keeps the origin out of the bounds: a shape spanning x 1
        // to 3 would otherwise measure 3 wide instead of 2.
        low = high = positions.front();
        for (const Vector3 p : positions)
        {
            low = Vector3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = Vector3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    }
    // The 0.01 floor prevents a division by zero for a model with no positions or with all of them
    // at one point. A shape of 1 x 2 x 0.5 has extent 2 and scale 1.1, and becomes 1.1 x 2.2 x
    // 0.55.
    const float extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z, 0.01f});
    const float scale = kCell / extent;
    const Vector3 middle = (low + high) * 0.5f;
    const RA::Quaternion turn = RA::Quaternion::Euler(-25.0f, 35.0f, 0.0f);
    // Slots fill rows of four from the top left, centred on the origin. Slot 0 gives column -1.5
    // and row 1.5, so cell (-4.35, 5.4); slot 14 gives 0.5 and -1.5, so cell (1.45, -5.4). The
    // integer division is what selects the row.
    const float column = static_cast<float>(slot % 4) - 1.5f;
    const float row = 1.5f - static_cast<float>(slot / 4);
    const Vector3 cell{column * kColumnStep, row * kRowStep, 0.0f};
    RA::Transform* transform = model.get_gameObject()->get_transform();
    transform->set_localScale(Vector3{scale, scale, scale});
    transform->set_rotation(turn);
    // The bounds' middle lands on the cell's centre.
    transform->set_position(cell - turn * (middle * scale));
}

void Report(EditableMesh& model, const std::string& name)
{
    const std::string line = "ShapeGallery " + name + " positions " +
                             std::to_string(model.Data().positions.size()) + " faces " +
                             std::to_string(ModelConstruction::CountFaces(model));
    RA::Debug::Log(scripting::StringNew(line.c_str()));
}

// Materials are set on the faces before the engine mesh is built, so the build starts from the
// final assignment. Any change to the faces, such as smoothing, belongs before this call.
void Finish(EditableMesh& model, ZuvEvovado::MaterialId material)
{
    const std::vector<MeshFace*> faces = AllFaces(model);
    ModelConstruction::AssignFaceMaterial(faces, material);
    ModelledMesh::BuildEngineMesh(model);
    ModelledMesh::UpdateMeshData(model, ZuvEvovado::MeshDataSteps::AllSteps);
}
} // namespace

void ShapeGallery::Start()
{
    // An unset material gives kNoMaterial, and GetInstanceID is not called on it.
    const ZuvEvovado::MaterialId id =
        RA::Object::op_Implicit(material) ? material->GetInstanceID() : ZuvEvovado::kNoMaterial;
    // The type number doubles as the grid slot, so these shapes take slots 0 to 13 and the tube
    // takes 14.
    for (std::int32_t type = 0; type <= 13; ++type)
    {
        EditableMesh* model = PrimitiveFactory::MakeShape(static_cast<ZuvEvovado::ShapeType>(type));
        if (type == static_cast<std::int32_t>(ZuvEvovado::ShapeType::Torus) ||
            type == static_cast<std::int32_t>(ZuvEvovado::ShapeType::Cylinder))
        {
            const std::vector<MeshFace*> faces = AllFaces(*model);
            ZuvEvovado::SmoothGrouping::SmoothFacesByAngle(*model, faces, 30.0f, nullptr);
        }
        Finish(*model, id);
        PlaceInCell(*model, type);
        Report(*model, NameOf(model->get_gameObject()));
    }

    // A closed loop of three knots, rising and falling, each turned a little further.
    std::vector<ZuvEvovado::SplineControlPoint> knots;
    for (std::int32_t k = 0; k < 3; ++k)
    {
        const float angle = 120.0f * static_cast<float>(k);
        const RA::Quaternion about = RA::Quaternion::Euler(0.0f, angle, 0.0f);
        // The tangent is at right angles to the radius, so the handles lie along the loop. For k =
        // 0 the knot is (1.6, 0, 0) with handles at (1.6, 0, 1.3) and (1.6, 0, -1.3); the other
        // two are turned by 120 and 240 degrees, and the middle one is raised by 0.6.
        const Vector3 position = about * Vector3{1.6f, k == 1 ? 0.6f : 0.0f, 0.0f};
        const Vector3 tangent = about * Vector3{0.0f, 0.0f, -1.3f};
        knots.emplace_back(position, position - tangent, position + tangent,
                           RA::Quaternion::Euler(0.0f, 0.0f, 30.0f * static_cast<float>(k)));
    }
    // A null result leaves slot 14 empty and logs no tube line.
    if (EditableMesh* tube = ZuvEvovado::SplineTube::ExtrudeSpline(&knots, 0.3f, 12, 10, true, true))
    {
        Finish(*tube, id);
        PlaceInCell(*tube, 14);
        tube->get_gameObject()->set_name(scripting::StringNew("SplineTube"));
        Report(*tube, "SplineTube");
    }
}

// The same member list is expanded once here for the definitions and once below for the
// registration, so a member added to it reaches both.
#define SCRIPTING_MEMBERS_DEFINE ShapeGallery
#include "Managed/Samples/Modelling/ShapeGallery.members.inc"
} // namespace Samples

using Samples::ShapeGallery;

SCRIPTING_CLASS(ShapeGallery, Samples::kSamplesNamespace, "ShapeGallery", Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Modelling/ShapeGallery.members.inc"
}
