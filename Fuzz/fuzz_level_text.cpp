// Feeds arbitrary bytes to the level loader's two text parsers, through their managed members (the
// calls level data reaches them by): the bytes before the first NUL byte are the layout text, the
// bytes after it the hand text; an input without a NUL byte is given whole to both. Each text is
// decoded as UTF-8, as a data file's text is (ill-formed sequences become U+FFFD).
//
// A parse either answers or raises one of the managed exceptions the loader documents for bad text:
// FormatException or OverflowException for a number (a part of a cell, a hand entry, a layout with no
// lines or past the board cap), ArgumentException for an unknown direction name (layout only). Each
// message names the level. Anything else is a finding and aborts: a crash, a sanitizer report, a
// hang, an exception of another class (an escaped native exception arrives translated to one), or an
// answer that breaks the loader's contract: a board side past LevelLoader::kMaxBoardSide, a board
// whose size is not the text's (first line's cell count and non-empty line count, plus the border),
// cells that do not carry their own coordinates, a border that is not the border type, a hand whose
// card count or ids are not the entries'.
//
// The engine is started once, as the player starts it (the runtime with every binding, the engine
// class list, a scripting manager that loaded the core module and "Game.dll", an empty active scene),
// and one level loader is made on a game object with a block list whose last slot is its border
// block. Its managed instance is reached through its native behaviour's instance id each run, so no
// managed reference is held in native memory between runs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Fuzz/LevelFuzzEngine.h"
#include "Game/Board/BlockTypes.h"
#include "Game/Board/Board.h"
#include "Game/Board/BoardBlock.h"
#include "Game/Board/Cards.h"
#include "Game/Board/LevelAssets.h"
#include "Game/Core/GameAssembly.h"
#include "Game/Flow/LevelLoader.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"
#include "ScriptingRuntime/Runtime.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}

// An undefined-behaviour report is a finding, not a note.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

namespace
{
int32_t g_LoaderId = 0;    // instance id of the loader's native behaviour
int32_t g_BorderType = -1; // the loader's border type, as set up
scripting::MethodRecord* g_ParseLayout = nullptr;
scripting::MethodRecord* g_ParseHand = nullptr;

[[noreturn]] void Fail(const char* what)
{
    levelfuzz::Fail("fuzz_level_text", what);
}

[[noreturn]] void FailWith(const char* what, scripting::Exception* exception)
{
    std::string message;
    if (exception != nullptr)
        scripting::StringToUtf8(scripting::ExceptionGetMessage(exception), message);
    std::fprintf(stderr, "fuzz_level_text: %s (%s: %s)\n", what,
                 exception != nullptr ? scripting::ClassGetName(exception->m_Class) : "none",
                 message.c_str());
    std::fflush(stderr);
    std::abort();
}

// ---- Engine set-up (once) ----

void SetUpEngine()
{
    levelfuzz::StartGameEngine("fuzz_level_text");
    GameObject* holder = levelfuzz::NewGameObject("Level", true);
    MonoBehaviour* behaviour =
        holder != nullptr ? levelfuzz::AddScript(*holder, Game::LevelLoader::ManagedClass()) : nullptr;
    if (behaviour == nullptr)
        Fail("no level loader");
    auto* loader = static_cast<Game::LevelLoader*>(behaviour->GetInstance());
    auto* list = RazezAraruz::ScriptableObject::CreateInstance<Game::BlockList>();
    if (loader == nullptr || list == nullptr)
        Fail("no level loader or block list");
    if (list->m_Blocks == nullptr)
        list->m_Blocks = scripting::List<Game::BoardBlock*>::New();
    list->m_Blocks->Add(levelfuzz::NewBlockPrefab(Game::FloorBlock::ManagedClass(), "Floor"));
    list->m_Blocks->Add(levelfuzz::NewBlockPrefab(Game::StartBlock::ManagedClass(), "Start"));
    Game::BoardBlock* border = levelfuzz::NewBlockPrefab(Game::FloorBlock::ManagedClass(), "Border");
    list->m_Blocks->Add(border);
    loader->m_BlockList = list;
    loader->m_BorderBlock = border;
    g_BorderType = loader->BorderType();
    if (g_BorderType != 2)
        Fail("the border block is not in the block list");
    g_LoaderId = behaviour->GetInstanceID();

    g_ParseLayout = scripting::ClassGetMethodFromName(Game::LevelLoader::ManagedClass(), "ParseLayout", 1);
    g_ParseHand = scripting::ClassGetMethodFromName(Game::LevelLoader::ManagedClass(), "ParseHand", 1);
    if (g_ParseLayout == nullptr || g_ParseHand == nullptr)
        Fail("the loader's parse members are not registered");
}

Game::LevelLoader* Loader()
{
    auto* behaviour = static_cast<MonoBehaviour*>(InstanceIDMapFind(g_LoaderId));
    if (behaviour == nullptr)
        Fail("the level loader is gone");
    return static_cast<Game::LevelLoader*>(behaviour->GetInstance());
}

// ---- What the text says (independently of the parser) ----

using Text = std::u16string;

bool IsLineSpace(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\r';
}

std::size_t CountOf(std::u16string_view text, char16_t unit)
{
    std::size_t count = 0;
    for (char16_t c : text)
        count += c == unit ? 1 : 0;
    return count;
}

struct LayoutShape
{
    std::size_t lines = 0; // non-empty lines after trimming
    std::size_t width = 0; // cells of the first of them
};

LayoutShape ShapeOf(const Text& text)
{
    LayoutShape shape;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find(u'\n', start);
        if (end == Text::npos)
            end = text.size();
        std::size_t begin = start;
        std::size_t last = end;
        while (begin < last && IsLineSpace(text[begin]))
            ++begin;
        while (last > begin && IsLineSpace(text[last - 1]))
            --last;
        if (last > begin)
        {
            if (shape.lines == 0)
                shape.width = CountOf(std::u16string_view(text).substr(begin, last - begin), u';') + 1;
            ++shape.lines;
        }
        start = end + 1;
    }
    return shape;
}

// ---- The checks ----

bool IsClass(scripting::Exception* exception, scripting::ClassRecord* klass)
{
    return exception != nullptr && exception->m_Class == klass;
}

// A raised parse: one of the documented classes, with a message naming the (unnamed) level.
void CheckRaised(scripting::Exception* exception, bool directionsAllowed)
{
    const bool documented =
        IsClass(exception, scripting::FormatException::ManagedClass()) ||
        IsClass(exception, scripting::OverflowException::ManagedClass()) ||
        (directionsAllowed && IsClass(exception, scripting::ArgumentException::ManagedClass()));
    if (!documented)
        FailWith("an undocumented exception escaped a parse", exception);
    std::string message;
    scripting::StringToUtf8(scripting::ExceptionGetMessage(exception), message);
    if (message.rfind("Level '(unnamed)'", 0) != 0)
        FailWith("the parse error does not name the level", exception);
}

void CheckLayout(const Text& text, scripting::Object* result, scripting::Exception* exception)
{
    const LayoutShape shape = ShapeOf(text);
    const std::size_t cap = static_cast<std::size_t>(Game::LevelLoader::kMaxBoardSide);
    const bool fits = shape.lines > 0 && shape.width + 2 <= cap && shape.lines + 2 <= cap;
    if (exception != nullptr)
    {
        CheckRaised(exception, true);
        if (!fits && !IsClass(exception, scripting::FormatException::ManagedClass()))
            FailWith("an empty or oversized layout raised other than FormatException", exception);
        return;
    }
    if (!fits)
        Fail("an empty or oversized layout was answered");
    auto* cells = static_cast<scripting::Array*>(result);
    if (cells == nullptr || scripting::ArrayRank(cells) != 2)
        Fail("the layout is not a two-dimensional array");
    const auto sizeX = static_cast<std::size_t>(scripting::ArrayGetLength(cells, 0));
    const auto sizeY = static_cast<std::size_t>(scripting::ArrayGetLength(cells, 1));
    if (sizeX > cap || sizeY > cap)
        Fail("the board is larger than the loader's cap");
    if (sizeX != shape.width + 2 || sizeY != shape.lines + 2)
        Fail("the board's size is not the layout's with its border");
    const Game::BlockData* data = scripting::ArrayData<Game::BlockData>(cells);
    for (std::size_t x = 0; x < sizeX; ++x)
        for (std::size_t y = 0; y < sizeY; ++y)
        {
            const Game::BlockData& cell = data[x * sizeY + y];
            if (cell.X != static_cast<int32_t>(x) || cell.Y != static_cast<int32_t>(y))
                Fail("a cell does not carry its own coordinates");
            const bool borderRow = y == 0 || y == sizeY - 1;
            if (x == 0 &&
                (cell.Type != g_BorderType || cell.Height != 0 || cell.Facing != 0 || cell.ColorIndex != 0))
                Fail("a row does not start with the bare border cell");
            if (x > 0 && borderRow &&
                (cell.Type != g_BorderType || cell.Height != Game::LevelLoader::kBorderHeight))
                Fail("a border row cell is not the lowered border");
        }
}

void CheckHand(const Text& text, scripting::Object* result, scripting::Exception* exception)
{
    if (exception != nullptr)
    {
        CheckRaised(exception, false);
        return;
    }
    auto* cards = static_cast<scripting::List<Game::CardData*>*>(result);
    if (cards == nullptr)
        Fail("the hand parse answered nothing");
    if (static_cast<std::size_t>(cards->GetCount()) != CountOf(text, u';') + 1)
        Fail("the hand's card count is not its entry count");
    for (int32_t i = 0; i < cards->GetCount(); ++i)
        if (cards->Data()[i] == nullptr || cards->Data()[i]->Id != i)
            Fail("a card's id is not its entry index");
}

Text Decode(const uint8_t* data, size_t size)
{
    Text text;
    scripting::Utf8ToUtf16(reinterpret_cast<const char*>(data), size, text);
    return text;
}

void Parse(scripting::MethodRecord* method, const Text& text, bool layout)
{
    scripting::String* string = scripting::StringNewUtf16(text.data(), text.size());
    if (string == nullptr)
        Fail("no managed string for the text");
    void* arguments[1] = {string};
    scripting::Exception* exception = nullptr;
    scripting::Object* result = scripting::RuntimeInvoke(method, Loader(), arguments, 1, &exception);
    if (layout)
        CheckLayout(text, result, exception);
    else
        CheckHand(text, result, exception);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUpEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static size_t runs = 0;
    const void* nul = size != 0 ? std::memchr(data, 0, size) : nullptr;
    const size_t layoutSize =
        nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    const uint8_t* hand = nul != nullptr ? data + layoutSize + 1 : data;
    const size_t handSize = nul != nullptr ? size - layoutSize - 1 : size;

    Parse(g_ParseLayout, Decode(data, layoutSize), true);
    Parse(g_ParseHand, Decode(hand, handSize), false);

    if (++runs % 256 == 0)
        scripting::CollectGarbage();
    return 0;
}
