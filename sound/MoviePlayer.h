// The movie player. Interface only for now: movies land with their own task; until
// then no movie opens, so none is ever running or paused.
#pragma once

#include <cstdint>

#include "platform/Types.h"

class CGameWnd;

class CMoviePlayer {
public:
    CMoviePlayer(CGameWnd* owner, uint8_t flag);
    ~CMoviePlayer() = default;
    CMoviePlayer(const CMoviePlayer&) = delete;
    CMoviePlayer& operator=(const CMoviePlayer&) = delete;

    plat::BOOL Open(const char* path);
    void SetVideoPosition(int x, int y, int width, int height);
    void SetVolume(uint8_t level);
    uint8_t Play(CGameWnd* owner, uint8_t centre);
    plat::BOOL Pause();
    plat::BOOL Resume();
    plat::BOOL Stop(int unused = 0);
    int8_t ProcessEvents();
    int8_t GetState() const;
    plat::BOOL IsRunning() const;
    void SetFullScreen(uint8_t flag);
    // Whether this machine can play movies at all (filled by the movie task).
    plat::BOOL HasBackend() const;

    // Test seam until movies land: a stand-in playback that opens and plays any
    // file, runs until stopped, and answers the next ProcessEvents with the event
    // a test reports (2: the movie has ended).
    struct StandIn {
        bool enabled = false;
        bool running = false;
        int8_t nextEvent = 0;
    };
    StandIn standIn;

    CGameWnd* owner;
    uint8_t flag;
};
