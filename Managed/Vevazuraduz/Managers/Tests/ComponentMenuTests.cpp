// The package's add-component menu entries: the cameras, the target group and the paths are listed
// under "Vevazuraduz/<class>", while the pipeline stages and extensions that live on a camera's
// hidden pipeline object carry an empty menu path so that the menu leaves them out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/Vevazuraduz/Body/FramingBody.h"
#include "Managed/Vevazuraduz/Components/GroupComposer.h"
#include "Managed/Vevazuraduz/Components/MultiChannelNoise.h"
#include "Managed/Vevazuraduz/Components/PanTiltAim.h"
#include "Managed/Vevazuraduz/Components/TargetPositionBody.h"
#include "Managed/Vevazuraduz/Components/VevazuraduzVirtualCamera.h"
#include "Managed/Vevazuraduz/Core/RedarudizedAdude.h"
#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.h"
#include "Managed/Vevazuraduz/Extensions/FollowZoom.h"
#include "Managed/Vevazuraduz/Impulse/ImpulseListener.h"
#include "Managed/Vevazuraduz/Managers/Tests/ManagerTestFixture.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzBlendListCamera.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzClearShot.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzFreeLook.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzMixingCamera.h"
#include "Managed/Vevazuraduz/Managers/VevazuraduzStateDrivenCamera.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzPath.h"
#include "Managed/Vevazuraduz/Paths/VevazuraduzSmoothPath.h"
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
// Checks the add-component menu attribute of the package's classes against one table that pairs
// each class record with its expected path. The warm-up and the test walk that same table and read
// through the same two helpers: one takes the attribute from the class record, the other turns its
// managed string into UTF-8. The warm-up is registered during static initialisation and reads
// without checking anything, while the test repeats the reads and compares them. A row added to
// the table is therefore covered by both.
struct MenuCase
{
    // Appears in failure messages and plays no part in the lookup.
    const char* what;
    scripting::ClassRecord* klass;
    // Compared as a whole: VevazuraduzPath, for instance, must give exactly
    // "Vevazuraduz/VevazuraduzPath".
    const char* path;
};

// The classes with the menu path each must carry.
std::vector<MenuCase> MenuCases()
{
    // The class records are looked up on each call, so defining the table runs nothing at static
    // initialisation.
    return {
        {"brain", Vevazuraduz::RedarudizedAdude::ManagedClass(), "Vevazuraduz/RedarudizedAdude"},
        {"standard camera", Vevazuraduz::VevazuraduzVirtualCamera::ManagedClass(),
         "Vevazuraduz/VevazuraduzVirtualCamera"},
        {"external camera", Vevazuraduz::VevazuraduzExternalCamera::ManagedClass(),
         "Vevazuraduz/VevazuraduzExternalCamera"},
        {"target group", Vevazuraduz::VevazuraduzTargetGroup::ManagedClass(),
         "Vevazuraduz/VevazuraduzTargetGroup"},
        {"bezier path", Vevazuraduz::VevazuraduzPath::ManagedClass(), "Vevazuraduz/VevazuraduzPath"},
        {"smooth path", Vevazuraduz::VevazuraduzSmoothPath::ManagedClass(),
         "Vevazuraduz/VevazuraduzSmoothPath"},
        {"blend list", Vevazuraduz::VevazuraduzBlendListCamera::ManagedClass(),
         "Vevazuraduz/VevazuraduzBlendListCamera"},
        {"clear shot", Vevazuraduz::VevazuraduzClearShot::ManagedClass(), "Vevazuraduz/VevazuraduzClearShot"},
        {"free look", Vevazuraduz::VevazuraduzFreeLook::ManagedClass(), "Vevazuraduz/VevazuraduzFreeLook"},
        {"mixing camera", Vevazuraduz::VevazuraduzMixingCamera::ManagedClass(),
         "Vevazuraduz/VevazuraduzMixingCamera"},
        {"state-driven camera", Vevazuraduz::VevazuraduzStateDrivenCamera::ManagedClass(),
         "Vevazuraduz/VevazuraduzStateDrivenCamera"},
        {"noise stage", Vevazuraduz::MultiChannelNoise::ManagedClass(), ""},
        {"screen-framing body", Vevazuraduz::FramingBody::ManagedClass(), ""},
        {"group composer", Vevazuraduz::GroupComposer::ManagedClass(), ""},
        {"target-position body", Vevazuraduz::TargetPositionBody::ManagedClass(), ""},
        {"pan-tilt aim", Vevazuraduz::PanTiltAim::ManagedClass(), ""},
        {"follow zoom", Vevazuraduz::FollowZoom::ManagedClass(), ""},
        {"impulse listener", Vevazuraduz::ImpulseListener::ManagedClass(), ""},
    };
}

// The menu attribute of a class (nullptr unless it has exactly one).
RazezAraruz::ComponentMenuAttribute* MenuOf(scripting::ClassRecord* klass)
{
    scripting::Array* menu = scripting::ClassGetCustomAttributes(
        klass, RazezAraruz::ComponentMenuAttribute::ManagedClass(), false);
    // The null test has to come first, because the length is read from the array itself.
    if (menu == nullptr || scripting::ArrayLength(menu) != 1u)
        return nullptr;
    // The cast has no run-time check; it relies on the query above having asked for this attribute
    // class.
    return static_cast<RazezAraruz::ComponentMenuAttribute*>(scripting::ArrayGetReference(menu, 0));
}

// Copies the text into a std::string, so that EXPECT_EQ compares characters and not two pointers.
std::string MenuText(scripting::String* s)
{
    return scripting::StringToUtf8(s);
}

class ComponentMenuTest : public ManagerTest
{
};

// The first read of a class's attributes makes them, and the runtime keeps them for the process.
class ComponentMenuWarmUp : public WarmUpRun<ComponentMenuTest>
{
protected:
    // Follows the test's read path down to the string conversion, with no assertions.
    void Exercise() override
    {
        for (const MenuCase& c : MenuCases())
        {
            // A null class or attribute is passed over here, so that one bad row does not end the
            // warm-up; the test reports it.
            RazezAraruz::ComponentMenuAttribute* item = c.klass != nullptr ? MenuOf(c.klass) : nullptr;
            (void)MenuText(item != nullptr ? item->m_MenuPath : nullptr);
        }
    }
};
void WarmUpComponentMenu()
{
    ComponentMenuWarmUp warm;
    warm.Run();
}
// The initialiser registers the function before main runs. Nothing reads the flag afterwards,
// hence maybe_unused.
[[maybe_unused]] const bool g_ComponentMenuWarmUp = AddTestWarmUp(&WarmUpComponentMenu);

TEST_F(ComponentMenuTest, ListedComponentsNameTheirClassAndPipelinePartsAreHidden)
{
    for (const MenuCase& c : MenuCases())
    {
        // A failed ASSERT leaves the test at once, so the rows after it go unchecked in that run.
        ASSERT_NE(c.klass, nullptr) << c.what;
        RazezAraruz::ComponentMenuAttribute* item = MenuOf(c.klass);
        ASSERT_NE(item, nullptr) << c.what << ": not exactly one menu attribute";
        // A wrong path is recorded and the loop goes on, so one run can list several mismatches.
        EXPECT_EQ(MenuText(item->m_MenuPath), c.path) << c.what;
    }
}

} // namespace
} // namespace enginetests
