// The math statics as members of the core module's value types: each gives what its math caller gives,
// and the ones the value types register are found and invoked through their class records as managed
// callers reach them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Matrix4x4;
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

// Compares the stored bytes, which is stricter than comparing floats: 0.0 and -0.0 differ, while a
// NaN equals the same NaN. It suits checks that two routes run the same computation, not checks
// against values worked out by hand.
template <class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Invokes the registered static method with the argument addresses and copies the boxed result out.
template <class R>
R InvokeStatic(scripting::ClassRecord* klass, const char* name, std::initializer_list<void*> arguments)
{
    // The lookup goes by name and number of arguments, so a list of one address finds the
    // one-argument LookRotation. Instance members are left out.
    scripting::MethodRecord* method = scripting::ClassFindMethod(
        klass, name, static_cast<int>(arguments.size()), scripting::kFindStaticOnly);
    EXPECT_NE(method, nullptr) << name;
    // Value-initialised, so a method that isn't found or a missing result gives zeros and a
    // recorded failure, not a crash.
    R result{};
    if (method == nullptr)
        return result;
    // A static method has no receiver, hence the first null. The arguments are addresses of
    // values, which must outlive the call and have the types the method declares, as nothing here
    // checks them.
    scripting::Object* box =
        scripting::RuntimeInvoke(method, nullptr, arguments.begin(), arguments.size(), nullptr);
    EXPECT_NE(box, nullptr) << name;
    // Copies sizeof(R) bytes out of the box, so R must be exactly the method's return type.
    if (box != nullptr)
        std::memcpy(&result, scripting::ObjectUnbox(box), sizeof(R));
    return result;
}

// Adds nothing to the domain fixture, because the statics work on plain values and need no engine
// objects. Tests that need a real transform use ValueTypeRoundTrip.
class ValueTypeStatics : public DomainTest
{
};

TEST_F(ValueTypeStatics, QuaternionStaticsMatchTheirCallers)
{
    // The identity and a quarter turn about y: the blends between them give neither end at a
    // weight of 0.25.
    const Quaternion a{0, 0, 0, 1};
    const float h = std::sqrt(0.5f);
    const Quaternion b{0, h, 0, h};
    Vector3 up{0, 1, 0};
    Vector3 forward{1, 0, 0};
    float t = 0.25f;
    float angle = 90.0f;
    // The invoke list holds void pointers to non-const data, so the const inputs are copied for
    // it.
    Quaternion qa = a;
    Quaternion qb = b;
    scripting::ClassRecord* klass = scripting::ManagedClassOf<Quaternion>::Get();

    EXPECT_TRUE(SameBits(Quaternion::Slerp(a, b, t), RazezAraruz::math::Slerp(a, b, t)));
    // Checks the registered method against the member, which the line above has tied to the math
    // function, so all three agree.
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
    // The round trip through a quaternion may differ from the input by rounding, so it is compared
    // with the same round trip in the math functions and not with the angles themselves.
    EXPECT_TRUE(SameBits(Quaternion::Internal_ToEulerRad(Quaternion::Internal_FromEulerRad(euler)),
                         RazezAraruz::math::ToEulerRad(RazezAraruz::math::FromEulerRad(euler))));
}

TEST_F(ValueTypeStatics, VectorAndMatrixStaticsMatchTheirCallers)
{
    // The two vectors differ in length as well as direction, so the blend has to handle both.
    Vector3 a{1, 0, 0};
    Vector3 b{0, 0, 2};
    float t = 0.5f;
    EXPECT_TRUE(
        SameBits(InvokeStatic<Vector3>(scripting::ManagedClassOf<Vector3>::Get(), "Slerp", {&a, &b, &t}),
                 RazezAraruz::math::Slerp(a, b, t)));
    // The normal has length 3 and the tangent isn't perpendicular to it, so both have something to
    // be corrected.
    Vector3 normal{0, 0, 3};
    Vector3 tangent{1, 0, 1};
    // OrthoNormalize changes its arguments in place, so the second pair must be copied before the
    // first call.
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
    // Two entries are also checked by hand: m03 is the x translation, and m00 is the plain x scale
    // because the rotation is the identity.
    EXPECT_EQ(trs.m03, 1.0f);
    EXPECT_EQ(trs.m00, 2.0f);
    // trs is const, and the argument list needs a non-const address.
    Matrix4x4 copy = trs;
    EXPECT_TRUE(SameBits(InvokeStatic<Matrix4x4>(matrix, "Inverse", {&copy}), trs.get_inverse()));
    EXPECT_TRUE(SameBits(Matrix4x4::Inverse(trs), RazezAraruz::math::Inverse(trs)));
    // Each float is passed by its own address, so the order in this array must be the order of the
    // method's parameters.
    float values[6] = {-1, 1, -2, 2, 0.5f, 10};
    EXPECT_TRUE(SameBits(
        InvokeStatic<Matrix4x4>(matrix, "Ortho",
                                {&values[0], &values[1], &values[2], &values[3], &values[4], &values[5]}),
        Matrix4x4::Ortho(-1, 1, -2, 2, 0.5f, 10)));
    const Matrix4x4 perspective = Matrix4x4::Perspective(60, 1.5f, 0.3f, 100);
    EXPECT_TRUE(SameBits(perspective, RazezAraruz::math::Perspective(60, 1.5f, 0.3f, 100)));
    // Takes the planes back out of the finished matrix and expects the numbers it was built from:
    // left -1, top 2, far 10.
    const RazezAraruz::FrustumPlanes planes =
        Matrix4x4::Frustum(-1, 1, -2, 2, 0.5f, 10).get_decomposeProjection();
    EXPECT_NEAR(planes.left, -1, 1e-5f);
    EXPECT_NEAR(planes.top, 2, 1e-5f);
    // The far distance gets a wider tolerance than the side planes.
    EXPECT_NEAR(planes.zFar, 10, 1e-3f);
}
// Takes the expected value as a vector, and its default tolerance of 1e-5 is meant for results of
// a single operation.
void ExpectNear(const Vector3& actual, const Vector3& expected, float epsilon = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, epsilon);
    EXPECT_NEAR(actual.y, expected.y, epsilon);
    EXPECT_NEAR(actual.z, expected.z, epsilon);
}

// One rotation check: the point is turned by the Euler angles and must land on the rotated
// position.
struct EulerCase
{
    Vector3 degrees;
    Vector3 point;
    Vector3 rotated;
};

// The engine turns about z first, then x, then y.
TEST_F(ValueTypeStatics, EulerTurnsAboutZThenXThenY)
{
    // The cases with two angles fix the order. For {90, 90, 0}, the x turn carries +z to -y, which
    // the y turn leaves alone; with y first the point would end at +x. For {90, 0, 90}, the z turn
    // carries +x to +y, and the x turn then carries that to +z.
    const EulerCase cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},  {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},  {{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}}, {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const EulerCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.degrees.x << "," << c.degrees.y << "," << c.degrees.z);
        const Quaternion q = Quaternion::Euler(c.degrees);
        ExpectNear(q * c.point, c.rotated);
        // The overload with three floats must give exactly the same quaternion as the one taking a
        // vector.
        EXPECT_TRUE(SameBits(q, Quaternion::Euler(c.degrees.x, c.degrees.y, c.degrees.z)));
    }
    // Angle is in degrees too, and from the identity it returns the whole turn.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
}

TEST_F(ValueTypeStatics, EulerAnglesComeBackInDegreesWrappedIntoOneTurn)
{
    // Angles already inside one turn come back as they were, within rounding.
    ExpectNear(Quaternion::Euler(10, 20, 30).get_eulerAngles(), Vector3{10, 20, 30}, 1e-3f);
    // -90 + 360 = 270.
    ExpectNear(Quaternion::Euler(0, -90, 0).get_eulerAngles(), Vector3{0, 270, 0}, 1e-3f);
    // A ten-thousandth of a radian below zero is the edge: just above it stays negative, below wraps.
    const float kept = Quaternion::Euler(-0.0005f, 0, 0).get_eulerAngles().x;
    // 0.0005 degrees is about 0.0000087 radians, well inside the margin of 0.0001, so the value
    // stays slightly negative and doesn't jump to nearly 360.
    EXPECT_LT(kept, 0.0f);
    EXPECT_NEAR(kept, -0.0005f, 1e-4f);
    // 0.05 degrees is about 0.00087 radians, beyond the margin, so a full turn is added: 360 -
    // 0.05 = 359.95.
    EXPECT_NEAR(Quaternion::Euler(-0.05f, 0, 0).get_eulerAngles().x, 359.95f, 1e-3f);
}

// Gives the round-trip fixture wrappers for its two native types; any other type gets null.
ScriptingClassPtr ClassForRoundTripTypes(const RuntimeTypeRecord* type)
{
    if (type == Transform::GetClassRuntimeType())
        return RazezAraruz::Transform::ManagedClass();
    if (type == GameObject::GetClassRuntimeType())
        return RazezAraruz::GameObject::ManagedClass();
    return nullptr;
}

// A game object with its transform, wrapped as a script sees them.
class ValueTypeRoundTrip : public DomainTest
{
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(Component::RegisterClass("Core"));
        ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
        ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
        InitializeAllRuntimeTypes();
        CallRuntimeTypeInitializers();
        InstallScriptingObjectLinks();
        SetScriptingClassForRuntimeTypeLookup(&ClassForRoundTripTypes);
        // Created only after the types are initialised and the lookup is installed, since both
        // producing and wrapping an object depend on them.
        m_GameObject = static_cast<GameObject*>(ProduceObjectFromType(Object::GetClassRuntimeType(),
                                                                      GameObject::GetClassRuntimeType(), 0,
                                                                      kMemBaseObject, kCreateObjectDefault));
        m_Transform = static_cast<Transform*>(ProduceObjectFromType(Object::GetClassRuntimeType(),
                                                                    Transform::GetClassRuntimeType(), 0,
                                                                    kMemBaseObject, kCreateObjectDefault));
        // Stops before the pointers are used. Whatever was created is still cleaned up, because
        // TearDown runs even after a fatal failure in SetUp.
        ASSERT_NE(m_GameObject, nullptr);
        ASSERT_NE(m_Transform, nullptr);
        m_Transform->Reset();
        ASSERT_TRUE(GameObjectAddComponentInternal(*m_GameObject, m_Transform));
    }
    void TearDown() override
    {
        // SetUp may have stopped early, so either pointer can still be null. The transform goes
        // before the game object it is attached to, and both before the types and tables.
        if (m_Transform != nullptr)
            DeleteObjectInternal(m_Transform);
        if (m_GameObject != nullptr)
            DeleteObjectInternal(m_GameObject);
        CallRuntimeTypeCleanups();
        SetScriptingClassForRuntimeTypeLookup(nullptr);
        InstallScriptingObjectServices(nullptr);
        DestroyObjectTablesAndTypeRegistry();
        DomainTest::TearDown();
    }

    // Both start as null so that TearDown can tell what SetUp managed to create.
    GameObject* m_GameObject = nullptr;
    Transform* m_Transform = nullptr;
};

// Invokes the transform member found by name and parameter count as a script does, copying the boxed
// result into R.
template <class R>
R CallTransform(RazezAraruz::Transform* transform, const char* name, std::initializer_list<void*> arguments)
{
    // Only instance members are searched, by name and parameter count, so the argument list also
    // selects the overload.
    scripting::MethodRecord* method =
        scripting::ClassFindMethod(RazezAraruz::Transform::ManagedClass(), name,
                                   static_cast<int>(arguments.size()), scripting::kFindInstanceOnly);
    EXPECT_NE(method, nullptr) << name;
    R result{};
    if (method == nullptr)
        return result;
    // Collects a managed exception as a value, so that a failing call is reported with the
    // member's name.
    scripting::Exception* exception = nullptr;
    scripting::Object* box =
        scripting::RuntimeInvoke(method, transform, arguments.begin(), arguments.size(), &exception);
    EXPECT_EQ(exception, nullptr) << name;
    // A call without a result may give no box. R then keeps its zeros, which is why the setters
    // are called with int and their result is ignored.
    if (box != nullptr)
        std::memcpy(&result, scripting::ObjectUnbox(box), sizeof(R));
    return result;
}

TEST_F(ValueTypeRoundTrip, ATransformCallOfAScriptPassesTheValueTypesUnchanged)
{
    // Reaches the transform through its game object's wrapper, as a script would, and not by
    // wrapping the native transform directly.
    auto* wrapper = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(m_GameObject));
    ASSERT_NE(wrapper, nullptr);
    RazezAraruz::Transform* transform = wrapper->get_transform();
    ASSERT_NE(transform, nullptr);

    // The small z value would suffer if it were added to and taken from larger numbers on the way,
    // so a bitwise match shows that the position passes through unchanged.
    Vector3 position{1.5f, -2.25f, 1e-7f};
    CallTransform<int>(transform, "set_position", {&position});
    EXPECT_TRUE(SameBits(CallTransform<Vector3>(transform, "get_position", {}), position));
    // The transform has no parent, so the local position must equal the world position to the bit.
    EXPECT_TRUE(SameBits(transform->get_localPosition(), position));

    Quaternion rotation = Quaternion::Euler(10, 20, 30);
    CallTransform<int>(transform, "set_rotation", {&rotation});
    const Quaternion back = CallTransform<Quaternion>(transform, "get_rotation", {});
    // The rotation is compared by value and by angle, not by its bits as the position is.
    EXPECT_TRUE(back == rotation);
    EXPECT_NEAR(Quaternion::Angle(back, rotation), 0.0f, 1e-3f);

    Vector3 scale{2, 3, 4};
    CallTransform<int>(transform, "set_localScale", {&scale});
    EXPECT_TRUE(SameBits(CallTransform<Vector3>(transform, "get_localScale", {}), scale));

    // The matrix comes back column by column: the translation is column 3.
    const Matrix4x4 toWorld = CallTransform<Matrix4x4>(transform, "get_localToWorldMatrix", {});
    // The translation column ends in 1, as for any matrix that moves points without perspective.
    EXPECT_TRUE(SameBits(toWorld.GetColumn(3), RazezAraruz::Vector4{position.x, position.y, position.z, 1}));
    Vector3 local{1, -1, 2};
    const Vector3 world = CallTransform<Vector3>(transform, "TransformPoint", {&local});
    // The matrix and the transform's own method must place the same point alike. MultiplyPoint has
    // to agree as well, since the last row of this matrix has no perspective part.
    ExpectNear(toWorld.MultiplyPoint3x4(local), world, 1e-4f);
    ExpectNear(toWorld.MultiplyPoint(local), world, 1e-4f);
    // A vector takes scale and rotation but no translation, with the scale first: (1, -1, 2)
    // becomes (2, -3, 8) and is then rotated.
    ExpectNear(toWorld.MultiplyVector(local), rotation * Vector3::Scale(local, scale), 1e-4f);
    const Matrix4x4 toLocal = CallTransform<Matrix4x4>(transform, "get_worldToLocalMatrix", {});
    // The opposite matrix has to bring the world point back to where it started locally.
    ExpectNear(toLocal.MultiplyPoint3x4(world), local, 1e-4f);
    EXPECT_TRUE(toLocal * toWorld == Matrix4x4::get_identity());
}
} // namespace
} // namespace enginetests
