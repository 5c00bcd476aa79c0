// Every ready-made shape builder, and the spline tube, with arguments from the bytes, on the level
// start. The only failures allowed are the managed exceptions the builders document (the overflow
// of a negative count, an argument or index failure); nothing may crash or hang, every index a
// built face holds lies inside its positions, and no model is left behind but the one returned
// (which is then destroyed).
//
// The bytes, read front to back (missing bytes read as 0):
//   the builder (u8, modulo 16), then its arguments in order: counts as signed bytes held to
//   -64 ... 64, refinements as a byte modulo 4, flags one bit each of a byte, floats as 16-bit
//   values / 97 (-32768 not a number, 32767 infinite), the plane's axis a byte modulo 8 (6 and 7
//   outside the six); the spline's knot count (u8 modulo 5) and each knot's position, handles and
//   twist angle.
//
// Seeds are made by our own writer: with SHAPES_SEED_DIR set, the target writes its seeds into
// that folder and exits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Shapes/PrimitiveFactory.h"
#include "Managed/ZuvEvovado/Shapes/SplineTube.h"
#include "Runtime/Logging/LogSystem.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"

namespace shapesfuzz
{
namespace
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::PrimitiveFactory;
using ZuvEvovado::SplineTube;

constexpr const char* kProgram = "fuzz_shapes";
// The switch in Build names cases 0 to 13 and leaves 14 and 15 to its default, so two of the
// sixteen values lead to the spline tube. Changing this number changes which builder a stored
// input reaches.
constexpr std::size_t kBuilders = 16;

// A forward-only cursor over the input, which it neither copies nor owns. The order of the reads
// is the input format: moving, adding or dropping a read in Build shifts the meaning of the bytes
// after it, and WriteSeeds has to change with it.
class Bytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
    std::uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    std::int32_t Count()
    {
        // The byte is reinterpreted as signed before it is clamped: 0xFE gives -2, 100 is cut to
        // 64 and 0x80 (-128) is raised to -64. The bound keeps the work asked of a builder small
        // while negative and zero counts still get through.
        const auto value = static_cast<std::int8_t>(Byte());
        return std::max<std::int32_t>(-64, std::min<std::int32_t>(64, value));
    }
    // Uses up a whole byte but looks at its lowest bit alone, so 2 reads as false and 3 as true.
    bool Flag() { return (Byte() & 1) != 0; }
    float Float()
    {
        // The low byte is read in a statement of its own, because the operands of | have no fixed
        // evaluation order. Bytes E5 01 give 0x01E5 = 485, which is 5.0 after the division.
        const auto low = Byte();
        const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (Byte() << 8)));
        // The two extreme values are taken out before the division, so the finite results run from
        // about -337.8 to 337.8.
        if (value == std::numeric_limits<std::int16_t>::min())
            return std::numeric_limits<float>::quiet_NaN();
        if (value == std::numeric_limits<std::int16_t>::max())
            return std::numeric_limits<float>::infinity();
        return static_cast<float>(value) / 97.0f;
    }
    // Braces evaluate their elements from left to right, so the three components are read in
    // order. A call with parentheses would leave that order open.
    Vector3 Point() { return Vector3{Float(), Float(), Float()}; }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    // Stops at m_Size, so reads past the end leave it in place and go on giving 0.
    std::size_t m_At = 0;
};

// Swallows the managed exception wrapper and nothing else; another C++ exception goes on up and
// ends the run. A variable the call was about to assign keeps its earlier value, which is why Run
// sets its pointers to null first.
template <class Call>
void Managed(Call&& call)
{
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
    }
}

// Arguments are read into locals first, and no builder call holds more than one read, because C++
// does not fix the order in which function arguments are evaluated. Without this, the same input
// could mean different things under different compilers. The result may be null.
EditableMesh* Build(Bytes& in)
{
    switch (in.Byte() % kBuilders)
    {
        case 0:
        {
            const float w = in.Float(), h = in.Float();
            const std::int32_t ws = in.Count(), hs = in.Count();
            return PrimitiveFactory::MakePlane(w, h, ws, hs,
                                               static_cast<ZuvEvovado::PlaneAxis>(in.Byte() % 8));
        }
        case 1:
            return PrimitiveFactory::MakePrism(in.Point());
        case 2:
        {
            const std::int32_t sides = in.Count();
            const float r = in.Float(), h = in.Float();
            const std::int32_t splits = in.Count(), group = in.Count();
            return PrimitiveFactory::MakeCylinder(sides, r, h, splits, group);
        }
        case 3:
        {
            const float r = in.Float(), h = in.Float();
            return PrimitiveFactory::MakeCone(r, h, in.Count());
        }
        case 4:
        {
            const float r = in.Float();
            const std::int32_t refinements = in.Byte() % 4;
            const bool weld = in.Flag(), lock = in.Flag();
            return PrimitiveFactory::MakeGeodesicSphere(r, refinements, weld, lock);
        }
        case 5:
        {
            const std::int32_t cross = in.Count(), sweep = in.Count();
            const float r = in.Float(), t = in.Float();
            const bool smooth = in.Flag();
            const float h = in.Float(), v = in.Float();
            return PrimitiveFactory::MakeTorus(cross, sweep, r, t, smooth, h, v, in.Flag());
        }
        case 6:
        {
            const float a = in.Float(), b = in.Float(), c = in.Float(), d = in.Float(), e = in.Float();
            return PrimitiveFactory::MakeDoorway(a, b, c, d, e);
        }
        case 7:
        {
            const float r = in.Float(), h = in.Float(), t = in.Float();
            const std::int32_t sides = in.Count();
            return PrimitiveFactory::MakeTube(r, h, t, sides, in.Count());
        }
        case 8:
        {
            const float angle = in.Float(), r = in.Float(), t = in.Float(), d = in.Float();
            const std::int32_t points = in.Count();
            // The five switches share this one byte, unlike Flag, which takes a byte for each. A
            // value of 5 sets the first and the third.
            const std::uint8_t flags = in.Byte();
            return PrimitiveFactory::MakeArch(angle, r, t, d, points, (flags & 1) != 0, (flags & 2) != 0,
                                              (flags & 4) != 0, (flags & 8) != 0, (flags & 16) != 0);
        }
        case 9:
        {
            const std::int32_t steps = in.Count();
            const float w = in.Float(), h = in.Float(), d = in.Float();
            const std::uint8_t flags = in.Byte();
            return PrimitiveFactory::MakeStairRun(steps, w, h, d, (flags & 1) != 0, (flags & 2) != 0,
                                                  (flags & 4) != 0);
        }
        case 10:
            // The cast lets through negative values and values above 13, the highest type the
            // seeds use, so the builder also meets types it may not know.
            return PrimitiveFactory::MakeShape(static_cast<ZuvEvovado::ShapeType>(in.Count()));
        case 11:
            return PrimitiveFactory::MakeCube(in.Point());
        case 12:
        {
            const Vector3 size = in.Point();
            const std::int32_t steps = in.Count();
            return PrimitiveFactory::MakeStairs(size, steps, in.Flag());
        }
        case 13:
        {
            const float w = in.Float(), h = in.Float(), r = in.Float(), c = in.Float();
            const std::int32_t steps = in.Count();
            return PrimitiveFactory::MakeCurvedStairs(w, h, r, c, steps, in.Flag());
        }
        default:
        {
            // Gives 0 to 4 knots, so the empty list and the single knot are tried too. Each knot
            // takes ten floats, or 20 bytes.
            const std::size_t count = in.Byte() % 5;
            std::vector<ZuvEvovado::SplineControlPoint> knots;
            for (std::size_t k = 0; k < count; ++k)
            {
                const Vector3 p = in.Point(), a = in.Point(), b = in.Point();
                knots.emplace_back(p, a, b, Quaternion::Euler(0.0f, 0.0f, in.Float()));
            }
            const float radius = in.Float();
            const std::int32_t samples = in.Count(), sides = in.Count();
            const bool closed = in.Flag(), smooth = in.Flag();
            EditableMesh* mesh = SplineTube::ExtrudeSpline(&knots, radius, samples, sides, closed, smooth);
            // A second call rebuilds the same component in place.
            if (mesh != nullptr && in.Flag())
            {
                // The call gets its own copy of the pointer, so a component swapped for another
                // would show up in the comparison with mesh.
                EditableMesh* again = mesh;
                SplineTube::ExtrudeSpline(&knots, radius * 0.5f, samples, sides + 1, closed, smooth, again);
                FuzzRequire(again == mesh);
            }
            return mesh;
        }
    }
}

void Start()
{
    // Installed before the engine starts, so that messages from the start itself meet the hook as
    // well.
    SetConsoleHook(&FuzzQuietConsole);
    levelfuzz::StartGameEngine(kProgram,
                               {ZuvEvovado::kZuvEvovadoFileName, RazezAraruz::kPhysicsModuleFileName});
}

void Run(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    EditableMesh* model = nullptr;
    // If Build throws, the assignment never happens and model stays null, so a refused call and a
    // null result both take the branch below.
    Managed([&] { model = Build(in); });
    if (!RazezAraruz::Object::op_Implicit(model))
    {
        // The engine lives on from one input to the next, so this count holds only if each run
        // clears away what it made. A half-built model left by a builder that threw is caught
        // here.
        scripting::Array* live =
            RazezAraruz::Object::FindObjectsOfType(RazezAraruz::Object::TypeOf(EditableMesh::ManagedClass()));
        FuzzRequire(live == nullptr || scripting::ArrayLength(live) == 0);
        return;
    }
    const auto& positions = model->Data().positions;
    // With 24 positions, the indices 0 to 23 pass. Faces without an index list are skipped. This
    // has to come before the model is destroyed, since positions refers to data inside it.
    for (const ZuvEvovado::MeshFace& face : model->Data().faces)
        if (face.Indexes() != nullptr)
            for (const std::int32_t index : *face.Indexes())
                FuzzRequire(index >= 0 && static_cast<std::size_t>(index) < positions.size());
    // Fetching the mesh may also end in a managed exception, in which case it stays null and there
    // is nothing to destroy.
    RazezAraruz::Mesh* mesh = nullptr;
    Managed([&] { mesh = ZuvEvovado::ModelledMesh::GetMesh(*model); });
    if (RazezAraruz::Object::op_Implicit(mesh))
        RazezAraruz::Object::DestroyImmediate(mesh);
    // The whole game object is destroyed, not just the component, and at once, because the count
    // that follows must already find it gone.
    RazezAraruz::Object::DestroyImmediate(model->get_gameObject());
    // Nothing else was left behind: no builder makes an object it does not return.
    scripting::Array* live =
        RazezAraruz::Object::FindObjectsOfType(RazezAraruz::Object::TypeOf(EditableMesh::ManagedClass()));
    FuzzRequire(live == nullptr || scripting::ArrayLength(live) == 0);
}

void Add(std::vector<std::uint8_t>& bytes, float value)
{
    // Rounds to the nearest step of 1/97 and stores the low byte first, as Float reads it: 5.0
    // becomes 485, bytes E5 01, and -180.0 becomes -17460, bytes CC BB. A value between steps
    // comes back slightly changed: 0.5 is stored as 49 and read as about 0.505.
    const auto v = static_cast<std::int16_t>(std::lround(value * 97.0f));
    bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}

// One seed per builder with the arguments of its shape type (or a plain call), and a closed
// three-knot spline tube rebuilt in place.
void WriteSeeds(const char* folder)
{
    std::vector<std::vector<std::uint8_t>> seeds;
    const auto seed = [&](std::uint8_t builder, std::initializer_list<std::uint8_t> bytes)
    {
        std::vector<std::uint8_t> s{builder};
        s.insert(s.end(), bytes.begin(), bytes.end());
        seeds.push_back(s);
    };
    // Read back as a 5 by 5 plane with counts 5 and 5 and axis 2, in the order in which case 0
    // takes them.
    std::vector<std::uint8_t> plane{0};
    Add(plane, 5.0f);
    Add(plane, 5.0f);
    plane.insert(plane.end(), {5, 5, 2});
    seeds.push_back(plane);
    // After the radius come two refinements, weld on and lock off.
    std::vector<std::uint8_t> sphere{4};
    Add(sphere, 0.5f);
    sphere.insert(sphere.end(), {2, 1, 0});
    seeds.push_back(sphere);
    std::vector<std::uint8_t> torus{5, 12, 16};
    Add(torus, 1.0f);
    Add(torus, 0.3f);
    torus.push_back(1);
    Add(torus, 360.0f);
    Add(torus, 360.0f);
    torus.push_back(0);
    seeds.push_back(torus);
    // Types 0 to 13 lie within the clamp of Count, so each arrives unchanged.
    for (std::uint8_t type = 0; type <= 13; ++type)
        seed(10, {type});
    std::vector<std::uint8_t> stairs{13};
    for (const float v : {2.0f, 2.5f, 2.0f, -180.0f})
        Add(stairs, v);
    stairs.insert(stairs.end(), {8, 1});
    seeds.push_back(stairs);
    // 15 falls to the default case of Build, and 3 is the knot count.
    std::vector<std::uint8_t> tube{15, 3};
    for (int k = 0; k < 3; ++k)
    {
        // 2.0944 radians is a third of a turn, so the knots stand evenly on a circle of radius 2.
        // The handles lie one unit to either side along the tangent: for k = 0 the knot is (2, 0,
        // 0) and its handles are (2, 0, -1) and (2, 0, 1). The twist grows by 30 per knot.
        const float a = 2.0944f * static_cast<float>(k);
        const float x = 2.0f * std::cos(a), z = 2.0f * std::sin(a);
        for (const float v : {x, 0.0f, z, x + std::sin(a), 0.0f, z - std::cos(a), x - std::sin(a), 0.0f,
                              z + std::cos(a), 30.0f * static_cast<float>(k)})
            Add(tube, v);
    }
    // Radius, then 6 samples, 8 sides, closed, smooth, and a last 1 that asks for the second call,
    // which runs with 9 sides and half the radius.
    Add(tube, 0.3f);
    tube.insert(tube.end(), {6, 8, 1, 1, 1});
    seeds.push_back(tube);
    for (std::size_t i = 0; i < seeds.size(); ++i)
        FuzzWriteSeedBytes(folder, static_cast<int>(i), seeds[i]);
}
} // namespace
} // namespace shapesfuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Comes before Start because writing seeds needs no engine, and the process exits once they
    // are written.
    FuzzWriteSeedsIfAsked("SHAPES_SEED_DIR", &shapesfuzz::WriteSeeds);
    shapesfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    shapesfuzz::Run(data, size);
    return 0;
}
