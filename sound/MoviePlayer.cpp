#include "sound/MoviePlayer.h"

// No movie can be opened yet; every other request finds no graph.
CMoviePlayer::CMoviePlayer(CGameWnd* ownerWnd, uint8_t flagValue) : owner(ownerWnd), flag(flagValue) {}
plat::BOOL CMoviePlayer::Open(const char*) { return plat::FALSE; }
void CMoviePlayer::SetVideoPosition(int, int, int, int) {}
void CMoviePlayer::SetVolume(uint8_t) {}
uint8_t CMoviePlayer::Play(CGameWnd*, uint8_t) { return 0; }
plat::BOOL CMoviePlayer::Pause() { return plat::FALSE; }
plat::BOOL CMoviePlayer::Resume() { return plat::FALSE; }
plat::BOOL CMoviePlayer::Stop(int) { return plat::FALSE; }
int8_t CMoviePlayer::ProcessEvents() { return 0; }
int8_t CMoviePlayer::GetState() const { return 0; }
plat::BOOL CMoviePlayer::IsRunning() const { return plat::FALSE; }
void CMoviePlayer::SetFullScreen(uint8_t) {}
plat::BOOL CMoviePlayer::HasBackend() const { return plat::FALSE; }
