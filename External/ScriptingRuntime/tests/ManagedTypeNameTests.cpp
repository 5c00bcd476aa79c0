// Signature texts built from C++ types (ManagedTypeName.h) and the member types the table gives the
// managed side for each slot spelling (MemberTable.h): one case per way a parameter crosses.

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedTypeName.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace texttests
{
// A plain value type: its text is the bare name when passed by value and gains a trailing & when
// passed by pointer.
struct Point
{
    float x, y;
};
// Derives from Object, so Thing* is already a reference and is written without &; it takes Thing**
// to get one.
struct Thing : scripting::Object
{
    SCRIPTING_OBJECT(Thing, scripting::Object)
};
// Mode is declared through the macro and Plain as an ordinary enum. Both are written by their
// managed names in a signature text, but MemberParam lowers only Mode to its 32-bit integer.
SCRIPTING_MANAGED_ENUM(Mode, std::int32_t)
enum class Plain : std::int32_t
{
    kOne = 1
};
} // namespace texttests

SCRIPTING_MANAGED_NAME(texttests::Point, "Tests.Point")
SCRIPTING_MANAGED_NAME(texttests::Thing, "Tests.Thing")
SCRIPTING_MANAGED_NAME(texttests::Mode, "Tests.Outer/Mode")
SCRIPTING_MANAGED_NAME(texttests::Plain, "Tests.Plain")

namespace
{
// Has static storage, which lets it be named as a template argument below.
constexpr char kClass[] = "Tests.Probe";

// Signature is a whole function type, and Skipped is how many leading parameters stay out of the
// text. Returning std::string makes EXPECT_EQ compare characters and not addresses.
template <class Signature, std::size_t Skipped = 0>
std::string TextOf()
{
    return scripting::detail::SignatureTextOf<kClass, "Call", Signature, Skipped>::kText.text;
}

using texttests::Mode;
using texttests::Plain;
using texttests::Point;
using texttests::Thing;

TEST(ManagedTypeName, TheTextOfEachParameterForm)
{
    // The extra parentheses around each call keep commas inside the template arguments from
    // splitting the macro's own arguments.
    EXPECT_EQ((TextOf<void()>()), "Tests.Probe::Call()");
    EXPECT_EQ((TextOf<void(float, double, bool)>()),
              "Tests.Probe::Call(System.Single,System.Double,System.Boolean)");
    EXPECT_EQ((TextOf<void(std::int8_t, std::uint8_t, std::int16_t, std::uint16_t)>()),
              "Tests.Probe::Call(System.SByte,System.Byte,System.Int16,System.UInt16)");
    EXPECT_EQ((TextOf<void(std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, char16_t)>()),
              "Tests.Probe::Call(System.Int32,System.UInt32,System.Int64,System.UInt64,System.Char)");
    // Constness leaves no trace: Point* and const Point* both become Tests.Point&.
    EXPECT_EQ((TextOf<void(Point, Point*, const Point*, float*)>()),
              "Tests.Probe::Call(Tests.Point,Tests.Point&,Tests.Point&,System.Single&)");
    EXPECT_EQ((TextOf<void(Thing*, scripting::String*, scripting::Object*, Thing**)>()),
              "Tests.Probe::Call(Tests.Thing,System.String,System.Object,Tests.Thing&)");
    EXPECT_EQ((TextOf<void(scripting::ArrayOf<Thing>*, scripting::ArrayOf<Point>*)>()),
              "Tests.Probe::Call(Tests.Thing[],Tests.Point[])");
    EXPECT_EQ((TextOf<void(Mode, Plain, scripting::IntPtr)>()),
              "Tests.Probe::Call(Tests.Outer/Mode,Tests.Plain,System.IntPtr)");
}

TEST(ManagedTypeName, TheReceiverIsLeftOutOfAnInstanceText)
{
    // The float result does not show either, so this text equals that of void() above.
    EXPECT_EQ((TextOf<float(Thing*), 1>()), "Tests.Probe::Call()");
    EXPECT_EQ((TextOf<void(Thing*, Point*, Mode), 1>()), "Tests.Probe::Call(Tests.Point&,Tests.Outer/Mode)");
}

TEST(ManagedTypeName, TheRegisteredNameIsTheTextBeforeItsParameters)
{
    EXPECT_STREQ((scripting::detail::MemberNameOf<kClass, "get_rect_Injected">::kText.text),
                 "Tests.Probe::get_rect_Injected");
}

// What a managed member takes for each slot spelling, and the injected slot of a member.
static_assert(std::is_same_v<scripting::MemberParam<Mode>, std::int32_t>);
// Unlike Mode, Plain stays its own type here.
static_assert(std::is_same_v<scripting::MemberParam<Plain>, Plain>);
static_assert(std::is_same_v<scripting::MemberParam<scripting::ArrayOf<Thing>*>, scripting::Array*>);
static_assert(std::is_same_v<scripting::MemberParam<Point>, Point>);
// A value type taken by value becomes a pointer, and a value type result becomes a last pointer
// parameter with a void return. The receiver, the float and Mode keep their form and order.
static_assert(std::is_same_v<scripting::detail::Injected<Point(Thing*, Point, float, Mode)>,
                             void(Thing*, Point*, float, Mode, Point*)>);
// An object result remains the return value; only the Point parameter changes.
static_assert(std::is_same_v<scripting::detail::Injected<Thing*(Point)>, Thing*(Point*)>);
// IntPtr is passed by value unchanged, so not every class-like type turns into a pointer.
static_assert(std::is_same_v<scripting::detail::Injected<void(scripting::IntPtr)>, void(scripting::IntPtr)>);

TEST(ManagedTypeName, AnArrayOfSlotCrossesAsAnArray)
{
    // The element type is dropped here, whereas the signature text above keeps it as
    // Tests.Thing[]. Likewise Mode below shows as int32 and not by name.
    EXPECT_STREQ((scripting::InternalCallTypeText<std::int32_t(scripting::ArrayOf<Thing>*)>()),
                 "int32 (array)");
    EXPECT_STREQ((scripting::InternalCallTypeText<void(Mode)>()), "void (int32)");
}
} // namespace
