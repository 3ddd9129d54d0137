/*
 * Draws one frame of sample shapes in a 320 by 200 test window, reads it back and compares chosen
 * pixels with expected colours. The shapes stand apart, so each probe judges a single one, and
 * probes just past an edge catch shapes that are a little too large. The frame test runs once per
 * renderer name listed in the instantiation, which SetUp hands to the window helper. A separate
 * test, which needs no window, checks the edge rules of the point-in-rectangle call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rl/raylib.h"
#include "platform/window_test_support.h"

namespace {

using kestrove::test::Frame;

// Every shape test runs on the accelerated and the software renderer.
struct RlShapes : ::testing::TestWithParam<const char*> {
    // A failed assertion here makes gtest skip the test body, so nothing is drawn without a
    // window; TearDown still runs.
    void SetUp() override { ASSERT_TRUE(kestrove::test::openTestWindow(320, 200, GetParam())); }
    void TearDown() override { CloseWindow(); }
};

struct Probe {
    int x;
    int y;
    Color expected;
    const char* what;
};

// Matches the cleared background, so a probe expecting it means that no shape reached that pixel.
constexpr Color kBlack{0, 0, 0, 255};

// Uses EXPECT rather than ASSERT, so one run reports every wrong pixel instead of stopping at the
// first.
void expectProbes(const Frame& frame, const std::vector<Probe>& probes, int tolerance) {
    for (const Probe& p : probes) {
        const Color got = frame.at(p.x, p.y);
        EXPECT_TRUE(kestrove::test::near(got, p.expected, tolerance))
            << p.what << " at " << p.x << "," << p.y << ": got " << kestrove::test::describe(got) << ", expected "
            << kestrove::test::describe(p.expected);
    }
}

TEST_P(RlShapes, FrameOfEveryShapeHasTheRightPixels) {
    SCOPED_TRACE(kestrove::test::rendererName());
    BeginDrawing();
    ClearBackground(BLACK);
    DrawRectangle(10, 10, 20, 10, RED);
    DrawRectangleRec({40, 10, 10, 10}, GREEN);
    // The radius is roundness times half the shorter side: 0.5 * 40 / 2 = 10.
    DrawRectangleRounded({60, 10, 40, 40}, 0.5f, 6, WHITE);          // corner radius 10
    // The top stroke covers rows 7 to 9, so the probes find green at row 8 and black at rows 5 and
    // 11.
    DrawRectangleRoundedLinesEx({110, 10, 40, 30}, 0.2f, 4, 3, GREEN);  // stroke outside
    // Here the top bar covers rows 10 to 12, so row 11 is blue while rows 9 and 14 stay black.
    DrawRectangleLinesEx({160, 10, 40, 30}, 3, BLUE);                  // frame inside
    DrawRectangleGradientV(210, 10, 20, 40, RED, BLUE);
    DrawRectangleGradientH(240, 10, 40, 20, WHITE, BLACK);
    // Both windings must be filled; a renderer that culls one of them would leave its probe black.
    DrawTriangle({10, 60}, {40, 60}, {10, 90}, YELLOW);  // clockwise on screen
    DrawTriangle({50, 60}, {50, 90}, {80, 60}, ORANGE);  // counter-clockwise
    // The first point is the hub and the rest walk round the square. The last repeats the corner
    // 95,60 to close the fan; without it the left triangle, probed at 97,75, would be missing.
    const Vector2 fan[] = {{110, 75}, {95, 60}, {125, 60}, {125, 90}, {95, 90}, {95, 60}};
    DrawTriangleFan(fan, 6, PURPLE);
    DrawCircleV({160, 75}, 12, SKYBLUE);
    // The thickness is centred on y = 75, two pixels to each side, so row 74 is white and row 78
    // is black.
    DrawLineEx({190, 75}, {250, 75}, 4, WHITE);
    DrawLine(190, 90, 250, 90, RED);
    DrawRectangle(260, 60, 20, 20, WHITE);
    DrawRectangle(260, 60, 20, 20, Color{0, 0, 0, 128});  // half-covered by translucent black
    // With zoom 1 and target 0,0 the camera only adds its offset, so the rectangle at 10,110 lands
    // at 15,117.
    BeginMode2D(Camera2D{{5, 7}, {0, 0}, 0, 1});
    DrawRectangle(10, 110, 10, 10, YELLOW);
    EndMode2D();
    DrawRectangle(40, 110, 4, 4, GREEN);  // after the camera: no offset
    // Read before EndDrawing, while the drawn pixels are still in the current frame.
    const Frame frame = kestrove::test::readFrame();
    EndDrawing();

    expectProbes(frame,
                 {
                     {10, 10, RED, "rectangle first pixel"},
                     {29, 19, RED, "rectangle last pixel"},
                     {30, 15, kBlack, "rectangle right edge outside"},
                     {20, 20, kBlack, "rectangle bottom edge outside"},
                     {45, 15, GREEN, "rectangle from a Rectangle"},
                     {80, 30, WHITE, "rounded fill inside"},
                     {60, 10, kBlack, "rounded corner cut"},
                     {61, 11, kBlack, "rounded corner cut, inner"},
                     {61, 30, WHITE, "rounded straight edge"},
                     {80, 10, WHITE, "rounded top edge"},
                     {130, 8, GREEN, "rounded stroke just outside the top"},
                     {130, 11, kBlack, "rounded stroke leaves the inside"},
                     {130, 5, kBlack, "rounded stroke is 3 pixels"},
                     {180, 11, BLUE, "frame inside the top edge"},
                     {180, 9, kBlack, "frame not outside"},
                     {180, 14, kBlack, "frame is 3 pixels"},
                     {161, 25, BLUE, "frame left side"},
                     {220, 10, RED, "vertical gradient top"},
                     {220, 49, BLUE, "vertical gradient bottom"},
                     {240, 20, WHITE, "horizontal gradient left"},
                     {279, 20, kBlack, "horizontal gradient right"},
                     {15, 65, YELLOW, "clockwise triangle"},
                     {55, 65, ORANGE, "counter-clockwise triangle"},
                     {110, 85, PURPLE, "fan"},
                     {97, 75, PURPLE, "fan far side"},
                     {160, 75, SKYBLUE, "circle centre"},
                     {160, 64, SKYBLUE, "circle top"},
                     {160, 60, kBlack, "outside the circle"},
                     {220, 74, WHITE, "thick line"},
                     {220, 78, kBlack, "beyond the thick line"},
                     {220, 90, RED, "one-pixel line"},
                     {220, 91, kBlack, "one-pixel line is one row"},
                     {15, 117, YELLOW, "camera offset moves the rectangle"},
                     {11, 111, kBlack, "camera offset: old place empty"},
                     {40, 110, GREEN, "camera ends with EndMode2D"},
                 },
                 6);
    // The gradients' middles are between their ends; the translucent rectangle halves the white.
    EXPECT_TRUE(kestrove::test::near(frame.at(220, 30), Color{115, 81, 148, 255}, 20))
        << kestrove::test::describe(frame.at(220, 30));
    // Alpha 128 leaves 255 * (1 - 128 / 255) = 127 of the white.
    EXPECT_TRUE(kestrove::test::near(frame.at(270, 70), Color{127, 127, 127, 255}, 4))
        << kestrove::test::describe(frame.at(270, 70));
}

// gtest needs unique suffixes of letters, digits and underscores, so the lambda gives each
// renderer a word.
INSTANTIATE_TEST_SUITE_P(Renderers, RlShapes, ::testing::Values("", "software"),
                         [](const auto& info) { return std::string(info.param[0] ? "Software" : "Accelerated"); });

TEST(RlCollision, PointInRectangleIncludesTheTopLeftEdgesOnly) {
    const Rectangle rec{10, 20, 30, 40};
    struct Case {
        Vector2 point;
        bool inside;
    };
    // The rectangle spans x from 10 up to but not including 40, and y from 20 up to but not
    // including 60. Each outside point breaks just one bound, so a failure names the edge at
    // fault.
    for (const Case& c : {Case{{10, 20}, true}, Case{{39.9f, 59.9f}, true}, Case{{40, 30}, false},
                          Case{{20, 60}, false}, Case{{9.9f, 30}, false}})
        EXPECT_EQ(CheckCollisionPointRec(c.point, rec), c.inside) << c.point.x << "," << c.point.y;
}

}  // namespace
