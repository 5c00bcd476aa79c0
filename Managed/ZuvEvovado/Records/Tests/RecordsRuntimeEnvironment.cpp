// The managed runtime the records tests raise their exceptions through, started once per program.
// Class records are completed on first use and kept for the process; they are completed here,
// before the first test, so that they are in every test's memory baseline.

#include <gtest/gtest.h>

#include <cstddef>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

namespace
{
void DescribeWithNested(scripting::ClassRecord* klass)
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
[[maybe_unused]] ::testing::Environment* const g_RuntimeEnvironment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

} // namespace
