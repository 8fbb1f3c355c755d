// Messages of the script interpreter, as UTF-8; shown through plat::Sjis.
#pragma once

namespace res {

inline constexpr const char kScenarioCannotRun[] = "このシナリオは実行できません。";
inline constexpr const char kScenarioDebugKind[] = "デバッグモードのシナリオは実行できません。";
inline constexpr const char kScriptStackOverflow[] = "スタックオーバーフロー";
inline constexpr const char kScriptNoGosubReturn[] = "サブルーチンの戻り先がありません";
inline constexpr const char kScriptNoSubScenarioReturn[] = "サブシナリオの戻り先がありません";
inline constexpr const char kScriptFlagAllocFailed[] = "フラグの確保に失敗しました";
inline constexpr const char kScriptVarAllocFailed[] = "変数の確保に失敗しました。";
// %s: the program's path.
inline constexpr const char kChildCannotRun[] = "%s を実行することができませんでした。";

}  // namespace res
