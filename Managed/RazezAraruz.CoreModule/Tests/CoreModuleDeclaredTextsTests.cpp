// The core module's declared internal-call texts: the property-name utility's call is bound, the
// classes whose natives come with later subsystems declare every slot in the later list and the
// bound classes none there, and every text is declared once in one of the two lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
std::vector<std::string> DeclaredTexts(bool later)
{
    std::vector<std::string> texts;
    const std::size_t count =
        later ? scripting::InternalCallLaterDeclarationCount() : scripting::InternalCallDeclarationCount();
    for (std::size_t i = 0; i < count; ++i)
        texts.emplace_back(later ? scripting::InternalCallLaterDeclarationAt(i).signature
                                 : scripting::InternalCallDeclarationAt(i).signature);
    return texts;
}

std::size_t CountWithPrefix(const std::vector<std::string>& texts, const std::string& prefix)
{
    return static_cast<std::size_t>(std::count_if(
        texts.begin(), texts.end(), [&](const std::string& text) { return text.rfind(prefix, 0) == 0; }));
}

// The property-name utility's one call is bound: declared in the list the bindings answer, not in
// the later list.
TEST(CoreModuleDeclaredTexts, ThePropertyNameUtilitysCallIsBound)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    EXPECT_EQ(CountWithPrefix(DeclaredTexts(true), "RazezAraruz.PropertyNameUtils::"), 0u);
    std::vector<std::string> bound;
    for (const std::string& text : DeclaredTexts(false))
        if (text.rfind("RazezAraruz.PropertyNameUtils::", 0) == 0)
            bound.push_back(text);
    EXPECT_EQ(bound,
              (std::vector<std::string>{"RazezAraruz.PropertyNameUtils::PropertyNameFromString_Injected("
                                        "System.String,RazezAraruz.PropertyName&)"}));
}

// The classes whose natives come with later subsystems (rendering, materials and shaders, player
// preferences, device queries, the runtime's log writer) declare every member's slot in
// the later list and none in the list the bindings must provide now; the classes whose natives are
// bound (rectangle transforms, cameras, renderers, mesh filters and renderers, skinned mesh renderers,
// text assets, sprite renderers) the other way round.
TEST(CoreModuleDeclaredTexts, MembersWaitingForLaterSubsystemsAreAllDeclaredAsLater)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    struct Case
    {
        const char* prefix;
        std::size_t later;   // members of the class in the later list
        std::size_t now = 0; // members the bindings answer already
    };
    const Case cases[] = {
        {"RazezAraruz.SpriteRenderer::", 0, 10},
        {"RazezAraruz.LineRenderer::", 0, 28},
        {"RazezAraruz.SortingLayer::", 0, 1},
        {"RazezAraruz.Material::", 0, 27},
        {"RazezAraruz.MaterialPropertyBlock::", 0, 9},
        {"RazezAraruz.Shader::", 0, 6},
        {"RazezAraruz.ComputeShader::", 0, 2},
        {"RazezAraruz.ComputeBuffer::", 0, 3},
        {"RazezAraruz.PlayerPrefs::", 0, 10},
        {"RazezAraruz.RectOffset::", 0, 13},
        {"RazezAraruz.TextAsset::", 0, 2},
        {"RazezAraruz.SystemInfo::", 0, 17},
        {"RazezAraruz.QualitySettings::", 0, 1},
        {"RazezAraruz.Rendering.GraphicsSettings::", 0, 2},
        {"RazezAraruz.DurezLogWriter::", 0, 1},
    };
    const std::vector<std::string> now = DeclaredTexts(false);
    const std::vector<std::string> later = DeclaredTexts(true);
    for (const Case& c : cases)
    {
        EXPECT_EQ(CountWithPrefix(later, c.prefix), c.later) << c.prefix;
        EXPECT_EQ(CountWithPrefix(now, c.prefix), c.now)
            << c.prefix << ": the slots the bindings must provide now";
    }
    const Case bound[] = {
        {"RazezAraruz.RectTransform::", 12}, {"RazezAraruz.Camera::", 100},
        {"RazezAraruz.MeshFilter::", 4},     {"RazezAraruz.Renderer::", 34},
        {"RazezAraruz.MeshRenderer::", 2},   {"RazezAraruz.SkinnedMeshRenderer::", 16},
    };
    for (const Case& c : bound)
    {
        EXPECT_EQ(CountWithPrefix(now, c.prefix), c.later) << c.prefix;
        EXPECT_EQ(CountWithPrefix(later, c.prefix), 0u) << c.prefix << " has slots declared as later";
    }
}

// A text names one slot: declared once, in one of the two lists.
TEST(CoreModuleDeclaredTexts, EveryDeclaredTextIsDeclaredOnceInOneList)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    std::map<std::string, int> seen;
    for (bool later : {false, true})
        for (const std::string& text : DeclaredTexts(later))
            ++seen[text];
    ASSERT_FALSE(seen.empty());
    for (const auto& [text, count] : seen)
        EXPECT_EQ(count, 1) << text;
}
} // namespace
