// Messages of the message-window and already-read opcodes, as UTF-8; shown through plat::Sjis.
#pragma once

namespace res {

inline constexpr const char kMessageFlagsAllocFailed[] = "メッセージフラグの確保に失敗しました。";

}  // namespace res
