// The console window's GUI pass through the GUI's real dispatch on an 800 x 600 screen: the panes laid
// out from the skin's measures, the log's scroll to its end and its wheel kept within the content,
// the focus request served on a repaint, a console caret move reaching the field on the next pass,
// and the submit button with a blank line, a command and the clear command.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Console/ConsoleInputLine.h"
#include "Game/Console/ConsoleWindow.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "Managed/RazezAraruz.IMGUIModule/TextEditor.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"

namespace consoletests
{
namespace
{
using RazezAraruz::EventType;
using RazezAraruz::GUIUtility;

[[maybe_unused]] const bool g_GUIModuleAdded =
    enginetests::AddTestAssembly(RazezAraruz::kIMGUIModuleFileName);

std::string ReadStrings()
{
    std::ifstream in(GAME_CONSOLE_STRINGS, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConsoleWindowGUITest : public enginetests::IMGUIScreenTest
{
protected:
    void SetUp() override
    {
        IMGUIScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        MonoBehaviour* behaviour = AddScript(*NewGameObject("Console"), Game::ConsoleWindow::ManagedClass());
        ASSERT_NE(behaviour, nullptr);
        m_Window = static_cast<Game::ConsoleWindow*>(behaviour->GetInstance());
        const std::string table = ReadStrings();
        m_Window->m_StringTableText = scripting::StringNew(table.c_str());
        m_Window->m_StorageFolder = scripting::StringNew(m_Folder.Path().c_str());
        ASSERT_TRUE(m_Window->EnsureInitialized());
        SetSkinMeasures(8, 2, 15);
    }
    void TearDown() override
    {
        SetSkinMeasures(0, 0, 0);
        GUIUtility::set_keyboardControl(0);
        if (GUIState* state = GetCurrentGUIContextState())
            state->SetHotControl(0);
        IMGUIScreenTest::TearDown();
    }
    // The measures of the skin made without a built-in one (whose font, and so line height, is none):
    // the text field's padding and margin at the top and at the bottom, the scroll bar's width.
    static void SetSkinMeasures(std::int32_t padding, std::int32_t margin, float scrollbarWidth)
    {
        RazezAraruz::GUISkin* skin = GUIUtility::GetDefaultSkin();
        RazezAraruz::GUIStyle* field = skin->get_textField();
        field->get_padding()->set_top(padding);
        field->get_padding()->set_bottom(padding);
        field->get_margin()->set_top(margin);
        field->get_margin()->set_bottom(margin);
        enginetests::ValuesOf(skin->get_verticalScrollbar()).m_FixedWidth = scrollbarWidth;
    }
    Game::ConsoleWindowView& View() { return *m_Window->View(); }
    static void Repaint() { Send(EventType::Repaint, 0, 0); }
    // A log of count entries of the height each, measured already (a first pass has sized the pane).
    void FillLog(std::size_t count, float height)
    {
        for (std::size_t i = 0; i < count; ++i)
            m_Window->m_Console->Announce(Game::CommandResult::New(Game::CommandStatus::Info, "line"));
        for (Game::ConsoleLogEntry& entry : View().log.MutableEntries())
        {
            entry.height = height;
            entry.dirty = false;
        }
    }
    void Type(const char* line)
    {
        const std::u16string text = Game::FromUtf8(line);
        m_Window->m_Console->InputLine().SetText(text, std::int32_t(text.size()));
    }
    std::vector<std::string> Log()
    {
        std::vector<std::string> out;
        for (const Game::ConsoleLogEntry& entry : View().log.Entries())
            out.push_back(entry.Describe());
        return out;
    }
    // The middle of the submit button on the screen.
    RazezAraruz::Vector2 ButtonCentre()
    {
        const Game::ConsoleRect& pane = View().drawnLayout.input;
        const Game::ConsoleRect& button = View().input.button;
        return RazezAraruz::Vector2{pane.x + button.x + button.width / 2,
                                    pane.y + button.y + button.height / 2};
    }

    TemporaryDirectory m_Folder{"console-window-gui"};
    Game::ConsoleWindow* m_Window = nullptr;
};

TEST_F(ConsoleWindowGUITest, AHiddenWindowDrawsNothingAndAShownOneFillsTheTopOfTheScreen)
{
    Repaint();
    EXPECT_FALSE(View().log.initialized) << "hidden, the window draws nothing";
    m_Window->ToggleVisible();
    struct Case
    {
        bool showTitle;
    };
    for (const Case c : {Case{true}, Case{false}})
    {
        m_Window->m_ShowTitle = c.showTitle;
        Repaint();
        const Game::ConsoleMetrics metrics =
            Game::MeasureConsoleMetrics(RazezAraruz::GUIUtility::GetDefaultSkin());
        EXPECT_EQ(metrics.verticalPadding, 20.0f);
        EXPECT_EQ(metrics.scrollbarWidth, 15.0f);
        ASSERT_EQ(metrics.rowHeight, 20.0f + metrics.lineHeight);
        const Game::ConsoleMetrics built = m_Window->m_Styles->Metrics();
        EXPECT_EQ(built.rowHeight, metrics.rowHeight) << "measured from the skin";
        EXPECT_EQ(built.scrollbarWidth, metrics.scrollbarWidth);
        const Game::ConsoleLayout& layout = View().drawnLayout;
        const float title = c.showTitle ? metrics.rowHeight : 0.0f;
        EXPECT_EQ(layout.drawTitle, c.showTitle);
        EXPECT_EQ(layout.log.y, title + 2.0f) << c.showTitle;
        EXPECT_EQ(layout.log.height, 400.0f - title - metrics.rowHeight - 4.0f) << c.showTitle;
        EXPECT_EQ(layout.input.y + layout.input.height, 398.0f) << "title, log and input fill 400 pixels";
        EXPECT_EQ(layout.log.width, 796.0f);
        EXPECT_FALSE(layout.drawHint) << "no completion is being shown";
        EXPECT_FALSE(layout.drawErrors);
        // Each drawn pane was sized to its rectangle.
        EXPECT_EQ(View().log.lastHeight, std::int32_t(layout.log.height));
        EXPECT_EQ(View().input.lastWidth, std::int32_t(layout.input.width));
        EXPECT_EQ(View().log.scrollbar.x, layout.log.width - metrics.scrollbarWidth);
        EXPECT_EQ(View().input.field.width, 0.8f * layout.input.width - 12.0f);
    }
}

TEST_F(ConsoleWindowGUITest, TheLogScrollsToItsEndOnlyWhenTallerThanItsView)
{
    m_Window->ToggleVisible();
    Repaint();
    const float view = View().drawnLayout.log.height;
    FillLog(3, 20.0f);
    Repaint();
    EXPECT_EQ(View().log.ContentHeight(), 60.0f);
    EXPECT_EQ(View().log.Offset(), 0.0f) << "a log that fits stays at its top";
    FillLog(30, 20.0f);
    Repaint();
    const float content = View().log.ContentHeight();
    EXPECT_EQ(content, 660.0f);
    EXPECT_EQ(View().log.Offset(), content - view) << "the end of the log in view";
}

TEST_F(ConsoleWindowGUITest, TheWheelKeepsTheLogWithinItsContent)
{
    // The wheel step alone, on short and tall logs.
    struct Case
    {
        const char* what;
        float content, start, wheel, offset;
    };
    const Case cases[] = {
        {"down on a short log", 100, 0, 5, 0},   {"up on a short log", 100, 0, -5, 0},
        {"down on a tall log", 1000, 0, 3, 30},  {"past the end", 1000, 500, 100, 650},
        {"back past the top", 1000, 20, -10, 0}, {"a log as tall as the view", 350, 0, 2, 0},
    };
    for (const Case& c : cases)
    {
        Game::ConsoleLogPane pane;
        pane.SetContentHeight(c.content);
        pane.SetOffset(c.start);
        pane.ScrollByWheel(c.wheel, 350);
        EXPECT_EQ(pane.Offset(), c.offset) << c.what;
    }

    // Through a pass: a wheel over a short log leaves every line in view.
    m_Window->ToggleVisible();
    Repaint();
    FillLog(3, 20.0f);
    Repaint();
    Send(EventType::ScrollWheel, 100, 100, 0, 8);
    Repaint();
    EXPECT_EQ(View().log.Offset(), 0.0f);
    FillLog(30, 20.0f);
    Repaint();
    const float end = View().log.Offset();
    ASSERT_GT(end, 0.0f);
    Send(EventType::ScrollWheel, 100, 100, 0, -3);
    EXPECT_EQ(View().log.Offset(), end - 30.0f);
    Send(EventType::ScrollWheel, 100, 100, 0, 50);
    EXPECT_EQ(View().log.Offset(), end);
}

TEST_F(ConsoleWindowGUITest, FocusMovesOnTheNextRepaintAndACaretMoveShowsOnTheNextPass)
{
    m_Window->ToggleVisible();
    ASSERT_TRUE(View().input.FocusRequested());
    Send(EventType::MouseMove, 700, 500);
    EXPECT_TRUE(View().input.FocusRequested()) << "only a repaint serves the request";
    EXPECT_EQ(GUIUtility::get_keyboardControl(), 0);
    Repaint();
    EXPECT_FALSE(View().input.FocusRequested());
    const std::int32_t field = GUIUtility::get_keyboardControl();
    EXPECT_NE(field, 0) << "the input field has keyboard focus";
    // The field's editor sees the focus in the next events (a single line gains it all selected).
    Send(EventType::MouseMove, 700, 500);

    // A recalled line puts the caret at its end; the field's editor shows it on the next pass.
    Type("echo recalled info");
    m_Window->m_Console->InputLine().Submit();
    m_Window->m_Console->InputLine().HistoryUp();
    ASSERT_EQ(View().input.PendingCaret(), 18);
    Repaint();
    EXPECT_EQ(View().input.PendingCaret(), -1);
    auto* editor = static_cast<RazezAraruz::TextEditor*>(GUIUtility::GetControlState(
        scripting::ClassGetSystemType(RazezAraruz::TextEditor::ManagedClass()), field));
    EXPECT_EQ(Game::ToUtf8(Game::TextOf(editor->get_text())), "echo recalled info");
    EXPECT_EQ(editor->get_cursorIndex(), 18);
    EXPECT_EQ(editor->get_selectIndex(), 18);
    EXPECT_EQ(m_Window->m_Console->InputLine().Caret(), 18);
}

TEST_F(ConsoleWindowGUITest, TheSubmitButtonRunsTheLineAndTheClearCommandEmptiesTheLog)
{
    m_Window->ToggleVisible();
    Repaint();
    const RazezAraruz::Vector2 button = ButtonCentre();
    Type("   ");
    Click(button.x, button.y);
    EXPECT_EQ(Log(), std::vector<std::string>{}) << "a blank line submits nothing";
    Type("echo hello info");
    Click(button.x, button.y);
    EXPECT_EQ(Log(), (std::vector<std::string>{"[Input] echo hello info", "[Info] hello"}));
    EXPECT_EQ(Game::ToUtf8(m_Window->m_Console->InputLine().Text()), "") << "the line is cleared";
    Repaint();
    EXPECT_EQ(Game::ToUtf8(m_Window->m_Console->InputLine().Text()), "") << "and stays cleared";
    // A line whose caret stands at its start already (as the on-screen keyboard leaves it): clearing
    // it moves no caret, and the submitted text is still not put back.
    m_Window->m_Console->InputLine().SetText(u"echo again info", 0);
    Repaint();
    Click(button.x, button.y);
    Repaint();
    EXPECT_EQ(Log().back(), "[Info] again");
    EXPECT_EQ(Game::ToUtf8(m_Window->m_Console->InputLine().Text()), "");
    Type("clear");
    Click(button.x, button.y);
    EXPECT_EQ(Log(), std::vector<std::string>{}) << "cleared, and nothing printed";
    LogCapture capture;
    Repaint();
    EXPECT_EQ(View().log.ContentHeight(), 0.0f);
    EXPECT_EQ(capture.Count("Exception"), 0u);
}
} // namespace
} // namespace consoletests
