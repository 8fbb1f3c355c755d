// Dear ImGui behind the dialogs: one context, one full-screen ImGui window into which
// the open dialogs are drawn bottom first, the Japanese face through ImGui's FreeType
// builder, and SDL's software renderer over an SDL_Surface that wraps the window
// image. Only the top dialog submits interactive items, so the ones beneath look
// the same but take nothing. The keyboard never reaches ImGui: the dialog's own
// rules (Dialog.cpp) handle it; ImGui gives the mouse behaviour of the controls.
#include "platform/ui/Toolkit.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/WindowSystem.h"
#include "platform/headless/Headless.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Layout.h"

namespace plat::ui {
namespace {

// The size the atlas is baked at and also the size text is drawn at; keeping the two equal maps
// glyph texels one to one onto pixels. As an int it also centres text in TextTop() and places the
// top line of a group box.
constexpr float kFontPixels = 14.0f;

// Colours are written as 0xRRGGBB and split up by Col(), which adds full alpha: kCaption,
// 0x000080, becomes red 0, green 0, blue 128, alpha 255.
constexpr uint32_t kFace = 0xC0C0C0;
constexpr uint32_t kLight = 0xFFFFFF;
constexpr uint32_t kShadow = 0x808080;
constexpr uint32_t kDark = 0x000000;
constexpr uint32_t kCaption = 0x000080;
constexpr uint32_t kCaptionText = 0xFFFFFF;
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kGrayText = 0x808080;
constexpr uint32_t kWindow = 0xFFFFFF;

ImU32 Col(uint32_t rgb) { return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF); }
ImVec2 V(int x, int y) { return ImVec2(float(x), float(y)); }
// Moves the four sides in by `d`: {10, 10, 30, 20} with 4 gives {14, 14, 26, 16}.
RECT Inset(const RECT& r, int d) { return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// Where fontconfig keeps the Japanese gothic face; empty when there is none. A
// configuration of our own, let go at once: the process's shared one would stay
// behind after the game.
std::string FindJapaneseFace() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    std::string path;
    if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"))) {
        // Fontconfig wants both substitutions done on a pattern before it is matched. FcFontMatch
        // then returns the nearest face it has, even one with neither the name nor the language
        // asked for, so a match alone proves nothing.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (match) {
            FcChar8* file = nullptr;
            FcLangSet* langs = nullptr;
            // Only a face that really has Japanese will do; a Latin fallback would draw boxes.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual)
                path = reinterpret_cast<const char*>(file);
            // `file` and `langs` belong to `match`; `path` has taken its own copy of the name by
            // now, so the pattern can go.
            FcPatternDestroy(match);
        }
    }
    FcConfigDestroy(config);
    return path;
}

// Decodes one UTF-8 character; advances `i`. Bad bytes give U+FFFD.
char32_t NextCodePoint(const std::string& s, size_t& i) {
    // Reading past the end gives 0, which is not a continuation byte, so a character cut off by
    // the end of the string fails the test below instead of reading out of range.
    const auto b = [&](size_t k) { return k < s.size() ? uint8_t(s[k]) : uint8_t(0); };
    const uint8_t c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // `n` is the number of continuation bytes the lead byte promises. A stray continuation byte
    // (0x80 to 0xBF) gives 0 here and is skipped alone as U+FFFD.
    int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (n == 0) {
        ++i;
        return 0xFFFD;
    }
    // The shift leaves the payload bits of the lead byte: with n = 2 the mask is 0x0F. For E3 81
    // 82, `cp` goes from 0x3 to 0xC1 to 0x3042.
    char32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        if ((b(i + size_t(k)) & 0xC0) != 0x80) {
            // Stops on the offending byte and does not skip it, since it may start the next
            // character. `k` is at least 1, so the caller's loop moves forward even on bad input.
            i += size_t(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + size_t(k)) & 0x3F);
    }
    i += size_t(n) + 1;
    return cp;
}

// Holds the stack of open dialogs and everything needed to show them. Build() turns the dialogs
// and the noted mouse state into an ImGui frame and runs the actions the controls queued; Draw()
// later replays that frame into the window image. As the overlay of the window system it is
// registered only while at least one dialog is open. The Session objects below open and close
// dialogs and feed the mouse.
class Toolkit final : public Overlay {
public:
    static Toolkit& Get() {
        static Toolkit toolkit;
        return toolkit;
    }

    // Bottom first; the last entry is the top dialog, the one that gets input. The pointers are
    // not owned: a Session puts its dialog in and takes it out again.
    std::vector<Dialog*> stack;
    IdleHook idleHook;

    void Open(Dialog& d) {
        // The overlay goes in with the first dialog and comes out with the last, so nested dialogs
        // share one registration.
        if (stack.empty()) WindowSystem::Get().PushOverlay(this);
        stack.push_back(&d);
    }
    void Close(Dialog& d) {
        stack.erase(std::remove(stack.begin(), stack.end(), &d), stack.end());
        if (stack.empty()) WindowSystem::Get().PopOverlay(this);
        // The frame held the closed dialog; the next paint must not show it.
        if (context_) Build();
    }

    RECT Bounds() const override {
        // The union of the dialogs' rectangles: {100, 80, 300, 200} and {150, 60, 260, 240} give
        // {100, 60, 300, 240}. `any` keeps the initial zero rectangle out of it, which would
        // stretch the result to the screen's corner. With no dialog open the result is empty, and
        // Session::Input relies on that.
        RECT u{};
        bool any = false;
        for (const Dialog* d : stack) {
            const RECT& b = d->Bounds();
            if (!any) {
                u = b;
                any = true;
            } else {
                u = RECT{std::min(u.left, b.left), std::min(u.top, b.top), std::max(u.right, b.right),
                         std::max(u.bottom, b.bottom)};
            }
        }
        return u;
    }

    // Builds the ImGui frame of every open dialog and runs what the top dialog's
    // controls asked for (after the frame: a handler may open another dialog).
    void Build() {
        EnsureContext();
        // This may rebuild the font atlas, which ImGui does not allow inside a frame, so it has to
        // come before NewFrame().
        EnsureGlyphs();
        ImGuiIO& io = ImGui::GetIO();
        const uint32_t now = NowMs();
        const int32_t elapsed = TimeDiff(now, lastFrameMs_);
        // ImGui needs a time step above zero, yet two frames can fall in the same millisecond, as
        // when an action is followed at once by a second Build(). An elapsed time of 0 becomes
        // 0.001 s and a pause of 5000 ms becomes 1 s.
        io.DeltaTime = float(std::clamp<int32_t>(elapsed, 1, 1000)) / 1000.0f;
        lastFrameMs_ = now;
        // A position of -FLT_MAX tells ImGui there is no mouse, so no control is hovered until the
        // first mouse message after ResetMouse().
        io.MousePos = mouseKnown_ ? V(mouse_.x, mouse_.y) : ImVec2(-FLT_MAX, -FLT_MAX);
        // ImGui sees the button only as up or down in each frame and works out clicks from the
        // change. A press and its release therefore need a Build() between them, or the click is
        // lost.
        io.MouseDown[0] = mouseDown_;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(V(kScreenWidth, kScreenHeight));
        ImGui::Begin("##dialogs", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing);
        // Bottom first, so that the later dialogs paint over the earlier ones; only the last is
        // drawn as interactive.
        for (Dialog* d : stack) DrawDialog(*d, d == stack.back());
        ImGui::End();
        ImGui::Render();
        frameValid_ = true;
        std::vector<std::function<void()>> actions;
        // The queue is swapped out before it is run. A handler that opens a dialog calls Build()
        // again from inside, and that call fills and empties `actions_` without disturbing the
        // list being walked here.
        actions.swap(actions_);
        for (auto& a : actions) a();
        // What the actions changed is shown by a second frame (the mouse's click is
        // over by then, so it asks for nothing more).
        if (!actions.empty() && !stack.empty()) Build();
    }

    void Draw(WindowImage image) override {
        // The stack is tested here as well because a caller's Build() may have run an action that
        // closed the last dialog.
        if (!frameValid_ || stack.empty()) return;
        if (!EnsureRenderer(image)) return;
        ImDrawData* data = ImGui::GetDrawData();
        if (!data) return;
        for (int n = 0; n < data->CmdListsCount; ++n) {
            const ImDrawList* list = data->CmdLists[n];
            const ImDrawVert* vtx = list->VtxBuffer.Data;
            const ImDrawIdx* idx = list->IdxBuffer.Data;
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                // A command with a callback carries no triangles to draw.
                if (cmd.UserCallback) continue;
                // ImGui gives the clip as left, top, right and bottom, SDL takes a position and a
                // size: (10, 20, 110, 50) becomes x 10, y 20, w 100, h 30.
                const SDL_Rect clip{int(cmd.ClipRect.x), int(cmd.ClipRect.y),
                                    int(cmd.ClipRect.z - cmd.ClipRect.x),
                                    int(cmd.ClipRect.w - cmd.ClipRect.y)};
                if (clip.w <= 0 || clip.h <= 0) continue;
                SDL_RenderSetClipRect(renderer_, &clip);
                // The indices of a command count from its VtxOffset, so the vertex pointer is
                // moved there and the vertex count passed to SDL is shortened by the same amount.
                const ImDrawVert* v = vtx + cmd.VtxOffset;
                // The vertices are read in place, with the size of ImDrawVert as the stride for
                // position, colour and texture coordinate. One texture serves for everything,
                // since ImGui's filled shapes sample a white pixel in the font atlas. The texture
                // id in the command is not consulted, so the texture may be made after the frame
                // was built.
                SDL_RenderGeometryRaw(renderer_, texture_, &v->pos.x, int(sizeof(ImDrawVert)),
                                      reinterpret_cast<const SDL_Color*>(&v->col), int(sizeof(ImDrawVert)),
                                      &v->uv.x, int(sizeof(ImDrawVert)),
                                      list->VtxBuffer.Size - int(cmd.VtxOffset), idx + cmd.IdxOffset,
                                      int(cmd.ElemCount), int(sizeof(ImDrawIdx)));
            }
        }
        SDL_RenderSetClipRect(renderer_, nullptr);
        // SDL may still hold the drawing in a batch; it has to be in the pixels before the loop
        // below edits them by hand.
        SDL_RenderFlush(renderer_);
        // Blending leaves coverage in the unused fourth byte; the window image keeps
        // it 0 there, as every other painter does.
        const RECT b = Bounds();
        // The dialogs' area is cut to the image, so a dialog partly off the screen does not lead
        // to writes outside the pixels. `stride` counts pixels, not bytes.
        for (int y = std::max(0, int(b.top)); y < std::min(image.height, int(b.bottom)); ++y) {
            uint32_t* row = image.pixels + size_t(y) * size_t(image.stride);
            for (int x = std::max(0, int(b.left)); x < std::min(image.width, int(b.right)); ++x)
                row[x] &= 0x00FFFFFFu;
        }
    }

    // Mouse state for the next frame.
    void NoteMouse(const MSG& m) {
        mouse_ = PointFromLParam(m.lParam);
        if (m.message == WM_MOUSEWHEEL) return;  // its point is not used for hovering
        mouseKnown_ = true;
        if (m.message == WM_LBUTTONDOWN) mouseDown_ = true;
        if (m.message == WM_LBUTTONUP) mouseDown_ = false;
        // A move also carries the state of the button, which puts `mouseDown_` right again when a
        // press or release went elsewhere.
        if (m.message == WM_MOUSEMOVE) mouseDown_ = (m.wParam & MK_LBUTTON) != 0;
    }
    void ResetMouse() {
        // A button still held from before counts as already down, while the position is unknown.
        // The first frame thus sees the press over no control, and the click that opened a dialog
        // cannot press something in it.
        mouseDown_ = GetKeyState(VK_LBUTTON) < 0;
        mouseKnown_ = false;
        dragging_ = nullptr;
    }

    // True once a readable Japanese face is found. BuildAtlas() sets it back to false when the
    // face cannot be built, and from then on EnsureGlyphs() has nothing to do.
    bool hasFont = false;

private:
    Toolkit() = default;
    ~Toolkit() override {
        // The texture belongs to the renderer and the renderer draws into the surface, so they go
        // in that order. Freeing the surface leaves the window image alone, because it only wraps
        // those pixels.
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        if (context_) ImGui::DestroyContext(context_);
    }

    // Runs its body once, at the first Build(). The fontconfig search and the first atlas are
    // therefore paid for by the first dialog, and not at start-up.
    void EnsureContext() {
        if (context_) return;
        IMGUI_CHECKVERSION();
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without file names ImGui writes no settings or log file into the working directory.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.ConfigFlags = ImGuiConfigFlags_NoMouseCursorChange;
        io.DisplaySize = V(kScreenWidth, kScreenHeight);
        ImGuiStyle& style = ImGui::GetStyle();
        style.WindowPadding = ImVec2(0, 0);
        style.WindowBorderSize = 0;
        style.WindowRounding = 0;
        style.ItemSpacing = ImVec2(0, 0);
        style.AntiAliasedLines = true;
        facePath_ = FindJapaneseFace();
        // ImGui insists on a file it can read; a face fontconfig lists but we cannot
        // open is no face at all.
        if (!facePath_.empty() && !std::ifstream(facePath_, std::ios::binary).good()) facePath_.clear();
        hasFont = !facePath_.empty();
        BuildAtlas();
        lastFrameMs_ = NowMs();
    }

    // The atlas: the Japanese ranges plus every character the dialogs shown so far
    // used; built when the first dialog opens, built again only when a later dialog
    // brings a character the face has but the atlas lacks.
    void BuildAtlas() {
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->Clear();
        // Clear() destroys the fonts, so the old pointer must not be used again; null also marks
        // below that no face was loaded.
        font_ = nullptr;
        if (hasFont) {
            ImFontGlyphRangesBuilder builder;
            builder.AddRanges(io.Fonts->GetGlyphRangesJapanese());
            for (char32_t c : extra_)
                if (c <= IM_UNICODE_CODEPOINT_MAX) builder.AddChar(ImWchar(c));
            // The ranges are a member because ImGui keeps the pointer to them and reads it when
            // the atlas is built, after the builder here has done its work.
            ranges_.clear();
            builder.BuildRanges(&ranges_);
            ImFontConfig config;
            config.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
            io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
            font_ = io.Fonts->AddFontFromFileTTF(facePath_.c_str(), kFontPixels, &config, ranges_.Data);
        }
        // A face FreeType cannot read leaves the dialogs with ImGui's own Latin font.
        if (!font_ || !io.Fonts->Build()) {
            io.Fonts->Clear();
            ImFontConfig config;
            config.SizePixels = kFontPixels;
            font_ = io.Fonts->AddFontDefault(&config);
            io.Fonts->Build();
            hasFont = false;
        }
        io.FontDefault = font_;
        // The texture shows the old atlas. With the pointer null, EnsureRenderer() uploads the new
        // one at the next Draw().
        if (texture_) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
    }

    // Notes the characters of `utf8` the atlas has no glyph for. ASCII is passed over, and so is
    // anything beyond what ImGui can address.
    void Want(const std::string& utf8) {
        for (size_t i = 0; i < utf8.size();) {
            const char32_t c = NextCodePoint(utf8, i);
            if (c < 0x80 || c > IM_UNICODE_CODEPOINT_MAX) continue;
            if (font_->FindGlyphNoFallback(ImWchar(c))) continue;
            // `insert` reports a character as new just once. One the face lacks too thus costs a
            // single rebuild when first seen, and not one for every frame its text is on the
            // screen.
            if (tried_.insert(c).second) missing_ = true;
        }
    }

    void EnsureGlyphs() {
        if (!hasFont) return;
        missing_ = false;
        // Hidden panels are looked at too, so turning to another page of the same dialog does not
        // set off a rebuild.
        for (Dialog* d : stack) {
            Want(d->CaptionUtf8());
            for (Panel* p : d->Panels()) {
                for (const auto& c : p->Controls()) {
                    Want(c->Utf8());
                    for (const std::string& item : c->ItemsUtf8()) Want(item);
                }
            }
        }
        if (!missing_) return;
        // The characters wanted so far are added to the ranges together, so an atlas built for a
        // later dialog still has those of the earlier ones.
        extra_.insert(tried_.begin(), tried_.end());
        BuildAtlas();
    }

    bool EnsureRenderer(WindowImage image) {
        // The surface, the renderer and the texture are tied to one pixel buffer and are made anew
        // when the window image moves to another address.
        if (image.pixels != pixels_) {
            if (texture_) SDL_DestroyTexture(texture_);
            if (renderer_) SDL_DestroyRenderer(renderer_);
            if (surface_) SDL_FreeSurface(surface_);
            texture_ = nullptr;
            renderer_ = nullptr;
            // The surface uses the caller's pixels without copying them, so what SDL draws lands
            // directly in the window image. The pitch is in bytes, hence four times the stride.
            surface_ = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels, image.width, image.height, 32,
                                                          image.stride * 4, SDL_PIXELFORMAT_RGB888);
            if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
            // After a failure the address is not remembered, so the next call clears up what was
            // made and tries again.
            pixels_ = renderer_ ? image.pixels : nullptr;
            if (!renderer_) return false;
        }
        if (!texture_) {
            unsigned char* data = nullptr;
            int w = 0, h = 0;
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&data, &w, &h);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
            if (!texture_) return false;
            SDL_UpdateTexture(texture_, nullptr, data, w * 4);
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            ImGui::GetIO().Fonts->SetTexID(texture_);
        }
        return true;
    }

    // ---- drawing ----------------------------------------------------------------

    ImDrawList* List() { return ImGui::GetWindowDrawList(); }
    // Right and bottom are exclusive, as in the rest of the drawing here: {5, 5, 6, 6} is one
    // pixel.
    void Fill(const RECT& r, uint32_t rgb) {
        if (!r.IsEmpty()) List()->AddRectFilled(V(r.left, r.top), V(r.right, r.bottom), Col(rgb));
    }
    // A one-pixel edge: `topLeft` on the top and left, `bottomRight` opposite.
    void Edge(const RECT& r, uint32_t topLeft, uint32_t bottomRight) {
        Fill(RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
        Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
        // Painted after the top and left, so `bottomRight` also takes the top right and bottom
        // left corner pixels.
        Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    }
    void Dotted(const RECT& r) {
        // Every second pixel is set, giving the dotted focus rectangle. The steps start from the
        // top left corner.
        for (int x = r.left; x < r.right; x += 2) {
            Fill(RECT{x, r.top, x + 1, r.top + 1}, kDark);
            Fill(RECT{x, r.bottom - 1, x + 1, r.bottom}, kDark);
        }
        for (int y = r.top; y < r.bottom; y += 2) {
            Fill(RECT{r.left, y, r.left + 1, y + 1}, kDark);
            Fill(RECT{r.right - 1, y, r.right, y + 1}, kDark);
        }
    }
    int TextWidth(const std::string& utf8) {
        // Adding 0.5 before the cut to int rounds to the nearest pixel: 41.6 gives 42.
        return int(font_->CalcTextSizeA(kFontPixels, FLT_MAX, 0.0f, utf8.c_str()).x + 0.5f);
    }
    void Text(int x, int y, const std::string& utf8, uint32_t rgb, const RECT& clip) {
        if (utf8.empty()) return;
        const ImVec4 c(float(clip.left), float(clip.top), float(clip.right), float(clip.bottom));
        List()->AddText(font_, kFontPixels, V(x, y), Col(rgb), utf8.c_str(), nullptr, 0.0f, &c);
    }
    // In a rectangle 20 high the 14 pixel line starts 3 below the top.
    static int TextTop(const RECT& r) { return r.top + (r.Height() - int(kFontPixels)) / 2; }

    // An item for the mouse over `r`: true on a click (press and release over it).
    bool Item(const void* id, const RECT& r, bool* activated, bool* held, bool* hovered, int flags = 0) {
        *activated = *held = *hovered = false;
        // ImGui does not accept an invisible button of no size, so an empty rectangle is simply
        // never clicked.
        if (r.IsEmpty()) return false;
        // `id` must stay the same from frame to frame, because ImGui recognises the pressed item
        // by it when the release comes. Controls pass their own address.
        ImGui::PushID(id);
        ImGui::SetCursorScreenPos(V(r.left, r.top));
        const bool clicked = ImGui::InvisibleButton("c", V(r.Width(), r.Height()), flags);
        *activated = ImGui::IsItemActivated();
        *held = ImGui::IsItemActive();
        *hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        return clicked;
    }

    void DrawDialog(Dialog& d, bool interactive) {
        const RECT b = d.Bounds();
        Fill(b, kFace);
        Edge(b, kLight, kDark);
        Edge(Inset(b, 1), kFace, kShadow);
        const RECT cap{b.left + Dialog::kFrame, b.top + Dialog::kFrame, b.right - Dialog::kFrame,
                       b.top + Dialog::kFrame + Dialog::kCaptionHeight};
        Fill(cap, kCaption);
        Text(cap.left + 4, TextTop(cap), d.CaptionUtf8(), kCaptionText, cap);
        Control* defaultButton = d.DefaultButton();
        Control* focus = d.GetFocus();
        // The default outline follows the focus among push buttons.
        Control* outlined = focus && focus->GetKind() == Kind::kPushButton ? focus : defaultButton;
        const std::vector<Panel*> panels = d.Panels();
        // The panels are painted from last to first, so where two overlap the first in the list
        // ends up on top. Within a panel the controls are painted in list order.
        for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
            Panel* p = *it;
            if (!p->IsPanelVisible()) continue;
            for (const auto& c : p->Controls()) {
                if (!c->IsVisible()) continue;
                const RECT r = p->ScreenRect(*c);
                // `live` decides whether a control submits an item for the mouse. Dialogs beneath
                // the top one get false for both flags: they take no clicks and show no focus
                // rectangle.
                const bool live = interactive && c->IsInteractive();
                const bool focused = interactive && c.get() == focus;
                switch (c->GetKind()) {
                    case Kind::kGroupBox: DrawGroupBox(*c, r); break;
                    case Kind::kStatic: DrawStatic(*c, r); break;
                    case Kind::kPushButton: DrawButton(d, *c, r, live, focused, c.get() == outlined); break;
                    case Kind::kCheckBox:
                    case Kind::kRadio: DrawCheck(d, *c, r, live, focused); break;
                    case Kind::kSlider: DrawSlider(d, *c, r, live, focused); break;
                    case Kind::kTabs: DrawTabs(d, *p, *c, r, live, focused); break;
                    case Kind::kEdit:
                    case Kind::kOwnerDraw: break;  // drawn by their dialog
                }
            }
        }
    }

    void DrawGroupBox(Control& c, const RECT& r) {
        if (c.HasStyle(kRaisedFrame)) {
            Edge(r, kLight, kDark);
            Edge(Inset(r, 1), kFace, kShadow);
            return;
        }
        // The line runs through the middle of the caption, 7 pixels below the top of the
        // rectangle.
        const int top = r.top + int(kFontPixels) / 2;
        Edge(RECT{r.left, top, r.right - 1, r.bottom - 1}, kShadow, kShadow);
        Edge(RECT{r.left + 1, top + 1, r.right, r.bottom}, kLight, kLight);
        // Wipes the light lines inside the frame, leaving light only along the outer right and
        // bottom. The whole interior is filled, so a group box has to come before the controls it
        // surrounds, or it would cover them. The shadow is then drawn again where the light
        // crossed it.
        Fill(RECT{r.left + 1, top + 1, r.right - 2, r.bottom - 2}, kFace);
        Edge(RECT{r.left, top, r.right - 1, r.bottom - 1}, kShadow, kShadow);
        if (!c.Utf8().empty()) {
            const int w = TextWidth(c.Utf8());
            // Opens a gap in the line for the caption, two pixels wider than the text on either
            // side: text 40 wide starts at left + 8 and the gap runs from left + 6 to left + 50.
            Fill(RECT{r.left + 6, r.top, std::min<int>(r.right - 2, r.left + 10 + w), top + 2}, kFace);
            Text(r.left + 8, r.top, c.Utf8(), c.IsEnabled() ? kText : kGrayText, r);
        }
    }

    void DrawStatic(Control& c, const RECT& r) {
        const int w = TextWidth(c.Utf8());
        int x = r.left;
        // With a rectangle 100 wide and text 40 wide, right alignment starts at left + 60 and
        // centring at left + 30. If both styles are set, centring wins as it is tested last. Text
        // too wide for the rectangle is cut by the clip.
        if (c.HasStyle(kAlignRight)) x = r.right - w;
        if (c.HasStyle(kAlignCenter)) x = r.left + (r.Width() - w) / 2;
        Text(x, r.top, c.Utf8(), c.IsEnabled() ? kText : kGrayText, r);
    }

    void DrawButton(Dialog& d, Control& c, const RECT& rect, bool live, bool focused, bool outlined) {
        bool activated = false, held = false, hovered = false;
        Control* cp = &c;
        // The click comes with the release over the button, while `activated` comes with the
        // press. So the focus moves when the button goes down, and Press() follows only if the
        // pointer is still there when it comes up.
        if (live && Item(cp, rect, &activated, &held, &hovered))
            actions_.push_back([&d, cp] { d.Press(*cp); });
        if (live && activated) actions_.push_back([&d, cp] { d.SetFocus(cp); });
        // Sliding off the button while holding it shows it raised again, matching the release
        // there, which does nothing.
        const bool pressed = held && hovered;
        RECT r = rect;
        Fill(r, kFace);
        if (outlined) {
            Edge(r, kDark, kDark);
            r = Inset(r, 1);
        }
        if (pressed) {
            Edge(r, kShadow, kShadow);
        } else {
            Edge(r, kLight, kDark);
            Edge(Inset(r, 1), kFace, kShadow);
        }
        const int shift = pressed ? 1 : 0;
        const int w = TextWidth(c.Utf8());
        Text(rect.left + (rect.Width() - w) / 2 + shift, TextTop(rect) + shift, c.Utf8(),
             c.IsEnabled() ? kText : kGrayText, rect);
        if (focused) Dotted(Inset(rect, 4));
    }

    void DrawCheck(Dialog& d, Control& c, const RECT& rect, bool live, bool focused) {
        bool activated = false, held = false, hovered = false;
        Control* cp = &c;
        // The item covers the whole rectangle, so a click on the label works as well as one on the
        // box.
        if (live && Item(cp, rect, &activated, &held, &hovered))
            actions_.push_back([&d, cp] { d.Press(*cp); });
        if (live && activated) actions_.push_back([&d, cp] { d.SetFocus(cp); });
        const bool pressed = held && hovered;
        const int cy = rect.top + rect.Height() / 2;
        // The box is 13 pixels square around the middle line: for a rectangle with top 10 and
        // height 16, `cy` is 18 and the box runs from 12 to 25. The check mark of 7 pixels then
        // has 3 free on either side.
        const RECT box{rect.left, cy - 6, rect.left + 13, cy + 7};
        const uint32_t inside = c.IsEnabled() && !pressed ? kWindow : kFace;
        if (c.GetKind() == Kind::kCheckBox) {
            Edge(box, kShadow, kLight);
            Edge(Inset(box, 1), kDark, kFace);
            Fill(Inset(box, 2), inside);
            if (c.IsChecked())
                ImGui::RenderCheckMark(List(), V(box.left + 3, box.top + 3),
                                       Col(c.IsEnabled() ? kText : kGrayText), 7.0f);
        } else {
            const ImVec2 centre(float(box.left) + 6.0f, float(cy) + 0.5f);
            List()->AddCircleFilled(centre, 6.0f, Col(inside), 20);
            List()->AddCircle(centre, 6.0f, Col(kShadow), 20, 1.0f);
            if (c.IsChecked())
                List()->AddCircleFilled(centre, 2.5f, Col(c.IsEnabled() ? kText : kGrayText), 12);
        }
        const int x = rect.left + 17;
        Text(x, TextTop(rect), c.Utf8(), c.IsEnabled() ? kText : kGrayText, rect);
        if (focused) {
            const int w = TextWidth(c.Utf8());
            Dotted(RECT{x - 2, TextTop(rect) - 1, std::min<int>(rect.right, x + w + 2),
                        TextTop(rect) + int(kFontPixels) + 1});
        }
    }

    void DrawSlider(Dialog& d, Control& c, const RECT& rect, bool live, bool focused) {
        const SliderGeometry g = SliderGeometryOf(rect);
        const int thumbX = SliderThumbX(c, rect);
        bool activated = false, held = false, hovered = false;
        Control* cp = &c;
        if (live) Item(cp, rect, &activated, &held, &hovered);
        if (live && activated) {
            const int mx = mouse_.x;
            actions_.push_back([&d, cp] { d.SetFocus(cp); });
            if (std::abs(mx - thumbX) <= kSliderThumbWidth / 2) {
                // Remembers how far from the thumb's position it was grabbed, so it does not jump
                // under the pointer. With the thumb at 100 and a press at 103 the offset is 3, and
                // a pointer moved to 120 asks for the position at 117.
                dragOffset_ = mx - thumbX;
                dragging_ = cp;
            } else {
                // Beside the thumb: a page towards the pointer.
                dragging_ = nullptr;
                const int step = mx < thumbX ? -c.PageSize() : c.PageSize();
                // The new position is worked out when the action runs, after the focus has moved,
                // and not while the frame is being drawn.
                actions_.push_back([&d, cp, step] { d.Scroll(*cp, cp->Pos() + step); });
            }
        }
        // `dragging_` is set only by a press on the thumb, so holding the button after a press
        // beside it does not pull the thumb along.
        if (live && held && dragging_ == cp) {
            const int pos = SliderPosAt(c, rect, mouse_.x - dragOffset_);
            if (pos != c.Pos()) actions_.push_back([&d, cp, pos] { d.Scroll(*cp, pos); });
        }
        if (!held && dragging_ == cp) dragging_ = nullptr;
        // The channel, the ticks below it and the thumb.
        const RECT channel{g.left - 2, g.channelY - 2, g.right + 2, g.channelY + 2};
        Edge(channel, kShadow, kLight);
        Edge(Inset(channel, 1), kDark, kFace);
        if (c.HasStyle(kTicks) && c.RangeMax() > c.RangeMin()) {
            for (int v = c.RangeMin(); v <= c.RangeMax(); v += c.TicFreq()) {
                const int x = SliderXFor(c, rect, v);
                Fill(RECT{x, g.tickTop, x + 1, g.tickTop + 3}, kDark);
            }
            // The last position gets a tick of its own, as the steps may miss it: a range of 0 to
            // 10 with a step of 4 marks 0, 4 and 8, and this adds 10.
            const int x = SliderXFor(c, rect, c.RangeMax());
            Fill(RECT{x, g.tickTop, x + 1, g.tickTop + 3}, kDark);
        }
        // The width is added to the left edge instead of taking half on each side, so an odd width
        // does not lose a pixel to the division.
        const RECT thumb{thumbX - kSliderThumbWidth / 2, g.thumbTop,
                         thumbX - kSliderThumbWidth / 2 + kSliderThumbWidth, g.thumbBottom};
        Fill(thumb, kFace);
        Edge(thumb, kLight, kDark);
        Edge(Inset(thumb, 1), kFace, c.IsEnabled() ? kShadow : kFace);
        if (!c.IsEnabled()) Fill(RECT{thumbX - 1, thumb.top + 3, thumbX + 1, thumb.bottom - 3}, kShadow);
        if (focused) Dotted(rect);
    }

    void DrawTabs(Dialog& d, Panel& p, Control& c, const RECT& rect, bool live, bool focused) {
        // The tab rectangles depend on the text widths, so they are worked out here, with each
        // frame, and kept in the control. They are relative to the panel; the panel's origin is
        // added below for drawing and for the mouse.
        std::vector<RECT>& items = c.ItemRects();
        items.resize(c.ItemsUtf8().size());
        int x = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            // Eight pixels of room on either side of the title: a title 40 wide makes a tab of 56,
            // and the next tab starts there.
            const int w = TextWidth(c.ItemsUtf8()[i]) + 16;
            items[i] = RECT{c.Rect().left + x, c.Rect().top, c.Rect().left + x + w, c.Rect().bottom};
            x += w;
        }
        const POINT o = p.Origin();
        const int selected = c.Pos();
        Control* cp = &c;
        for (size_t i = 0; i < items.size(); ++i) {
            const RECT r{items[i].left + o.x, items[i].top + o.y, items[i].right + o.x,
                         items[i].bottom + o.y};
            bool activated = false, held = false, hovered = false;
            if (live) {
                // The address of the stored rectangle serves as the id; it holds from frame to
                // frame as long as the number of tabs does not change. A tab acts on the press,
                // not on the release.
                Item(&items[i], r, &activated, &held, &hovered, ImGuiButtonFlags_PressedOnClick);
                if (activated) {
                    const int item = int(i);
                    actions_.push_back([&d, cp, item] {
                        d.SetFocus(cp);
                        d.OnSelectTab(*cp, item);
                    });
                }
            }
            const bool on = int(i) == selected;
            // The selected tab is drawn 2 pixels wider on both sides, 2 higher and 1 lower than
            // the others, which makes it stand out in front. The mouse still goes by the plain
            // rectangle `r`.
            const RECT t{r.left - (on ? 2 : 0), r.top + (on ? 0 : 2), r.right + (on ? 2 : 0),
                         r.bottom + (on ? 1 : 0)};
            Fill(t, kFace);
            Fill(RECT{t.left, t.top + 1, t.left + 1, t.bottom}, kLight);
            Fill(RECT{t.left + 1, t.top, t.right - 1, t.top + 1}, kLight);
            Fill(RECT{t.right - 1, t.top + 1, t.right, t.bottom}, kDark);
            Fill(RECT{t.right - 2, t.top + 1, t.right - 1, t.bottom}, kShadow);
            const int w = TextWidth(c.ItemsUtf8()[i]);
            Text(r.left + (r.Width() - w) / 2, TextTop(t), c.ItemsUtf8()[i],
                 c.IsEnabled() ? kText : kGrayText, t);
            if (on && focused) Dotted(RECT{t.left + 3, t.top + 3, t.right - 3, t.bottom - 3});
        }
    }

    ImGuiContext* context_ = nullptr;
    ImFont* font_ = nullptr;
    std::string facePath_;
    ImVector<ImWchar> ranges_;
    // `tried_` holds the characters once found missing, `extra_` those handed to the atlas
    // builder; EnsureGlyphs() copies the first into the second before a rebuild.
    std::set<char32_t> extra_;
    std::set<char32_t> tried_;
    bool missing_ = false;

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // The window image the surface wraps at present, or null when there is no usable renderer.
    uint32_t* pixels_ = nullptr;
    bool frameValid_ = false;
    uint32_t lastFrameMs_ = 0;

    POINT mouse_;
    bool mouseKnown_ = false;
    bool mouseDown_ = false;
    // The slider whose thumb is being dragged, or null. It is compared with the control being
    // drawn, and cleared on release and by ResetMouse().
    Control* dragging_ = nullptr;
    int dragOffset_ = 0;
    std::vector<std::function<void()>> actions_;
};

}  // namespace

// ---------------------------------------------------------------- sessions

Session::Session(Dialog& dialog, Repaint repaint) : dialog_(dialog), repaint_(std::move(repaint)) {
    Toolkit& t = Toolkit::Get();
    t.Open(dialog_);
    t.ResetMouse();
    dialog_.ResetInput();
    if (!dialog_.IsInitialised()) {
        // Marked before the call, so a handler that comes back here does not start the set-up
        // twice. The dialog is already on the stack when OnInitDialog() runs. One shown a second
        // time keeps the state of its controls.
        dialog_.MarkInitialised();
        dialog_.OnInitDialog();
    }
    Refresh();
}

Session::~Session() {
    Toolkit& t = Toolkit::Get();
    // The rectangle is taken before closing, since afterwards the toolkit's bounds no longer
    // include this dialog.
    const RECT area = dialog_.Bounds();
    WindowSystem& ws = WindowSystem::Get();
    // The capture is let go only with the last dialog; with others open it is left to them. The
    // count is tested before Close() and so still includes this one.
    if (ws.Capture() && t.stack.size() == 1) ws.SetCapture(nullptr);
    t.Close(dialog_);
    t.ResetMouse();
    // Give the picture under the dialog back.
    if (repaint_) repaint_(area);
}

void Session::Refresh() {
    Toolkit::Get().Build();
    // The area is that of all open dialogs together, not just this one.
    if (repaint_) repaint_(Toolkit::Get().Bounds());
}

void Session::Input(const MSG& m) {
    Toolkit& t = Toolkit::Get();
    // A session whose dialog is covered by another ignores what it is given.
    if (t.stack.empty() || t.stack.back() != &dialog_) return;
    WindowSystem& ws = WindowSystem::Get();
    bool changed = false;
    // The dialog has the first say. When it takes a message itself, only moves are still noted, so
    // that hovering follows the pointer; the handling below is left out.
    if (dialog_.OnInput(m)) {
        if (m.message == WM_MOUSEMOVE) t.NoteMouse(m);
        changed = true;
    } else {
        switch (m.message) {
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYDOWN:
            case WM_SYSKEYUP: changed = dialog_.HandleKey(m); break;
            case WM_MOUSEWHEEL: changed = dialog_.HandleWheel(m); break;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_MOUSEMOVE: {
                t.NoteMouse(m);
                if (m.message == WM_LBUTTONDOWN) {
                    const POINT pt = PointFromLParam(m.lParam);
                    // Capturing keeps moves and the release coming when the pointer leaves the
                    // window during a drag. A press outside the dialog captures nothing.
                    if (dialog_.Bounds().Contains(pt.x, pt.y) && m.window) ws.SetCapture(m.window);
                }
                if (m.message == WM_LBUTTONUP) {
                    dialog_.NoteMouseRelease();
                    if (ws.Capture() && ws.Capture() == m.window) ws.SetCapture(nullptr);
                }
                changed = true;
                break;
            }
            default: break;
        }
    }
    if (!changed) return;
    // This is where a noted press or release takes effect: the frame compares the button with the
    // one before and runs the handlers, which may end this dialog or run another one to its end.
    t.Build();
    // A handler may have opened and closed dialogs; this one may be gone from the top.
    if (repaint_) repaint_(t.Bounds().IsEmpty() ? dialog_.Bounds() : t.Bounds());
}

// ---------------------------------------------------------------- modal loop

namespace {

// Nothing more can reach a headless dialog: the queue is empty and no scripted
// event is pending.
bool HeadlessStarved() {
    return IsHeadless() && WindowSystem::Get().QueueEmpty() && headless::PendingEvents() == 0;
}

}  // namespace

// Called when the modal loop has nothing to do. True means the hook did something and the loop
// should go on; false means nothing was done, or the dialog was just cancelled, which the caller
// sees from IsEnded().
bool RunIdle(Dialog& dialog) {
    if (dialog.IsEnded() || !IsHeadless()) return false;
    Toolkit& t = Toolkit::Get();
    if (t.idleHook) {
        // The hook waits until the input from its previous step has been used up, so its steps do
        // not overtake one another.
        if (!HeadlessStarved()) return false;
        if (t.idleHook(dialog)) return true;
        // The script is used up: the dialog is cancelled instead of waited on for ever.
        if (!HeadlessStarved()) return false;
    } else if (headless::InteractiveMessageBoxes()) {
        return false;  // the test's scripted input answers it
    }
    // Headless without a player: answered as a box without an answer queued would be.
    dialog.OnCancel();
    // OnCancel() can be overridden to leave the dialog open. Ending it here makes sure the loop
    // comes to a stop.
    if (!dialog.IsEnded()) dialog.EndDialog(dialog.CancelResult());
    return false;
}

namespace {

// The game controller in a dialog: up and down walk the focus, left and right act
// as the arrow keys (held, they repeat), the first button presses the focused
// control and the second cancels. Polled while the modal loop runs (it wakes at
// least every few tens of milliseconds); only changes act.
class ControllerNav {
public:
    void Poll(Dialog& dialog) {
        if (!HasJoystick()) {
            last_ = 0;
            return;
        }
        const uint32_t bits = GetJoystickBits();
        // Buttons that are down now and were not at the last poll: `bits` 0b10001 after 0b10000
        // leaves 0b00001, so only the new one acts.
        const uint32_t pressed = bits & ~last_;
        last_ = bits;
        const uint32_t now = NowMs();
        bool changed = false;
        if (pressed & (kUp | kDown)) {
            // With both directions reported at once, up wins, and in the same way left wins over
            // right below.
            dialog.MoveFocus((pressed & kUp) ? -1 : 1);
            changed = true;
        }
        const uint32_t side = bits & (kLeft | kRight);
        if (pressed & (kLeft | kRight)) {
            // The first repeat comes 400 ms after the press and later ones 80 ms apart: pressed at
            // 1000, the key repeats from 1400, then from 1480. The times count from the poll that
            // acted, so late polls stretch the gaps and do not cause a burst.
            repeatAt_ = now + kRepeatDelayMs;
            changed = Arrow(dialog, (pressed & kLeft) ? VK_LEFT : VK_RIGHT) || changed;
        } else if (side && TimeDiff(now, repeatAt_) >= 0) {
            repeatAt_ = now + kRepeatMs;
            changed = Arrow(dialog, (side & kLeft) ? VK_LEFT : VK_RIGHT) || changed;
        }
        if (pressed & kButton1) {
            if (Control* c = dialog.GetFocus();
                c && c->IsInteractive() && c->GetKind() != Kind::kSlider && c->GetKind() != Kind::kTabs)
                dialog.Press(*c);
            changed = true;
        }
        // The first button may just have ended the dialog, and then it must not be cancelled as
        // well.
        if ((pressed & kButton2) && !dialog.IsEnded()) {
            dialog.OnCancel();
            changed = true;
        }
        changed_ = changed;
    }
    bool Changed() const { return changed_; }

private:
    static constexpr uint32_t kUp = 1u << 0, kDown = 1u << 1, kLeft = 1u << 2, kRight = 1u << 3;
    static constexpr uint32_t kButton1 = 1u << 4, kButton2 = 1u << 5;
    static constexpr uint32_t kRepeatDelayMs = 400, kRepeatMs = 80;

    // Hands the key straight to the dialog's own key handling, without passing through the message
    // queue or Session::Input(). That is why RunModal() calls Refresh() when Changed() says so.
    static bool Arrow(Dialog& dialog, int vk) {
        MSG m;
        m.message = WM_KEYDOWN;
        m.wParam = WPARAM(vk);
        return dialog.HandleKey(m);
    }

    uint32_t last_ = ~0u;  // a button held as the dialog opens does not act
    uint32_t repeatAt_ = 0;
    bool changed_ = false;
};

}  // namespace

// Runs `dialog` until it ends and returns its result. The session feeds it messages, the idle
// function polls the controller and then the script, and the last function holds back a close of
// the owner.
int RunModal(Dialog& dialog, Window* owner) {
    WindowSystem& ws = WindowSystem::Get();
    auto repaint = [owner, &ws](const RECT& area) {
        // Asked anew at each repaint, since a handler may destroy the owner while the dialog is
        // open. Without a window to repaint, the overlays are drawn directly and shown.
        if (owner && ws.IsAlive(owner) && owner->HasWindow()) {
            owner->InvalidateAndUpdate(&area);
        } else {
            ws.DrawOverlays();
            ws.RequestPresent();
        }
    };
    bool finished = true;
    bool closed = false;
    ControllerNav controller;
    {
        // The block ends the session before the lines after it run: the dialog is off the stack
        // and its area repainted by the time the picture is presented and the owner gets its
        // WM_CLOSE.
        Session session(dialog, repaint);
        finished = ws.RunModal(
            owner, [&](const MSG& m) { session.Input(m); },
            [&] {
                if (!dialog.IsEnded()) {
                    controller.Poll(dialog);
                    // The test is repeated after each step because any of them can end the dialog.
                    if (controller.Changed() && !dialog.IsEnded()) session.Refresh();
                }
                if (!dialog.IsEnded()) RunIdle(dialog);
                return dialog.IsEnded();
            },
            [&](const MSG& m) {
                // Closing the game window under a dialog cancels the dialog; the
                // window hears of the close once the dialog is gone.
                if (m.message != WM_CLOSE || !owner || m.window != owner) return false;
                // The message is swallowed here and only remembered; it is posted again at the
                // end, if the owner is still alive.
                closed = true;
                if (!dialog.IsEnded()) dialog.OnCancel();
                if (!dialog.IsEnded()) dialog.EndDialog(dialog.CancelResult());
                return true;
            });
        // Done while the session still exists, so OnCancel() runs with the dialog on the stack as
        // it would for a cancel by the player.
        if (!finished && !dialog.IsEnded()) {
            // A quit: the dialog gives way as if cancelled; the quit goes on.
            dialog.OnCancel();
            if (!dialog.IsEnded()) dialog.EndDialog(dialog.CancelResult());
        }
    }
    ws.FlushPresent();
    if (closed && owner && ws.IsAlive(owner)) owner->PostMessage(WM_CLOSE);
    return dialog.Result();
}

int Dialog::DoModal(Window* owner) {
    // Clears the end mark of an earlier run, without which the loop would stop at once. Whether
    // the dialog was initialised is not touched here.
    ended_ = false;
    return RunModal(*this, owner);
}

Dialog* TopDialog() {
    Toolkit& t = Toolkit::Get();
    return t.stack.empty() ? nullptr : t.stack.back();
}

// Replaces the hook in use; an empty one hands idle dialogs back to the default handling in
// RunIdle().
void SetIdleHook(IdleHook hook) { Toolkit::Get().idleHook = std::move(hook); }

// False until the first dialog has been built, because the face is not looked for before that.
bool HasJapaneseFont() { return Toolkit::Get().hasFont; }

void DrawOpenDialogs(WindowImage image) {
    Toolkit& t = Toolkit::Get();
    if (t.stack.empty()) return;
    // A new frame is built before drawing, so the picture shows the dialogs as they are now,
    // including changes made since the last input.
    t.Build();
    t.Draw(image);
}

}  // namespace plat::ui
