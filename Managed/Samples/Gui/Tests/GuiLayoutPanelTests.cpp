// The laid-out GUI sample in real OnGUI passes: the layout places the box, the row of buttons inside
// it and the turned label below it, and clicks reach the button under the mouse only.

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/Tests/IMGUIManagedTest.h"
#include "Managed/Samples/Gui/SampleGuiLayoutPanel.h"
#include "Managed/Samples/Samples.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
[[maybe_unused]] const bool g_AssembliesAdded =
    AddTestAssembly(RazezAraruz::kIMGUIModuleFileName) && AddTestAssembly(Samples::kSamplesImageName);

using RazezAraruz::Rect;

float CentreX(const Rect& r)
{
    return r.m_XMin + r.m_Width * 0.5f;
}
float CentreY(const Rect& r)
{
    return r.m_YMin + r.m_Height * 0.5f;
}
bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.m_XMin >= outer.m_XMin && inner.m_YMin >= outer.m_YMin &&
           inner.m_XMin + inner.m_Width <= outer.m_XMin + outer.m_Width &&
           inner.m_YMin + inner.m_Height <= outer.m_YMin + outer.m_Height;
}

class GuiLayoutPanelTest : public IMGUIManagedTest
{
protected:
    Samples::GuiLayoutPanel* Panel()
    {
        MonoBehaviour* behaviour =
            AddScript(*NewGameObject("Panel"), Samples::GuiLayoutPanel::ManagedClass());
        if (behaviour == nullptr)
            return nullptr;
        auto* panel = static_cast<Samples::GuiLayoutPanel*>(behaviour->GetInstance());
        // A repaint lays the panel out and hands out the placed rects.
        IMGUIRepaintDisplay(0);
        return panel;
    }
};
} // namespace

TEST_F(GuiLayoutPanelTest, TheLayoutPlacesTheBoxTheButtonRowAndTheTurnedLabel)
{
    LogCapture capture;
    Samples::GuiLayoutPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    const Rect box = panel->m_BoxRect;
    const Rect first = panel->m_FirstRect;
    const Rect second = panel->m_SecondRect;
    const Rect turned = panel->m_TurnedRect;
    EXPECT_EQ(box.m_XMin, Samples::kGuiLayoutPanelLeft);
    EXPECT_EQ(box.m_YMin, Samples::kGuiLayoutPanelTop);
    EXPECT_EQ(box.m_Width, Samples::kGuiLayoutPanelWidth);
    // The buttons share a row inside the box, the first on the left, both of the asked height.
    EXPECT_TRUE(Inside(first, box));
    EXPECT_TRUE(Inside(second, box));
    EXPECT_EQ(first.m_YMin, second.m_YMin);
    EXPECT_EQ(first.m_Height, Samples::kGuiLayoutButtonHeight);
    EXPECT_EQ(second.m_Height, Samples::kGuiLayoutButtonHeight);
    EXPECT_GT(first.m_Width, 0.0f);
    EXPECT_GE(second.m_XMin, first.m_XMin + first.m_Width);
    // The turned label is placed below the box at its asked size.
    EXPECT_GE(turned.m_YMin, box.m_YMin + box.m_Height);
    EXPECT_EQ(turned.m_Width, Samples::kGuiLayoutTurnedWidth);
    EXPECT_EQ(turned.m_Height, Samples::kGuiLayoutTurnedHeight);
    EXPECT_EQ(capture.Count("Exception"), 0u);
}

TEST_F(GuiLayoutPanelTest, AClickReachesOnlyTheButtonUnderTheMouse)
{
    Samples::GuiLayoutPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    const Rect first = panel->m_FirstRect;
    const Rect second = panel->m_SecondRect;
    struct Case
    {
        const char* what;
        float x, y;
        std::size_t firstLogs, secondLogs;
    };
    const Case cases[] = {
        {"the second button", CentreX(second), CentreY(second), 0, 1},
        {"the first button", CentreX(first), CentreY(first), 1, 0},
        {"left of the row", first.m_XMin - 1.0f, CentreY(first), 0, 0},
        {"the second button's last column", second.m_XMin + second.m_Width - 0.5f, CentreY(second), 0, 1},
        {"below the row", CentreX(second), second.m_YMin + second.m_Height + 1.0f, 0, 0},
        {"off the panel", 700, 1200, 0, 0},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        Click(c.x, c.y);
        EXPECT_EQ(capture.Count(Samples::kGuiLayoutPanelFirstClickedText), c.firstLogs) << c.what;
        EXPECT_EQ(capture.Count(Samples::kGuiLayoutPanelSecondClickedText), c.secondLogs) << c.what;
        EXPECT_EQ(capture.Count("Exception"), 0u) << c.what;
    }
}
} // namespace enginetests
