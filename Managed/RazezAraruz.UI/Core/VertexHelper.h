#pragma once
// The vertex helper ("RazezAraruz.UI.VertexHelper"): the scratch geometry into which graphics
// describe themselves and which mesh effects rewrite. Eight parallel vertex streams (positions,
// colours, uv0 to uv3, normals, tangents; vertex i is entry i of each) and the triangle indices of
// sub-mesh 0, all lists taken from ListPool on construction and given back by Dispose (a disposed
// helper must not be used again). FillMesh uploads it; a helper with 65,000 vertices or more raises
// ArgumentException and leaves the mesh cleared.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::UI
{
// The most vertices a helper uploads into a mesh.
inline constexpr std::int32_t kMaxUIMeshVertices = 64999;

struct VertexHelperStatics
{
    Vector3 s_DefaultNormal;
    Vector4 s_DefaultTangent;
};

struct VertexHelper : scripting::Object
{
    SCRIPTING_OBJECT(VertexHelper, scripting::Object)

    static VertexHelper* New();
    // The mesh's channels appended as the mesh returns them; a missing channel leaves that stream
    // shorter than the others.
    static VertexHelper* NewFromMesh(Mesh* mesh);
    void ConstructFromMesh(Mesh* mesh);

    static Vector3 DefaultNormal();
    static Vector4 DefaultTangent();

    // An index outside the streams raises the list's index error.
    void PopulateUIVertex(UIVertex& vertex, std::int32_t i);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    // Four vertices as the three-argument AddVert adds them (one colour, the default normal and
    // tangent, zero uv1 to uv3) and the quad's triangles (start, +1, +2) and (+2, +3, start), each
    // stream grown once for the four.
    void AddQuad(const Vector3 positions[4], Color32 color, const Vector2 uvs[4]);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/VertexHelper.members.inc"
};
} // namespace RazezAraruz::UI
