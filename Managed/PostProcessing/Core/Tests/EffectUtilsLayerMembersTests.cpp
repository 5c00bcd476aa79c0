// EffectUtils' members over the layer's types, reached through their managed registrations:
// LayerRunning and TemporalAaRunning against the layer's state, JitterProjection's context form
// against a double-precision frustum model, and its refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "Managed/PostProcessing/Core/EffectLayer.h"
#include "Managed/PostProcessing/Core/EffectUtilsLayerMembers.h"
#include "Managed/PostProcessing/Core/Tests/PostContextTest.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using RazezAraruz::Matrix4x4;
using RazezAraruz::Vector2;
using Vantorel::Post::AntialiasingMode;
using Vantorel::Post::EffectUtils;
using Vantorel::Post::PostProcessLayer;

// Finds a method by name and parameter count, so the count has to match the wanted form. Callers
// check for null, which means that no such method is registered.
scripting::MethodRecord* UtilsMethod(const char* name, int parameters)
{
    return scripting::ClassGetMethodFromName(EffectUtils::ManagedClass(), name, parameters);
}

// Adds a physics manager to the post-processing context and offers helpers that call EffectUtils
// through the scripting runtime, so the registrations are tested together with the code behind
// them.
class EffectUtilsLayerMembersTest : public posttests::PostContextTest
{
protected:
    void SetUp() override
    {
        PostContextTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function. Without this check the
        // setup would go on with an incomplete context.
        if (HasFatalFailure())
            return;
        m_Physics = NewManagerObject<PhysicsManager>();
        ASSERT_NE(m_Physics, nullptr);
        // Reset is done before the manager is placed in the context, so code that looks it up
        // there finds it already reset.
        m_Physics->Reset();
        SetManagerInContext(kManagerPhysicsManager, m_Physics);
    }
    void TearDown() override
    {
        // The volume manager is released between two frames: the first runs with it still present,
        // the second after it is gone. The physics manager leaves the context last, so it can
        // still be found during both frames and the base teardown.
        RunFrames(1);
        Vantorel::Post::EffectVolumeManager::ReleaseInstance();
        RunFrames(1);
        PostContextTest::TearDown();
        SetManagerInContext(kManagerPhysicsManager, nullptr);
    }
    // Calls the managed static `name` with one reference argument and answers its boolean result;
    // a raised exception fails the test.
    bool InvokeFlag(const char* name, scripting::Object* argument)
    {
        scripting::MethodRecord* method = UtilsMethod(name, 1);
        EXPECT_NE(method, nullptr) << name;
        // The expectation above only records a failure and carries on, so the null method needs
        // its own return. A fatal assertion cannot be used here because it returns no value.
        if (method == nullptr)
            return false;
        // A reference argument is passed as the object pointer itself. The instance given to the
        // call below is null because the methods are static.
        void* arguments[] = {argument};
        scripting::Exception* exception = nullptr;
        scripting::Object* result = scripting::RuntimeInvoke(method, nullptr, arguments, 1, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        EXPECT_NE(result, nullptr) << name;
        // The boolean comes back boxed. A null result has already been recorded as a failure and
        // must not be unboxed.
        return result != nullptr && *static_cast<bool*>(scripting::ObjectUnbox(result));
    }
    // Hands the exception to the caller instead of failing, because one test expects a raise. When
    // there is no result the input matrix comes back, so a caller must look at the exception to
    // tell a raise from an unmoved projection.
    Matrix4x4 InvokeJitter(scripting::Object* context, Matrix4x4 projection, Vector2 offset,
                           scripting::Exception** exception)
    {
        scripting::MethodRecord* method = UtilsMethod("JitterProjection", 3);
        EXPECT_NE(method, nullptr);
        if (method == nullptr)
            return projection;
        // The context goes in as a pointer to the object, while the two structs are passed by the
        // address of their values.
        void* arguments[] = {context, &projection, &offset};
        scripting::Object* result = scripting::RuntimeInvoke(method, nullptr, arguments, 3, exception);
        if (result == nullptr)
            return projection;
        return *static_cast<Matrix4x4*>(scripting::ObjectUnbox(result));
    }
    PostProcessLayer* NewLayer()
    {
        auto* object = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(NewGameObject("Camera")));
        auto* layer = object->AddComponent<PostProcessLayer>();
        EXPECT_NE(layer, nullptr);
        Track(layer);
        auto* native = static_cast<::MonoBehaviour*>(NativePtrFromManagedObject(layer));
        // The script object behind the component needs its own cleanup, since it is separate from
        // the tracked layer. An id of 0 refers to no object and is skipped.
        if (native != nullptr && native->GetScriptPPtr().GetInstanceID() != 0)
            DestroyAtTearDown(native->GetScriptPPtr().GetInstanceID());
        return layer;
    }

    PhysicsManager* m_Physics = nullptr;
};

TEST_F(EffectUtilsLayerMembersTest, TheLayerMembersAreStaticMembersOfEffectUtils)
{
    struct Row
    {
        const char* name;
        int parameters;
        scripting::ClassRecord* first;
    };
    const Row rows[] = {
        {"JitterProjection", 3, Vantorel::Post::EffectRenderContext::ManagedClass()},
        {"LayerRunning", 1, PostProcessLayer::ManagedClass()},
        {"TemporalAaRunning", 1, PostProcessLayer::ManagedClass()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        scripting::MethodRecord* method = UtilsMethod(row.name, row.parameters);
        ASSERT_NE(method, nullptr);
        // InvokeFlag and InvokeJitter pass no instance, which is valid only for static methods.
        EXPECT_NE(scripting::MethodGetFlags(method) & scripting::kMethodStatic, 0);
        EXPECT_EQ(scripting::MethodGetClass(method), EffectUtils::ManagedClass());
        // Name and count alone do not settle which form was found, so the class of the first
        // parameter is checked as well.
        const scripting::TypeRecord* first = scripting::MethodGetParamType(method, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(scripting::TypeGetClass(first), row.first);
    }
}

TEST_F(EffectUtilsLayerMembersTest, TheManagedRunningQueriesFollowTheLayer)
{
    // Null has to be answered with false and not with an exception, since InvokeFlag fails the
    // test on a raise.
    EXPECT_FALSE(InvokeFlag("LayerRunning", nullptr));
    EXPECT_FALSE(InvokeFlag("TemporalAaRunning", nullptr));
    PostProcessLayer* layer = NewLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->temporalAa, nullptr);
    // Support can differ between machines, so it is asked once and made part of the expected value
    // instead of being assumed.
    const bool supported = layer->temporalAa->IsSupported();
    struct Case
    {
        bool enabled;
        AntialiasingMode mode;
    };
    // Only an enabled layer in Temporal mode can answer true to the second query. For example, a
    // disabled Temporal layer gives false to both, and an enabled Fxaa layer gives true and then
    // false.
    const Case cases[] = {{true, AntialiasingMode::None},     {true, AntialiasingMode::Fxaa},
                          {true, AntialiasingMode::Temporal}, {false, AntialiasingMode::Temporal},
                          {false, AntialiasingMode::None},    {true, AntialiasingMode::Smaa}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " mode " << static_cast<int>(c.mode));
        layer->set_enabled(c.enabled);
        layer->antialiasing = c.mode;
        EXPECT_EQ(InvokeFlag("LayerRunning", layer), c.enabled);
        EXPECT_EQ(InvokeFlag("TemporalAaRunning", layer),
                  c.enabled && c.mode == AntialiasingMode::Temporal && supported);
    }
    // The layer is enabled before it is destroyed, so the false that follows cannot come from a
    // disabled layer.
    layer->set_enabled(true);
    RazezAraruz::Object::DestroyImmediate(layer);
    EXPECT_FALSE(InvokeFlag("LayerRunning", layer)) << "a destroyed layer is not running";
}

// The frustum matrix of planes (l, r, b, t, n, f), in double precision.
void FrustumModel(double l, double r, double b, double t, double n, double f, double out[4][4])
{
    // Clears everything first, because only seven of the sixteen entries are set below.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row][column] = 0.0;
    out[0][0] = 2.0 * n / (r - l);
    // Zero for a symmetric frustum. With l = -0.6 and r = 0.4 it is -0.2 / 1.0 = -0.2, so moving
    // both planes sideways shows up in this entry.
    out[0][2] = (r + l) / (r - l);
    out[1][1] = 2.0 * n / (t - b);
    out[1][2] = (t + b) / (t - b);
    out[2][2] = -(f + n) / (f - n);
    out[2][3] = -2.0 * f * n / (f - n);
    out[3][2] = -1.0;
}

// The matrix has named members only. The table gives them row and column indices, so the loops can
// compare it with the model.
float At(const Matrix4x4& m, int row, int column)
{
    const float values[4][4] = {{m.m00, m.m01, m.m02, m.m03},
                                {m.m10, m.m11, m.m12, m.m13},
                                {m.m20, m.m21, m.m22, m.m23},
                                {m.m30, m.m31, m.m32, m.m33}};
    return values[row][column];
}

TEST_F(EffectUtilsLayerMembersTest, JitterProjectionMovesTheFrustumByPixelsOfTheContextsScreen)
{
    // The planes are deliberately off centre, so the offset entries are not zero to begin with. l
    // and b are negative while r and t are positive, so the sums of absolute values used below
    // equal the full width 1.0 and height 0.8.
    const double l = -0.6, r = 0.4, b = -0.3, t = 0.5, n = 0.5, f = 100.0;
    const Matrix4x4 projection =
        Matrix4x4::Frustum(static_cast<float>(l), static_cast<float>(r), static_cast<float>(b),
                           static_cast<float>(t), static_cast<float>(n), static_cast<float>(f));
    struct Case
    {
        int width;
        int height;
        float ox;
        float oy;
    };
    // An ordinary screen, a single pixel where half a pixel is half the frustum, and a zero offset
    // that must leave the projection as it was.
    const Case cases[] = {{640, 360, 0.25f, -0.375f}, {1, 1, -0.5f, 0.5f}, {1920, 1080, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " by " << c.ox << ", " << c.oy);
        m_Context->screenWidth = c.width;
        m_Context->screenHeight = c.height;
        // Turns a pixel offset into a distance on the near plane. For 640 x 360, jx = 0.25 * 1.0 /
        // 640 = 0.000390625 and jy = -0.375 * 0.8 / 360, about -0.000833. For the single pixel
        // they are -0.5 and 0.4.
        const double jx = c.ox * (std::fabs(l) + std::fabs(r)) / c.width;
        const double jy = c.oy * (std::fabs(t) + std::fabs(b)) / c.height;
        double expected[4][4];
        // Opposite planes move by the same amount, so the width and height stay the same and only
        // entries [0][2] and [1][2] change. In the first case [0][2] grows by 2 * 0.000390625 /
        // 1.0 = 0.00078125.
        FrustumModel(l + jx, r + jx, b + jy, t + jy, n, f, expected);
        scripting::Exception* exception = nullptr;
        const Matrix4x4 moved = InvokeJitter(m_Context, projection, Vector2{c.ox, c.oy}, &exception);
        EXPECT_EQ(exception, nullptr);
        // The result is single precision and the model double, so the tolerance grows with the
        // expected value: an entry of -1.2 may differ by 2.2e-6.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(At(moved, row, column), expected[row][column],
                            1e-6 * (1.0 + std::fabs(expected[row][column])))
                    << "row " << row << " column " << column;
    }
}

TEST_F(EffectUtilsLayerMembersTest, JitterProjectionRefusesANullContextAndAScreenWithoutPixels)
{
    const Matrix4x4 projection = Matrix4x4::Frustum(-0.5f, 0.5f, -0.25f, 0.25f, 0.3f, 50.0f);
    scripting::Exception* exception = nullptr;
    (void)InvokeJitter(nullptr, projection, Vector2{0.5f, 0.5f}, &exception);
    ASSERT_NE(exception, nullptr) << "a null context raises";
    EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::NullReferenceException::ManagedClass());

    // Covers a zero width, a zero height and a negative width. The shift divides by these sizes,
    // so a zero would otherwise put infinities into the matrix.
    const int sizes[][2] = {{0, 360}, {640, 0}, {-4, 10}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        m_Context->screenWidth = size[0];
        m_Context->screenHeight = size[1];
        // Cleared each time because the variable still holds the exception from the null-context
        // call, which would make the check below fail.
        exception = nullptr;
        const Matrix4x4 same = InvokeJitter(m_Context, projection, Vector2{0.5f, -0.5f}, &exception);
        EXPECT_EQ(exception, nullptr);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                EXPECT_TRUE(std::isfinite(At(same, row, column)));
                // Exact equality is intended: a refused jitter returns the projection untouched,
                // not one recomputed to nearly the same values.
                EXPECT_EQ(At(same, row, column), At(projection, row, column));
            }
    }
}
} // namespace
