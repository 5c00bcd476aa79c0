/*
 * Turns a level's layout and hand texts into a board of blocks, a ball and cards, and then carries
 * out the play on them. Load parses and checks everything before it unloads the old level, builds
 * the new one, deals the hand and raises LevelLoaded last. PlayCard and Undo work as a pair over
 * the undo stack: one records the ball's block and the card, the other restores both. Unload stops
 * the ball, removes board and hand and then tells the listeners. Public entry points call
 * EnsureState first where they need the events and lists.
 */
#include "Game/Flow/LevelLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Board/Ball.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Board/LevelSelectData.h"
#include "Game/Board/SurfaceAnimators.h"
#include "Game/Core/GameEvent.h"
#include "Game/Core/SubscriptionSet.h"
#include "Game/Flow/GameRoot.h"
#include "Game/Flow/LevelCommands.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using Text = std::u16string;

bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::op_Implicit(object);
}

std::string Utf8(const Text& text)
{
    std::string out;
    scripting::StringToUtf8(scripting::StringNewUtf16(text.data(), text.size()), out);
    return out;
}

void LogError(const std::string& message)
{
    RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
}

void LogWarning(const std::string& message)
{
    RazezAraruz::Debug::LogWarning(scripting::StringNew(message.c_str()));
}

// A native copy of the text (null gives the empty text), so no view into a managed string is kept
// where the collector cannot see it.
Text LoaderText(const scripting::String* text)
{
    return text != nullptr
               ? Text(scripting::StringChars(text), static_cast<std::size_t>(scripting::StringLength(text)))
               : Text();
}

Text LoaderText(const std::string& ascii)
{
    // Widens each char to one UTF-16 unit, which is right for ASCII only; the texts passed here
    // are numbers and separators.
    return Text(ascii.begin(), ascii.end());
}

scripting::String* StringOf(const Text& text)
{
    return scripting::StringNewUtf16(text.data(), text.size());
}

// String.Split with one separator: every separator splits, empty pieces included.
std::vector<Text> SplitText(const Text& text, char16_t separator)
{
    std::vector<Text> pieces;
    std::size_t start = 0;
    for (;;)
    {
        // Splitting "3,1," at commas gives "3", "1" and an empty piece, and an empty text gives
        // one empty piece. The result therefore has at least one entry, and callers read the first
        // without a check.
        const std::size_t at = text.find(separator, start);
        if (at == Text::npos)
        {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool IsTrimmed(char16_t unit)
{
    // Line feeds are not listed because the layout is already split at them.
    return unit == u' ' || unit == u'\t' || unit == u'\r';
}

// The line clean-up: spaces, tabs and carriage returns off both ends.
Text CleanLine(const Text& line)
{
    std::size_t begin = 0;
    std::size_t end = line.size();
    // On a line of blanks only, begin reaches end, the second loop does nothing and the result is
    // empty.
    while (begin < end && IsTrimmed(line[begin]))
        ++begin;
    while (end > begin && IsTrimmed(line[end - 1]))
        --end;
    return line.substr(begin, end - begin);
}

std::string LevelLabel(const scripting::String* name)
{
    return name != nullptr ? Utf8Of(name) : std::string("(unnamed)");
}

std::string LevelLabel(LevelData* level)
{
    return Alive(level) ? LevelLabel(level->get_name()) : std::string("(none)");
}

[[noreturn]] void RaiseFormat(const std::string& message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::FormatException::ManagedClass(), message.c_str()));
}

// Raises an exception of the original's class whose message starts with the context; the original
// becomes its inner exception (and an argument error keeps its parameter name).
[[noreturn]] void RaiseInContext(scripting::Exception* original, const std::string& context)
{
    const std::string message = context + ": " + Utf8Of(scripting::ExceptionGetMessage(original));
    // Keeping the class lets a caller that catches a certain kind of exception still catch it
    // after the context is added. With no original, a FormatException is raised.
    scripting::ClassRecord* klass =
        original != nullptr ? original->m_Class : scripting::FormatException::ManagedClass();
    scripting::Exception* error = scripting::ExceptionNew(klass, message.c_str());
    if (error == nullptr)
        error = scripting::ExceptionNew(scripting::FormatException::ManagedClass(), message.c_str());
    error->m_InnerException = original;
    // Both sides are tested because the fallback above may have made a FormatException, which is
    // not an argument error and has no parameter name to fill.
    if (IsA<scripting::ArgumentException>(original) && IsA<scripting::ArgumentException>(error))
        static_cast<scripting::ArgumentException*>(error)->m_ParamName =
            static_cast<scripting::ArgumentException*>(original)->m_ParamName;
    scripting::Raise(error);
}

scripting::Array* PartsArray(const Text& cell)
{
    // Keeps empty parts, so the position of a part in the array matches its position in the cell
    // text.
    const std::vector<Text> parts = SplitText(cell, u',');
    scripting::Array* array =
        scripting::ArrayNew(scripting::StringClass(), static_cast<std::intptr_t>(parts.size()), nullptr);
    for (std::size_t i = 0; i < parts.size(); ++i)
        scripting::ArraySetReference(array, i, StringOf(parts[i]));
    return array;
}

std::int32_t ParseCount(const Text& part, const std::string& context)
{
    try
    {
        return scripting::Int32Parse(StringOf(part));
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        // Adds the level and the hand entry to the parser's bare message, so the faulty text can
        // be found in the level data.
        RaiseInContext(carrier.Get(), context);
    }
}

std::int32_t IndexOfCard(scripting::List<CardData*>* hand, CardData* card)
{
    if (hand == nullptr || card == nullptr)
        return -1;
    // Compares the card objects and not their ids, so two cards with equal jumps and steps stay
    // distinct. The first match wins.
    for (std::int32_t i = 0; i < hand->GetCount(); ++i)
        if (hand->Data()[i] == card)
            return i;
    return -1;
}

void Activate(RazezAraruz::Component* component)
{
    // A copy of an inactive prefab starts inactive, so it is switched on here.
    RazezAraruz::GameObject* gameObject = component->get_gameObject();
    if (gameObject != nullptr && !gameObject->get_activeSelf())
        gameObject->SetActive(true);
}

void DestroyObject(RazezAraruz::Object* object, bool immediate)
{
    // The immediate form removes the object within this call; the other leaves it in place until
    // later in the frame.
    if (immediate)
        RazezAraruz::Object::DestroyImmediate(object);
    else
        RazezAraruz::Object::Destroy(object);
}

// Teardown of one block, logged and passed over when it raises, so one bad block cannot keep the
// others (or the ball) alive.
void TearDownBlock(BoardBlock* block)
{
    try
    {
        block->Teardown();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        LogError("LevelLoader: a block's teardown failed: " +
                 Utf8Of(scripting::ExceptionGetMessage(carrier.Get())));
    }
}
} // namespace

// ---- UndoData ----

UndoData* UndoData::New(BoardBlock* block, CardData* card)
{
    UndoData* record = NewObject<UndoData>();
    record->m_PrevPosition = block;
    record->m_Card = card;
    return record;
}

scripting::String* UndoData::ToString()
{
    std::string cell = "none";
    if (RazezAraruz::Object::op_Implicit(m_PrevPosition))
    {
        const RazezAraruz::Vector3 at = m_PrevPosition->get_transform()->get_position();
        // Positions are rounded to whole cells: x 2.96 and z 4.02 print as (3, 4). The board's
        // second axis is the world's z.
        cell = FormatText("(%ld, %ld)", std::lround(at.x), std::lround(at.z));
    }
    std::string card = "none";
    if (m_Card != nullptr)
        card = FormatText("%d (%d jumps, %d steps)", m_Card->Id, m_Card->Jumps, m_Card->Steps);
    return scripting::StringNew(FormatText(kTextFormat, cell.c_str(), card.c_str()).c_str());
}

// ---- Set-up ----

void LevelLoader::Construct()
{
    EventBehaviour::Construct();
    EnsureState();
}

void LevelLoader::OnBeginBody()
{
    EnsureState();
    // The commands are stored on the loader itself, and the running session must already have its
    // console for them to be registered.
    RegisterLevelCommands(this);
}

void LevelLoader::OnEndBody()
{
    // The commands go first, so the console cannot start a level on a loader that is being
    // emptied.
    UnregisterLevelCommands(this);
    Unload(false, false);
}

void LevelLoader::Awake()
{
    EnsureState();
}

// Fills only the fields that are still null, so it can run at the start of many methods and keeps
// existing events together with their listeners. It covers calls that arrive before Construct,
// Awake or Begin has run.
void LevelLoader::EnsureState()
{
    if (m_LevelLoaded == nullptr)
        m_LevelLoaded = GameEventOf<Board*>::New();
    if (m_LevelUnloaded == nullptr)
        m_LevelUnloaded = GameEvent::New();
    if (m_HandChanged == nullptr)
        m_HandChanged = GameEvent::New();
    if (m_MoveFinished == nullptr)
        m_MoveFinished = GameEvent::New();
    if (m_Undone == nullptr)
        m_Undone = GameEventOf<UndoData*>::New();
    if (m_CardAdded == nullptr)
        m_CardAdded = GameEventOf<CardData*>::New();
    if (m_CardRemoved == nullptr)
        m_CardRemoved = GameEventOf<CardData*, bool>::New();
    if (m_SelectedCardChanged == nullptr)
        m_SelectedCardChanged = GameEventOf<CardData*>::New();
    if (m_HistoryChanged == nullptr)
        m_HistoryChanged = GameEvent::New();
    if (m_Hand == nullptr)
        m_Hand = scripting::List<CardData*>::New();
    if (m_UndoStack == nullptr)
        m_UndoStack = scripting::List<UndoData*>::New();
}

// ---- Parsing ----

std::int32_t LevelLoader::BorderType()
{
    // A destroyed list or border block gives -1, and callers take any negative value as no usable
    // border.
    if (!Alive(m_BlockList) || !Alive(m_BorderBlock))
        return -1;
    return m_BlockList->IndexOf(m_BorderBlock);
}

// Turns the layout text into a two-dimensional array of cells with a border one cell wide added
// around it. Lines are rows, semicolons separate the cells and commas separate the parts of a
// cell. Bad input raises an exception that names the level, and nothing outside the returned array
// is changed.
scripting::Array* LevelLoader::ParseLayout(scripting::String* layout, scripting::String* levelName)
{
    const std::string level = LevelLabel(levelName);
    const std::int32_t border = BorderType();
    if (border < 0)
        scripting::Raise(scripting::ExceptionNew(
            scripting::InvalidOperationException::ManagedClass(),
            FormatText("Level '%s': the loader's border block is not in its block list.", level.c_str())
                .c_str()));

    std::vector<Text> lines;
    for (const Text& line : SplitText(LoaderText(layout), u'\n'))
    {
        Text cleaned = CleanLine(line);
        // Blank lines are dropped, so a trailing line break adds no row and row numbers count only
        // the lines with content.
        if (!cleaned.empty())
            lines.push_back(std::move(cleaned));
    }
    if (lines.empty())
        RaiseFormat(FormatText("Level '%s': the layout has no lines.", level.c_str()));
    // The first line sets the width for the whole board; the other lines are fitted to it below.
    const std::size_t width = SplitText(lines.front(), u';').size();
    const std::size_t limit = static_cast<std::size_t>(kMaxBoardSide);
    // The 2 stands for the border on both sides: a layout 6 cells wide and 4 high needs a board of
    // 8 by 6.
    if (width + 2 > limit || lines.size() + 2 > limit)
        RaiseFormat(
            FormatText("Level '%s': the layout is %zu x %zu cells; a board side holds at most %zu cells with "
                       "its border.",
                       level.c_str(), width, lines.size(), limit - 2));
    const auto sizeX = static_cast<std::int32_t>(width + 2);
    const auto sizeY = static_cast<std::int32_t>(lines.size() + 2);

    const Text bareBorder = LoaderText(std::to_string(border));
    Text borderRow;
    // Each piece ends in a semicolon, so splitting the row later gives an extra empty piece. With
    // sizeX 5 there are 6 pieces, and 8 once the side borders are added: the bare border, 5 with
    // the height, the empty one and a bare one. Only indexes 0 to 4 are read, so the empty piece
    // is never parsed.
    for (std::int32_t i = 0; i < sizeX; ++i)
        borderRow += bareBorder + LoaderText(FormatText(",%d;", kBorderHeight));
    // With a border row in front and one behind, lines holds exactly sizeY entries and y can index
    // it directly.
    lines.insert(lines.begin(), borderRow);
    lines.push_back(borderRow);

    // The x length comes first, so the cells of one column lie next to each other in memory.
    const std::intptr_t lengths[] = {sizeX, sizeY};
    scripting::Array* cells = scripting::ArrayNewMulti(
        scripting::ArrayClassOf(scripting::ManagedClassOf<BlockData>::Get(), 2), lengths, nullptr);
    for (std::int32_t y = 0; y < sizeY; ++y)
    {
        std::vector<Text> row = SplitText(lines[static_cast<std::size_t>(y)], u';');
        row.insert(row.begin(), bareBorder);
        row.push_back(bareBorder);
        // Caps the count at the board's width, so a row with more pieces than the board has
        // columns cannot write past the array.
        const auto filled = static_cast<std::int32_t>(std::min(row.size(), static_cast<std::size_t>(sizeX)));
        for (std::int32_t x = 0; x < sizeX; ++x)
        {
            BlockData record{};
            // The position is set before parsing, so a cell beyond the end of a short row still
            // knows where it is.
            record.X = x;
            record.Y = y;
            if (x < filled)
            {
                const Text& cell = row[static_cast<std::size_t>(x)];
                try
                {
                    record.Construct(x, y, PartsArray(cell));
                }
                catch (const scripting::Ra2DizExceptionWrapper& carrier)
                {
                    // The coordinates in the message include the border, so the first cell of the
                    // layout text is reported as (1, 1).
                    RaiseInContext(carrier.Get(), FormatText("Level '%s': cell (%d, %d) \"%s\" of the layout",
                                                             level.c_str(), x, y, Utf8(cell).c_str()));
                }
            }
            // With sizeY 7, cell (2, 3) is stored at 2 * 7 + 3 = 17. LayoutCell reads with the
            // same formula, so the two must change together.
            scripting::ArrayData<BlockData>(
                cells)[static_cast<std::size_t>(x) * static_cast<std::size_t>(sizeY) +
                       static_cast<std::size_t>(y)] = record;
        }
    }
    return cells;
}

BlockData LevelLoader::LayoutCell(scripting::Array* cells, std::int32_t x, std::int32_t y)
{
    if (cells == nullptr)
        scripting::RaiseNullReference();
    const auto sizeX = static_cast<std::int32_t>(scripting::ArrayGetLength(cells, 0));
    const auto sizeY = static_cast<std::int32_t>(scripting::ArrayGetLength(cells, 1));
    // Both indexes are tested one by one, because a bad pair could still give a flat index inside
    // the array. With sizeY 7, the pair (1, 8) would land on 15, the place of (2, 1).
    if (scripting::ArrayRank(cells) != 2 || x < 0 || y < 0 || x >= sizeX || y >= sizeY)
        scripting::Raise(
            scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), nullptr));
    return scripting::ArrayData<BlockData>(
        cells)[static_cast<std::size_t>(x) * static_cast<std::size_t>(sizeY) + static_cast<std::size_t>(y)];
}

// Reads entries of the form jumps,steps separated by semicolons. "2,1;3" gives card 0 with 2 jumps
// and 1 step and card 1 with 3 jumps and 0 steps; parts after the second are ignored. An empty
// text still counts as one entry and is sent to the number parser, so it does not mean an empty
// hand.
scripting::List<CardData*>* LevelLoader::ParseHand(scripting::String* hand, scripting::String* levelName)
{
    const std::string level = LevelLabel(levelName);
    const std::vector<Text> entries = SplitText(LoaderText(hand), u';');
    auto* cards = scripting::List<CardData*>::New(static_cast<std::int32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const std::vector<Text> parts = SplitText(entries[i], u',');
        const std::string context =
            FormatText("Level '%s': hand entry %zu \"%s\"", level.c_str(), i, Utf8(entries[i]).c_str());
        const std::int32_t jumps = ParseCount(parts[0], context);
        const std::int32_t steps = parts.size() >= 2 ? ParseCount(parts[1], context) : 0;
        cards->Add(CardData::New(static_cast<std::int32_t>(i), jumps, steps));
    }
    return cards;
}

// ---- Loading ----

bool LevelLoader::Refuse(LevelData* level, const char* reason)
{
    // Returns false after logging, so a failing check can log its reason and leave the caller in
    // one statement.
    LogError(
        FormatText("LevelLoader: the level '%s' cannot be loaded: %s.", LevelLabel(level).c_str(), reason));
    return false;
}

// Goes over the whole grid before anything is built, so Build can instantiate each cell's prefab
// without testing it again. Border cells are checked like the others.
bool LevelLoader::CheckCells(LevelData* level, scripting::Array* cells)
{
    const auto sizeX = static_cast<std::int32_t>(scripting::ArrayGetLength(cells, 0));
    const auto sizeY = static_cast<std::int32_t>(scripting::ArrayGetLength(cells, 1));
    const std::int32_t count = m_BlockList->get_Count();
    bool hasStart = false;
    for (std::int32_t y = 0; y < sizeY; ++y)
        for (std::int32_t x = 0; x < sizeX; ++x)
        {
            const BlockData data = LayoutCell(cells, x, y);
            // With 12 entries in the block list, types 0 to 11 pass.
            if (data.Type < 0 || data.Type >= count)
                return Refuse(level,
                              FormatText("cell (%d, %d) has the block type %d, outside the block list of %d "
                                         "entries",
                                         x, y, data.Type, count)
                                  .c_str());
            BoardBlock* prefab = m_BlockList->get_Item(data.Type);
            if (!Alive(prefab))
                return Refuse(
                    level,
                    FormatText("the block type %d of cell (%d, %d) has no prefab", data.Type, x, y).c_str());
            // One start block anywhere on the board is enough, and further ones are accepted.
            hasStart = hasStart || IsA<StartBlock>(prefab);
        }
    if (!hasStart)
        return Refuse(level, "it has no start block");
    if (!Alive(m_BallPrefab))
        return Refuse(level, "the loader has no ball prefab");
    return true;
}

void LevelLoader::DestroyBuilt(Board* board, Ball* ball, scripting::List<RazezAraruz::GameObject*>* made,
                               bool immediate)
{
    // Teardown goes by the board and destruction by the list of made objects. A block that failed
    // in Init is in that list but not yet on the board, so it is destroyed without a teardown.
    // Cells not reached are null and are passed over.
    if (board != nullptr)
        for (std::int32_t y = 0; y < board->get_SizeY(); ++y)
            for (std::int32_t x = 0; x < board->get_SizeX(); ++x)
                if (BoardBlock* block = board->Get(x, y); Alive(block))
                    TearDownBlock(block);
    // The console command is withdrawn while the ball still exists.
    if (Alive(ball))
        ball->UnregisterCommand();
    for (std::int32_t i = 0; made != nullptr && i < made->GetCount(); ++i)
        DestroyObject(made->Data()[i], immediate);
}

// Builds into local variables and takes them over into the fields only when everything has
// succeeded. The cells must have passed CheckCells, and the previous level must be unloaded
// already, because its board and ball fields are simply overwritten.
bool LevelLoader::Build(LevelData* level, scripting::Array* cells)
{
    const auto sizeX = static_cast<std::int32_t>(scripting::ArrayGetLength(cells, 0));
    const auto sizeY = static_cast<std::int32_t>(scripting::ArrayGetLength(cells, 1));
    RazezAraruz::Transform* parent = get_CachedTransform();
    auto* made = scripting::List<RazezAraruz::GameObject*>::New();
    Board* board = Board::New(sizeX, sizeY);
    board->set_Level(level);
    Ball* ball = nullptr;
    try
    {
        for (std::int32_t y = 0; y < sizeY; ++y)
            for (std::int32_t x = 0; x < sizeX; ++x)
            {
                const BlockData data = LayoutCell(cells, x, y);
                BoardBlock* block =
                    RazezAraruz::Object::Instantiate<BoardBlock>(m_BlockList->get_Item(data.Type), parent);
                // Recorded before Activate and Init, since either may raise and the clean-up must
                // still find the object.
                made->Add(block->get_gameObject());
                Activate(block);
                block->Init(data, board);
                board->Set(block, x, y);
            }
        // A second pass, so that a block's Refresh runs when every cell of the board is filled,
        // including those to its right and below.
        for (std::int32_t y = 0; y < sizeY; ++y)
            for (std::int32_t x = 0; x < sizeX; ++x)
                board->Get(x, y)->Refresh();
        // The ball comes last and is given to a board that is complete and refreshed.
        ball = RazezAraruz::Object::Instantiate<Ball>(m_BallPrefab, parent);
        made->Add(ball->get_gameObject());
        Activate(ball);
        board->SetBall(ball);
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        // Destroys at once, so no half-built level is left in the scene when the exception reaches
        // the caller.
        DestroyBuilt(board, ball, made, true);
        throw;
    }
    m_Level = level;
    m_Board = board;
    m_Ball = ball;
    // Old records point to blocks of the previous board, so the history starts empty.
    m_UndoStack = scripting::List<UndoData*>::New();
    m_MoveCount = 0;
    m_MoveRunning = false;
    return true;
}

// Raises on malformed texts and returns false for a level that is refused. In both cases the level
// loaded before is still there, because it is unloaded only after these checks. If building fails
// after that point, no level is loaded.
bool LevelLoader::Load(LevelData* level, bool restart)
{
    EnsureState();
    if (!Alive(level))
    {
        LogError("LevelLoader: Load was given no level.");
        return false;
    }
    if (!Alive(m_BlockList))
        return Refuse(level, "the loader has no block list");
    if (BorderType() < 0)
        return Refuse(level, "the loader's border block is not in its block list");
    scripting::String* name = level->get_name();
    // Both texts are parsed completely before anything is built or unloaded.
    scripting::Array* cells = ParseLayout(level->get_Layout(), name);
    scripting::List<CardData*>* cards = ParseHand(level->get_Hand(), name);
    if (!CheckCells(level, cells))
        return false;
    if (m_Board != nullptr || Alive(m_Ball))
        Unload(false, false);
    if (!Build(level, cells))
        return false;
    // The cards are dealt after the board and ball are in place, because each one raises hand
    // events whose listeners may ask the loader for them.
    Deal(cards);
    // A restart keeps the counter and the start time, so the reported seconds run from the first
    // load of the level over all its attempts.
    if (!restart)
    {
        m_RestartCount = 0;
        m_LevelStartTime = RazezAraruz::Time::get_time();
    }
    // Raised last, when board, ball, hand and counters all belong to the new level.
    m_LevelLoaded->Raise(m_Board);
    return true;
}

bool LevelLoader::Restart()
{
    LevelData* level = m_Level;
    if (!Alive(level))
    {
        LogWarning("LevelLoader: there is no level to restart.");
        return false;
    }
    // Counts the restart and removes the board, so Load finds no board or ball and does not unload
    // a second time. m_Level is not cleared by unloading, and the local copy keeps the level
    // whatever the listeners do.
    Unload(true, false);
    return Load(level, true);
}

// Makes the board and ball only. Unlike Load it reads no hand text, deals no cards, raises no
// LevelLoaded and leaves the restart count and start time as they were.
bool LevelLoader::BuildBoard(LevelData* level)
{
    EnsureState();
    if (!Alive(level))
    {
        LogError("LevelLoader: BuildBoard was given no level.");
        return false;
    }
    if (!Alive(m_BlockList))
        return Refuse(level, "the loader has no block list");
    if (BorderType() < 0)
        return Refuse(level, "the loader's border block is not in its block list");
    scripting::Array* cells = ParseLayout(level->get_Layout(), level->get_name());
    if (!CheckCells(level, cells))
        return false;
    if (m_Board != nullptr || Alive(m_Ball))
        Unload(false, false);
    return Build(level, cells);
}

// ---- The hand ----

void LevelLoader::Deal(scripting::List<CardData*>* cards)
{
    m_NextCardId = 0;
    m_Hand = scripting::List<CardData*>::New(cards->GetCount());
    for (std::int32_t i = 0; i < cards->GetCount(); ++i)
    {
        CardData* card = cards->Data()[i];
        // Replaces the number the parser gave with one from the loader's counter, which has just
        // been set back to 0.
        card->Id = TakeNextCardId();
        AddCard(card);
    }
}

void LevelLoader::DealHand(scripting::String* hand)
{
    EnsureState();
    // The level's name only serves the error messages; without a live level they say "(unnamed)".
    Deal(ParseHand(hand, Alive(m_Level) ? m_Level->get_name() : nullptr));
}

void LevelLoader::AddCard(CardData* card)
{
    if (card == nullptr)
        scripting::RaiseArgumentNull("card");
    EnsureState();
    // The card is in the hand before either event, so a listener that reads the hand finds it.
    // HandChanged comes before CardAdded.
    m_Hand->Add(card);
    m_HandChanged->Raise();
    m_CardAdded->Raise(card);
}

bool LevelLoader::RemoveCard(CardData* card, bool flag)
{
    return Take(card, flag, true);
}

// The common removal step. A caller that removes many cards passes false for announceHand and
// raises HandChanged once by itself. The flag is only handed on to the CardRemoved listeners.
bool LevelLoader::Take(CardData* card, bool flag, bool announceHand)
{
    EnsureState();
    // The selection is dropped before the card leaves the hand, so no listener sees a selected
    // card that is already gone. This happens even if the card turns out not to be in the hand.
    if (card != nullptr && card == m_SelectedCard)
    {
        m_SelectedCard = nullptr;
        m_SelectedCardChanged->Raise(nullptr);
    }
    const std::int32_t index = IndexOfCard(m_Hand, card);
    if (index < 0)
        return false;
    m_Hand->RemoveAt(index);
    if (announceHand)
        m_HandChanged->Raise();
    m_CardRemoved->Raise(card, flag);
    return true;
}

void LevelLoader::ClearHand(bool flag)
{
    // Five cards give five CardRemoved events and one HandChanged; an empty hand gives neither.
    if (TakeAll(flag))
        m_HandChanged->Raise();
}

bool LevelLoader::TakeAll(bool flag)
{
    EnsureState();
    // Works on a copy, because Take shortens the hand during the loop and listeners may change it
    // too.
    std::vector<CardData*> cards(m_Hand->Data(), m_Hand->Data() + m_Hand->GetCount());
    for (CardData* card : cards)
        Take(card, flag, false);
    return !cards.empty();
}

void LevelLoader::SelectCard(CardData* card)
{
    EnsureState();
    // Null clears the selection. The event is raised even when the same card is selected again,
    // and the card is not looked up in the hand.
    m_SelectedCard = card;
    m_SelectedCardChanged->Raise(card);
}

// Counts and records a move without touching the ball or the hand. PlayCard does not call it and
// keeps its own record.
void LevelLoader::CommitMove(UndoData* record)
{
    EnsureState();
    ++m_MoveCount;
    m_UndoStack->Add(record);
    m_HistoryChanged->Raise();
}

scripting::Object* LevelLoader::ReportData()
{
    EnsureState();
    auto* data = scripting::Dictionary<scripting::String*, scripting::Object*>::New(4);
    float seconds = RazezAraruz::Time::get_time() - m_LevelStartTime;
    std::int32_t records = m_UndoStack->GetCount();
    data->Set(scripting::StringNew("seconds"), scripting::ValueBox(scripting::SingleClass(), &seconds));
    // The records shrink with each undo while the move count does not: three moves and one undo
    // report 2 records and 3 moves.
    data->Set(scripting::StringNew("undo_records"), scripting::ValueBox(scripting::Int32Class(), &records));
    data->Set(scripting::StringNew("moves"), scripting::ValueBox(scripting::Int32Class(), &m_MoveCount));
    data->Set(scripting::StringNew("restarts"),
              scripting::ValueBox(scripting::Int32Class(), &m_RestartCount));
    return data;
}

LevelData* LevelLoader::PreviousLevel()
{
    // The level of the board on show comes first. After an unload there is no board, and the level
    // loaded last is used, so the neighbours can still be found.
    return Alive(m_Worlds) ? m_Worlds->PreviousLevel(m_Board != nullptr ? m_Board->get_Level() : m_Level)
                           : nullptr;
}

LevelData* LevelLoader::NextLevel()
{
    return Alive(m_Worlds) ? m_Worlds->NextLevel(m_Board != nullptr ? m_Board->get_Level() : m_Level)
                           : nullptr;
}

LevelData* LevelLoader::NextInMainList()
{
    return Alive(m_Worlds) ? m_Worlds->NextInMainList(m_Board != nullptr ? m_Board->get_Level() : m_Level)
                           : nullptr;
}

LevelList* LevelLoader::NextWorld(LevelList* world)
{
    return Alive(m_Worlds) && Alive(world) ? m_Worlds->NextWorld(world) : nullptr;
}

// ---- Play ----

bool LevelLoader::IsMoveRunning()
{
    // The flag alone is not enough: if the ball was destroyed or has stopped by itself, the next
    // card must not be held back.
    return m_MoveRunning && Alive(m_Ball) && m_Ball->IsRunning();
}

bool LevelLoader::PlayCard(CardData* card, std::int32_t direction)
{
    EnsureState();
    if (m_Board == nullptr || !Alive(m_Ball))
    {
        LogWarning("LevelLoader: no level is loaded; the card is not played.");
        return false;
    }
    if (IsMoveRunning())
    {
        LogWarning("LevelLoader: a move is running; the next card waits for it to finish.");
        return false;
    }
    // The place in the hand is kept, so the card can go back there if the play fails.
    const std::int32_t index = IndexOfCard(m_Hand, card);
    if (index < 0)
    {
        LogWarning("LevelLoader: the card played is not in the hand.");
        return false;
    }
    if (AimArrow* arrow = m_Ball->get_AimArrow(); Alive(arrow))
        arrow->SetVisible(false);
    // Recorded before the play, while the ball is still on the block that an undo must return it
    // to.
    m_UndoStack->Add(UndoData::New(m_Ball->get_CurrentBlock(), card));
    ++m_MoveCount;
    RemoveCard(card);
    if (GameEvent* finished = m_Ball->get_MoveFinished())
        finished->AddListener(GameEvent::MakeListener<&LevelLoader::OnBallMoveFinished>(this));
    // Set before Play, so a move that finishes inside that call clears the flag and it is not set
    // again afterwards.
    m_MoveRunning = true;
    try
    {
        m_Ball->Play(card, direction);
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        // The play did not happen: the record and the card go back where they were.
        m_MoveRunning = false;
        m_UndoStack->RemoveAt(m_UndoStack->GetCount() - 1);
        --m_MoveCount;
        // Listeners may have changed the hand since the card was taken, so the place is limited to
        // its size: index 3 with only 2 cards left becomes 2, the end of the hand.
        m_Hand->Insert(std::min(index, m_Hand->GetCount()), card);
        m_HandChanged->Raise();
        // The caller still gets the exception, with the hand and the history set back.
        throw;
    }
    return true;
}

void LevelLoader::OnBallMoveFinished()
{
    // Cleared before the event, so a listener can play the next card straight away without being
    // told that a move is running.
    m_MoveRunning = false;
    EnsureState();
    m_MoveFinished->Raise();
}

void LevelLoader::Stop()
{
    // Only a running ball is stopped, so this can be called at any time, also without a level.
    if (Alive(m_Ball) && m_Ball->IsRunning())
        m_Ball->Stop();
    m_MoveRunning = false;
}

// Takes back the latest move, whether it is finished or still running. The move count is left
// alone, so a move that was undone still counts in the report.
void LevelLoader::Undo()
{
    EnsureState();
    // A ball still under way would otherwise go on from the block it is put back on.
    if (IsMoveRunning())
        Stop();
    const std::int32_t count = m_UndoStack->GetCount();
    if (count == 0)
    {
        GameRoot::PlaySoundIndex(kUndoEmptySound);
        return;
    }
    UndoData* record = m_UndoStack->Data()[count - 1];
    // The record leaves the stack before any event is raised, so a listener that calls Undo again
    // gets the move before it.
    m_UndoStack->RemoveAt(count - 1);
    if (Alive(m_Ball))
    {
        // If the recorded block no longer exists the ball keeps its place, but the rest of the
        // undo still takes effect.
        if (Alive(record->m_PrevPosition))
            m_Ball->SetBlock(record->m_PrevPosition, true);
        // The ball may have been hidden by the move being undone, which is one of the cases that
        // fail a level.
        m_Ball->SetHidden(false);
        m_Ball->ClearTrails();
    }
    if (m_Board != nullptr)
        m_Board->ResetBlocks();
    // The card joins at the end of the hand, not at its old place, and keeps the id it was dealt
    // with.
    if (record->m_Card != nullptr)
        AddCard(record->m_Card);
    m_HistoryChanged->Raise();
    // Comes after the ball, the blocks and the hand are restored, so a listener can select the
    // returned card at once.
    m_Undone->Raise(record);
    GameRoot::PlaySoundIndex(kUndoSound);
}

void LevelLoader::MarkSolved()
{
    if (m_Board != nullptr)
        m_Board->MarkSolved();
}

// ---- Unloading ----

void LevelLoader::Unload(bool restart, bool immediate)
{
    // The order matters: the ball is stopped while it still exists, the board goes next, and the
    // cards leave after it. CardRemoved listeners therefore find no board or ball on the loader.
    EnsureState();
    Stop();
    if (restart)
        ++m_RestartCount;
    DestroyBoard(immediate);
    TakeAll(true);
    m_UndoStack->Clear();
    // TakeAll raises no HandChanged, so it is raised once here, even when the hand was empty
    // already.
    m_HandChanged->Raise();
    m_LevelUnloaded->Raise();
}

void LevelLoader::DestroyBoard(bool immediate)
{
    Board* board = m_Board;
    Ball* ball = m_Ball;
    // Cleared before the teardown starts, so code that runs during it and asks the loader sees no
    // level instead of one half destroyed.
    m_Board = nullptr;
    m_Ball = nullptr;
    if (board != nullptr)
        for (std::int32_t y = 0; y < board->get_SizeY(); ++y)
            for (std::int32_t x = 0; x < board->get_SizeX(); ++x)
                if (BoardBlock* block = board->Get(x, y); Alive(block))
                {
                    // A block is torn down before its object is destroyed, because the teardown
                    // needs it alive.
                    TearDownBlock(block);
                    DestroyObject(block->get_gameObject(), immediate);
                }
    if (Alive(ball))
    {
        // Before the destruction, which may come only at the end of the frame.
        ball->UnregisterCommand();
        DestroyObject(ball->get_gameObject(), immediate);
    }
}

void LevelLoader::OnDestroy()
{
    // Covers a loader destroyed while its level is still loaded. Only the ball's console command
    // is withdrawn here; the board and ball objects are not destroyed by this method.
    if (Alive(m_Ball))
        m_Ball->UnregisterCommand();
}
} // namespace Game

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE UndoData
#include "Game/Flow/UndoData.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::UndoData, Game::kGameNamespace, "UndoData", Game::kGameImageName)
{
    using Game::UndoData;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/UndoData.members.inc"
}

namespace Game
{
// As for the record type above, the list is expanded once for definitions and once for
// registration, and the two must come from the same list to agree.
#define SCRIPTING_MEMBERS_DEFINE LevelLoader
#include "Game/Flow/LevelLoader.members.inc"
} // namespace Game

SCRIPTING_CLASS(Game::LevelLoader, Game::kGameNamespace, "LevelLoader", Game::kGameImageName)
{
    using Game::LevelLoader;
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Flow/LevelLoader.members.inc"
}

// The payload type of the loader's undo event.
GAME_TYPED_SUBSCRIPTIONS(Game::UndoData*);
// The two-payload events of the level: a card removed (CardRemoved) and a move chosen (MoveChosen).
GAME_TYPED_SUBSCRIPTIONS(Game::CardData*, bool);
GAME_TYPED_SUBSCRIPTIONS(Game::CardData*, std::int32_t);
