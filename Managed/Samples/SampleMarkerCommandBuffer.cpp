// Samples.MarkerCommandBuffer: a quad mesh made through the managed Mesh members and a command buffer
// recorded through the managed CommandBuffer and attached to the main camera, as a script would.
#include "Managed/Samples/SampleMarkerCommandBuffer.h"

#include <cstdint>
#include <cstring>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;

// Makes a managed array of elementClass and copies count values into it as raw bytes, so T must
// have the same size and layout as the managed element. A null from ArrayNew is passed on to the
// caller, and a count of 0 gives an empty array without asking for the address of element 0.
template <class T>
scripting::Array* ArrayOf(scripting::ClassRecord* elementClass, const T* values, std::size_t count)
{
    scripting::Array* array = scripting::ArrayNew(elementClass, static_cast<std::intptr_t>(count), nullptr);
    if (array != nullptr && count != 0)
        std::memcpy(scripting::ArrayElementAddress(array, 0), values, count * sizeof(T));
    return array;
}
} // namespace

RA::Mesh* MarkerCommandBuffer::BuildQuad(float edge)
{
    // Half the edge on each side of the origin centres the quad: an edge of 2 gives h = 1 and
    // corners from -1 to 1.
    const float h = edge * 0.5f;
    // Corner order is bottom left, bottom right, top left, top right. The normals, the uvs and the
    // triangle indices all rely on it, so reordering one means reordering the others.
    const RA::Vector3 vertices[] = {{-h, -h, 0}, {h, -h, 0}, {-h, h, 0}, {h, h, 0}};
    const RA::Vector3 normals[] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const RA::Vector2 uvs[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Clockwise as seen from -Z, where the quad faces.
    const std::int32_t triangles[] = {0, 2, 1, 2, 3, 1};

    auto* quad = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
    quad->Construct();
    quad->set_name(scripting::StringNew(kMarkerQuadName));
    // The vertices go in before the triangles, whose indices 0 to 3 refer to them.
    quad->set_vertices(ArrayOf(scripting::ManagedClassOf<RA::Vector3>::Get(), vertices, 4));
    quad->set_normals(ArrayOf(scripting::ManagedClassOf<RA::Vector3>::Get(), normals, 4));
    quad->set_uv(ArrayOf(scripting::ManagedClassOf<RA::Vector2>::Get(), uvs, 4));
    quad->set_triangles(ArrayOf(scripting::Int32Class(), triangles, 6));
    // Comes after the vertices are set, since the bounds are worked out from them.
    quad->RecalculateBounds();
    return quad;
}

void MarkerCommandBuffer::OnEnable()
{
    // A size of 0, below 0 or NaN fails the test and gives kMarkerDefaultSize, 1.
    const float edge = size > 0 ? size : kMarkerDefaultSize;
    m_Buffer = RA::Rendering::CommandBuffer::New();
    m_Buffer->set_name(scripting::StringNew(kMarkerBufferName));
    if (!RA::Object::op_Implicit(material))
    {
        RA::Debug::Log(scripting::StringNew(kMarkerNoMaterialText));
    }
    else
    {
        // Kept in m_Quad because this component owns the mesh and OnDisable has to destroy it.
        m_Quad = BuildQuad(edge);
        // The matrix is read once, at recording. Moving the transform later leaves the recorded
        // draw where it was until the component is enabled again.
        m_Buffer->DrawMesh(m_Quad, get_transform()->get_localToWorldMatrix(), material, 0, 0);
        RA::Debug::Log(
            scripting::StringNew(FormatText(kMarkerRecordedFormat, double(edge), kMarkerBufferName).c_str()));
    }
    RA::Camera* camera = RA::Camera::get_main();
    if (!RA::Object::op_Implicit(camera))
    {
        RA::Debug::Log(scripting::StringNew(kMarkerNoCameraText));
        return;
    }
    camera->AddCommandBuffer(static_cast<RA::Rendering::CameraEvent>(kMarkerCameraEvent), m_Buffer);
    // Remembered so that OnDisable detaches from this same camera, even if Camera.main answers
    // another one by then. It is set only once the buffer is attached.
    m_Camera = camera;
}

// Copes with each way OnEnable can end: without a material m_Quad is null, without a main camera
// m_Camera is null, and the matching step is skipped.
void MarkerCommandBuffer::OnDisable()
{
    // Detached first: the camera holds its own reference, which Dispose would not drop.
    if (m_Buffer != nullptr && RA::Object::op_Implicit(m_Camera))
        m_Camera->RemoveCommandBuffer(static_cast<RA::Rendering::CameraEvent>(kMarkerCameraEvent), m_Buffer);
    m_Camera = nullptr;
    if (m_Buffer != nullptr)
        m_Buffer->Dispose();
    m_Buffer = nullptr;
    if (RA::Object::op_Implicit(m_Quad))
        RA::Object::DestroyImmediate(m_Quad);
    m_Quad = nullptr;
}
#define SCRIPTING_MEMBERS_DEFINE MarkerCommandBuffer
#include "Managed/Samples/MarkerCommandBuffer.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::MarkerCommandBuffer, Samples::kSamplesNamespace,
                Samples::kMarkerCommandBufferClassName, Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/MarkerCommandBuffer.members.inc"
}
