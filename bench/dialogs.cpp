// A frame with the system settings sheet open (the game's picture composed, then
// the sheet built by the toolkit and drawn over it) against composing the frame
// alone. Goal: the sheet adds at most a few milliseconds (it is redrawn only on
// input, so this is the cost of one answer to the player).
#include <benchmark/benchmark.h>

#include "bench/ComposeFrame.h"
#include "dialogs/SystemSheet.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "io/GameAppSettings.h"
#include "platform/Sjis.h"
#include "platform/Window.h"
#include "platform/ui/Toolkit.h"
#include "res/SystemSheetText.h"

namespace {

plat::WindowImage ImageOf(PlainFrame& frame) {
    plat::WindowImage image;
    image.pixels = reinterpret_cast<uint32_t*>(frame.window.Bits());
    return image;
}

void BM_ComposeFrame(benchmark::State& state) { RunPlainCompose(state); }
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

void BM_ComposeFrameWithSystemSheet(benchmark::State& state) {
    PlainFrame frame;
    GameAppSettings settings;
    settings.textModeAllowed = settings.speedAdjustable = settings.bgmCtlAvailable = plat::TRUE;
    settings.bgmOn = plat::TRUE;
    SystemSheetServices services;
    services.settings = &settings;
    CNVEPropertySheetSystem sheet(plat::Sjis(res::sheet::kSheetCaption), services);
    // Open as DoModal opens it (the atlas is built here, once), without a loop.
    plat::ui::Session session(sheet, nullptr);
    for (auto _ : state) {
        frame.Compose();
        plat::ui::DrawOpenDialogs(ImageOf(frame));
        benchmark::DoNotOptimize(frame.window.Bits());
    }
}
BENCHMARK(BM_ComposeFrameWithSystemSheet)->Unit(benchmark::kMicrosecond);

}  // namespace
