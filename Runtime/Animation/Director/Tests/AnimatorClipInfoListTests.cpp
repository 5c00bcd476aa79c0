// The clip-info list fill: a list with room keeps its item array, a short one gets a new array, the
// count follows the infos and the version advances each fill; a list of another element kind, or no
// list (or one of 8-byte integers), raises ArgumentException; without a playable the list is emptied.
#include <gtest/gtest.h>

#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Export/Animation/AnimatorClipInfoList.h"
#include "ScriptingRuntime/List.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using enginetests::CatchManaged;
using enginetests::EngineTest;
using enginetests::ExceptionClassName;
using ManagedInfo = RazezAraruz::AnimatorClipInfo;

class AnimatorClipInfoListTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

dynamic_array<AnimatorClipInfo> Infos(const std::vector<AnimatorClipInfo>& values)
{
    dynamic_array<AnimatorClipInfo> infos(kMemTempAlloc);
    for (const AnimatorClipInfo& info : values)
        infos.push_back(info);
    return infos;
}

TEST_F(AnimatorClipInfoListTest, FillsTheListInPlaceAndGrowsItOnlyWhenShort)
{
    struct Case
    {
        int32_t capacity;
        int32_t count;
        bool sameArray;
    };
    const std::vector<Case> cases = {{4, 3, true}, {3, 3, true}, {2, 3, false}, {1, 2, false}, {2, 0, true}};
    for (const Case& c : cases)
    {
        auto* list = scripting::List<ManagedInfo>::New(c.capacity);
        list->Add(ManagedInfo{99, 9.0f}); // a stale element the fill overwrites or drops
        const scripting::Array* before = list->m_Items;
        const int32_t version = list->m_Version;
        std::vector<AnimatorClipInfo> values;
        for (int32_t i = 0; i < c.count; ++i)
            values.push_back(AnimatorClipInfo{100 + i, 0.25f * float(i + 1)});
        EXPECT_EQ(CatchManaged([&] { FillAnimatorClipInfoList(Infos(values), list); }), nullptr);
        EXPECT_EQ(list->GetCount(), c.count);
        EXPECT_EQ(list->m_Version, version + 1);
        EXPECT_EQ(list->m_Items == before, c.sameArray) << "capacity " << c.capacity << " count " << c.count;
        for (int32_t i = 0; i < c.count; ++i)
        {
            EXPECT_EQ(list->Data()[i].m_ClipInstanceID, 100 + i);
            EXPECT_EQ(list->Data()[i].get_weight(), 0.25f * float(i + 1));
        }
    }
}

TEST_F(AnimatorClipInfoListTest, AListOfAnotherKindOrNoneIsRefused)
{
    auto* ints = scripting::List<int32_t>::New(4);
    auto* longs = scripting::List<int64_t>::New(4);
    const dynamic_array<AnimatorClipInfo> infos = Infos({{1, 1.0f}});
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { FillAnimatorClipInfoList(infos, nullptr); })),
              "System.ArgumentException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { FillAnimatorClipInfoList(infos, ints); })),
              "System.ArgumentException");
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { FillAnimatorClipInfoList(infos, longs); })),
              "System.ArgumentException")
        << "elements of the record's size, but not clip infos";
    EXPECT_EQ(ints->GetCount(), 0);
}

TEST_F(AnimatorClipInfoListTest, WithoutAPlayableTheListIsEmptied)
{
    auto* list = scripting::List<ManagedInfo>::New(2);
    list->Add(ManagedInfo{5, 1.0f});
    EXPECT_EQ(CatchManaged([&] { GetAnimatorClipInfoInternal(nullptr, 0, true, list); }), nullptr);
    EXPECT_EQ(list->GetCount(), 0);
}
} // namespace
