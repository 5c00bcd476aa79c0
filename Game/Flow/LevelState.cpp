/*
 * Turns the running level into a flat record of values and reduces that record to one 64-bit
 * number. CaptureLevelState goes from the loader to the ball, the board, the hand and the undo
 * stack; each part it finds fills its fields, and a missing part leaves the defaults. Hash feeds
 * the fields to a StateHasher in a fixed order and Describe prints the same fields, so a field
 * added to the record belongs in both. The record keeps no pointer to a managed object, so it can
 * be compared after the level has gone.
 */
#include "Game/Flow/LevelState.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <sstream>

#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/Cards.h"
#include "Game/Flow/LevelLoader.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Classes.h"

namespace Game
{
void StateHasher::Bytes(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
    {
        // The xor comes before the multiply, as FNV-1a has it; swapping the two steps would change
        // every stored or compared hash. The multiply wraps modulo 2^64, which is well defined for
        // the unsigned type.
        m_Hash ^= bytes[i];
        m_Hash *= 0x100000001b3ull;
    }
}

void StateHasher::Int(std::int32_t value)
{
    // Little-endian whatever the host, so the hash is a property of the state alone.
    const auto bits = static_cast<std::uint32_t>(value);
    // For example 258 (0x102) gives the bytes 02 01 00 00, and -1 gives ff four times.
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16),
                                    static_cast<unsigned char>(bits >> 24)};
    Bytes(bytes, sizeof bytes);
}

void StateHasher::Float(float value)
{
    // Bits are stricter than ==: 0.0f and -0.0f compare equal but hash differently.
    Int(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value)));
}

void StateHasher::Vector(const RazezAraruz::Vector3& v)
{
    Float(v.x);
    Float(v.y);
    Float(v.z);
}

void StateHasher::Text(const std::string& text)
{
    // The length goes first, so the end of the text is part of the hash and its last bytes cannot
    // pass for the field that follows.
    Int(static_cast<std::int32_t>(text.size()));
    Bytes(text.data(), text.size());
}

std::uint64_t LevelFrameState::Hash() const
{
    StateHasher h;
    h.Int(cellX);
    h.Int(cellY);
    h.Vector(position);
    h.Float(bodyY);
    h.Vector(shadowScale);
    h.Vector(squashScale);
    h.Bool(hidden);
    h.Text(blocks);
    h.Bool(solved);
    // Hand and undo are both plain runs of integers. Without the two counts, hand 1,2,3 with an
    // empty undo would hash the same as an empty hand with undo 1,2,3.
    h.Int(static_cast<std::int32_t>(hand.size()));
    for (std::int32_t value : hand)
        h.Int(value);
    h.Int(static_cast<std::int32_t>(undo.size()));
    for (std::int32_t value : undo)
        h.Int(value);
    return h.Value();
}

namespace
{
// Triples as "a,b,c | d,e,f".
void DescribeTriples(std::ostringstream& out, const std::vector<std::int32_t>& values)
{
    // Index 0 gets no separator, other multiples of 3 get " | ", the rest a comma.
    for (std::size_t i = 0; i < values.size(); ++i)
        out << (i % 3 == 0 && i != 0 ? " | " : i % 3 == 0 ? "" : ",") << values[i];
}

void CaptureBall(Ball* ball, LevelFrameState& s)
{
    if (BoardBlock* current = ball->get_CurrentBlock())
    {
        s.cellX = current->get_X();
        s.cellY = current->get_Y();
    }
    s.position = ball->GetPosition();
    if (ball->m_Body != nullptr)
        s.bodyY = ball->m_Body->get_position().y;
    if (ball->m_Shadow != nullptr)
        s.shadowScale = ball->m_Shadow->get_localScale();
    if (ball->m_SquashTarget != nullptr)
        s.squashScale = ball->m_SquashTarget->get_localScale();
    s.hidden = ball->get_IsHidden();
}

void CaptureHand(scripting::List<CardData*>* hand, LevelFrameState& s)
{
    std::vector<std::array<std::int32_t, 3>> cards;
    for (std::int32_t i = 0; i < hand->GetCount(); ++i)
        if (CardData* card = hand->GetItem(i))
            cards.push_back({card->Id, card->Jumps, card->Steps});
    // Arrays compare element by element, so cards sharing an id are ordered by jumps and then
    // steps. The order in which the hand holds its cards therefore does not reach the hash.
    std::sort(cards.begin(), cards.end());
    for (const auto& card : cards)
        s.hand.insert(s.hand.end(), card.begin(), card.end());
}

void CaptureUndo(scripting::List<UndoData*>* stack, LevelFrameState& s)
{
    for (std::int32_t i = 0; i < stack->GetCount(); ++i)
    {
        UndoData* record = stack->GetItem(i);
        if (record == nullptr)
            continue;
        BoardBlock* block = record->get_PrevPosition();
        // A missing block or card is written as -1 rather than left out, so each record stays
        // exactly three values long and DescribeTriples keeps its grouping.
        s.undo.push_back(block != nullptr ? block->get_X() : -1);
        s.undo.push_back(block != nullptr ? block->get_Y() : -1);
        s.undo.push_back(record->get_Card() != nullptr ? record->get_Card()->Id : -1);
    }
}
} // namespace

std::string LevelFrameState::Describe() const
{
    std::ostringstream out;
    out << "cell (" << cellX << ", " << cellY << ") position (" << position.x << ", " << position.y << ", "
        << position.z << ") body y " << bodyY << " shadow (" << shadowScale.x << ", " << shadowScale.y << ", "
        << shadowScale.z << ") squash (" << squashScale.x << ", " << squashScale.y << ", " << squashScale.z
        << ") hidden " << hidden << " solved " << solved << " blocks [" << blocks << "] hand [";
    DescribeTriples(out, hand);
    out << "] undo [";
    DescribeTriples(out, undo);
    out << "]";
    return out.str();
}

std::string BlockPlayState(BoardBlock* block)
{
    if (block == nullptr)
        return "null";
    std::string state = scripting::ClassGetName(block->m_Class);
    if (auto* thin = As<ThinIceBlock>(block))
        state += thin->m_IsBroken ? ":broken" : ":intact";
    if (auto* portal = As<PortalBlock>(block))
        state += portal->m_Arrived ? ":arrived" : ":idle";
    return state;
}

LevelFrameState CaptureLevelState(LevelLoader* loader)
{
    LevelFrameState s;
    if (loader == nullptr)
        return s;
    if (Ball* ball = loader->get_Ball())
        CaptureBall(ball, s);
    if (Board* board = loader->get_Board())
    {
        // Row by row with x innermost; a row holding no block and then whole thin ice adds
        // "null;ThinIceBlock:intact;".
        for (std::int32_t y = 0; y < board->get_SizeY(); ++y)
            for (std::int32_t x = 0; x < board->get_SizeX(); ++x)
            {
                s.blocks += BlockPlayState(board->Get(x, y));
                s.blocks += ';';
            }
        s.solved = board->get_Solved();
    }
    if (scripting::List<CardData*>* hand = loader->get_Hand())
        CaptureHand(hand, s);
    if (scripting::List<UndoData*>* stack = loader->get_UndoStack())
        CaptureUndo(stack, s);
    return s;
}

std::string HashText(std::uint64_t hash)
{
    // 16 digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
} // namespace Game
