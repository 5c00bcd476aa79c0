/*
 * Creates cards and cuts rectangles into side-by-side or stacked parts, and registers both classes
 * with the scripting runtime. The public Columns and Rows overloads differ only in where the
 * weights come from: a default half, one number or a managed array. They all end in Split, which
 * allocates the resulting Rect array.
 */
#include "Game/Board/Cards.h"

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
// ---- CardData ----

CardData* CardData::New(std::int32_t id, std::int32_t jumps, std::int32_t steps)
{
    CardData* card = NewObject<CardData>();
    card->Construct(id, jumps, steps);
    return card;
}

void CardData::Construct(std::int32_t id, std::int32_t jumps, std::int32_t steps)
{
    Id = id;
    Jumps = jumps;
    Steps = steps;
}

// ---- RectSplit ----

namespace
{
enum class SplitAxis
{
    kColumns,
    kRows,
};

scripting::Array* Split(RazezAraruz::Rect r, const float* weights, std::size_t count, SplitAxis axis)
{
    scripting::Array* result = scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Rect>::Get(),
                                                   static_cast<std::intptr_t>(count + 1), nullptr);
    auto* out = scripting::ArrayData<RazezAraruz::Rect>(result);
    // The share of the side already handed out, as a fraction of 1. With x 10, width 100 and
    // weights 0.25 and 0.5, the columns start at 10, 35 and 85 and are 25, 50 and 25 wide.
    float start = 0.0f;
    for (std::size_t i = 0; i <= count; ++i)
    {
        // The last rectangle takes what the weights leave.
        const float weight = i < count ? weights[i] : 1.0f - start;
        if (axis == SplitAxis::kColumns)
            out[i] =
                RazezAraruz::Rect{r.m_XMin + start * r.m_Width, r.m_YMin, weight * r.m_Width, r.m_Height};
        else
            out[i] =
                RazezAraruz::Rect{r.m_XMin, r.m_YMin + start * r.m_Height, r.m_Width, weight * r.m_Height};
        start += weight;
    }
    return result;
}

scripting::Array* SplitByArray(RazezAraruz::Rect r, scripting::Array* weights, SplitAxis axis)
{
    // A missing array raises, while an empty one is valid: Split then gives a single rectangle
    // equal to r, since the remainder is the whole.
    if (weights == nullptr)
        scripting::RaiseNullReference();
    return Split(r, scripting::ArrayData<float>(weights), scripting::ArrayLength(weights), axis);
}
} // namespace

scripting::Array* RectSplit::Columns(RazezAraruz::Rect r)
{
    return Columns(r, 0.5f);
}

scripting::Array* RectSplit::Columns(RazezAraruz::Rect r, float weight)
{
    // The parameter's address serves as an array of one weight; Split reads it only during the
    // call.
    return Split(r, &weight, 1, SplitAxis::kColumns);
}

scripting::Array* RectSplit::Columns(RazezAraruz::Rect r, scripting::Array* weights)
{
    return SplitByArray(r, weights, SplitAxis::kColumns);
}

scripting::Array* RectSplit::Rows(RazezAraruz::Rect r)
{
    return Rows(r, 0.5f);
}

scripting::Array* RectSplit::Rows(RazezAraruz::Rect r, float weight)
{
    // The first row starts at m_YMin and later ones at growing y, so the weight is the share of
    // the low-y part.
    return Split(r, &weight, 1, SplitAxis::kRows);
}

scripting::Array* RectSplit::Rows(RazezAraruz::Rect r, scripting::Array* weights)
{
    return SplitByArray(r, weights, SplitAxis::kRows);
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE CardData
#include "Game/Board/CardData.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::CardData, Game::kGameNamespace, "CardData", Game::kGameImageName)
{
    using Game::CardData;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/CardData.members.inc"
}

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE RectSplit
#include "Game/Board/RectSplit.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::RectSplit, Game::kGameNamespace, "RectSplit", Game::kGameImageName)
{
    using Game::RectSplit;
    using RazezAraruz::Rect;
    // Abstract and sealed together are how .NET metadata marks a static class: it can be neither
    // instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Board/RectSplit.members.inc"
}
