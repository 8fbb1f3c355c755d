#include "script/ScriptVM.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/VramManager.h"
#include "platform/App.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/Types.h"
#include "res/ScriptStrings.h"
#include "script/BitFlags.h"
#include "script/GameFlags.h"
#include "script/OpcodeTable.h"
#include "script/OpcodeText.h"
#include "script/ScenarioFormat.h"
#include "script/ScriptHost.h"
#include "script/VarArray.h"
#include "sound/DSoundMgr.h"

namespace {

uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

std::string UpperName(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

}  // namespace

void MemoryScenarioSource::Add(const std::string& name, std::vector<uint8_t> bytes) {
    entries_[UpperName(name)] = std::move(bytes);
}

bool MemoryScenarioSource::Read(const std::string& name, std::vector<uint8_t>& bytes) {
    auto it = entries_.find(UpperName(name));
    if (it == entries_.end()) return false;
    bytes = it->second;
    return true;
}

CScriptVM::CScriptVM(CScriptHost& host) : CScriptVM(nullptr, &host, nullptr, true) {}

CScriptVM::CScriptVM(CScriptHost& host, std::unique_ptr<ScenarioSource> source)
    : CScriptVM(nullptr, &host, std::move(source), false) {}

CScriptVM::CScriptVM(std::unique_ptr<CScriptHost> host)
    : CScriptVM(std::move(host), nullptr, nullptr, true) {}

CScriptVM::CScriptVM(std::unique_ptr<ScenarioSource> source)
    : CScriptVM(std::make_unique<CNullScriptHost>(), nullptr, std::move(source), false) {}

CScriptVM::CScriptVM(std::unique_ptr<CScriptHost> owned, CScriptHost* borrowed,
                     std::unique_ptr<ScenarioSource> source, bool openArchive)
    : ownedHost_(std::move(owned)),
      host_(ownedHost_ ? ownedHost_.get() : borrowed),
      source_(std::move(source)),
      code_(0x40000, 0),
      gosub_(kGosubDepthMax, 0),
      vars_(std::make_unique<CVarArray>()),
      flags_(std::make_unique<CGameFlags>()),
      readFlags_(std::make_unique<CGameFlags>()),
      readBlocks_(std::make_unique<CBitFlags>()) {
    if (openArchive) source_ = host_->OpenScenarioArchive();
    // Without a usable archive nothing can run; the archive has said why.
    if (!source_) stopFlag_ = 1;
    ReadExtraAreaCounts();
    slots_.optionControls = [this](int page, int group, int item, OptionControlRef& out) {
        return LookupOptionControl(page, group, item, out);
    };
}

CScriptVM::~CScriptVM() = default;

// ---------------------------------------------------------------------------
// Loader

int CScriptVM::LoadScenario(const char* name) {
    endReached_ = 0;
    std::vector<uint8_t> file;
    if (!source_ || !source_->Read(name ? name : "", file)) {
        stopFlag_ = 1;
        return 0;
    }
    return LoadScenarioBytes(name, std::move(file));
}

int CScriptVM::LoadScenarioBytes(const char* name, std::vector<uint8_t> file) {
    using namespace scenario;
    endReached_ = 0;
    const std::string& cannotRun = plat::Sjis(res::kScenarioCannotRun);
    const size_t size = file.size();
    if (size < kMinimumFileSize || std::memcmp(file.data(), kMagic, kMagicSize) != 0) {
        Fatal(cannotRun, plat::MB_ICONHAND);
        return 0;
    }
    const uint32_t headerSize = LoadLe32(&file[kMagicSize]);
    const uint16_t kind = static_cast<uint16_t>((file[13] << 8) | file[14]);
    const uint8_t scrambleType = file[15];
    if (kind == kKindDebug) {
        Fatal(plat::Sjis(res::kScenarioDebugKind), plat::MB_ICONHAND);
        return 0;
    }
    if (kind != kKindPlayable || scrambleType != kScrambleByte) {
        Fatal(cannotRun, plat::MB_ICONHAND);
        return 0;
    }
    // H counts from offset 9 to the end of the label table; it must hold the header
    // fields, whole label entries, and stay inside the file.
    if (headerSize < kHeaderFieldsSize || headerSize % 4 != 0 || headerSize > size - kMagicSize) {
        Fatal(cannotRun, plat::MB_ICONHAND);
        return 0;
    }
    // The scramble covers the file's own bytes only: the buffer tail stays zero so
    // a script that runs off its end meets ED.
    for (size_t i = kLabelTableOffset; i < size; ++i) file[i] ^= kScrambleByte;

    const size_t codeStart = kMagicSize + headerSize;
    const uint32_t codeLength = static_cast<uint32_t>(size - codeStart);
    const size_t labelCount = (headerSize - kHeaderFieldsSize) / 4;
    std::vector<uint32_t> labels(labelCount);
    for (size_t i = 0; i < labelCount; ++i) {
        labels[i] = LoadLe32(&file[kLabelTableOffset + 4 * i]);
        if (labels[i] > codeLength) {
            Fatal(cannotRun, plat::MB_ICONHAND);
            return 0;
        }
    }

    std::vector<uint8_t> code(codeLength + 4, 0);
    std::copy(file.begin() + static_cast<std::ptrdiff_t>(codeStart), file.end(), code.begin());
    code_ = std::move(code);
    codeLength_ = codeLength;
    labels_ = std::move(labels);
    pc_ = 0;
    instrStart_ = instrEnd_ = instrLength_ = 0;
    pcSet_ = 1;
    scenarioName_ = std::string(name ? name : "").substr(0, kScenarioNameMax);
    // Every message window stops typing: a new scenario begins.
    if (CVramManager* vram = Vram()) vram->WndStopTypingAll();
    return 1;
}

// ---------------------------------------------------------------------------
// The two per-pass entry points

int CScriptVM::ContinueOp(uint32_t now) {
    passTime_ = now;
    if (AnyScreenOpen()) return 0;
    constexpr int kAwait = 0xF2;
    switch (waitState_) {
        case kWaitIdle: return 1;
        case kWaitStartPending:
            LoadScenario(startScenario_.c_str());
            waitState_ = kWaitIdle;
            host_->NotifyScreensGameLoaded();
            return 1;
        case kWaitClick:
        case kWaitVoice:
        case kWaitAuto:
        case kWaitClickOnly: return PollClickWait();
        case kAwait:
            if (plat::TimeDiff(now, waitDeadline_) < 0) return 0;
            EndOp();
            return 1;
        default: return effectWait_.active ? PollEffectWait(now) : 0;
    }
}

uint32_t CScriptVM::WakeDelay(uint32_t now) const {
    constexpr uint32_t kSoon = plat::kIdleWaitMs;
    constexpr int kAwait = 0xF2, kPM = 0x2B, kMPM = 0xD6, kIG = 0x85;
    const auto until = [now](uint32_t deadline) {
        return uint32_t(std::max(0, plat::TimeDiff(deadline, now)));
    };
    if (AnyScreenOpen()) return kNoWake;
    if (effectWait_.active) return kSoon;
    switch (waitState_) {
        case kWaitIdle:
        case kWaitStartPending: return 0;
        case kWaitClick:
        case kWaitClickOnly: return autoMode_ ? kSoon : kNoWake;
        case kWaitAuto: return click_.releasePending ? kNoWake : until(waitDeadline_);
        case kAwait: return until(waitDeadline_);
        // The message windows and the clickable areas end these on their own time
        // or on input; they answer for their deadlines themselves.
        case kPM:
        case kMPM:
        case kIG: return kNoWake;
        default: return kSoon;
    }
}

int CScriptVM::Step() {
    if (stopFlag_) return 0;
    if (waitState_ != kWaitIdle) return 1;
    if (AnyScreenOpen()) return 1;
    if (!runEnabled_) return 1;
    if (subPending_) {
        subPending_ = 0;
        CallSubScenario(subPendingName_.c_str());
        return 1;
    }

    instrStart_ = pc_;
    const uint8_t op = ByteAt(pc_);
    waitState_ = op;
    uint32_t headerLength = 2;
    uint32_t length = ByteAt(pc_ + 1);
    if (length & 0x80) {
        length = ((length & 0x7F) << 8) | ByteAt(pc_ + 2);
        headerLength = 3;
    }
    if (opcode::g_traceOps) opcode::TraceInstruction(scenarioName_, instrStart_, code_.data(), code_.size());
    if (op == 0x00) {  // ED
        endReached_ = 1;
        return 0;
    }
    // A length shorter than its own header would never move the script on.
    if (length < headerLength) {
        Fatal(plat::Sjis(res::kScenarioCannotRun), plat::MB_ICONHAND);
        return 0;
    }
    instrLength_ = length;
    instrEnd_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(instrStart_) + length, code_.size()));
    pc_ = instrStart_ + headerLength;
    pcSet_ = 0;

    OpResult result = OpResult::Next;
    if (Handler handler = HandlerTable()[op]) {
        result = (this->*handler)();
    } else {
        EndOp();
    }
    if (result == OpResult::Next && !pcSet_) pc_ = instrStart_ + instrLength_;
    return 1;
}

// ---------------------------------------------------------------------------
// Program counter and call stacks

bool CScriptVM::JumpToOffset(uint32_t offset) {
    if (offset > codeLength_) return false;
    pc_ = offset;
    return true;
}

void CScriptVM::JumpToLabel(uint32_t label) {
    if (label >= labels_.size()) {
        Fatal(plat::Sjis(res::kScenarioCannotRun), plat::MB_ICONHAND);
        return;
    }
    pc_ = labels_[label];
}

void CScriptVM::ResetCallStacks() {
    gosubDepth_ = 0;
    subDepth_ = 0;
}

bool CScriptVM::PushGosub(uint32_t returnOffset) {
    if (gosubDepth_ >= kGosubDepthMax) {
        Fatal(plat::Sjis(res::kScriptStackOverflow), plat::MB_OK);
        return false;
    }
    gosub_[gosubDepth_++] = returnOffset;
    return true;
}

bool CScriptVM::PushSubScenario(uint32_t resume) {
    if (subDepth_ >= kSubScenarioDepthMax) {
        Fatal(plat::Sjis(res::kScriptStackOverflow), plat::MB_OK);
        return false;
    }
    subStack_[subDepth_].name = scenarioName_;
    subStack_[subDepth_].resume = resume;
    ++subDepth_;
    return true;
}

bool CScriptVM::CallSubScenario(const char* name) {
    if (!PushSubScenario(pc_)) return false;
    return LoadScenario(name) != 0;
}

void CScriptVM::SetPendingSubScenario(const char* name) {
    subPendingName_ = std::string(name ? name : "").substr(0, kScenarioNameMax);
    subPending_ = 1;
}

int CScriptVM::RestartScenario(const char* name) {
    CDSoundMgr* channels = Channels();
    if (sound_.voiceState != 0) {
        if (channels) {
            channels->StopChannel(sound_channel::kVoice, 1);
            channels->FreeChannel(sound_channel::kVoice);
        }
        sound_.voiceState = 0;
        sound_.channelState[sound_channel::kVoice] = 0;
    }
    if (sound_.awaitedSeChannel >= 0) {
        if (channels) channels->StopChannel(sound_.awaitedSeChannel, 0);
        SetChannelState(sound_.awaitedSeChannel, 0);
        sound_.awaitedSeChannel = -1;
    }
    host_->RestoreCursor();
    ResetCallStacks();
    const int loaded = LoadScenario(name);
    EndOp();
    return loaded;
}

// ---------------------------------------------------------------------------
// Operand readers

uint8_t CScriptVM::ReadByte() { return pc_ < instrEnd_ ? code_[pc_++] : 0; }

uint16_t CScriptVM::ReadWord() {
    const uint16_t low = ReadByte();
    return static_cast<uint16_t>(low | (ReadByte() << 8));
}

uint32_t CScriptVM::ReadDword() {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= uint32_t(ReadByte()) << shift;
    return value;
}

int CScriptVM::ReadValue() { return vars_->ResolveOperand(ReadDword()); }

int CScriptVM::PeekByte(int past) const { return pc_ < instrEnd_ ? code_[pc_] : past; }

std::string CScriptVM::ReadBoundedName(size_t bufferSize) {
    std::string name;
    while (name.size() + 1 < bufferSize) {
        const uint8_t c = ReadByte();
        if (c == 0) break;
        name.push_back(static_cast<char>(c));
    }
    return name;
}

std::string CScriptVM::ReadLine(size_t maxCount) {
    std::string line;
    for (;;) {
        if (line.size() >= maxCount) {
            ReadByte();  // the byte after a full line is skipped unread
            break;
        }
        const uint8_t c = ReadByte();
        if (c == 0 || c == '\r') break;
        line.push_back(static_cast<char>(c));
    }
    return line;
}

bool CScriptVM::ReadLineInto(char* buffer, size_t size) {
    if (!buffer) return false;
    // Consumes exactly what the line form says, but the copy always ends in a NUL.
    const std::string line = ReadLine(size);
    const size_t kept = size == 0 ? 0 : std::min(line.size(), size - 1);
    if (size != 0) {
        std::memcpy(buffer, line.data(), kept);
        buffer[kept] = '\0';
    }
    return true;
}

size_t CScriptVM::PeekLineLength() const {
    size_t n = 0;
    while (pc_ + n < instrEnd_ && code_[pc_ + n] != 0 && code_[pc_ + n] != '\r') ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Messages

void CScriptVM::ShowMessage(const std::string& cp932Text, unsigned style) {
    lastMessage_ = cp932Text;
    host_->ShowMessage(cp932Text, style);
}

void CScriptVM::Fatal(const std::string& cp932Text, unsigned style) {
    ShowMessage(cp932Text, style);
    stopFlag_ = 1;
}

bool CScriptVM::AnyScreenOpen() const { return host_->AnyScreenOpen(); }

// ---------------------------------------------------------------------------
// State accessors

bool CScriptVM::IsSkipping(bool ignoreKey) const {
    if (!ignoreKey && keySkip_) return true;
    return messageSkip_ != 0;
}

void CScriptVM::SetSkip(int on) {
    if (on == 1) skipBits_ &= ~2u;
    messageSkip_ = static_cast<uint8_t>(on);
}

void CScriptVM::SetKeySkip(int on) {
    keySkip_ = static_cast<uint8_t>(on);
    if (on == 1) {
        skipBits_ &= ~2u;
    } else {
        messageSkip_ = 0;
    }
}

void CScriptVM::SetShiftSkip(int on) {
    if (shiftSkip_ == static_cast<uint8_t>(on)) return;
    shiftSkip_ = static_cast<uint8_t>(on);
    if (on == 1) {
        messageSkip_ = 0;
        if (CDSoundMgr* channels = Channels()) channels->StopChannel(sound_channel::kVoice, 0);
    } else if (on == 0) {
        skipBits_ &= ~2u;
    }
}

bool CScriptVM::IsReadSkipActive(bool strict) const {
    if (!strict && shiftSkip_ && !keySkip_) return (skipBits_ & 1) != 0 || skipBits_ == 3;
    return skipBits_ == 3;
}

void CScriptVM::SetReadSkipBit(bool on) {
    skipBits_ = static_cast<uint8_t>(on ? (skipBits_ | 2u) : (skipBits_ & ~2u));
}

int CScriptVM::GetSkipModeBits() const { return skipBits_ | ((shiftSkip_ && !keySkip_) ? 2 : 0); }

void CScriptVM::SetSkipModeBits(int bits) {
    if (bits & 2) messageSkip_ = 0;
    skipBits_ = static_cast<uint8_t>(bits);
}

int CScriptVM::GetChannelState(int channel) const {
    return channel >= 0 && channel < sound_channel::kCount ? sound_.channelState[channel] : 0;
}

void CScriptVM::SetChannelState(int channel, int state) {
    if (channel >= 0 && channel < sound_channel::kCount)
        sound_.channelState[channel] = static_cast<uint8_t>(state);
}

void CScriptVM::SetVariable(int index, int value) { vars_->Set(index, value); }

int CScriptVM::GetVariable(int index) const { return vars_->Get(index); }

// ---------------------------------------------------------------------------
// Dispatch. Opcodes whose row has no handler (or that have no row) are ended and
// skipped by their length.

OpResult CScriptVM::OpEndAtOnce() {
    EndOp();
    return OpResult::Next;
}

const std::array<CScriptVM::Handler, 256>& CScriptVM::HandlerTable() {
    static const std::array<Handler, 256> table = [] {
        std::array<Handler, 256> t{};
        for (const OpcodeRow& row : OpcodeTable::Rows()) t[row.op] = row.handler;
        return t;
    }();
    return table;
}
