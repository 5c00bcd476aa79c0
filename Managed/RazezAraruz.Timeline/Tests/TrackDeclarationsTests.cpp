// The track declaration attributes' constructors: which form turns auto-create on, the default
// binding flags, unlimited child levels and any child kind, an opaque tint.

#include <gtest/gtest.h>

#include <limits>

#include "Managed/RazezAraruz.Timeline/SequenceClip.h"
#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
using namespace RazezAraruz::Timeline;

// The package's classes with their System.Type objects, made on first use, go in every test's baseline.
[[maybe_unused]] const bool g_TimelineMetadata = AddMetadataWarmUp(kTimelineFileName);

// Makes a bare attribute object of T. Which constructor runs is left to the caller, who picks one
// of the Construct forms, so fields should be read only after that call.
template <class T>
T* NewAttribute()
{
    return static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
}

class TrackDeclarationsTest : public DomainTest
{
protected:
    static scripting::SystemType* TypeOf(scripting::ClassRecord* klass)
    {
        return scripting::ClassGetSystemType(klass);
    }
};

// Only the one-argument form turns auto-create on. SequenceClip's own type stands in as the clip
// type here, since the constructors just store it.
TEST_F(TrackDeclarationsTest, OnlyTheOneArgumentClipKindAutoCreates)
{
    scripting::SystemType* clip = TypeOf(SequenceClip::ManagedClass());
    auto* one = NewAttribute<ClipKindAttribute>();
    one->Construct(clip);
    EXPECT_EQ(one->m_ClipType, clip);
    EXPECT_TRUE(one->m_AllowAutoCreate);
    // Both values are tried because the result doesn't follow the argument: passing true still
    // leaves m_AllowAutoCreate false.
    for (bool flag : {true, false})
    {
        auto* two = NewAttribute<ClipKindAttribute>();
        two->ConstructWithFlag(clip, flag);
        EXPECT_EQ(two->m_ClipType, clip);
        EXPECT_FALSE(two->m_AllowAutoCreate) << flag;
    }
}

TEST_F(TrackDeclarationsTest, BindingsChildrenAndTints)
{
    scripting::SystemType* type = TypeOf(SequenceClip::ManagedClass());
    auto* binding = NewAttribute<BindingKindAttribute>();
    binding->Construct(type);
    EXPECT_EQ(binding->m_BindingType, type);
    EXPECT_EQ(binding->m_Flags, 1);
    // Constructs the same object a second time, so the 6 has to replace the default 1 left by the
    // first call.
    binding->ConstructWithFlags(type, 6);
    EXPECT_EQ(binding->m_Flags, 6);

    struct Case
    {
        bool typed;
        int levelsGiven; // -1: not given
        std::int32_t levels;
    };
    // A case with typed false ignores levelsGiven and takes the form without arguments. For
    // example, {true, -1, max} calls ConstructWithType and must end with the largest int32 as its
    // level count, while {true, 1, 1} keeps the 1 it was given.
    for (const Case& c : {Case{false, -1, std::numeric_limits<std::int32_t>::max()},
                          Case{true, -1, std::numeric_limits<std::int32_t>::max()}, Case{true, 1, 1}})
    {
        auto* children = NewAttribute<ChildTracksAttribute>();
        if (!c.typed)
            children->Construct();
        else if (c.levelsGiven < 0)
            children->ConstructWithType(type);
        else
            children->ConstructWithTypeAndLevels(type, c.levelsGiven);
        EXPECT_EQ(children->m_ChildType, c.typed ? type : nullptr);
        EXPECT_EQ(children->m_Levels, c.levels);
    }

    auto* tint = NewAttribute<TrackTintAttribute>();
    tint->Construct(0.25f, 0.5f, 0.75f);
    EXPECT_EQ(tint->m_Color.r, 0.25f);
    EXPECT_EQ(tint->m_Color.g, 0.5f);
    EXPECT_EQ(tint->m_Color.b, 0.75f);
    // The constructor takes three colour parts only, so alpha has to come from the constructor
    // itself.
    EXPECT_EQ(tint->m_Color.a, 1.0f);
}
} // namespace
} // namespace enginetests
