// Card records, the add-card console command (error without a running level, rising ids through the
// loader's counter otherwise) and rectangle splitting by weights.

#include <gtest/gtest.h>

#include <vector>

#include "Game/Core/GameEvent.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace servicestests
{
namespace
{
using RazezAraruz::Rect;

class CardsTest : public ServicesTest
{
protected:
    // Ids are collected in hand order, so comparing the result checks the order of the cards as
    // well as their ids.
    static std::vector<std::int32_t> HandIds(Game::LevelLoader* loader)
    {
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < loader->get_Hand()->GetCount(); ++i)
            ids.push_back(loader->get_Hand()->Data()[i]->Id);
        return ids;
    }
};

TEST_F(CardsTest, CardDataHoldsItsIdJumpsAndSteps)
{
    Game::CardData* card = Game::CardData::New(4, 2, 3);
    EXPECT_EQ(card->get_Id(), 4);
    EXPECT_EQ(card->get_Jumps(), 2);
    EXPECT_EQ(card->get_Steps(), 3);
}

TEST_F(CardsTest, AddCardWithoutARunningLevelAnswersAnError)
{
    Game::DevConsole* console = Game::DevConsole::New();
    // The command has to be registered with the console before a line is executed, or the line
    // would not reach it.
    console->RegisterCommand(Game::AddCardCommand::New(console));
    Game::ConsoleOutputCapture capture(console);
    console->Execute(Str("addcard 1 2"), false);
    ASSERT_EQ(capture.Results().size(), 1u);
    EXPECT_EQ(capture.Results()[0].status, Game::CommandStatus::Error);
    EXPECT_EQ(Game::GameRoot::FindInstance(), nullptr) << "the command never makes a game root";

    // A root without a session (so without a loader) is no running level either.
    ASSERT_NE(NewGameRoot(), nullptr);
    // Clearing drops the first result, so the size check below counts the second run alone.
    capture.Clear();
    console->Execute(Str("addcard 1 2"), false);
    ASSERT_EQ(capture.Results().size(), 1u);
    EXPECT_EQ(capture.Results()[0].status, Game::CommandStatus::Error);
}

// Ids come from the loader's counter, set to 5 beforehand: the two added cards take 5 and 6 and
// leave it at 7. The card with id 0 shows that new cards go behind those already in the hand.
TEST_F(CardsTest, AddCardAddsToTheHandWithRisingIds)
{
    Game::LevelLoader* loader = NewLoaderScene();
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(Game::LevelSession::RunningLoader(), loader);
    loader->AddCard(Game::CardData::New(0, 1, 1));
    loader->set_NextCardId(5);
    Game::DevConsole* console = Game::DevConsole::New();
    console->RegisterCommand(Game::AddCardCommand::New(console));
    // The listener is attached after the first card was put in the hand directly, so the expected
    // count of 2 covers the command's cards alone.
    EventCounter* handChanged = EventCounter::New();
    loader->get_HandChanged()->AddListener(Game::GameEvent::MakeListener<&EventCounter::Call>(handChanged));

    Game::ConsoleOutputCapture capture(console);
    // The mixed case is deliberate input: this line reaches the same command as the lower-case
    // "addcard" used elsewhere.
    console->Execute(Str("AddCard 2 3"), false);
    ASSERT_EQ(capture.Results().size(), 1u);
    EXPECT_EQ(capture.Results()[0].Describe(), "[Success] Added card 5: 2 jumps, 3 steps.");
    // Run is called directly on a second command object, bypassing the console's parsing. The id
    // still follows on from the first, because the counter belongs to the loader and not to the
    // command. Zero jumps are accepted.
    Game::CommandResult* result = Game::AddCardCommand::New(console)->Run(0, 4);
    EXPECT_EQ(result->get_Status(), Game::CommandStatus::Success);

    EXPECT_EQ(HandIds(loader), (std::vector<std::int32_t>{0, 5, 6}));
    EXPECT_EQ(handChanged->m_Calls, 2) << "each card added raised the hand event";
    EXPECT_EQ(loader->get_NextCardId(), 7);
    Game::CardData* added = loader->get_Hand()->Data()[1];
    EXPECT_EQ(added->Jumps, 2);
    EXPECT_EQ(added->Steps, 3);
    EXPECT_EQ(loader->get_Hand()->Data()[2]->Steps, 4);

    capture.Clear();
    // "two" is not a number, so the line fails before a card is made and the counter stays at 7.
    console->Execute(Str("addcard two 3"), false);
    ASSERT_EQ(capture.Results().size(), 1u);
    EXPECT_EQ(capture.Results()[0].status, Game::CommandStatus::Error);
    EXPECT_EQ(loader->get_NextCardId(), 7) << "a refused line takes no id";
}

void ExpectRects(scripting::Array* rects, const std::vector<Rect>& expected)
{
    // A fatal assertion, because the loop below would read past the array if fewer rectangles came
    // back. It leaves this helper but not the calling test.
    ASSERT_EQ(scripting::ArrayLength(rects), expected.size());
    const Rect* got = scripting::ArrayData<Rect>(rects);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(got[i].m_XMin, expected[i].m_XMin) << i;
        EXPECT_FLOAT_EQ(got[i].m_YMin, expected[i].m_YMin) << i;
        EXPECT_FLOAT_EQ(got[i].m_Width, expected[i].m_Width) << i;
        EXPECT_FLOAT_EQ(got[i].m_Height, expected[i].m_Height) << i;
    }
}

scripting::Array* Weights(std::initializer_list<float> values)
{
    // An empty list makes an array of length zero, not null; the split accepts the former and
    // raises on the latter.
    scripting::Array* array =
        scripting::ArrayNew(scripting::SingleClass(), static_cast<std::intptr_t>(values.size()), nullptr);
    std::size_t i = 0;
    for (float value : values)
        scripting::ArrayData<float>(array)[i++] = value;
    return array;
}

TEST_F(CardsTest, RectSplitGivesTheWeightedPartsAndTheRemainder)
{
    const Rect bar{0, 0, 100, 20};
    ExpectRects(Game::RectSplit::Columns(bar, 0.5f), {{0, 0, 50, 20}, {50, 0, 50, 20}});
    ExpectRects(Game::RectSplit::Columns(bar), {{0, 0, 50, 20}, {50, 0, 50, 20}});
    // Weights are shares of the full width, not of what is left: 0.25 and 0.5 of 100 give 25 and
    // 50, and the remainder of 25 becomes a third part. The parts start at the bar's own x, at 10,
    // 35 and 85.
    ExpectRects(Game::RectSplit::Columns(Rect{10, 5, 100, 20}, Weights({0.25f, 0.5f})),
                {{10, 5, 25, 20}, {35, 5, 50, 20}, {85, 5, 25, 20}});

    const Rect column{0, 0, 10, 100};
    ExpectRects(Game::RectSplit::Rows(column, Weights({0.2f, 0.3f})),
                {{0, 0, 10, 20}, {0, 20, 10, 30}, {0, 50, 10, 50}});
    ExpectRects(Game::RectSplit::Rows(column), {{0, 0, 10, 50}, {0, 50, 10, 50}});
    // A single weight gives two parts: 0.1 of 100 is 10, so the second row starts at y = 2 + 10
    // and takes the other 90.
    ExpectRects(Game::RectSplit::Rows(Rect{1, 2, 10, 100}, 0.1f), {{1, 2, 10, 10}, {1, 12, 10, 90}});
    // With no weights the remainder is the whole rectangle, so one part comes back. The overload
    // without a weight argument splits in half instead.
    ExpectRects(Game::RectSplit::Rows(column, Weights({})), {{0, 0, 10, 100}});
    // Weights past 1 leave a negative remainder.
    ExpectRects(Game::RectSplit::Columns(bar, Weights({0.75f, 0.5f})),
                {{0, 0, 75, 20}, {75, 0, 50, 20}, {125, 0, -25, 20}});
}

TEST_F(CardsTest, RectSplitWithoutWeightsRaisesNullReference)
{
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged(
                  [] {
                      // The typed null selects the array overload. A missing array is an error
                      // here, unlike the empty one, which yields the whole rectangle.
                      Game::RectSplit::Columns(Rect{0, 0, 1, 1}, static_cast<scripting::Array*>(nullptr));
                  })),
              "System.NullReferenceException");
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged(
                  [] {
                      Game::RectSplit::Rows(Rect{0, 0, 1, 1}, static_cast<scripting::Array*>(nullptr));
                  })),
              "System.NullReferenceException");
}
} // namespace
} // namespace servicestests
