/*
 * Feeds made-up SDL events and a virtual gamepad into the window layer and checks what the
 * raylib-style calls report afterwards. Events are queued first, then a frame is run, and only
 * then are the results visible, so the order push, frame, check repeats throughout. Presses,
 * releases, wheel movement and typed text count for one frame, while held keys and buttons last
 * until their release. The fixture gives its tests a fresh 320x240 window, and the tests that save
 * screenshots switch to a temporary working folder first.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_events.h"
#include "platform/rl/rl_input_state.h"
#include "platform/window_test_support.h"
#include "core/atomic_file.h"
#include "test_support/temp_dir.h"
#include <fstream>

namespace {

struct RlWindow : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(kestrove::test::openTestWindow(320, 240)); }
    void TearDown() override { CloseWindow(); }
};

// Runs one empty frame. Queued events reach the query functions only through such a begin and end
// pair, so tests call this after pushing and again to let one-frame states expire.
void frame() {
    BeginDrawing();
    ClearBackground(BLACK);
    EndDrawing();
}

// Queues a key event as SDL would deliver it. Type and state both carry the direction and are kept
// in agreement.
void pushKey(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // SDL sends auto-repeat as another key-down with this flag set, and it is the flag that
    // separates a repeat from a new press.
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushDrop(Uint32 type, const char* file = nullptr) {
    SDL_Event e{};
    e.type = type;
    // SDL2 leaves it to the receiver of a drop event to release the file name with SDL_free, so
    // the name must be a heap copy made by SDL and not a string literal. Begin and complete events
    // carry no name.
    e.drop.file = file ? SDL_strdup(file) : nullptr;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(RlWindow, OpensWithItsSizeAndReportsTheMonitor) {
    EXPECT_EQ(GetScreenWidth(), 320);
    EXPECT_EQ(GetScreenHeight(), 240);
    EXPECT_GE(GetCurrentMonitor(), 0);
    // A rate of 0 is accepted, because SDL reports 0 when the display's rate is unknown.
    EXPECT_GE(GetMonitorRefreshRate(GetCurrentMonitor()), 0);
    EXPECT_FALSE(WindowShouldClose());
}

TEST_F(RlWindow, ReportsTheMonitorSizeAndResizesOnRequest) {
    EXPECT_GT(GetMonitorWidth(GetCurrentMonitor()), 0);
    EXPECT_GT(GetMonitorHeight(GetCurrentMonitor()), 0);
    SetWindowSize(200, 150);
    EXPECT_EQ(GetScreenWidth(), 200);
    EXPECT_EQ(GetScreenHeight(), 150);
    SetWindowSize(0, 150);  // refused: the window keeps its size
    EXPECT_EQ(GetScreenWidth(), 200);
}

// Creates its own window instead of using the fixture, because it needs other flags and also
// checks the state after closing.
TEST(RlWindowFlags, ResizableWindowReportsItsNewSize) {
    kestrove::test::useHeadlessVideo();
    // The flags have to be set before InitWindow, which applies them when it creates the window.
    SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_VSYNC_HINT | FLAG_WINDOW_HIDDEN);
    InitWindow(400, 300, "resizable");
    ASSERT_TRUE(IsWindowReady());
    EXPECT_TRUE(SDL_GetWindowFlags(rl::drawState().window) & SDL_WINDOW_RESIZABLE);
    // Only the event announces the new size; the SDL window itself is not resized. The 640x360
    // expected below must therefore come from data1 and data2.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.windowID = SDL_GetWindowID(rl::drawState().window);
    e.window.data1 = 640;
    e.window.data2 = 360;
    SDL_PushEvent(&e);
    frame();
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 360);
    CloseWindow();
    EXPECT_FALSE(IsWindowReady());
    EXPECT_TRUE(WindowShouldClose());  // no window: the loop ends
}

TEST_F(RlWindow, PushedKeysAreSeenWithOneFrameSemantics) {
    pushKey(SDL_SCANCODE_A, true);
    pushKey(SDL_SCANCODE_RETURN, true);
    EXPECT_FALSE(IsKeyPressed(KEY_A));  // nothing is seen before the frame polls
    frame();
    EXPECT_TRUE(IsKeyPressed(KEY_A));
    EXPECT_TRUE(IsKeyDown(KEY_ENTER));
    // The queue hands out presses in the order they came and then gives 0 once it is empty.
    EXPECT_EQ(GetKeyPressed(), KEY_A);
    EXPECT_EQ(GetKeyPressed(), KEY_ENTER);
    EXPECT_EQ(GetKeyPressed(), 0);
    // A repeat while the key is held must raise the repeat state alone: the key stays down and
    // does not count as pressed again.
    pushKey(SDL_SCANCODE_A, true, true);
    frame();
    EXPECT_FALSE(IsKeyPressed(KEY_A));
    EXPECT_TRUE(IsKeyPressedRepeat(KEY_A));
    EXPECT_TRUE(IsKeyDown(KEY_A));
    pushKey(SDL_SCANCODE_A, false);
    frame();
    EXPECT_TRUE(IsKeyReleased(KEY_A));
    EXPECT_FALSE(IsKeyDown(KEY_A));
    // No event is pushed here, so this frame only shows that the released state has expired.
    frame();
    EXPECT_FALSE(IsKeyReleased(KEY_A));
}

// A change keeps the moment the layer took it from the system: one that came
// while the frame was drawn lies before the frame's collection, which is also
// where one frame time ends and the next begins.
TEST_F(RlWindow, KeysKeepTheMomentTheyWereTakenFromTheSystem) {
    // A first frame gives collectedAt a real value, which serves as the lower bound for the
    // event's time.
    frame();
    const double previous = rl::inputState().collectedAt;
    pushKey(SDL_SCANCODE_A, true);
    BeginDrawing();  // takes what is queued
    ClearBackground(BLACK);
    EndDrawing();
    const rl::InputState& input = rl::inputState();
    ASSERT_EQ(input.eventCount, 1);
    EXPECT_EQ(input.events[0].code, KEY_A);
    EXPECT_TRUE(input.events[0].down);
    EXPECT_GE(input.events[0].time, previous);
    // The comparison is strict: the event is taken at BeginDrawing, and the collection that closes
    // the frame time comes later.
    EXPECT_LT(input.events[0].time, input.collectedAt);
    EXPECT_FLOAT_EQ(GetFrameTime(), static_cast<float>(input.collectedAt - previous));
    // Nothing taken meanwhile: the next frame has no changes.
    frame();
    EXPECT_EQ(rl::inputState().eventCount, 0);
}

// Tests queue events with the age they give them, so the times they check
// never depend on how long the machine took.
TEST_F(RlWindow, QueuedTestEventsCarryTheAgeTheyWereGiven) {
    // Leaves key.state at zero, which is SDL_RELEASED, even for a key-down. The direction expected
    // below therefore follows from the event type.
    auto key = [](SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        return e;
    };
    rl::queueEventForTest(key(SDL_SCANCODE_LEFT, true), 0.004);
    rl::queueEventForTest(key(SDL_SCANCODE_LEFT, false), 0.0025);
    rl::queueEventForTest(key(SDL_SCANCODE_LEFT, true));
    // The event before it has age 0, so an age of 0.001 would put this one earlier in time. Its
    // age is cut to 0, which is why the last two expected ages are both 0.
    rl::queueEventForTest(key(SDL_SCANCODE_UP, true), 0.001);  // older than the one before: kept in order
    frame();
    const rl::InputState& input = rl::inputState();
    ASSERT_EQ(input.eventCount, 4);
    const double ages[] = {0.004, 0.0025, 0, 0};
    const bool downs[] = {true, false, true, true};
    for (int i = 0; i < 4; ++i) {
        // Ages count back from the collection, so 0.004 means 4 ms before collectedAt, however
        // long the frame really took.
        EXPECT_DOUBLE_EQ(input.events[i].time, input.collectedAt - ages[i]) << i;
        EXPECT_EQ(input.events[i].down, downs[i]) << i;
    }
    // The key went down, up and down again within a single frame, and it ends as both pressed and
    // held.
    EXPECT_TRUE(IsKeyPressed(KEY_LEFT));
    EXPECT_TRUE(IsKeyDown(KEY_LEFT));
}

// Switches the process's current folder for the length of a scope. The member initialiser stores
// the old folder before the constructor body changes it, and the destructor goes back even when an
// assertion leaves the test early.
struct WorkingDirectory {
    std::filesystem::path before = std::filesystem::current_path();
    explicit WorkingDirectory(const std::filesystem::path& to) { std::filesystem::current_path(to); }
    ~WorkingDirectory() { std::filesystem::current_path(before); }
};

TEST_F(RlWindow, ScancodesMapToRaylibKeyCodes) {
    // F12 saves a screenshot into the working folder.
    kestrove::TempDir dir;
    // Declared after dir and so destroyed before it, which means the process has left the
    // temporary folder by the time dir goes away.
    WorkingDirectory cd(dir.path);
    struct Case {
        SDL_Scancode scancode;
        int key;
    };
    for (const Case& c : {Case{SDL_SCANCODE_Z, KEY_Z}, Case{SDL_SCANCODE_0, KEY_ZERO}, Case{SDL_SCANCODE_9, KEY_NINE},
                          Case{SDL_SCANCODE_ESCAPE, KEY_ESCAPE}, Case{SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
                          Case{SDL_SCANCODE_LEFT, KEY_LEFT}, Case{SDL_SCANCODE_UP, KEY_UP}, Case{SDL_SCANCODE_F12, KEY_F12},
                          Case{SDL_SCANCODE_KP_0, KEY_KP_0}, Case{SDL_SCANCODE_KP_9, KEY_KP_9},
                          Case{SDL_SCANCODE_KP_ENTER, KEY_KP_ENTER}, Case{SDL_SCANCODE_RSHIFT, KEY_RIGHT_SHIFT},
                          Case{SDL_SCANCODE_GRAVE, KEY_GRAVE}, Case{SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON}}) {
        // Escape is among the keys tried and is raylib's default exit key, so the exit key is
        // turned off.
        SetExitKey(KEY_NULL);
        pushKey(c.scancode, true);
        frame();
        EXPECT_TRUE(IsKeyPressed(c.key)) << SDL_GetScancodeName(c.scancode);
        // The release leaves no key held when the next case starts.
        pushKey(c.scancode, false);
        frame();
    }
}

TEST_F(RlWindow, TextArrivesAsACodePointQueue) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Seven UTF-8 bytes that make three code points of one, two and four bytes. For the second,
    // 0xC3 gives 3 and 0xA9 gives 0x29, so 3 * 64 + 0x29 = 0xE9.
    std::strcpy(e.text.text, "h\xc3\xa9\xf0\x9f\x8e\xb5");
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    frame();
    EXPECT_EQ(GetCharPressed(), 'h');
    EXPECT_EQ(GetCharPressed(), 0xE9);
    EXPECT_EQ(GetCharPressed(), 0x1F3B5);
    EXPECT_EQ(GetCharPressed(), 0);
    frame();
    EXPECT_EQ(GetCharPressed(), 0);
}

TEST_F(RlWindow, MouseMovesClicksAndWheelsForOneFrame) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 40;
    e.motion.y = 50;
    SDL_PushEvent(&e);
    // The event is a union, so it is cleared before reuse to keep motion fields from being read as
    // button fields.
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.state = SDL_PRESSED;
    e.button.x = 41;
    e.button.y = 52;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -2;
    // SDL carries the wheel step both as an integer and as a float. Both are set to the same
    // value, so the result does not depend on which one is read.
    e.wheel.preciseY = -2.0f;
    SDL_PushEvent(&e);
    frame();
    // The click came after the motion and carries its own position, so (41, 52) replaces (40, 50).
    EXPECT_EQ(GetMouseX(), 41);
    EXPECT_EQ(GetMouseY(), 52);
    EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
    EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
    EXPECT_FLOAT_EQ(GetMouseWheelMove(), -2.0f);
    // No button-up was pushed, so after this frame the button is still down but no longer newly
    // pressed, and the wheel is back at 0.
    frame();
    EXPECT_FALSE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
    EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
    EXPECT_FLOAT_EQ(GetMouseWheelMove(), 0.0f);
}

TEST_F(RlWindow, ExitKeyAndCloseRequestEndTheLoop) {
    // With the exit key off, Escape is an ordinary key and must not end the loop.
    SetExitKey(KEY_NULL);
    pushKey(SDL_SCANCODE_ESCAPE, true);
    frame();
    EXPECT_FALSE(WindowShouldClose());
    pushKey(SDL_SCANCODE_ESCAPE, false);
    SetExitKey(KEY_Q);
    pushKey(SDL_SCANCODE_Q, true);
    frame();
    EXPECT_TRUE(WindowShouldClose());
}

TEST_F(RlWindow, WindowCloseEventEndsTheLoop) {
    // Leaves the quit event as the only thing that can end the loop here.
    SetExitKey(KEY_NULL);
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    frame();
    EXPECT_TRUE(WindowShouldClose());
}

TEST_F(RlWindow, FilesOfOneDropArriveAsOneList) {
    EXPECT_FALSE(IsFileDropped());
    pushDrop(SDL_DROPBEGIN);
    // The list is held back until the complete event arrives, so a drop spread over several frames
    // is never seen in part.
    pushDrop(SDL_DROPFILE, "/songs/a.sm");
    frame();
    EXPECT_FALSE(IsFileDropped());  // the drop is still arriving
    pushDrop(SDL_DROPFILE, "/songs/b.osu");
    pushDrop(SDL_DROPCOMPLETE);
    frame();
    ASSERT_TRUE(IsFileDropped());
    FilePathList files = LoadDroppedFiles();
    ASSERT_EQ(files.count, 2u);
    EXPECT_STREQ(files.paths[0], "/songs/a.sm");
    EXPECT_STREQ(files.paths[1], "/songs/b.osu");
    // A further frame without drop events must not discard a list that has been loaded but not yet
    // unloaded.
    frame();
    EXPECT_TRUE(IsFileDropped());  // kept until unloaded
    UnloadDroppedFiles(files);
    EXPECT_FALSE(IsFileDropped());
    // Files without begin and complete events form one drop of that frame.
    pushDrop(SDL_DROPFILE, "/x/1.ssc");
    pushDrop(SDL_DROPFILE, "/x/2.ssc");
    frame();
    files = LoadDroppedFiles();
    EXPECT_EQ(files.count, 2u);
    UnloadDroppedFiles(files);
}

TEST_F(RlWindow, FirstGamepadButtonsAndTriggers) {
    // A virtual joystick stands in for hardware. With the game controller type and as many axes
    // and buttons as SDL's controller enums have, those enum values can be used directly as
    // indices below.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "kestrove test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);
    // A frame has to run before the pad is noticed.
    frame();
    ASSERT_TRUE(IsGamepadAvailable(0));
    EXPECT_FALSE(IsGamepadAvailable(1));
    // Triggers are reported on raylib's scale from -1, released, to 1, fully pressed, so 0 would
    // mean half way.
    EXPECT_FLOAT_EQ(GetGamepadAxisMovement(0, GAMEPAD_AXIS_RIGHT_TRIGGER), -1.0f);  // released

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
    // The two raw ends differ in size, 32767 and -32768, yet they must map to exactly 1 and -1. A
    // fully pulled trigger also has to count as a button press.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    frame();
    EXPECT_TRUE(IsGamepadButtonPressed(0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    EXPECT_TRUE(IsGamepadButtonDown(0, GAMEPAD_BUTTON_LEFT_FACE_UP));
    EXPECT_TRUE(IsGamepadButtonPressed(0, GAMEPAD_BUTTON_RIGHT_TRIGGER_2));
    EXPECT_FLOAT_EQ(GetGamepadAxisMovement(0, GAMEPAD_AXIS_RIGHT_TRIGGER), 1.0f);
    EXPECT_FLOAT_EQ(GetGamepadAxisMovement(0, GAMEPAD_AXIS_LEFT_X), -1.0f);
    frame();
    EXPECT_FALSE(IsGamepadButtonPressed(0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    EXPECT_TRUE(IsGamepadButtonDown(0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
    frame();
    EXPECT_TRUE(IsGamepadButtonReleased(0, GAMEPAD_BUTTON_RIGHT_FACE_DOWN));

    // The d-pad button is still pressed when the pad goes away, so the last check shows that held
    // buttons are cleared on removal and do not stick.
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    frame();
    EXPECT_FALSE(IsGamepadAvailable(0));
    EXPECT_FALSE(IsGamepadButtonDown(0, GAMEPAD_BUTTON_LEFT_FACE_UP));
}

TEST_F(RlWindow, FrameTimeIsThePreviousWholeFrameAndZeroAtFirst) {
    // No frame has been run yet, so there is no earlier collection to measure from.
    EXPECT_EQ(GetFrameTime(), 0.0f);
    // 50 frames per second makes the target 20 ms. The bound of 0.0195 s allows half a millisecond
    // of timer slack.
    SetTargetFPS(50);
    const double start = GetTime();
    for (int i = 0; i < 6; ++i) frame();
    // Pacing makes every frame last at least the target; a busy machine may
    // make it any longer, so only the lower bounds are checked.
    EXPECT_GE(GetFrameTime(), 0.0195f);
    EXPECT_LE(GetFPS(), 51);
    // Six frames of 20 ms make 0.12 s, less 5 ms of slack.
    EXPECT_GE(GetTime() - start, 0.115);
    // Removes the pacing, so the next frame is as long as its own work takes.
    SetTargetFPS(0);
    // A frame runs from one collection of input to the next, so whatever
    // passes outside the frame's calls still belongs to it.
    const double before = rl::inputState().collectedAt;
    frame();
    EXPECT_FLOAT_EQ(GetFrameTime(), static_cast<float>(rl::inputState().collectedAt - before));
}

TEST_F(RlWindow, F12WritesNumberedScreenshotsWithoutOverwriting) {
    kestrove::TempDir dir;
    WorkingDirectory cd(dir.path);
    { std::ofstream(dir.path / "screenshot000.png") << "an older screenshot"; }
    SetExitKey(KEY_NULL);
    pushKey(SDL_SCANCODE_F12, true);
    frame();  // the press is seen here ...
    // The red square exists only in this second frame, so finding it in the file proves which
    // frame was saved.
    BeginDrawing();
    ClearBackground(BLACK);
    DrawRectangle(0, 0, 50, 50, RED);
    EndDrawing();  // ... and this frame is saved
    // Number 000 is taken by the older file, so the first free number is 001.
    const std::filesystem::path shot = dir.path / "screenshot001.png";
    ASSERT_TRUE(std::filesystem::exists(shot));
    SDL_Surface* image = IMG_Load(shot.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, 320);
    EXPECT_EQ(image->h, 240);
    Uint32 pixel = 0;
    // The loaded picture may have another pixel layout, so it is converted to a known one with
    // four bytes per pixel before a pixel is read.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
    // Reads column 10 of row 10, well inside the 50x50 red square. Copying the bytes avoids an
    // unaligned or wrongly typed read.
    std::memcpy(&pixel, static_cast<Uint8*>(rgba->pixels) + 10 * rgba->pitch + 10 * 4, 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(pixel, rgba->format, &r, &g, &b, &a);
    EXPECT_EQ(r, RED.r);
    EXPECT_EQ(g, RED.g);
    EXPECT_EQ(a, 255);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(image);
    // The old file must keep its text. A failed read turns into an empty string, which fails the
    // comparison too.
    EXPECT_EQ(kestrove::readWholeFile(dir.path / "screenshot000.png").value_or(""), "an older screenshot");
}

}  // namespace
