#pragma once
// The member tables' row checks (ScriptingRuntime/MemberTable.h) for any test program: a program's
// parameterised row test takes the rows of the classes it owns (MemberRowsUnder) and checks each with
// ExpectMemberRowResolves, which holds the row to what the bindings' own row test does: the class
// record carries the row's managed name, a method is registered with the row's parameter and result
// types and flags, a field by its name with the row's type and flags, and a slot's text lists its
// parameters and resolves to a registered native of the slot's type.
//
// Threads: main thread only, after the managed runtime has started (EngineTestEnvironment.h).

#include <string>
#include <string_view>
#include <vector>

#include "ScriptingRuntime/MemberTable.h"

namespace enginetests
{
// The rows of the program whose class name starts with one of the prefixes ("RazezAraruz.UI."), in
// the order declared.
std::vector<scripting::MemberRow> MemberRowsUnder(std::vector<std::string_view> prefixes);
// The rows of the program whose class (a nested class: its outer class) belongs to the image of that
// file name ("RazezAraruz.IMGUIModule.dll"), in the order declared.
std::vector<scripting::MemberRow> MemberRowsOfImage(std::string_view fileName);
// The managed name a row gives its class: "Namespace.Class", "Namespace.Outer/Inner" for a nested
// class, "Class" for a class of no namespace (the game's).
std::string MemberRowClassName(scripting::ClassRecord* klass);
// Adds a gtest failure for each way the row and the registrations differ.
void ExpectMemberRowResolves(const scripting::MemberRow& row);
// "<index>_<Class>_<member>", letters and digits only, for INSTANTIATE_TEST_SUITE_P.
std::string MemberRowTestName(const scripting::MemberRow& row, std::size_t index);
} // namespace enginetests

// A test program's row suite: one case per row of Rows (an expression giving a
// std::vector<scripting::MemberRow>), each named after its row and checked by ExpectMemberRowResolves.
// The including file has <gtest/gtest.h>.
#define ENGINE_MEMBER_ROW_SUITE(Prefix, Suite, Rows)                                                         \
    class Suite : public ::testing::TestWithParam<scripting::MemberRow>                                      \
    {                                                                                                        \
    };                                                                                                       \
    TEST_P(Suite, RegistersItsMemberWithTheRowsTypes)                                                        \
    {                                                                                                        \
        ::enginetests::ExpectMemberRowResolves(GetParam());                                                  \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ::testing::ValuesIn(Rows),                                       \
                             [](const ::testing::TestParamInfo<scripting::MemberRow>& info)                  \
                             { return ::enginetests::MemberRowTestName(info.param, info.index); })
