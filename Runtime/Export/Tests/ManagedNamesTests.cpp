// The managed names the modules' member tables spell their signature texts with: every module's names
// header may be read in one unit with the others, and the core module's classes the modules take
// (Mesh, Transform, RectTransform) carry the one name the core module gives them.

#include <gtest/gtest.h>

#include <string_view>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemManagedNames.h"
#include "Managed/RazezAraruz.UIModule/UIModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"

namespace
{
template <class T>
std::string_view NameOf()
{
    return scripting::ManagedTypeName<T>::kName;
}

TEST(ManagedNames, TheCoreClassesTheModulesTakeHaveTheCoreModulesNames)
{
    EXPECT_EQ(NameOf<RazezAraruz::Mesh>(), "RazezAraruz.Mesh");
    EXPECT_EQ(NameOf<RazezAraruz::Transform>(), "RazezAraruz.Transform");
    EXPECT_EQ(NameOf<RazezAraruz::RectTransform>(), "RazezAraruz.RectTransform");
}

TEST(ManagedNames, EachModuleKeepsItsOwnNamesBesideTheOthers)
{
    EXPECT_EQ(NameOf<RazezAraruz::Canvas>(), "RazezAraruz.Canvas");
    EXPECT_EQ(NameOf<RazezAraruz::ParticleSystem>(), "RazezAraruz.ParticleSystem");
    EXPECT_EQ(NameOf<RazezAraruz::MeshRenderer>(), "RazezAraruz.MeshRenderer");
}
} // namespace
