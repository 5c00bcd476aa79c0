// The level loader: layout and hand parsing (the border, the line clean-up, errors that name the level
// and the cell before anything exists), the refusals that leave nothing half-built, the board and ball
// it builds, card play with its refusals, undo, unloading with the ball's console command, and the
// console's board command on a loaded level.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Game/Board/BlockTypes.h"
#include "Game/Board/BoardCommand.h"
#include "Game/Flow/Tests/FlowTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace flowtests
{
namespace
{
using Game::BlockData;
using Game::LevelLoader;

// Null stays null, so the case tables can pass a null managed string next to ordinary texts.
scripting::String* Str(const char* text)
{
    return text != nullptr ? scripting::StringNew(text) : nullptr;
}

// The facing that the layout word "East" is parsed to. A one-step card played this way takes the
// ball from (1, 1) to (2, 1), towards higher x.
constexpr std::int32_t kEast = 2;

// Fixture for the loader from text to play. Its tests move from parsing alone, through building
// and refusing levels, to cards, undo, unloading and the console, and mostly start from
// NewLevelScene, which has a console unless false is passed.
class LevelLoaderTest : public FlowTest
{
protected:
    // A loaded level of one row "start, floor, floor, floor" (cells (1, 1) to (4, 1) inside the
    // border) and three one-step cards.
    Game::LevelData* NewWalkLevel(const char* name = "Walk")
    {
        // With the border the row becomes a board of 6 x 3 cells, which is where the child count 6
        // * 3 + 1 in several tests comes from: 18 blocks and the ball. The tests pass the returned
        // data to Load themselves.
        return NewLevel(name, "1;0;0;0", "0,1;0,1;0,1");
    }
    // Runs frames until the loader reports no running move. A move that does not end within the
    // frames allowed gives false, so the caller's assertion fails instead of waiting for ever.
    bool WaitForMove(LevelLoader* loader)
    {
        return RunFramesUntil([&] { return !loader->IsMoveRunning(); }) >= 0;
    }
    // The command registered under the ball's name in the running console.
    static Game::BoardCommand* BallCommand()
    {
        // Looks the command up anew on each call, so the answer follows the current registration.
        // It is null both without a running console and when nothing is registered as "ball".
        Game::DevConsole* console = Game::LevelSession::RunningConsole();
        return console != nullptr ? Game::As<Game::BoardCommand>(console->FindCommand(Str("ball"))) : nullptr;
    }
};

// ---- Layout parsing ----

TEST_F(LevelLoaderTest, OneRowOfTwoCellsGetsABorderAllAround)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    scripting::Array* cells = loader->ParseLayout(Str("1;0"), Str("Tiny"));
    // Dimension 0 is the width and dimension 1 the height. Two cells and one line grow by the
    // border on both sides, to 4 and 3.
    ASSERT_EQ(scripting::ArrayGetLength(cells, 0), 4u);
    ASSERT_EQ(scripting::ArrayGetLength(cells, 1), 3u);
    struct Expected
    {
        std::int32_t x, y, type, height;
    };
    // One table line per row of the board. The border has height 0 in the left column and at the
    // end of a text row, and -6 in the rest of the top and bottom rows.
    const Expected expected[] = {
        {0, 0, kBorder, 0}, {1, 0, kBorder, -6}, {2, 0, kBorder, -6}, {3, 0, kBorder, -6},
        {0, 1, kBorder, 0}, {1, 1, kStart, 0},   {2, 1, kFloor, 0},   {3, 1, kBorder, 0},
        {0, 2, kBorder, 0}, {1, 2, kBorder, -6}, {2, 2, kBorder, -6}, {3, 2, kBorder, -6},
    };
    for (const Expected& e : expected)
    {
        const BlockData data = LevelLoader::LayoutCell(cells, e.x, e.y);
        EXPECT_EQ(data.X, e.x) << e.x << "," << e.y;
        EXPECT_EQ(data.Y, e.y) << e.x << "," << e.y;
        EXPECT_EQ(data.Type, e.type) << e.x << "," << e.y;
        EXPECT_EQ(data.Height, e.height) << e.x << "," << e.y;
    }
}

TEST_F(LevelLoaderTest, LinesAreCleanedAndEmptyLinesDropped)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    scripting::Array* cells =
        loader->ParseLayout(Str("  1;0,2,East \r\n\r\n \t \n\t0;1,0,0,3\t\r\n"), Str("Messy"));
    ASSERT_EQ(scripting::ArrayGetLength(cells, 0), 4u);
    ASSERT_EQ(scripting::ArrayGetLength(cells, 1), 4u);
    // The fields of a cell are type, height, facing and colour index, and trailing ones may be
    // left out. "0,2,East" is a floor of height 2 facing 2.
    const BlockData raised = LevelLoader::LayoutCell(cells, 2, 1);
    EXPECT_EQ(raised.Type, kFloor);
    EXPECT_EQ(raised.Height, 2);
    EXPECT_EQ(raised.Facing, 2);
    EXPECT_EQ(LevelLoader::LayoutCell(cells, 1, 1).Type, kStart);
    EXPECT_EQ(LevelLoader::LayoutCell(cells, 1, 2).Type, kFloor);
    EXPECT_EQ(LevelLoader::LayoutCell(cells, 2, 2).Type, kStart);
    // From "1,0,0,3". The third field is a number here and a word in the line above, so a facing
    // can be written either way.
    EXPECT_EQ(LevelLoader::LayoutCell(cells, 2, 2).ColorIndex, 3);
    EXPECT_EQ(LevelLoader::LayoutCell(cells, 3, 2).Type, kBorder);
    EXPECT_EQ(LevelLoader::LayoutCell(cells, 0, 3).Height, 0);
    EXPECT_EQ(LevelLoader::LayoutCell(cells, 3, 3).Height, -6);
}

TEST_F(LevelLoaderTest, ShortLinesKeepTheirCellsAndLongLinesAreCut)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    scripting::Array* cells = loader->ParseLayout(Str("1;0;0\n0\n0;0;0;0;0"), Str("Ragged"));
    // The first line sets the width: its 3 cells give 3 + 2 = 5 columns, although the other lines
    // have 1 and 5 cells.
    ASSERT_EQ(scripting::ArrayGetLength(cells, 0), 5u);
    ASSERT_EQ(scripting::ArrayGetLength(cells, 1), 5u);
    // The short line "0": its text cells, then its end border, then cells without text.
    EXPECT_EQ(LevelLoader::LayoutCell(cells, 1, 2).Type, kFloor);
    // The end border follows the line's own last cell, so it sits at column 2 here instead of the
    // board's last column.
    EXPECT_EQ(LevelLoader::LayoutCell(cells, 2, 2).Type, kBorder);
    for (std::int32_t x : {3, 4})
    {
        const BlockData empty = LevelLoader::LayoutCell(cells, x, 2);
        EXPECT_EQ(empty.X, x) << "a cell without text still knows its own cell";
        EXPECT_EQ(empty.Y, 2);
        EXPECT_EQ(empty.Type, 0);
        EXPECT_EQ(empty.Height, 0);
    }
    // The long line: cells past the width are dropped, its end border with them.
    EXPECT_EQ(LevelLoader::LayoutCell(cells, 4, 3).Type, kFloor);
}

TEST_F(LevelLoaderTest, BadLayoutsRaiseNamingTheLevelAndTheCell)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    struct Case
    {
        const char* layout;
        const char* exception;
        const char* names;
    };
    // Cell numbers in the messages count the border, so the first text cell is (1, 1) and the "x"
    // of "1;x" is (2, 1). Bad numbers raise a format error and an unknown facing word an argument
    // error. An empty cell, as after "1;", is an error, while empty lines are merely dropped, and
    // a null text counts as one without lines.
    const Case cases[] = {
        {"1;x", "System.FormatException", "cell (2, 1) \"x\""},
        {"1;0,1,Up", "System.ArgumentException", "cell (2, 1) \"0,1,Up\""},
        {"1;0\n0;0,z", "System.FormatException", "cell (2, 2) \"0,z\""},
        {"1;", "System.FormatException", "cell (2, 1) \"\""},
        {"", "System.FormatException", "no lines"},
        {" \r\n\t\n", "System.FormatException", "no lines"},
        {nullptr, "System.FormatException", "no lines"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout != nullptr ? c.layout : "(null)");
        scripting::Exception* error =
            enginetests::CatchManaged([&] { loader->ParseLayout(Str(c.layout), Str("Broken")); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(enginetests::ExceptionClassName(error), c.exception);
        const std::string message = enginetests::ExceptionMessage(error);
        // The level's name is passed to the parser just for these messages, so a broken level can
        // be found from the error text alone.
        EXPECT_NE(message.find("Level 'Broken'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.names), std::string::npos) << message;
    }
}

TEST_F(LevelLoaderTest, AnOversizedLayoutIsRefusedBeforeItIsAllocated)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    // One cell followed by kMaxBoardSide more is one above the limit even before the border is
    // added. The tall text does the same with lines, so both directions are checked on their own.
    std::string wide = "1";
    for (int i = 0; i < LevelLoader::kMaxBoardSide; ++i)
        wide += ";0";
    std::string tall = "1";
    for (int i = 0; i < LevelLoader::kMaxBoardSide; ++i)
        tall += "\n0";
    for (const std::string& layout : {wide, tall})
    {
        scripting::Exception* error =
            enginetests::CatchManaged([&] { loader->ParseLayout(Str(layout.c_str()), Str("Huge")); });
        EXPECT_EQ(enginetests::ExceptionClassName(error), "System.FormatException");
        EXPECT_NE(enginetests::ExceptionMessage(error).find("at most"), std::string::npos);
    }
}

TEST_F(LevelLoaderTest, ALoadWithABadCellRaisesAndBuildsNothing)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    // The bad cell is the last one of each layout. A loader that created blocks while still
    // reading would leave those of the good cells behind, and the child count would show them.
    for (const char* layout : {"1;0;0\n0;0;bad", "1;0\n0;0,0,Sideways"})
    {
        Game::LevelData* level = NewLevel("Broken", layout, "0,1");
        // Text that cannot be read makes Load raise, while a readable level that cannot be built
        // makes it return false, as RefusedLevelsLeaveNothingBuilt shows.
        scripting::Exception* error = enginetests::CatchManaged([&] { loader->Load(level); });
        ASSERT_NE(error, nullptr) << layout;
        EXPECT_NE(enginetests::ExceptionMessage(error).find("Level 'Broken'"), std::string::npos);
        EXPECT_EQ(ChildCount(loader), 0) << "no block was instantiated";
        EXPECT_EQ(loader->get_Board(), nullptr);
        EXPECT_TRUE(HandIds(loader).empty());
    }
    // A bad hand is found before the board is built, too.
    Game::LevelData* badHand = NewLevel("BadHand", "1;0", "1,x");
    // The layout is good this time. Blocks under the loader would mean that the hand was read only
    // after the board had been built.
    scripting::Exception* error = enginetests::CatchManaged([&] { loader->Load(badHand); });
    EXPECT_EQ(enginetests::ExceptionClassName(error), "System.FormatException");
    EXPECT_EQ(ChildCount(loader), 0);
    EXPECT_EQ(loader->get_Board(), nullptr);
}

// ---- Hand parsing ----

TEST_F(LevelLoaderTest, HandEntriesAreDealtInOrderWithRisingIds)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    struct Card
    {
        std::int32_t id, jumps, steps;
    };
    struct Case
    {
        const char* hand;
        std::vector<Card> cards;
    };
    // Entries are split at semicolons, with jumps first and steps second. A missing second number
    // is 0, as in "4". A third number is ignored, so "1,2,9" gives 1 and 2, and spaces around
    // numbers do not matter.
    const Case cases[] = {
        {"0,3;2,0", {{0, 0, 3}, {1, 2, 0}}},
        {"4", {{0, 4, 0}}},
        {"1,2,9;3", {{0, 1, 2}, {1, 3, 0}}},
        {" 5 , 6 ", {{0, 5, 6}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hand);
        // One loader parses all the cases, yet the ids start at 0 each time, so parsing does not
        // draw on the loader's running card id.
        scripting::List<Game::CardData*>* cards = loader->ParseHand(Str(c.hand));
        ASSERT_EQ(cards->GetCount(), static_cast<std::int32_t>(c.cards.size()));
        for (std::size_t i = 0; i < c.cards.size(); ++i)
        {
            Game::CardData* card = cards->Data()[i];
            EXPECT_EQ(card->Id, c.cards[i].id);
            EXPECT_EQ(card->Jumps, c.cards[i].jumps);
            EXPECT_EQ(card->Steps, c.cards[i].steps);
        }
    }
}

TEST_F(LevelLoaderTest, BadHandEntriesRaiseFormatExceptionNamingTheEntry)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    struct Case
    {
        const char* hand;
        const char* names;
    };
    // Entries are counted from 0, unlike the cells of the layout: the gap in "2;3;;4" is entry 2.
    // An empty or null text is not an empty hand but a bad entry 0, and a closing semicolon opens
    // one more, empty entry.
    const Case cases[] = {
        {"", "hand entry 0"},   {nullptr, "hand entry 0"}, {"a,1", "hand entry 0 \"a,1\""},
        {"1;", "hand entry 1"}, {"1,b", "hand entry 0"},   {"2;3;;4", "hand entry 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hand != nullptr ? c.hand : "(null)");
        scripting::Exception* error =
            enginetests::CatchManaged([&] { loader->ParseHand(Str(c.hand), Str("Cards")); });
        EXPECT_EQ(enginetests::ExceptionClassName(error), "System.FormatException");
        const std::string message = enginetests::ExceptionMessage(error);
        EXPECT_NE(message.find("Level 'Cards'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.names), std::string::npos) << message;
    }
    // DealHand leaves the hand as it was when the text is bad.
    loader->DealHand(Str("1,1;2,2"));
    // The whole text has to be parsed before the old hand is touched, or a mistake in a later
    // entry would lose the cards already dealt.
    EXPECT_NE(enginetests::CatchManaged([&] { loader->DealHand(Str("3,x")); }), nullptr);
    EXPECT_EQ(HandIds(loader), (std::vector<std::int32_t>{0, 1}));
}

// ---- Building ----

TEST_F(LevelLoaderTest, LoadBuildsTheBoardPlacesTheBallAndDealsTheHand)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    CallCounter* loaded = NewCounter();
    CallCounter* handChanged = NewCounter();
    // The listeners are added before the load because the events under test are raised inside Load
    // itself.
    loader->get_LevelLoaded()->AddListener(BoardListenerOf(loaded));
    loader->get_HandChanged()->AddListener(ListenerOf(handChanged));
    // Two lines of four cells make a board of 6 x 4, so the loader should end with 24 blocks and
    // one ball as children, 25 in all.
    Game::LevelData* level = NewLevel("Walk", "1;0;0;0\n0;0;0;0", "0,1;2,3");
    ASSERT_TRUE(loader->Load(level));

    Game::Board* board = loader->get_Board();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->get_SizeX(), 6);
    EXPECT_EQ(board->get_SizeY(), 4);
    EXPECT_EQ(board->get_Level(), level);
    EXPECT_EQ(ChildCount(loader), 6 * 4 + 1) << "every block and the ball under the loader";
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 6; ++x)
        {
            Game::BoardBlock* block = board->Get(x, y);
            // The engine's own test for a living object. It is also false for a destroyed object
            // whose managed pointer is not null, which a comparison with nullptr would miss.
            ASSERT_TRUE(RazezAraruz::Object::op_Implicit(block)) << x << "," << y;
            EXPECT_EQ(block->get_X(), x);
            EXPECT_EQ(block->get_Y(), y);
            EXPECT_EQ(block->get_Board(), board);
            EXPECT_TRUE(block->get_gameObject()->get_activeSelf());
            EXPECT_EQ(block->get_transform()->get_parent(), loader->get_transform());
        }
    EXPECT_TRUE(Game::IsA<Game::StartBlock>(board->Get(1, 1)));
    EXPECT_EQ(board->get_StartBlock(), board->Get(1, 1));
    EXPECT_EQ(board->Get(0, 0)->get_Height(), 0);
    EXPECT_EQ(board->Get(5, 0)->get_Height(), -6);

    Game::Ball* ball = loader->get_Ball();
    ASSERT_TRUE(RazezAraruz::Object::op_Implicit(ball));
    // The scene must hold an instance of its own. Playing with the prefab itself would carry
    // changes from one load to the next.
    EXPECT_NE(ball, loader->m_BallPrefab);
    EXPECT_EQ(board->get_Ball(), ball);
    EXPECT_EQ(ball->get_CurrentBlock(), board->get_StartBlock());

    EXPECT_EQ(HandIds(loader), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(loader->get_Hand()->Data()[1]->Jumps, 2);
    EXPECT_EQ(loader->get_Hand()->Data()[1]->Steps, 3);
    // The two dealt cards took the ids 0 and 1, so the next one is 2.
    EXPECT_EQ(loader->get_NextCardId(), 2);
    EXPECT_EQ(loaded->m_Calls, 1);
    EXPECT_EQ(loaded->m_LastBoard, board) << "LevelLoaded carries the board just built";
    EXPECT_EQ(handChanged->m_Calls, 2) << "one per dealt card";
    EXPECT_EQ(loader->get_UndoStack()->GetCount(), 0);
    EXPECT_EQ(loader->get_MoveCount(), 0);
}

TEST_F(LevelLoaderTest, RefusedLevelsLeaveNothingBuilt)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    // The scene's good parts are remembered here, because the cases change the loader's fields and
    // all run on the same loader.
    Game::BlockList* list = loader->m_BlockList;
    Game::Ball* ballPrefab = loader->m_BallPrefab;
    Game::BoardBlock* border = loader->m_BorderBlock;
    // A valid block prefab that is not put into the block list. The border block has to be an
    // entry of the list, so being usable is not enough.
    Game::BoardBlock* stray = NewBlockPrefab(Game::FloorBlock::ManagedClass(), "Stray");
    struct Case
    {
        const char* label;
        const char* layout;
        std::function<void()> arrange;
        const char* reason;
    };
    // Each case breaks one thing in an otherwise loadable level. The list has 3 entries, so types
    // 0 to 2 are valid and 7 and -1 are not. Adding a null entry makes type 3 valid as an index
    // but leaves it without a prefab, which is a refusal with its own message.
    const Case cases[] = {
        {"a type outside the block list", "1;7", [] {}, "block type 7, outside the block list of 3 entries"},
        {"a negative type", "1;-1", [] {}, "block type -1"},
        {"a null prefab", "1;3", [&] { list->m_Blocks->Add(nullptr); },
         "block type 3 of cell (2, 1) has no prefab"},
        {"no start block", "0;0", [] {}, "no start block"},
        {"no ball prefab", "1;0", [&] { loader->m_BallPrefab = nullptr; }, "no ball prefab"},
        {"no block list", "1;0", [&] { loader->m_BlockList = nullptr; }, "no block list"},
        {"a border block outside the list", "1;0", [&] { loader->m_BorderBlock = stray; }, "border block"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The lambdas change the scene now, not when the table is built, so a case cannot disturb
        // the ones before it.
        c.arrange();
        Game::LevelData* level = NewLevel("Refused", c.layout, "0,1");
        LogCapture capture;
        EXPECT_FALSE(loader->Load(level));
        EXPECT_EQ(capture.Count("the level 'Refused' cannot be loaded"), 1u);
        EXPECT_EQ(capture.Count(c.reason), 1u);
        // BuildBoard has to refuse the level by itself too. It is called after the messages were
        // counted, so whatever it logs does not change those counts.
        EXPECT_FALSE(loader->BuildBoard(level));
        EXPECT_EQ(loader->get_Board(), nullptr);
        EXPECT_EQ(loader->get_Ball(), nullptr);
        EXPECT_TRUE(HandIds(loader).empty());
        // Destruction may be deferred to the end of the frame, so one frame passes before the
        // children are counted.
        RunFrame();
        EXPECT_EQ(ChildCount(loader), 0);
        // Put the scene back for the next case.
        if (list->m_Blocks->GetCount() > 3)
            list->m_Blocks->RemoveAt(3);
        loader->m_BlockList = list;
        loader->m_BallPrefab = ballPrefab;
        loader->m_BorderBlock = border;
    }
}

TEST_F(LevelLoaderTest, ARefusedLevelKeepsTheLevelThatIsLoaded)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    Game::Board* board = loader->get_Board();
    Game::Ball* ball = loader->get_Ball();
    LogCapture capture;
    // Both ways to fail are tried on the loaded level: a false return for the missing start block
    // and a raised error for the bad text. Neither may unload the old level, so the checks have to
    // come before the unloading.
    EXPECT_FALSE(loader->Load(NewLevel("NoStart", "0;0", "1")));
    EXPECT_NE(enginetests::CatchManaged([&] { loader->Load(NewLevel("BadText", "1;q", "1")); }), nullptr);
    RunFrame();
    EXPECT_EQ(loader->get_Board(), board);
    EXPECT_EQ(loader->get_Ball(), ball);
    EXPECT_TRUE(RazezAraruz::Object::op_Implicit(ball));
    EXPECT_EQ(ChildCount(loader), 6 * 3 + 1);
    EXPECT_EQ(HandIds(loader), (std::vector<std::int32_t>{0, 1, 2}));
}

// ---- Play and undo ----

TEST_F(LevelLoaderTest, UndoWithNothingToUndoOnlyPlaysTheEmptySound)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    Game::GameRoot* root = Game::GameRoot::FindInstance();
    ASSERT_NE(root, nullptr);
    CallCounter* undone = NewCounter();
    loader->get_Undone()->AddListener(RecordListenerOf(undone));

    // The sound count is compared with its value at this point, because the scene's set-up may
    // already have asked for sounds.
    const std::int32_t before = root->get_SoundRequests();
    // No level is loaded yet, so there is neither a ball nor a history. The second call covers the
    // other case, a loaded level with an empty history.
    loader->Undo();
    EXPECT_EQ(root->get_SoundRequests(), before + 1);
    EXPECT_EQ(root->get_LastSound(), LevelLoader::kUndoEmptySound);

    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    Game::BoardBlock* start = loader->get_Ball()->get_CurrentBlock();
    loader->Undo();
    EXPECT_EQ(root->get_SoundRequests(), before + 2);
    EXPECT_EQ(root->get_LastSound(), LevelLoader::kUndoEmptySound);
    EXPECT_EQ(HandIds(loader), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(loader->get_Ball()->get_CurrentBlock(), start);
    EXPECT_EQ(undone->m_Calls, 0);
}

TEST_F(LevelLoaderTest, PlayedCardsMoveTheBallAndUndoReturnsTheLastOneToTheEnd)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    Game::Board* board = loader->get_Board();
    Game::Ball* ball = loader->get_Ball();
    CallCounter* finished = NewCounter();
    CallCounter* undone = NewCounter();
    loader->get_MoveFinished()->AddListener(ListenerOf(finished));
    loader->get_Undone()->AddListener(RecordListenerOf(undone));

    ASSERT_TRUE(loader->PlayCard(loader->get_Hand()->Data()[0], kEast));
    // The card leaves the hand when the move starts, not when it ends: no frame has run since
    // PlayCard.
    EXPECT_EQ(HandIds(loader), (std::vector<std::int32_t>{1, 2}));
    ASSERT_TRUE(WaitForMove(loader));
    EXPECT_EQ(finished->m_Calls, 1);
    EXPECT_EQ(ball->get_CurrentBlock(), board->Get(2, 1));

    // Index 0 is now card 1, because the hand closed up after the first play.
    ASSERT_TRUE(loader->PlayCard(loader->get_Hand()->Data()[0], kEast));
    ASSERT_TRUE(WaitForMove(loader));
    EXPECT_EQ(finished->m_Calls, 2);
    EXPECT_EQ(ball->get_CurrentBlock(), board->Get(3, 1));
    EXPECT_EQ(loader->get_MoveCount(), 2);
    EXPECT_EQ(loader->get_UndoStack()->GetCount(), 2);

    // The newest record is the last in the list. It is fetched before Undo, which removes it.
    Game::UndoData* last = loader->get_UndoStack()->Data()[1];
    loader->Undo();
    // Card 2 was the only one left, so the returned card 1 stands behind it and does not get its
    // old place back.
    EXPECT_EQ(HandIds(loader), (std::vector<std::int32_t>{2, 1})) << "the undone card goes to the end";
    EXPECT_EQ(undone->m_LastRecord, last) << "Undone carries the record taken back";
    // The ball went from (1, 1) to (2, 1) and (3, 1), and one undo puts it back on (2, 1) at once,
    // without a frame in between.
    EXPECT_EQ(ball->get_CurrentBlock(), board->Get(2, 1));
    EXPECT_EQ(loader->get_MoveCount(), 2) << "undo does not take back the count";
    EXPECT_EQ(loader->get_UndoStack()->GetCount(), 1);
    EXPECT_EQ(undone->m_Calls, 1);
    EXPECT_EQ(Game::GameRoot::FindInstance()->get_LastSound(), LevelLoader::kUndoSound);
    EXPECT_FALSE(ball->get_IsHidden());
}

TEST_F(LevelLoaderTest, PlaysAreRefusedWhileAMoveRunsOrForCardsOutsideTheHand)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    // A well-formed card that was never dealt, so a refusal cannot be due to the card's own
    // values.
    Game::CardData* loose = Game::CardData::New(9, 0, 1);
    {
        LogCapture capture;
        EXPECT_FALSE(loader->PlayCard(loose, kEast)) << "no level";
        EXPECT_EQ(capture.Count("no level is loaded"), 1u);
    }
    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    ASSERT_TRUE(loader->PlayCard(loader->get_Hand()->Data()[0], kEast));
    ASSERT_TRUE(loader->IsMoveRunning());
    {
        LogCapture capture;
        // This card is in the hand and could be played otherwise, so the running move is the sole
        // reason for the refusal.
        EXPECT_FALSE(loader->PlayCard(loader->get_Hand()->Data()[0], kEast));
        EXPECT_EQ(capture.Count("a move is running"), 1u);
    }
    EXPECT_EQ(HandIds(loader), (std::vector<std::int32_t>{1, 2}));
    // The history already holds the first play while its move still runs, so the record is made at
    // the start. The refused play added none and left its card in the hand.
    EXPECT_EQ(loader->get_UndoStack()->GetCount(), 1);
    ASSERT_TRUE(WaitForMove(loader));
    EXPECT_FALSE(loader->PlayCard(loose, kEast)) << "not in the hand";
    // A null card is refused with false, whereas AddCard raises for it.
    EXPECT_FALSE(loader->PlayCard(nullptr, kEast));
    EXPECT_EQ(loader->get_UndoStack()->GetCount(), 1);
    EXPECT_EQ(loader->get_MoveCount(), 1);
}

TEST_F(LevelLoaderTest, StopEndsARunningMoveSoTheNextCardMayBePlayed)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    CallCounter* finished = NewCounter();
    loader->get_MoveFinished()->AddListener(ListenerOf(finished));
    ASSERT_TRUE(loader->PlayCard(loader->get_Hand()->Data()[0], kEast));
    // Stop has to end the loader's move and the ball's own run together. If the loader still saw a
    // move running, the next play would be refused.
    loader->Stop();
    EXPECT_FALSE(loader->IsMoveRunning());
    EXPECT_FALSE(loader->get_Ball()->IsRunning());
    EXPECT_TRUE(loader->PlayCard(loader->get_Hand()->Data()[0], kEast));
    ASSERT_TRUE(WaitForMove(loader));
    // Two moves were started and one call arrived, which belongs to the second one. Code waiting
    // for this event must not expect it after Stop.
    EXPECT_EQ(finished->m_Calls, 1) << "the stopped move never finished";
}

TEST_F(LevelLoaderTest, MarkSolvedSetsTheBoardsFlagWhenThereIsABoard)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    loader->MarkSolved(); // no board: nothing
    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    // A newly built board starts unsolved, so the flag seen below can only come from the call.
    EXPECT_FALSE(loader->get_Board()->get_Solved());
    loader->MarkSolved();
    EXPECT_TRUE(loader->get_Board()->get_Solved());
}

TEST_F(LevelLoaderTest, AddCardAppendsAndRaisesTheHandEvent)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    CallCounter* handChanged = NewCounter();
    loader->get_HandChanged()->AddListener(ListenerOf(handChanged));
    // Cards can be added without a loaded level. They keep the ids they come with, 7 and 3, and
    // the order in which they were added.
    loader->AddCard(Game::CardData::New(7, 1, 1));
    loader->AddCard(Game::CardData::New(3, 0, 2));
    EXPECT_EQ(HandIds(loader), (std::vector<std::int32_t>{7, 3}));
    EXPECT_EQ(handChanged->m_Calls, 2);
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { loader->AddCard(nullptr); })),
              "System.ArgumentNullException");
    // The null card is rejected before the event is raised, so listeners are not told of a change
    // that did not happen.
    EXPECT_EQ(handChanged->m_Calls, 2);
}

// ---- Unloading and the ball's console command ----

TEST_F(LevelLoaderTest, UnloadUnregistersTheCommandFirstThenDestroysBlocksAndBall)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    Game::Ball* ball = loader->get_Ball();
    Game::BoardCommand* command = BallCommand();
    ASSERT_NE(command, nullptr) << "the ball registered its command";
    EXPECT_EQ(ball->m_Command, command) << "the registered command is the ball's own";
    CallCounter* unloaded = NewCounter();
    loader->get_LevelUnloaded()->AddListener(ListenerOf(unloaded));

    // Without arguments the destruction is deferred: the loader's fields are cleared at once, but
    // the engine objects live on until the frame runs.
    loader->Unload();
    EXPECT_EQ(BallCommand(), nullptr) << "unregistered before the deferred destruction";
    EXPECT_EQ(loader->get_Board(), nullptr);
    EXPECT_EQ(loader->get_Ball(), nullptr);
    EXPECT_TRUE(HandIds(loader).empty());
    EXPECT_EQ(loader->get_UndoStack()->GetCount(), 0);
    EXPECT_EQ(unloaded->m_Calls, 1);
    RunFrame();
    // The pointer itself is still set. What has changed is that the engine object behind it is
    // gone.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(ball));
    EXPECT_EQ(ChildCount(loader), 0);
}

TEST_F(LevelLoaderTest, ARebuildInTheSameFrameRegistersTheNewBallsCommand)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    Game::LevelData* level = NewWalkLevel();
    ASSERT_TRUE(loader->Load(level));
    Game::Ball* first = loader->get_Ball();
    // The capture spans the whole test, so a clash over the command's name in the restart would be
    // caught as well as one in the reload.
    LogCapture capture;
    loader->Unload();
    // No frame runs between the unload and this load, so the first ball still exists while the
    // second registers the same name, "ball". That works only because Unload has already taken the
    // first command away.
    ASSERT_TRUE(loader->Load(level));
    Game::Ball* second = loader->get_Ball();
    ASSERT_NE(second, first);
    EXPECT_EQ(capture.Count("could not be registered"), 0u);
    EXPECT_EQ(capture.Count("registered already"), 0u);
    ASSERT_NE(BallCommand(), nullptr);
    EXPECT_EQ(BallCommand(), second->m_Command);

    RunFrame(); // the first ball's destruction runs now
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(first));
    ASSERT_NE(BallCommand(), nullptr) << "the late destruction keeps the new registration";
    // When a ball is destroyed it may remove only its own command. Removing by name alone would
    // take the new ball's registration here.
    EXPECT_EQ(BallCommand(), second->m_Command);
    EXPECT_EQ(ChildCount(loader), 6 * 3 + 1);

    ASSERT_TRUE(loader->Restart());
    EXPECT_EQ(loader->get_RestartCount(), 1);
    RunFrame();
    ASSERT_NE(BallCommand(), nullptr);
    EXPECT_EQ(BallCommand(), loader->get_Ball()->m_Command);
    EXPECT_EQ(capture.Count("could not be registered"), 0u);
    // The old blocks and ball are gone after the frame, so the count is 19 again and not the sum
    // of two boards.
    EXPECT_EQ(ChildCount(loader), 6 * 3 + 1);
    EXPECT_EQ(HandIds(loader), (std::vector<std::int32_t>{0, 1, 2}));

    ASSERT_TRUE(loader->Load(level));
    EXPECT_EQ(loader->get_RestartCount(), 0) << "a fresh load resets the restart count";
}

TEST_F(LevelLoaderTest, AnImmediateUnloadDestroysAtOnce)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    Game::Ball* ball = loader->get_Ball();
    loader->Unload(false, true);
    // Checked without running a frame, which is the difference from the default unload.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(ball));
    EXPECT_EQ(ChildCount(loader), 0);
}

TEST_F(LevelLoaderTest, WithoutAConsoleNothingIsRegistered)
{
    LevelLoader* loader = NewLevelScene(false);
    ASSERT_NE(loader, nullptr);
    LogCapture capture;
    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    // With no console the ball keeps a null command, and the unload below has to cope with that.
    EXPECT_EQ(loader->get_Ball()->m_Command, nullptr);
    loader->Unload();
    RunFrame();
    // Nothing at all may be logged. The first entry is read only when the check fails, and then
    // there is one, so front() is not called on an empty list.
    EXPECT_TRUE(capture.entries().empty()) << capture.entries().front().message;
}

TEST_F(LevelLoaderTest, TheBoardCommandFindsTheBoardThroughTheGameRoot)
{
    // A console of the test's own, so the command can be run before there is any game root and its
    // answers followed as the scene is built up step by step.
    Game::DevConsole* console = Game::DevConsole::New();
    console->RegisterCommand(Game::BoardCommand::New(console));
    auto run = [&](const char* line)
    {
        Game::ConsoleOutputCapture capture(console);
        console->Execute(Str(line), false);
        const std::vector<Game::ConsoleLine> results = capture.Results();
        return results.size() == 1 ? results[0].Describe() : std::string("(no single result)");
    };
    EXPECT_EQ(run("ball 1 1"), "[Error] There is no game running.");
    LevelLoader* loader = NewLevelScene(false);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(run("ball 1 1"), "[Error] The level has no board.") << "a loader with nothing loaded";
    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    EXPECT_EQ(run("ball 2 1"), "[Success] The ball is on cell (2, 1).");
    EXPECT_EQ(loader->get_Ball()->get_CurrentBlock(), loader->get_Board()->Get(2, 1));
    // Valid columns are 0 to 5 on a board 6 wide, so 6 is the first value outside it.
    EXPECT_EQ(run("ball 6 0"), "[Error] The cell (6, 0) is outside the board of 6 x 3 cells.");
    // Arguments can be given by name and in another order. "row" is the first coordinate and
    // "column" the second, so row 3 and column 1 is the cell (3, 1).
    EXPECT_EQ(run("ball column=1 row=3"), "[Success] The ball is on cell (3, 1).");
}

TEST_F(LevelLoaderTest, TheBoardCommandPutsTheBallOnACell)
{
    LevelLoader* loader = NewLevelScene();
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->Load(NewWalkLevel()));
    Game::DevConsole* console = Game::LevelSession::RunningConsole();
    ASSERT_NE(console, nullptr);
    struct Case
    {
        const char* line;
        Game::CommandStatus status;
    };
    using Game::CommandStatus;
    // The cases share one ball and run in order. The upper-case line shows that case does not
    // matter in the command's name. The failing lines cover a cell beyond the board, a negative
    // one, a word in place of a number and a missing argument.
    const Case cases[] = {{"ball 3 1", CommandStatus::Success}, {"BALL 4 1", CommandStatus::Success},
                          {"ball 9 1", CommandStatus::Error},   {"ball -1 0", CommandStatus::Error},
                          {"ball x 1", CommandStatus::Error},   {"ball 1", CommandStatus::Error}};
    for (const Case& c : cases)
    {
        Game::ConsoleOutputCapture capture(console);
        console->Execute(Str(c.line), false);
        const std::vector<Game::ConsoleLine> results = capture.Results();
        // Has to stop the test on failure, because the next line reads the first result.
        ASSERT_EQ(results.size(), 1u) << c.line;
        EXPECT_EQ(results[0].status, c.status) << c.line << ": " << results[0].Describe();
    }
    // The last success put the ball on (4, 1), so the four errors after it must have left the ball
    // where it was.
    EXPECT_EQ(loader->get_Ball()->get_CurrentBlock(), loader->get_Board()->Get(4, 1));
}
} // namespace
} // namespace flowtests
