#pragma once
// A watcher of a game run: a host (the player with an input script, a test) hears of the sounds the
// game asks for, the values the save system has committed to its file, the level results and the
// ball's finished moves, as each happens. One observer at a time; the game never owns it, and with
// none installed nothing is reported. The calls come from inside the game's frame, so an observer
// only records or prints.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

namespace Game
{
struct Ball;

class GameRunObserver
{
public:
    virtual ~GameRunObserver() = default;
    // GameRoot.PlaySound with the sound's index, whether or not it could play.
    virtual void OnSound(std::int32_t index) = 0;
    // The save file holds the value of `key`: written to a temporary file, synced and renamed.
    virtual void OnSaveCommitted(const std::string& key) = 0;
    // A level's result was set (the number of undo records when it was solved).
    virtual void OnLevelResult(const std::string& saveId, std::int32_t result) = 0;
    // The ball finished a move played in `direction` (its move start block and current block tell
    // where from and where to). The default hears nothing.
    virtual void OnMoveFinished(Ball* ball, std::int32_t direction)
    {
        (void)ball;
        (void)direction;
    }
};

// Installs the observer (null: none). Not owned.
void SetGameRunObserver(GameRunObserver* observer);
GameRunObserver* GetGameRunObserver();
} // namespace Game
