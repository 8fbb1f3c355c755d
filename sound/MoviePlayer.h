// The movie player: one movie file at a time, shown in the main window's image.
// Open reads the file's streams (CMovieDecoder); Play starts a decoder thread
// that keeps a few pictures converted ahead and the movie's sound voice
// (CMovieSound) filled, and returns at once. The user-interface thread shows, on
// each pass of the loop (Tick), the newest picture whose time has come, and
// paints it over the game's picture at the video rectangle (Paint). Times come
// from the sound the player has heard, or from the clock when the movie has no
// sound or its sound is over; never from a count of pictures.
//
// The movie's end, and the change from the sound's clock to the wall clock, are
// events: each one posts kEventMessage to the owner window, which drains them
// with ProcessEvents (2 the movie completed, 1 only a clock change, 0 nothing).
//
// Open takes a CP932 path; its last part is matched without regard to case in
// its folder, and a last part that is no plain file name (':' or "..") is
// refused. Built without the movie backend, Open always fails.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/Types.h"
#include "platform/Window.h"

namespace plat {
class AudioDevice;
}

class CMoviePlayer {
public:
    // The owner's notification: the main window knows it as WM_USER_MOVIE_EVENT.
    static constexpr uint32_t kEventMessage = plat::WM_USER + 787;
    // ProcessEvents' answers.
    static constexpr int8_t kNoEvent = 0;
    static constexpr int8_t kClockChanged = 1;
    static constexpr int8_t kCompleted = 2;
    // GetState's answers.
    static constexpr int8_t kNoGraph = -1;
    static constexpr int8_t kOpened = 0;
    static constexpr int8_t kRunning = 1;
    static constexpr int8_t kPaused = 2;

    CMoviePlayer(plat::Window* owner, uint8_t flag);
    ~CMoviePlayer();
    CMoviePlayer(const CMoviePlayer&) = delete;
    CMoviePlayer& operator=(const CMoviePlayer&) = delete;

    // Where the movie's sound plays; asked at each Open and Play (null: the
    // movie is silent and runs on the clock).
    void SetAudioDevice(std::function<plat::AudioDevice*()> device);

    plat::BOOL Open(const char* path);
    void SetVideoPosition(int x, int y, int width, int height);
    void SetVolume(uint8_t level);
    // 1 when the movie runs. A running movie is stopped first (and this call then
    // finds nothing to play); a paused one runs on.
    uint8_t Play(plat::Window* owner, uint8_t centre);
    plat::BOOL Pause();
    plat::BOOL Resume();
    plat::BOOL Stop(int unused = 0);
    int8_t ProcessEvents();
    int8_t GetState() const { return state_; }
    plat::BOOL IsRunning() const { return state_ == kRunning ? plat::TRUE : plat::FALSE; }
    void SetFullScreen(uint8_t flag);
    // Whether this build can play movies at all.
    plat::BOOL HasBackend() const;

    // User-interface thread, each pass of the loop: shows the picture due at
    // `now` and notices the movie's end.
    void Tick(uint32_t now);
    // Paints the shown picture into the window image, inside `update`.
    void Paint(const plat::WindowImage& image, const plat::RECT& update) const;
    // Where the picture is drawn (window client coordinates).
    plat::RECT GetVideoRect() const { return videoRect_; }
    // The movie's native size (0 x 0 before Open or without video).
    int NativeWidth() const;
    int NativeHeight() const;
    // The volume given to the movie's sound (hundredths of a decibel).
    int32_t GetSoundVolume() const;

    // Blocks until the decoder thread has caught up with the sound and the
    // pictures wanted so far (tests render their audio in steps and wait
    // between them); false after `timeoutMs`.
    bool WaitForDecoder(uint32_t timeoutMs);

private:
    class Playback;

    void Release(bool repaint = true);
    void Invalidate() const;
    void PostEvent(int8_t event);
    plat::RECT DrawRect() const;
    // After the drawing rectangle moved from `before`: a running or paused movie is
    // scaled to the new one and both places are drawn again.
    void OnDrawRectMoved(const plat::RECT& before);

    plat::Window* owner_;
    plat::RECT videoRect_;

public:
    const uint8_t flag;  // given at construction, stored only

private:
    uint8_t fullScreen_ = 0;
    std::unique_ptr<Playback> playback_;
    uint8_t volume_ = 127;
    int8_t state_ = kNoGraph;
    bool releasing_ = false;
    bool stopping_ = false;
    bool completePosted_ = false;
    std::function<plat::AudioDevice*()> device_;
    std::deque<int8_t> events_;
};
