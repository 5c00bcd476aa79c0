// The math statics as members of the core module's value types: each gives what its math caller gives,
// and the ones the value types register are found and invoked through their class records as managed
// callers reach them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Runtime/Export/Tests/ExportTestEnvironment.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/Runtime.h"

namespace exporttests
{
namespace
{
using RazezAraruz::Matrix4x4;
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

template <class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Invokes the registered static method with the argument addresses and copies the boxed result out.
template <class R>
R InvokeStatic(scripting::ClassRecord* klass, const char* name, std::initializer_list<void*> arguments)
{
    scripting::MethodRecord* method = scripting::ClassFindMethod(
        klass, name, static_cast<int>(arguments.size()), scripting::kFindStaticOnly);
    EXPECT_NE(method, nullptr) << name;
    R result{};
    if (method == nullptr)
        return result;
    scripting::Object* box =
        scripting::RuntimeInvoke(method, nullptr, arguments.begin(), arguments.size(), nullptr);
    EXPECT_NE(box, nullptr) << name;
    if (box != nullptr)
        std::memcpy(&result, scripting::ObjectUnbox(box), sizeof(R));
    return result;
}

class ValueTypeStatics : public ExportTest
{
};

TEST_F(ValueTypeStatics, QuaternionStaticsMatchTheirCallers)
{
    const Quaternion a{0, 0, 0, 1};
    const float h = std::sqrt(0.5f);
    const Quaternion b{0, h, 0, h};
    Vector3 up{0, 1, 0};
    Vector3 forward{1, 0, 0};
    float t = 0.25f;
    float angle = 90.0f;
    Quaternion qa = a;
    Quaternion qb = b;
    scripting::ClassRecord* klass = scripting::ManagedClassOf<Quaternion>::Get();

    EXPECT_TRUE(SameBits(Quaternion::Slerp(a, b, t), RazezAraruz::math::Slerp(a, b, t)));
    EXPECT_TRUE(
        SameBits(InvokeStatic<Quaternion>(klass, "Slerp", {&qa, &qb, &t}), Quaternion::Slerp(a, b, t)));
    EXPECT_TRUE(SameBits(InvokeStatic<Quaternion>(klass, "Lerp", {&qa, &qb, &t}), Quaternion::Lerp(a, b, t)));
    EXPECT_TRUE(SameBits(InvokeStatic<Quaternion>(klass, "SlerpUnclamped", {&qa, &qb, &t}),
                         RazezAraruz::math::SlerpUnclamped(a, b, t)));
    EXPECT_TRUE(SameBits(InvokeStatic<Quaternion>(klass, "Inverse", {&qb}), RazezAraruz::math::Inverse(b)));
    EXPECT_TRUE(SameBits(InvokeStatic<Quaternion>(klass, "AngleAxis", {&angle, &up}),
                         RazezAraruz::math::AngleAxis(90, up)));
    EXPECT_TRUE(SameBits(InvokeStatic<Quaternion>(klass, "FromToRotation", {&up, &forward}),
                         RazezAraruz::math::FromToRotation(up, forward)));
    // The one-argument LookRotation looks up along +y.
    EXPECT_TRUE(SameBits(InvokeStatic<Quaternion>(klass, "LookRotation", {&forward}),
                         RazezAraruz::math::LookRotation(forward, up)));
    EXPECT_TRUE(SameBits(Quaternion::LookRotation(forward), Quaternion::LookRotation(forward, up)));
    const Vector3 euler{0.1f, 0.2f, 0.3f};
    EXPECT_TRUE(SameBits(Quaternion::Internal_ToEulerRad(Quaternion::Internal_FromEulerRad(euler)),
                         RazezAraruz::math::ToEulerRad(RazezAraruz::math::FromEulerRad(euler))));
}

TEST_F(ValueTypeStatics, VectorAndMatrixStaticsMatchTheirCallers)
{
    Vector3 a{1, 0, 0};
    Vector3 b{0, 0, 2};
    float t = 0.5f;
    EXPECT_TRUE(
        SameBits(InvokeStatic<Vector3>(scripting::ManagedClassOf<Vector3>::Get(), "Slerp", {&a, &b, &t}),
                 RazezAraruz::math::Slerp(a, b, t)));
    Vector3 normal{0, 0, 3};
    Vector3 tangent{1, 0, 1};
    Vector3 normal2 = normal;
    Vector3 tangent2 = tangent;
    Vector3::OrthoNormalize(normal, tangent);
    RazezAraruz::math::OrthoNormalize(normal2, tangent2);
    EXPECT_TRUE(SameBits(normal, normal2) && SameBits(tangent, tangent2));

    scripting::ClassRecord* matrix = scripting::ManagedClassOf<Matrix4x4>::Get();
    Vector3 position{1, 2, 3};
    Quaternion rotation{0, 0, 0, 1};
    Vector3 scale{2, 2, 2};
    const Matrix4x4 trs = InvokeStatic<Matrix4x4>(matrix, "TRS", {&position, &rotation, &scale});
    EXPECT_TRUE(SameBits(trs, RazezAraruz::math::TRS(position, rotation, scale)));
    EXPECT_EQ(trs.m03, 1.0f);
    EXPECT_EQ(trs.m00, 2.0f);
    Matrix4x4 copy = trs;
    EXPECT_TRUE(SameBits(InvokeStatic<Matrix4x4>(matrix, "Inverse", {&copy}), trs.get_inverse()));
    EXPECT_TRUE(SameBits(Matrix4x4::Inverse(trs), RazezAraruz::math::Inverse(trs)));
    float values[6] = {-1, 1, -2, 2, 0.5f, 10};
    EXPECT_TRUE(SameBits(
        InvokeStatic<Matrix4x4>(matrix, "Ortho",
                                {&values[0], &values[1], &values[2], &values[3], &values[4], &values[5]}),
        Matrix4x4::Ortho(-1, 1, -2, 2, 0.5f, 10)));
    const Matrix4x4 perspective = Matrix4x4::Perspective(60, 1.5f, 0.3f, 100);
    EXPECT_TRUE(SameBits(perspective, RazezAraruz::math::Perspective(60, 1.5f, 0.3f, 100)));
    const RazezAraruz::FrustumPlanes planes =
        Matrix4x4::Frustum(-1, 1, -2, 2, 0.5f, 10).get_decomposeProjection();
    EXPECT_NEAR(planes.left, -1, 1e-5f);
    EXPECT_NEAR(planes.top, 2, 1e-5f);
    EXPECT_NEAR(planes.zFar, 10, 1e-3f);
}
} // namespace
} // namespace exporttests
