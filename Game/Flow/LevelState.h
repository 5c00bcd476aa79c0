#pragma once
// What one frame of a running level shows and keeps, captured as plain values, and its 64-bit hash:
// the ball's cell, position bits, body height, shadow and squash scales and hidden flag; each
// block's play state (its class and the flags its rules change), row by row; the board's solved
// flag; the hand sorted by card id; and the undo stack, each record's block as its cell. Instance
// ids are left out (a restart or a rerun makes new objects), and so is the spinner's angle (the
// spin runs on its own timer and only decorates; an undo does not put it back).
//
// Two captures with equal hashes show the same level state; the end-to-end board run and the
// level-run tool compare runs at several worker counts, and undos against the state before the
// play, through it. The hash is FNV-1a over a fixed little-endian layout of the values, so it is
// the same on every run and build of this format; the text form (HashText) is 16 lower-case hex
// digits.
//
// Threads: main thread only (it reads managed objects).

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace Game
{
struct BoardBlock;
struct LevelLoader;

// 64-bit FNV-1a over the bytes given.
class StateHasher
{
public:
    void Bytes(const void* data, std::size_t size);
    void Int(std::int32_t value);
    void Bool(bool value) { Int(value ? 1 : 0); }
    // The float's bits: a different bit pattern is a different state.
    void Float(float value);
    void Vector(const RazezAraruz::Vector3& v);
    void Text(const std::string& text);
    std::uint64_t Value() const { return m_Hash; }

private:
    std::uint64_t m_Hash = 0xcbf29ce484222325ull;
};

struct LevelFrameState
{
    std::int32_t cellX = -1, cellY = -1; // the ball's block; -1 without a ball or block
    RazezAraruz::Vector3 position{};
    float bodyY = 0;
    RazezAraruz::Vector3 shadowScale{};
    RazezAraruz::Vector3 squashScale{};
    bool hidden = false;
    std::string blocks; // BlockPlayState of every block, row by row, each followed by ';'
    bool solved = false;
    std::vector<std::int32_t> hand; // (id, jumps, steps) of each card, sorted by id
    std::vector<std::int32_t> undo; // (x, y, card id) of each undo record, oldest first

    std::uint64_t Hash() const;
    // Every value, for failure messages.
    std::string Describe() const;
};

// The block's class name and the flags its type changes during play ("ThinIceBlock:broken",
// "PortalBlock:arrived"); "null" for none.
std::string BlockPlayState(BoardBlock* block);

// The loader's level as it stands (an empty state when nothing is loaded).
LevelFrameState CaptureLevelState(LevelLoader* loader);

// A hash as 16 lower-case hex digits.
std::string HashText(std::uint64_t hash);
} // namespace Game
