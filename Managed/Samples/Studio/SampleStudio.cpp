// Samples.Studio: the modelling package's pieces in the realtime-GI room and its editing operations
// run on them (see SampleStudio.h).
#include "Managed/Samples/Studio/SampleStudio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/Samples/Samples.h"
#include "Managed/ZuvEvovado/Editing/ChildrenStash.h"
#include "Managed/ZuvEvovado/Editing/TriggerVolume.h"
#include "Managed/ZuvEvovado/Editing/VertexEditing.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Picking/RectPicker.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Settings/KeyBinding.h"
#include "Managed/ZuvEvovado/Settings/PreferenceStore.h"
#include "Managed/ZuvEvovado/Shapes/PrimitiveFactory.h"
#include "Managed/ZuvEvovado/Shapes/SplineTube.h"
#include "Managed/ZuvEvovado/Support/VersionInfo.h"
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

// The cube's top is lifted by this much in world space and snapped to this grid (moving axes only).
constexpr float kLift = 0.3f;
// A power of two, so it is exact as a float. It is also stored as the "snapStep" preference and
// compared with == when read back.
constexpr float kLiftStep = 0.25f;
// The picking band across the torus's centre on screen, in pixels (GUI units at scale 1).
constexpr float kPickHalfWidth = 110.0f;
// Half sizes: the full band is 220 by 80 pixels.
constexpr float kPickHalfHeight = 40.0f;

void Log(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(line.c_str()));
}

// Gives an empty string for a missing object or a missing name, so log lines can be built without
// checks at the call.
std::string NameOf(RA::Object* object)
{
    std::string name;
    if (RA::Object::op_Implicit(object))
        if (scripting::String* text = object->get_name())
            scripting::StringToUtf8(text, name);
    return name;
}

std::string Text(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

// The buffer holds the largest float at the two decimals used here: a sign, 39 digits, the point
// and two decimals make 43 characters. A longer text would be cut off, not overrun.
std::string Fixed(float value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
    return buffer;
}

const char* Bool(bool value)
{
    return value ? "True" : "False";
}

// The pointers refer to the model's own faces, so they hold only until its face list changes.
// Callers use them at once and do not keep them.
std::vector<MeshFace*> AllFaces(EditableMesh& model)
{
    std::vector<MeshFace*> faces;
    for (MeshFace& face : model.Faces())
        faces.push_back(&face);
    return faces;
}

// Asks the engine whether the object still exists, which is more than a null check: a destroyed
// model also counts as gone.
bool Alive(EditableMesh* model)
{
    return RA::Object::op_Implicit(model);
}

// Faces store a material by instance ID, so a missing material needs the reserved "none" value
// instead of a dereference.
ZuvEvovado::MaterialId IdOf(RA::Material* material)
{
    return RA::Object::op_Implicit(material) ? material->GetInstanceID() : ZuvEvovado::kNoMaterial;
}

// Gives every face the material, compiles the engine mesh and lets the renderer blend the room's
// light probes.
void Finish(EditableMesh& model, RA::Material* material)
{
    const std::vector<MeshFace*> faces = AllFaces(model);
    // The faces get their material before the build, so the engine mesh is made from the final
    // assignment; PaintPicked keeps the same order.
    ModelConstruction::AssignFaceMaterial(faces, IdOf(material));
    ModelledMesh::BuildEngineMesh(model);
    ModelledMesh::UpdateMeshData(model, ZuvEvovado::MeshDataSteps::AllSteps);
    if (auto* renderer = model.get_gameObject()->GetComponent<RA::MeshRenderer>())
        renderer->set_lightProbeUsage(RA::Rendering::LightProbeUsage::BlendProbes);
}

// Turns the piece and stands it on the floor with the middle of its turned bounds over `foot`.
void Place(EditableMesh& model, Vector3 foot, RA::Quaternion turn)
{
    // Starting from the opposite extremes lets the first point replace both limits on each axis.
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float high[3] = {-low[0], -low[1], -low[2]};
    for (const Vector3 p : model.Data().positions)
    {
        // Each point is turned before it is measured. Turning the corners of the unturned bounds
        // instead would give too large a box, and the piece would float above the floor.
        const Vector3 q = turn * p;
        const float c[3] = {q.x, q.y, q.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], c[axis]);
            high[axis] = std::max(high[axis], c[axis]);
        }
    }
    // Without points the limits would still hold the starting extremes and throw the piece far
    // away; zeros put its origin on `foot` instead.
    if (model.Data().positions.empty())
        low[0] = low[1] = low[2] = high[0] = high[1] = high[2] = 0.0f;
    RA::Transform* transform = model.get_gameObject()->get_transform();
    transform->set_rotation(turn);
    // Centres x and z but uses the lowest point for y. Turned heights from -0.25 to 0.25 over a
    // foot at 0 give y = 0.25; an x range from -0.1 to 0.5 over 1.05 gives x = 1.05 - 0.2 = 0.85.
    // Scale is not included, so this holds for pieces at scale one.
    transform->set_position(Vector3{foot.x - 0.5f * (low[0] + high[0]), foot.y - low[1],
                                    foot.z - 0.5f * (low[2] + high[2])});
}

void Report(EditableMesh& model)
{
    Log("Studio built " + NameOf(model.get_gameObject()) + " positions " +
        std::to_string(model.Data().positions.size()) + " faces " +
        std::to_string(ModelConstruction::CountFaces(model)));
}

void Name(EditableMesh& model, const char* name)
{
    model.get_gameObject()->set_name(scripting::StringNew(name));
}

// Builds the knots by turning one base knot in quarter steps, so position and tangent stay matched
// and the curve closes on itself.
EditableMesh* MakeTube()
{
    // A closed loop of four knots round the vertical axis, the far two a little higher.
    std::vector<ZuvEvovado::SplineControlPoint> knots;
    for (std::int32_t k = 0; k < 4; ++k)
    {
        // Knot 1, turned by 90 degrees, lands near (0, 0.25, -0.45), the direction in which knot
        // 0's tangent (0, 0, -0.28) points. The handles lie at equal distances on both sides of
        // each knot, so the curve passes through without a kink.
        const RA::Quaternion about = RA::Quaternion::Euler(0.0f, 90.0f * static_cast<float>(k), 0.0f);
        const Vector3 position = about * Vector3{0.45f, (k == 1 || k == 2) ? 0.25f : 0.0f, 0.0f};
        const Vector3 tangent = about * Vector3{0.0f, 0.0f, -0.28f};
        knots.emplace_back(position, position - tangent, position + tangent, RA::Quaternion::Euler(0.0f, 0.0f, 0.0f));
    }
    return ZuvEvovado::SplineTube::ExtrudeSpline(&knots, 0.09f, 10, 8, true, true);
}

// The indices of the face whose corners are all at the model's greatest local height.
std::vector<std::int32_t> TopFaceIndices(EditableMesh& model)
{
    const std::vector<Vector3>& positions = model.Data().positions;
    // Starts at the lowest float, so a model that lies wholly below zero still finds its real top.
    float top = -std::numeric_limits<float>::max();
    for (const Vector3 p : positions)
        top = std::max(top, p.y);
    for (MeshFace& face : model.Faces())
    {
        const std::span<const std::int32_t> corners = face.DistinctIndexes();
        // The emptiness test is needed because all_of is true for an empty range. The index test
        // guards the lookup after it. Heights are compared exactly, so this finds a flat top whose
        // corners share one stored height; a sloping face does not match.
        const bool atTop = !corners.empty() && std::all_of(corners.begin(), corners.end(), [&](std::int32_t i) {
            return i >= 0 && static_cast<std::size_t>(i) < positions.size() && positions[i].y == top;
        });
        if (atTop)
            return {corners.begin(), corners.end()};
    }
    // An empty result means no face qualified; LiftCubeTop must check for it before it reads the
    // first position.
    return {};
}

// Picks faces in a screen rectangle round the torus, gives them the paint material and rebuilds
// each model that was hit. The trigger cube is not in the list, so it is never painted.
void PaintPicked(Studio& studio, RA::Camera* camera)
{
    EditableMesh* const models[] = {studio.m_Stairs, studio.m_Torus, studio.m_Tube, studio.m_Cube};
    std::vector<EditableMesh*> live;
    // Pieces that could not be built, or were destroyed since, are left out before the picker sees
    // them.
    for (EditableMesh* model : models)
        if (Alive(model))
            live.push_back(model);
    if (!RA::Object::op_Implicit(camera) || !Alive(studio.m_Torus))
    {
        Log("Studio painted nothing: no camera or no torus");
        return;
    }
    const Vector3 centre = camera->WorldToScreenPoint(studio.m_Torus->get_transform()->get_position());
    RA::Rect rect{};
    rect.m_XMin = std::floor(centre.x - kPickHalfWidth);
    // Screen points count up from the bottom and the GUI rectangle counts down from the top, so y
    // is flipped. With 1080 pixels and a centre at 400 the top edge is 1080 - 400 - 40 = 640, and
    // the band runs to 720 round the flipped centre 680.
    rect.m_YMin = std::floor(static_cast<float>(camera->get_pixelHeight()) - centre.y - kPickHalfHeight);
    rect.m_Width = 2.0f * kPickHalfWidth;
    rect.m_Height = 2.0f * kPickHalfHeight;
    const ZuvEvovado::FacePicks picks =
        ZuvEvovado::RectPicker::RectFaces(camera, rect, live, ZuvEvovado::RectPicker::standardParams, 1.0f);
    std::size_t total = 0;
    std::string each;
    for (const auto& [model, faces] : picks.Entries())
    {
        // A model can be listed without any picked face; skipping it avoids a needless rebuild and
        // a "0" in the log line.
        if (faces.empty())
            continue;
        total += faces.size();
        // The first entry opens with a colon and later ones with a comma, for example ": Torus 9,
        // Cube 3".
        each += (each.empty() ? ": " : ", ") + NameOf(model->get_gameObject()) + " " + std::to_string(faces.size());
        const std::vector<MeshFace*> painted(faces.begin(), faces.end());
        ModelConstruction::AssignFaceMaterial(painted, IdOf(studio.paintMaterial));
        ModelledMesh::BuildEngineMesh(*model);
        ModelledMesh::UpdateMeshData(*model, ZuvEvovado::MeshDataSteps::AllSteps);
    }
    Log("Studio painted " + std::to_string(total) + " faces" + each);
}

// Moves the cube's top face and logs its height before and after. A missing cube is passed over
// without a line here, since Start already logs a piece it could not build.
void LiftCubeTop(Studio& studio)
{
    EditableMesh* cube = studio.m_Cube;
    if (!Alive(cube))
        return;
    const std::vector<std::int32_t> top = TopFaceIndices(*cube);
    if (top.empty())
    {
        Log("Studio found no top face on the cube");
        return;
    }
    const float before = ZuvEvovado::VertexEditing::WorldPositions(*cube, top).front().y;
    // The cube is 0.5 high and stands on the floor, so its top begins at 0.50. A lift of 0.3 on a
    // 0.25 grid brings it to 0.75, whether the offset or the height is what gets snapped.
    ZuvEvovado::VertexEditing::MoveVerticesWorld(*cube, top, Vector3{0.0f, kLift, 0.0f}, kLiftStep, true);
    // Only positions changed, while faces and materials are as before, so the mesh data is
    // refreshed without another BuildEngineMesh.
    ModelledMesh::UpdateMeshData(*cube, ZuvEvovado::MeshDataSteps::AllSteps);
    const float after = ZuvEvovado::VertexEditing::WorldPositions(*cube, top).front().y;
    Log("Studio lifted the cube's top from " + Fixed(before, 2) + " to " + Fixed(after, 2) + " (" +
        Fixed(kLift, 1) + " snapped to " + Fixed(kLiftStep, 2) + ")");
}

// Takes the torus's markers away and brings them back, counting the children at each stage so the
// log shows whether any were lost.
void StashAndRestore(Studio& studio)
{
    if (!Alive(studio.m_Torus))
        return;
    RA::Transform* torus = studio.m_Torus->get_transform();
    const std::int32_t before = torus->get_childCount();
    ZuvEvovado::ChildrenStash::StashChildren(torus);
    const std::int32_t left = torus->get_childCount();
    const bool restored = ZuvEvovado::ChildrenStash::RestoreChildren(torus);
    std::string names;
    // Lists the children in sibling order, so a restore that reordered them would show in the log.
    for (std::int32_t i = 0; i < torus->get_childCount(); ++i)
        names += (i == 0 ? "" : " ") + NameOf(torus->GetChild(i)->get_gameObject());
    // A second restore straight after the first shows the answer when the stash has already been
    // used. The names above are gathered before this call, but the restored count in the log line
    // is read after it.
    const bool again = ZuvEvovado::ChildrenStash::RestoreChildren(torus);
    Log("Studio stashed " + std::to_string(before) + " children of " + NameOf(torus->get_gameObject()) + " (" +
        std::to_string(left) + " left), restored " + (restored ? std::to_string(torus->get_childCount()) : "none") +
        ": " + names + ", again " + Bool(again));
}

// Turns the fifth piece into a trigger volume, then logs the collider and renderer state found on
// the object rather than what was asked for.
void SetUpTrigger(Studio& studio)
{
    if (!Alive(studio.m_Trigger))
        return;
    RA::GameObject* object = studio.m_Trigger->get_gameObject();
    auto* volume = object->AddComponent<ZuvEvovado::TriggerVolume>();
    if (volume == nullptr)
    {
        Log("Studio could not add a trigger volume");
        return;
    }
    // Set-up comes before the run-start step, so the state logged below is the one after both.
    volume->SetUpEntity();
    volume->OnRunStart();
    std::string kind = "none";
    bool convex = false;
    bool trigger = false;
    // A mesh collider is also a Collider, so the specific type must be asked for first; otherwise
    // it would be logged as a plain "Collider" and its convex flag never read.
    if (auto* mesh = object->GetComponent<RA::MeshCollider>())
    {
        kind = "MeshCollider";
        convex = mesh->get_convex();
        trigger = mesh->get_isTrigger();
    }
    else if (auto* collider = object->GetComponent<RA::Collider>())
    {
        kind = "Collider";
        trigger = collider->get_isTrigger();
    }
    // A missing renderer and a disabled one both log as False.
    auto* renderer = object->GetComponent<RA::MeshRenderer>();
    Log("Studio trigger volume " + kind + " convex " + Bool(convex) + " trigger " + Bool(trigger) + " renderer " +
        Bool(renderer != nullptr && renderer->get_enabled()));
}

// Stores one value of several kinds, passes the store through its serialization callbacks and
// checks what comes back. Key bindings and the version travel as text and are parsed again, which
// tests their text forms too.
void StoreAndRead(Studio& studio)
{
    using scripting::StringNew;
    ZuvEvovado::PreferenceStore* store = ZuvEvovado::PreferenceStore::New();
    if (store == nullptr)
        return;
    const RA::Color tint{0.9f, 0.4f, 0.1f, 1.0f};
    store->SetFloat(StringNew("snapStep"), kLiftStep);
    store->SetBool(StringNew("showGrid"), true);
    store->SetColor(StringNew("tint"), tint);
    store->SetString(StringNew("studioName"), StringNew("Studio"));
    store->SetMaterial(StringNew("paint"), studio.paintMaterial);

    std::vector<ZuvEvovado::KeyBinding> bindings = ZuvEvovado::KeyBinding::BuiltInKeyBindings();
    const std::string bindingText = ZuvEvovado::KeyBinding::KeyBindingsToText(bindings);
    store->SetString(StringNew("keyBindings"), StringNew(bindingText.c_str()));
    const ZuvEvovado::VersionInfo& version = ZuvEvovado::VersionInfo::kCurrentPackageVersion;
    store->SetString(StringNew("version"), StringNew(version.ToText().c_str()));

    // Written into the stored lists, every map emptied, then read back from the lists alone.
    store->OnBeforeSerialize();
    // The maps must be emptied between the two callbacks. Without this the reads below could be
    // answered from the old maps and prove nothing about the lists.
    store->Clear();
    store->OnAfterDeserialize();

    // The fallbacks here and below differ from the values stored above, so a lost number, flag,
    // colour or name shows as a mismatch.
    const float snap = store->GetFloat(StringNew("snapStep"), 0.0f);
    const bool grid = store->GetBool(StringNew("showGrid"), false);
    const RA::Color readTint = store->GetColor(StringNew("tint"), RA::Color{});
    const std::string name = Text(store->GetString(StringNew("studioName"), StringNew("")));
    RA::Material* paint = store->GetMaterial(StringNew("paint"), nullptr);
    // Exact float comparison is intended: the values are only stored and copied, never computed
    // with, so any difference means the round trip changed them. The material is compared by
    // pointer, as the same object is expected back.
    const bool restored = snap == kLiftStep && grid && readTint.r == tint.r && readTint.g == tint.g &&
                          readTint.b == tint.b && readTint.a == tint.a && name == "Studio" &&
                          paint == studio.paintMaterial;
    Log("Studio preferences snap " + Fixed(snap, 2) + " grid " + Bool(grid) + " tint " + Fixed(readTint.r, 2) +
        "," + Fixed(readTint.g, 2) + "," + Fixed(readTint.b, 2) + " name " + name + " material " +
        NameOf(paint) + ", lists restored " + Bool(restored));

    const std::string readBindings = Text(store->GetString(StringNew("keyBindings"), StringNew("")));
    const std::vector<ZuvEvovado::KeyBinding> parsed = ZuvEvovado::KeyBinding::ParseKeyBindings(readBindings);
    // Sizes are compared first, which keeps the index inside both lists; the loop then stops at
    // the first difference.
    bool same = parsed.size() == bindings.size();
    for (std::size_t i = 0; same && i < parsed.size(); ++i)
        same = parsed[i].action == bindings[i].action && parsed[i].description == bindings[i].description &&
               parsed[i].key == bindings[i].key && parsed[i].modifiers == bindings[i].modifiers;
    const std::int32_t found = ZuvEvovado::KeyBinding::FindKeyBinding(parsed, 104, 0);
    // A negative result means nothing was found, so it is tested before being used as an index.
    Log("Studio key bindings " + std::to_string(parsed.size()) + " round trip " + Bool(same) + ", key 104/0 -> " +
        std::to_string(found) + " (" + (found >= 0 ? parsed[static_cast<std::size_t>(found)].ToDisplayText() : "none") +
        ")");

    const std::string readVersion = Text(store->GetString(StringNew("version"), StringNew("")));
    ZuvEvovado::VersionInfo read;
    const bool parsedVersion = ZuvEvovado::VersionInfo::TryParseVersion(readVersion.c_str(), read);
    // The parse result is tested first, so `read` is compared only when it was really filled.
    Log("Studio version " + readVersion + " stored and read back equal " + Bool(parsedVersion && read.Equals(&version)));
    // The store is created in this function and not used after it, so it is destroyed at once
    // instead of being left as a loose engine object.
    RA::Object::DestroyImmediate(store);
}
} // namespace

// Builds the five pieces, then finishes and places each in one loop, and hangs the markers on the
// torus last. A piece that fails is logged and skipped, and the others are still built.
void Studio::Start()
{
    // Curved stairs in the back left corner, rising towards the back wall.
    m_Stairs = PrimitiveFactory::MakeCurvedStairs(0.45f, 1.1f, 0.35f, 150.0f, 8, true);
    // A smooth torus standing upright behind the middle, three markers under it.
    m_Torus = PrimitiveFactory::MakeTorus(12, 24, 0.42f, 0.14f, true, 360.0f, 360.0f, false);
    m_Tube = MakeTube();
    m_Cube = PrimitiveFactory::MakeCube(Vector3{0.5f, 0.5f, 0.5f});
    m_Trigger = PrimitiveFactory::MakeCube(Vector3{0.4f, 0.4f, 0.4f});
    // This array and the four after it are read with the same index, so a new piece needs an entry
    // at the same position in each.
    EditableMesh* const pieces[] = {m_Stairs, m_Torus, m_Tube, m_Cube, m_Trigger};
    const char* const names[] = {"CurvedStairs", "Torus", "SplineTube", "Cube", "TriggerVolume"};
    RA::Material* const materials[] = {stairsMaterial, torusMaterial, tubeMaterial, cubeMaterial, cubeMaterial};
    const Vector3 feet[] = {Vector3{-1.05f, 0.0f, 3.0f}, Vector3{0.45f, 0.0f, 3.1f}, Vector3{-0.6f, 0.0f, 1.4f},
                            Vector3{1.05f, 0.0f, 1.0f}, Vector3{-0.45f, 0.0f, 2.6f}};
    // The torus is tipped by 90 degrees about x to stand upright; Place measures the turned
    // points, so it still rests on the floor.
    const RA::Quaternion turns[] = {RA::Quaternion::Euler(0.0f, 200.0f, 0.0f), RA::Quaternion::Euler(90.0f, -25.0f, 0.0f),
                                    RA::Quaternion::Euler(0.0f, 15.0f, 0.0f), RA::Quaternion::Euler(0.0f, -20.0f, 0.0f),
                                    RA::Quaternion::Euler(0.0f, 0.0f, 0.0f)};
    for (std::size_t i = 0; i < std::size(pieces); ++i)
    {
        EditableMesh* piece = pieces[i];
        if (!Alive(piece))
        {
            Log(std::string("Studio could not build ") + names[i]);
            continue;
        }
        // The name is set first because Report logs it, and Place comes before Report so that the
        // line is written for a finished piece.
        Name(*piece, names[i]);
        Finish(*piece, materials[i]);
        Place(*piece, feet[i], turns[i]);
        Report(*piece);
    }
    if (Alive(m_Torus))
    {
        const char* const markers[] = {"Marker A", "Marker B", "Marker C"};
        RA::Transform* torus = m_Torus->get_transform();
        for (std::size_t i = 0; i < std::size(markers); ++i)
        {
            auto* marker = static_cast<RA::GameObject*>(scripting::ObjectNew(scripting::ManagedClassOf<RA::GameObject>::Get()));
            marker->ConstructWithName(scripting::StringNew(markers[i]));
            // Parented without keeping the world position, and before the local position is set,
            // so the offsets count from the torus.
            marker->get_transform()->SetParent(torus, false);
            // The three markers get local x values of -0.2, 0 and 0.2, along the torus's own
            // turned axis.
            marker->get_transform()->set_localPosition(Vector3{0.2f * static_cast<float>(i) - 0.2f, 0.0f, 0.0f});
        }
    }
}

// Waits for `editFrame`, then runs all the edits in a single Update.
void Studio::Update()
{
    // Compares with "less than" rather than for equality, so the edits still run if this object
    // first updates after that frame.
    if (m_Edited || RA::Time::get_frameCount() < editFrame)
        return;
    // Set before the edits, so an exception in one of them does not make them start again on every
    // later frame.
    m_Edited = true;
    // The camera is looked for on this same object. Without one only the painting is skipped, and
    // the remaining edits still run. Painting comes first, so the picker sees the cube before its
    // top is lifted.
    PaintPicked(*this, GetComponent<RA::Camera>());
    LiftCubeTop(*this);
    StashAndRestore(*this);
    SetUpTrigger(*this);
    StoreAndRead(*this);
}

// Defines the members listed in the shared member file; the class block below includes the same
// file again to register them, so both follow from one list.
#define SCRIPTING_MEMBERS_DEFINE Studio
#include "Managed/Samples/Studio/Studio.members.inc"
} // namespace Samples

using Samples::Studio;

SCRIPTING_CLASS(Studio, Samples::kSamplesNamespace, "Studio", Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Studio/Studio.members.inc"
}
