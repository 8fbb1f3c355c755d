#include "sound/MoviePlayer.h"

// No movie can be opened yet; every other request finds no graph. Only the test
// stand-in plays.
CMoviePlayer::CMoviePlayer(CGameWnd* ownerWnd, uint8_t flagValue) : owner(ownerWnd), flag(flagValue) {}
plat::BOOL CMoviePlayer::Open(const char*) { return standIn.enabled ? plat::TRUE : plat::FALSE; }
void CMoviePlayer::SetVideoPosition(int, int, int, int) {}
void CMoviePlayer::SetVolume(uint8_t) {}
uint8_t CMoviePlayer::Play(CGameWnd*, uint8_t) {
    if (!standIn.enabled) return 0;
    standIn.running = true;
    return 1;
}
plat::BOOL CMoviePlayer::Pause() { return plat::FALSE; }
plat::BOOL CMoviePlayer::Resume() { return plat::FALSE; }
plat::BOOL CMoviePlayer::Stop(int) {
    if (!standIn.running) return plat::FALSE;
    standIn.running = false;
    return plat::TRUE;
}
int8_t CMoviePlayer::ProcessEvents() {
    const int8_t event = standIn.nextEvent;
    standIn.nextEvent = 0;
    return event;
}
int8_t CMoviePlayer::GetState() const { return 0; }
plat::BOOL CMoviePlayer::IsRunning() const { return standIn.running ? plat::TRUE : plat::FALSE; }
void CMoviePlayer::SetFullScreen(uint8_t) {}
plat::BOOL CMoviePlayer::HasBackend() const { return standIn.enabled ? plat::TRUE : plat::FALSE; }
