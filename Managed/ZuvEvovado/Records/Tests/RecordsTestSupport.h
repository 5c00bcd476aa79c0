#pragma once
// Shared by the mesh-modelling package's tests: the managed runtime they raise their exceptions
// through, started once per program with the class records completed before the first test (they
// are kept for the process, so they belong in every test's memory baseline), and the class name of
// the managed exception a call raises ("" when it returns normally).

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ClassRecord.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace zuvevovadotests
{
inline void DescribeWithNested(scripting::ClassRecord* klass)
{
    scripting::EnsureClassDescribed(klass);
    scripting::ClassGetSystemType(klass);
    for (std::size_t i = 0; i < scripting::ClassGetNestedTypeCount(klass); ++i)
        DescribeWithNested(scripting::ClassGetNestedType(klass, i));
}

class RuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        scripting::RuntimeInitialize(scripting::RuntimeOptions{});
        for (scripting::ImageRecord* image :
             {scripting::CorlibImage(), scripting::ImageFind(RazezAraruz::kCoreModuleFileName)})
            for (std::size_t i = 0; i < image->m_Classes.size(); ++i)
                DescribeWithNested(image->m_Classes[i]);
    }
};
// One per program, whichever test files include this.
inline ::testing::Environment* const g_RuntimeEnvironment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

template <class Call>
std::string RaisedClass(Call&& call)
{
    try
    {
        std::forward<Call>(call)();
    }
    catch (const scripting::ExceptionCarrier& carrier)
    {
        return scripting::ClassGetName(scripting::ObjectGetClass(carrier.Get()));
    }
    return "";
}
} // namespace zuvevovadotests
