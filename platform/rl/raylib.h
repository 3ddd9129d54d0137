// Kestrove's raylib-shaped layer: the raylib 5.5 functions, types and
// constants that the game calls, with raylib's names and documented
// behaviour, implemented over the system's libraries. Game code includes this
// header as it would include raylib's.
#pragma once

#include <cstdint>

#include "core/input_codes.h"  // the input constants: KEY_*, MOUSE_BUTTON_*, GAMEPAD_*

// ---------------------------------------------------------------------------
// Basic types
// ---------------------------------------------------------------------------

struct Vector2 {
    float x;
    float y;
};

struct Rectangle {
    float x;
    float y;
    float width;
    float height;
};

struct Color {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};


// Image data in CPU memory.
struct Image {
    void* data;
    int width;
    int height;
    int mipmaps;
    int format;
};

// A texture in GPU memory; id 0 means "no texture" (a file that did not load).
struct Texture {
    unsigned int id;
    int width;
    int height;
    int mipmaps;
    int format;
};
using Texture2D = Texture;

struct GlyphInfo {
    int value;
    int offsetX;
    int offsetY;
    int advanceX;
    Image image;
};

struct Font {
    int baseSize;
    int glyphCount;
    int glyphPadding;
    Texture2D texture;
    Rectangle* recs;
    GlyphInfo* glyphs;
};

struct Camera2D {
    Vector2 offset;
    Vector2 target;
    float rotation;
    float zoom;
};

// Audio sample data in CPU memory.
struct Wave {
    unsigned int frameCount;
    unsigned int sampleRate;
    unsigned int sampleSize;  // bits per sample: 8, 16 or 32
    unsigned int channels;
    void* data;
};

struct rAudioBuffer;
struct rAudioProcessor;

struct AudioStream {
    rAudioBuffer* buffer;
    rAudioProcessor* processor;
    unsigned int sampleRate;
    unsigned int sampleSize;
    unsigned int channels;
};

struct Sound {
    AudioStream stream;
    unsigned int frameCount;
};

struct Music {
    AudioStream stream;
    unsigned int frameCount;
    bool looping;
    int ctxType;
    void* ctxData;
};

struct FilePathList {
    unsigned int capacity;
    unsigned int count;
    char** paths;
};

// Colours as raylib names them.
inline constexpr Color LIGHTGRAY{200, 200, 200, 255};
inline constexpr Color GRAY{130, 130, 130, 255};
inline constexpr Color DARKGRAY{80, 80, 80, 255};
inline constexpr Color YELLOW{253, 249, 0, 255};
inline constexpr Color GOLD{255, 203, 0, 255};
inline constexpr Color ORANGE{255, 161, 0, 255};
inline constexpr Color PINK{255, 109, 194, 255};
inline constexpr Color RED{230, 41, 55, 255};
inline constexpr Color MAROON{190, 33, 55, 255};
inline constexpr Color GREEN{0, 228, 48, 255};
inline constexpr Color LIME{0, 158, 47, 255};
inline constexpr Color DARKGREEN{0, 117, 44, 255};
inline constexpr Color SKYBLUE{102, 191, 255, 255};
inline constexpr Color BLUE{0, 121, 241, 255};
inline constexpr Color DARKBLUE{0, 82, 172, 255};
inline constexpr Color PURPLE{200, 122, 255, 255};
inline constexpr Color VIOLET{135, 60, 190, 255};
inline constexpr Color DARKPURPLE{112, 31, 126, 255};
inline constexpr Color BEIGE{211, 176, 131, 255};
inline constexpr Color BROWN{127, 106, 79, 255};
inline constexpr Color DARKBROWN{76, 63, 47, 255};
inline constexpr Color WHITE{255, 255, 255, 255};
inline constexpr Color BLACK{0, 0, 0, 255};
inline constexpr Color BLANK{0, 0, 0, 0};
inline constexpr Color MAGENTA{255, 0, 255, 255};
inline constexpr Color RAYWHITE{245, 245, 245, 255};

enum ConfigFlags : unsigned int {
    FLAG_VSYNC_HINT = 0x00000040,
    FLAG_FULLSCREEN_MODE = 0x00000002,
    FLAG_WINDOW_RESIZABLE = 0x00000004,
    FLAG_WINDOW_UNDECORATED = 0x00000008,
    FLAG_WINDOW_HIDDEN = 0x00000080,
    FLAG_WINDOW_MINIMIZED = 0x00000200,
    FLAG_WINDOW_MAXIMIZED = 0x00000400,
    FLAG_WINDOW_UNFOCUSED = 0x00000800,
    FLAG_WINDOW_TOPMOST = 0x00001000,
    FLAG_WINDOW_ALWAYS_RUN = 0x00000100,
    FLAG_WINDOW_HIGHDPI = 0x00002000,
    FLAG_MSAA_4X_HINT = 0x00000020
};

// ---------------------------------------------------------------------------
// Input functions (answered from the layer's input state; see rl_input_state.h)
// ---------------------------------------------------------------------------

bool IsKeyPressed(int key);        // pressed since the previous frame (seen for one frame)
bool IsKeyPressedRepeat(int key);  // the system repeated the key this frame
bool IsKeyDown(int key);
bool IsKeyReleased(int key);
bool IsKeyUp(int key);
int GetKeyPressed(void);   // next key of this frame's queue, 0 when empty
int GetCharPressed(void);  // next Unicode code point of this frame's queue, 0 when empty

bool IsGamepadAvailable(int gamepad);
bool IsGamepadButtonPressed(int gamepad, int button);
bool IsGamepadButtonDown(int gamepad, int button);
bool IsGamepadButtonReleased(int gamepad, int button);
float GetGamepadAxisMovement(int gamepad, int axis);

bool IsMouseButtonPressed(int button);
bool IsMouseButtonDown(int button);
bool IsMouseButtonReleased(int button);
bool IsMouseButtonUp(int button);
int GetMouseX(void);
int GetMouseY(void);
Vector2 GetMousePosition(void);
float GetMouseWheelMove(void);

// ---------------------------------------------------------------------------
// Window, frame loop and time
// ---------------------------------------------------------------------------

void SetConfigFlags(unsigned int flags);
void InitWindow(int width, int height, const char* title);
void CloseWindow(void);
bool IsWindowReady(void);
bool WindowShouldClose(void);
void SetExitKey(int key);
void SetTargetFPS(int fps);
int GetScreenWidth(void);
int GetScreenHeight(void);
int GetCurrentMonitor(void);
int GetMonitorRefreshRate(int monitor);
int GetMonitorWidth(int monitor);   // current video mode of the monitor, 0 when unknown
int GetMonitorHeight(int monitor);
void SetWindowSize(int width, int height);
void BeginDrawing(void);
void EndDrawing(void);  // presents the frame, paces it and polls the next frame's input
void ClearBackground(Color color);
void BeginMode2D(Camera2D camera);
void EndMode2D(void);
float GetFrameTime(void);  // duration of the previous frame in seconds, 0 on the first
double GetTime(void);      // seconds since InitWindow
int GetFPS(void);
void TakeScreenshot(const char* fileName);

bool IsFileDropped(void);
FilePathList LoadDroppedFiles(void);
void UnloadDroppedFiles(FilePathList files);

// ---------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------

void DrawRectangle(int posX, int posY, int width, int height, Color color);
void DrawRectangleRec(Rectangle rec, Color color);
void DrawRectangleRounded(Rectangle rec, float roundness, int segments, Color color);
void DrawRectangleRoundedLinesEx(Rectangle rec, float roundness, int segments, float lineThick, Color color);
void DrawRectangleLinesEx(Rectangle rec, float lineThick, Color color);
void DrawRectangleGradientV(int posX, int posY, int width, int height, Color top, Color bottom);
void DrawRectangleGradientH(int posX, int posY, int width, int height, Color left, Color right);
void DrawLine(int startPosX, int startPosY, int endPosX, int endPosY, Color color);
void DrawLineV(Vector2 startPos, Vector2 endPos, Color color);
void DrawLineEx(Vector2 startPos, Vector2 endPos, float thick, Color color);
void DrawCircleV(Vector2 center, float radius, Color color);
void DrawCircleLines(int centerX, int centerY, float radius, Color color);
void DrawTriangle(Vector2 v1, Vector2 v2, Vector2 v3, Color color);
void DrawTriangleFan(const Vector2* points, int pointCount, Color color);
bool CheckCollisionPointRec(Vector2 point, Rectangle rec);

// ---------------------------------------------------------------------------
// Text (the default font only)
// ---------------------------------------------------------------------------

Font GetFontDefault(void);
void DrawText(const char* text, int posX, int posY, int fontSize, Color color);
void DrawTextEx(Font font, const char* text, Vector2 position, float fontSize, float spacing, Color tint);
int MeasureText(const char* text, int fontSize);
Vector2 MeasureTextEx(Font font, const char* text, float fontSize, float spacing);

// ---------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------

Texture2D LoadTexture(const char* fileName);
void UnloadTexture(Texture2D texture);
bool IsTextureValid(Texture2D texture);
void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint);

// ---------------------------------------------------------------------------
// Audio
// ---------------------------------------------------------------------------

void InitAudioDevice(void);
void CloseAudioDevice(void);
bool IsAudioDeviceReady(void);
void SetMasterVolume(float volume);

Sound LoadSound(const char* fileName);
Sound LoadSoundFromWave(Wave wave);
bool IsSoundValid(Sound sound);
void UnloadSound(Sound sound);
void PlaySound(Sound sound);  // restarts the sound when it is already playing
void StopSound(Sound sound);
bool IsSoundPlaying(Sound sound);
void SetSoundVolume(Sound sound, float volume);
void SetSoundPitch(Sound sound, float pitch);

Music LoadMusicStream(const char* fileName);
bool IsMusicValid(Music music);
void UnloadMusicStream(Music music);
void PlayMusicStream(Music music);
bool IsMusicStreamPlaying(Music music);
void UpdateMusicStream(Music music);
void StopMusicStream(Music music);  // stops and rewinds
void PauseMusicStream(Music music);
void ResumeMusicStream(Music music);
void SeekMusicStream(Music music, float position);
void SetMusicVolume(Music music, float volume);
void SetMusicPitch(Music music, float pitch);
float GetMusicTimeLength(Music music);
float GetMusicTimePlayed(Music music);  // file seconds; equals the target right after a seek
