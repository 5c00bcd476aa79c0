// Member tables (ScriptingRuntime/MemberTable.h) against the bindings: every row of every table in
// the program, one case each, resolves its slot's text to a registered native of the slot's type and
// finds its managed member registered with the row's types; and a probe class written only as its
// table and its natives is callable from managed code, row by row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
struct MemberTableProbe : scripting::Object
{
    SCRIPTING_OBJECT(MemberTableProbe, scripting::Object)
    std::int32_t m_Value;

#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Export/Tests/MemberTableProbe.members.inc"
};

#define SCRIPTING_MEMBERS_DEFINE MemberTableProbe
#include "Runtime/Export/Tests/MemberTableProbe.members.inc"
} // namespace enginetests

SCRIPTING_CLASS(enginetests::MemberTableProbe, "ExportTests", "MemberTableProbe",
                enginetests::kExportTestAssembly)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Export/Tests/MemberTableProbe.members.inc"
}

// The probe's natives, as a binding unit writes them.
namespace
{
int32_t MemberTableProbe_Scaled(ScriptingObjectPtr receiver, int32_t factor)
{
    return static_cast<enginetests::MemberTableProbe*>(receiver)->m_Value * factor;
}
ScriptingStringPtr MemberTableProbe_NameOf(int32_t cameraType)
{
    switch (cameraType)
    {
        case 1:
            return scripting::StringNew("Game");
        case 2:
            return scripting::StringNew("SceneView");
        case 4:
            return scripting::StringNew("Preview");
        default:
            return scripting::StringNew("");
    }
}
void MemberTableProbe_Moved_Injected(ScriptingObjectPtr receiver, const Vector3f* point, Vector3f* result)
{
    const float by = static_cast<float>(static_cast<enginetests::MemberTableProbe*>(receiver)->m_Value);
    *result = Vector3f(point->x + by, point->y + by, point->z + by);
}
float MemberTableProbe_Halved(float value)
{
    return value * 0.5f;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES MemberTableProbe
#include "Runtime/Export/Tests/MemberTableProbe.members.inc"

namespace scripting
{
void PrintTo(const MemberRow& row, std::ostream* out)
{
    *out << row.className << "::" << (row.member != nullptr ? row.member : row.signature);
}
} // namespace scripting

namespace enginetests
{
namespace
{
std::vector<scripting::MemberRow> AllRows()
{
    std::vector<scripting::MemberRow> rows;
    for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
        rows.push_back(*scripting::MemberRowAt(i));
    return rows;
}

// The parameters a signature text lists: "C::M()" none, "C::M(A,B)" two.
std::size_t TextParameters(std::string_view text)
{
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos || open + 2 > text.size())
        return static_cast<std::size_t>(-1);
    if (text[open + 1] == ')')
        return 0;
    std::size_t count = 1;
    for (char c : text.substr(open + 1))
        count += c == ',' ? 1 : 0;
    return count;
}

// "Namespace.Class", a nested class after its declaring type's name and a "/".
std::string FullName(scripting::ClassRecord* klass)
{
    if (scripting::ClassRecord* outer = scripting::ClassGetDeclaringType(klass))
        return FullName(outer) + "/" + scripting::ClassGetName(klass);
    return std::string(scripting::ClassGetNamespace(klass)) + "." + scripting::ClassGetName(klass);
}

class MemberTableRow : public ::testing::TestWithParam<scripting::MemberRow>
{
};

TEST_P(MemberTableRow, ResolvesItsSlotAndRegistersItsMember)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete); // the class's first query describes it
    const scripting::MemberRow& row = GetParam();
    scripting::ClassRecord* klass = row.klass();
    ASSERT_NE(klass, nullptr) << row.className;
    EXPECT_EQ(FullName(klass), row.className);
    ASSERT_TRUE(row.member != nullptr || row.signature != nullptr) << "a row declares a member or a slot";
    if (row.member != nullptr)
    {
        scripting::MethodRecord* method = scripting::MemberRowMethod(row);
        ASSERT_NE(method, nullptr) << row.member
                                   << " is registered with the row's parameter and result types";
        EXPECT_EQ((method->m_Flags & scripting::kMethodStatic) != 0, row.isStatic) << row.member;
    }
    if (row.signature != nullptr)
    {
        const std::string_view text = row.signature;
        EXPECT_EQ(text.substr(0, text.find("::")), row.className) << text;
        EXPECT_EQ(TextParameters(text), row.textParameters) << text << " lists the slot's parameters";
        const char* registered = scripting::InternalCallLookupTypeText(row.signature);
        ASSERT_NE(registered, nullptr) << text << ": no native is registered under it";
        EXPECT_STREQ(registered, row.typeText()) << text << ": the native's type differs from the slot's";
        EXPECT_EQ(scripting::InternalCallCheckTyped(row.signature, row.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << text;
    }
}

INSTANTIATE_TEST_SUITE_P(All, MemberTableRow, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<scripting::MemberRow>& info)
                         {
                             std::string name = std::to_string(info.index) + "_";
                             const char* member = info.param.member;
                             if (member == nullptr)
                                 member = info.param.signature;
                             for (const char* c = info.param.className; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             name += "_";
                             for (const char* c = member; *c != '\0' && *c != '('; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The texts the trait builds for the core module's camera, byte for byte as the managed side has
// always declared them (a moved text would change what MissingMethodException names).
TEST(MemberTable, CameraTextsAreTheManagedOnes)
{
    const char* expected[] = {
        "RazezAraruz.Camera::get_main()",
        "RazezAraruz.Camera::GetAllCamerasImpl(RazezAraruz.Camera[])",
        "RazezAraruz.Camera::set_renderingPath(RazezAraruz.RenderingPath)",
        "RazezAraruz.Camera::get_backgroundColor_Injected(RazezAraruz.Color&)",
        "RazezAraruz.Camera::WorldToScreenPoint_Injected(RazezAraruz.Vector3&,RazezAraruz.Camera/"
        "MonoOrStereoscopicEye,RazezAraruz.Vector3&)",
        "RazezAraruz.Camera::RaycastTry_Injected(RazezAraruz.Ray&,System.Single,System.Int32)",
        "RazezAraruz.Camera::RenderWithShader(RazezAraruz.Shader,System.String)",
        "RazezAraruz.Camera::AddCommandBufferImpl(RazezAraruz.Rendering.CameraEvent,RazezAraruz.Rendering."
        "CommandBuffer)",
        "RazezAraruz.Camera::SetStereoProjectionMatrix_Injected(RazezAraruz.Camera/"
        "StereoscopicEye,RazezAraruz."
        "Matrix4x4&)",
    };
    std::vector<std::string> texts;
    for (const scripting::MemberRow& row : AllRows())
        if (row.signature != nullptr)
            texts.push_back(row.signature);
    for (const char* text : expected)
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
}

class MemberTableProbeCalls : public EngineTest
{
protected:
    MemberTableProbe* NewProbe(std::int32_t value)
    {
        auto* probe = static_cast<MemberTableProbe*>(scripting::ObjectNew(MemberTableProbe::ManagedClass()));
        probe->m_Value = value;
        return probe;
    }
    scripting::Object* Invoke(const char* name, void* target, std::vector<void*> arguments)
    {
        scripting::MethodRecord* method = scripting::ClassGetMethodFromName(
            MemberTableProbe::ManagedClass(), name, static_cast<int>(arguments.size()));
        EXPECT_NE(method, nullptr) << name;
        scripting::Exception* exception = nullptr;
        scripting::Object* result =
            scripting::RuntimeInvoke(method, target, arguments.data(), arguments.size(), &exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    }
};

TEST_F(MemberTableProbeCalls, AnInstanceRowReachesItsNativeWithTheReceiver)
{
    MemberTableProbe* probe = NewProbe(7);
    std::int32_t factor = 6;
    scripting::Object* result = Invoke("Scaled", probe, {&factor});
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<std::int32_t*>(scripting::ObjectUnbox(result)), 42);
}

TEST_F(MemberTableProbeCalls, AStaticRowTakesTheEnumsIntegerAndReturnsAString)
{
    struct Case
    {
        std::int32_t cameraType;
        const char* name;
    };
    for (const Case& c : {Case{1, "Game"}, Case{4, "Preview"}, Case{3, ""}})
    {
        std::int32_t value = c.cameraType;
        scripting::Object* result = Invoke("NameOf", nullptr, {&value});
        std::string text;
        ASSERT_TRUE(scripting::StringToUtf8(static_cast<scripting::String*>(result), text));
        EXPECT_EQ(text, c.name) << c.cameraType;
    }
}

TEST_F(MemberTableProbeCalls, AnInjectedRowPassesValueTypesByPointerBothWays)
{
    MemberTableProbe* probe = NewProbe(7);
    RazezAraruz::Vector3 point{};
    point.x = 1.0f;
    point.y = -2.0f;
    point.z = 0.5f;
    scripting::Object* result = Invoke("Moved", probe, {&point});
    ASSERT_NE(result, nullptr);
    const auto* moved = static_cast<const RazezAraruz::Vector3*>(scripting::ObjectUnbox(result));
    EXPECT_EQ(moved->x, 8.0f);
    EXPECT_EQ(moved->y, 5.0f);
    EXPECT_EQ(moved->z, 7.5f);
}

TEST_F(MemberTableProbeCalls, ARowAddedWithItsNativeIsCallableAtOnce)
{
    float value = 3.0f;
    scripting::Object* result = Invoke("Halved", nullptr, {&value});
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<float*>(scripting::ObjectUnbox(result)), 1.5f);
    EXPECT_STREQ(MemberTableProbe::s_Halved.Signature(),
                 "ExportTests.MemberTableProbe::Halved(System.Single)");
}

TEST_F(MemberTableProbeCalls, TheProbesSlotsCarryTheirTextsAndResolveOnTheirFirstCall)
{
    EXPECT_STREQ(MemberTableProbe::s_Scaled.Signature(),
                 "ExportTests.MemberTableProbe::Scaled(System.Int32)");
    EXPECT_STREQ(MemberTableProbe::s_NameOf.Signature(),
                 "ExportTests.MemberTableProbe::NameOf(RazezAraruz.CameraType)");
    EXPECT_STREQ(MemberTableProbe::s_Moved_Injected.Signature(),
                 "ExportTests.MemberTableProbe::Moved_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)");
    MemberTableProbe* probe = NewProbe(3);
    EXPECT_EQ(probe->Scaled(5), 15);
    EXPECT_TRUE(MemberTableProbe::s_Scaled.IsResolved());
}
} // namespace
} // namespace enginetests
