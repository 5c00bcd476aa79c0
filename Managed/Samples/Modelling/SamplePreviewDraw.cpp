// Samples.PreviewDraw: a preview mesh built from vertex records and drawn at once (see
// SamplePreviewDraw.h).
#include "Managed/Samples/Modelling/SamplePreviewDraw.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Samples/Samples.h"
#include "Managed/ZuvEvovado/Behaviours/ImmediateRenderable.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ModelVertex.h"
#include "Managed/ZuvEvovado/Support/TextParsing.h"
#include "Managed/ZuvEvovado/Support/VersionInfo.h"
#include "Managed/ZuvEvovado/Uvs/UVFitting.h"
#include "Managed/ZuvEvovado/Uvs/UVProjection.h"
#include "Managed/ZuvEvovado/Vertices/VertexTransfer.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
using ZuvEvovado::ModelVertex;

void Log(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(line.c_str()));
}

// The flags mark which attributes a record holds. The texture coordinate is flagged here although
// its value arrives later, when BuildPreview stores the fitted coordinates without touching any
// flag.
ModelVertex Corner(float x, float y, RA::Color color)
{
    ModelVertex v;
    v.position = {x, y, 0.0f};
    v.positionPresent = true;
    v.color = color;
    v.colorPresent = true;
    v.texcoord0Present = true;
    return v;
}

// Ring order: corner, midpoint, corner, ... then the centre; a fan of eight triangles about it, in
// two submeshes.
RA::Mesh* BuildPreview(RA::Mesh* mesh)
{
    // The corners run bottom left, top left, top right, bottom right, which is clockwise when seen
    // from negative z. The triangle indices below follow this direction.
    const ModelVertex corners[4] = {Corner(-1, -1, {1, 1, 1, 1}), Corner(-1, 1, {1, 0.85f, 0.6f, 1}),
                                    Corner(1, 1, {0.7f, 0.9f, 1, 1}), Corner(1, -1, {0.8f, 1, 0.7f, 1})};
    std::vector<ModelVertex> records;
    for (int i = 0; i < 4; ++i)
    {
        // Corners land on even indices and midpoints on odd ones. The modulo closes the ring, so
        // the last midpoint lies between corner 3 and corner 0.
        records.push_back(corners[i]);
        // Pulled in a little so that the outline shows the midpoints.
        ModelVertex mid = ModelVertex::Blend(corners[i], corners[(i + 1) % 4], 0.5f);
        // The midpoint between (-1, -1) and (-1, 1) is (-1, 0), which becomes (-0.8, 0).
        mid.position = mid.position * 0.8f;
        records.push_back(mid);
    }
    // The mean is taken over the eight ring records before the result is appended, so the centre
    // does not count itself. It becomes record 8, at the origin because the ring is symmetric.
    records.push_back(ModelVertex::Mean(records));

    std::vector<RA::Vector3> positions;
    for (const ModelVertex& v : records)
        positions.push_back(v.position);
    std::vector<RA::Vector2> uvs = ZuvEvovado::UVProjection::ProjectOntoPlane(positions, RA::Vector3{0, 0, -1});
    // Lists all nine records, so the scale, rotation and anchor apply to the fan as one piece and
    // not to each triangle.
    std::vector<std::int32_t> all;
    for (std::size_t i = 0; i < records.size(); ++i)
        all.push_back(static_cast<std::int32_t>(i));
    ZuvEvovado::FaceUvSettings settings;
    settings.scale = {2.0f, 2.0f};
    settings.rotation = 45.0f;
    settings.anchor = ZuvEvovado::Anchor::MiddleCenter;
    ZuvEvovado::UVFitting::ApplyUVTransform(uvs, all, settings);
    // The coordinates are in the same order as the records they were projected from. They must be
    // stored before ApplyToMesh passes the records to the mesh.
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].texcoord0 = uvs[i];

    ZuvEvovado::ApplyToMesh(mesh, records);
    // Two submeshes of four triangles each, so that the frame shows every submesh drawn.
    mesh->set_subMeshCount(2);
    // The submesh count is already set to 2, so both halves name an existing submesh when
    // SetTriangles is called.
    for (std::int32_t half = 0; half < 2; ++half)
    {
        scripting::Array* indices =
            scripting::collections::NewStorage(scripting::ManagedClassOf<std::int32_t>::Get(), 12);
        std::int32_t* out = scripting::ArrayData<std::int32_t>(indices);
        for (std::int32_t t = 0; t < 4; ++t)
        {
            // Half 0 covers rim points 0 to 3 and half 1 covers 4 to 7. The last triangle is 8, 7,
            // 0, where the modulo joins the rim's end to its start instead of reaching the
            // centre's index 8.
            const std::int32_t i = half * 4 + t;
            out[t * 3] = 8;
            out[t * 3 + 1] = i;
            out[t * 3 + 2] = (i + 1) % 8;
        }
        mesh->SetTriangles(indices, half);
    }
    return mesh;
}
} // namespace

void PreviewDraw::Start()
{
    ZuvEvovado::VersionInfo version;
    // The version and colour checks affect nothing but the log; the preview is built whether they
    // parse or not.
    if (ZuvEvovado::VersionInfo::TryParseVersion("1.2.3-beta.4", version))
        Log("PreviewDraw version " + version.FormatVersion("M.m.p"));
    else
        Log("PreviewDraw version unreadable");
    RA::Color colour;
    if (ZuvEvovado::TextParsing::TryParseColor("RGBA(1.000, 0.500, 0.000, 1.000)", colour))
        Log(FormatText("PreviewDraw colour %g %g %g %g", static_cast<double>(colour.r), static_cast<double>(colour.g),
                       static_cast<double>(colour.b), static_cast<double>(colour.a)));
    else
        Log("PreviewDraw colour unreadable");

    m_Preview = ZuvEvovado::ImmediateRenderable::CreateEmpty();
    // Fills the mesh that the new renderable already holds, so the returned pointer is not needed.
    BuildPreview(m_Preview->mesh);
    m_Preview->material = material;
    // Without a placement object the renderable keeps the transform value that CreateEmpty gave
    // it.
    if (RA::Object::op_Implicit(placement))
        m_Preview->transform = placement->get_transform();
}

void PreviewDraw::OnRenderObject()
{
    // The test covers a call that comes before Start has made the preview or after OnDestroy has
    // cleared it.
    if (RA::Object::op_Implicit(m_Preview))
        m_Preview->Render();
}

void PreviewDraw::OnDestroy()
{
    if (RA::Object::op_Implicit(m_Preview))
        ZuvEvovado::ImmediateRenderable::DestroyRenderable(m_Preview);
    // Clearing the field makes a later render callback or a second destroy do nothing.
    m_Preview = nullptr;
}

#define SCRIPTING_MEMBERS_DEFINE PreviewDraw
#include "Managed/Samples/Modelling/PreviewDraw.members.inc"
} // namespace Samples

using Samples::PreviewDraw;

// The member list in this body registers the same members that the header declares and the include
// above defines.
SCRIPTING_CLASS(PreviewDraw, Samples::kSamplesNamespace, "PreviewDraw", Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Modelling/PreviewDraw.members.inc"
}
