#pragma once
// Test support of the block-rule suites: boards built from every block type by number, a readable
// trace of what a played card queued, and the running level (game root, level session, level
// loader) through which the goal marks the board solved.
//
// Type numbers of the layouts: 0 start, 1 floor, 2 goal, 3 hole, 4 abyss, 5 water, 6 quicksand,
// 7 ice, 8 thin ice, 9 boost, 10 arrow, 11 corner, 12 launcher, 13 sticky, 14 trampoline, 15 portal.
//
// Trace entries: "<Kind>:<duration>" with two decimals ("EnterMove:0.45"); the zero-duration steps
// show what they carry instead, "Sound:205", "Bump:-1" (direction), "Shadow:on" / "Shadow:off",
// "Bounce:hop" / "Bounce:launch", and add "@<duration>" only if their duration is not 0.
//
// Collector rules as in BoardTestSupport.h: managed results are returned on the stack only.
//
// Threads: main thread only.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Board/GameSteps.h"
#include "Game/Board/Tests/BoardTestSupport.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelLoader.h"

namespace gametests
{
enum BlockTypeNumber : std::int32_t
{
    kStart = 0,
    kFloor = 1,
    kGoal = 2,
    kHole = 3,
    kAbyss = 4,
    kWater = 5,
    kQuicksand = 6,
    kIce = 7,
    kThinIce = 8,
    kBoost = 9,
    kArrow = 10,
    kCorner = 11,
    kLauncher = 12,
    kSticky = 13,
    kTrampoline = 14,
    kPortal = 15,
};

inline constexpr std::int32_t kWest = 0;
inline constexpr std::int32_t kNorth = 1;
inline constexpr std::int32_t kEast = 2;
inline constexpr std::int32_t kSouth = 3;

class BlockRulesTest : public BoardTest
{
protected:
    // A board of the layout rows with every block type by its number; the ball (when given) is put
    // on the start block.
    Game::Board* BuildTypedBoard(const std::vector<std::string>& rows, Game::Ball* ball = nullptr)
    {
        using namespace Game;
        return BuildBoard(rows,
                          {{kStart, StartBlock::ManagedClass()},
                           {kFloor, FloorBlock::ManagedClass()},
                           {kGoal, GoalBlock::ManagedClass()},
                           {kHole, HoleBlock::ManagedClass()},
                           {kAbyss, AbyssBlock::ManagedClass()},
                           {kWater, WaterBlock::ManagedClass()},
                           {kQuicksand, QuicksandBlock::ManagedClass()},
                           {kIce, IceBlock::ManagedClass()},
                           {kThinIce, ThinIceBlock::ManagedClass()},
                           {kBoost, BoostBlock::ManagedClass()},
                           {kArrow, ArrowBlock::ManagedClass()},
                           {kCorner, CornerBlock::ManagedClass()},
                           {kLauncher, LauncherBlock::ManagedClass()},
                           {kSticky, StickyBlock::ManagedClass()},
                           {kTrampoline, TrampolineBlock::ManagedClass()},
                           {kPortal, PortalBlock::ManagedClass()}},
                          ball);
    }

    // A game root on its own game object (haptics as given), destroyed at tear-down.
    Game::GameRoot* NewGameRoot(bool haptics = false)
    {
        GameObject* holder = NewGameObject("GameRoot");
        if (holder == nullptr)
            return nullptr;
        MonoBehaviour* behaviour = AddScript(*holder, Game::GameRoot::ManagedClass());
        if (behaviour == nullptr)
        {
            ADD_FAILURE() << "the GameRoot script was not added";
            return nullptr;
        }
        auto* root = static_cast<Game::GameRoot*>(behaviour->GetInstance());
        root->set_HapticsEnabled(haptics);
        return root;
    }

    // A level session registered with the game root (made when there is none), with a level loader
    // on the same game object whose board is `board` when `withLoader`.
    Game::LevelSession* NewLevelSession(Game::Board* board, bool withLoader = true)
    {
        GameObject* holder = NewGameObject("Level");
        if (holder == nullptr)
            return nullptr;
        Game::LevelLoader* loader = nullptr;
        if (withLoader)
        {
            MonoBehaviour* behaviour = AddScript(*holder, Game::LevelLoader::ManagedClass());
            if (behaviour == nullptr)
            {
                ADD_FAILURE() << "the LevelLoader script was not added";
                return nullptr;
            }
            loader = static_cast<Game::LevelLoader*>(behaviour->GetInstance());
            loader->m_Board = board;
        }
        MonoBehaviour* behaviour = AddScript(*holder, Game::LevelSession::ManagedClass());
        if (behaviour == nullptr)
        {
            ADD_FAILURE() << "the LevelSession script was not added";
            return nullptr;
        }
        auto* session = static_cast<Game::LevelSession*>(behaviour->GetInstance());
        session->set_LevelLoader(loader);
        return session;
    }

    // The full chain the goal marks the board solved through.
    Game::GameRoot* StartRunningLevel(Game::Board* board, bool haptics = false)
    {
        Game::GameRoot* root = NewGameRoot(haptics);
        if (root == nullptr || NewLevelSession(board) == nullptr)
            return nullptr;
        EXPECT_NE(Game::LevelSession::RunningLoader(), nullptr) << "no running level loader";
        return root;
    }

    // Plays a card (a card record made here) and answers whether Play raised nothing.
    static bool PlayCard(Game::Ball* ball, std::int32_t jumps, std::int32_t steps, std::int32_t direction)
    {
        ScriptingExceptionPtr error =
            enginetests::CatchManaged([&] { ball->Play(Game::CardData::New(0, jumps, steps), direction); });
        EXPECT_EQ(error, nullptr) << "Play raised " << enginetests::ExceptionClassName(error) << ": "
                                  << enginetests::ExceptionMessage(error);
        return error == nullptr;
    }

    // Runs frames until the ball's move has ended; the number of frames, or -1.
    int PlayBack(Game::Ball* ball, int maxFrames, double step = kFrameStep)
    {
        return RunFramesUntil([ball] { return !ball->IsRunning(); }, maxFrames, step);
    }

    static std::string Entry(Game::TimedStep* step)
    {
        if (step == nullptr)
            return "null";
        const float duration = step->get_Duration();
        char text[64];
        std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(duration));
        const std::string kind = ClassNameOf(step);
        std::string carried;
        if (auto* sound = Game::As<Game::SoundStep>(step))
            carried = "Sound:" + std::to_string(sound->m_Sound);
        else if (auto* bump = Game::As<Game::BumpStep>(step))
            carried = "Bump:" + std::to_string(bump->m_Direction);
        else if (auto* shadow = Game::As<Game::ShadowStep>(step))
            carried = shadow->m_Visible ? "Shadow:on" : "Shadow:off";
        else if (auto* bounce = Game::As<Game::BounceAnimStep>(step))
            carried = bounce->m_Hop ? "Bounce:hop" : "Bounce:launch";
        else
            return kind + ":" + text;
        return duration == 0.0f ? carried : carried + "@" + text;
    }

    // The trace of everything the ball's current sequence holds, in order.
    static std::vector<std::string> Trace(Game::Ball* ball)
    {
        std::vector<std::string> trace;
        if (ball == nullptr || ball->m_Sequence == nullptr || ball->m_Sequence->m_Steps == nullptr)
            return trace;
        scripting::List<Game::TimedStep*>* steps = ball->m_Sequence->m_Steps;
        for (std::int32_t i = 0; i < steps->GetCount(); ++i)
            trace.push_back(Entry(steps->GetItem(i)));
        return trace;
    }

    // The first queued step of the class, or null.
    template <class T>
    static T* FirstStep(Game::Ball* ball)
    {
        if (ball == nullptr || ball->m_Sequence == nullptr || ball->m_Sequence->m_Steps == nullptr)
            return nullptr;
        scripting::List<Game::TimedStep*>* steps = ball->m_Sequence->m_Steps;
        for (std::int32_t i = 0; i < steps->GetCount(); ++i)
            if (T* step = Game::As<T>(steps->GetItem(i)))
                return step;
        return nullptr;
    }
};
} // namespace gametests
