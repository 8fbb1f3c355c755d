/*
 * Holds the opcode rows in one constant array and answers lookups into it, by opcode byte or by
 * mnemonic. The byte lookup goes through a 256-entry index built from the rows on first use, while
 * the mnemonic lookup scans the rows in order. Both hand out pointers into the same static array,
 * so callers share the rows and own nothing. The two helpers at the end describe operand layouts:
 * one splits a row's form string into counted letters, the other gives the number of extra values
 * that a transition mode carries.
 */
#include "script/OpcodeTable.h"

#include <array>

namespace {
using K = OperandKind;
}  // namespace

// The handlers are private members: this definition is in the table's scope, which
// CScriptVM admits as a friend.
const OpcodeRow OpcodeTable::kRows[] = {
    {0x00, "ED", "", K::Plain, nullptr},  // Step ends the script itself
    {0x01, "LS", "N", K::Plain, &CScriptVM::OpLS},
    {0x02, "LSBS", "N", K::Plain, &CScriptVM::OpLSBS},
    {0x03, "SRET", "", K::Plain, &CScriptVM::OpSRET},
    {0x04, "JP", "L", K::Plain, &CScriptVM::OpJP},
    {0x05, "JS", "L", K::Plain, &CScriptVM::OpJS},
    {0x06, "RT", "", K::Plain, &CScriptVM::OpRT},
    {0x07, "ONJP", "", K::OnJump, &CScriptVM::OpONJP},
    {0x08, "ONJS", "", K::OnJump, &CScriptVM::OpONJS},
    {0x09, "CHILD", "N", K::Plain, &CScriptVM::OpCHILD},
    {0x0A, "URL", "S", K::Plain, &CScriptVM::OpURL},
    {0x10, "CW", "B V V V V B", K::Plain, &CScriptVM::OpCW},
    {0x11, "CP", "B B N", K::Plain, &CScriptVM::OpCP},
    {0x12, "CIR", "B B N", K::Plain, &CScriptVM::OpCIR},
    {0x13, "CPS", "B*19", K::Plain, &CScriptVM::OpCPS},
    {0x14, "CIP", "B B V V V", K::Plain, &CScriptVM::OpCIP},
    {0x15, "CSET", "B B V V V V X", K::Plain, &CScriptVM::OpCSET},
    {0x16, "CWO", "B V B", K::Plain, &CScriptVM::OpCWO},
    {0x17, "CWC", "B", K::Plain, &CScriptVM::OpCWC},
    {0x18, "CC", "B W B", K::Plain, &CScriptVM::OpCC},
    {0x1A, "CRESET", "", K::Plain, &CScriptVM::OpCRESET},
    {0x1B, "CRND", "", K::Plain, &CScriptVM::OpCRND},
    {0x1C, "CTEXT", "B V V V V S V V V V V V", K::Plain, &CScriptVM::OpCTEXT},
    {0x20, "WS", "B V V V V B", K::Plain, &CScriptVM::OpWS},
    {0x21, "WP", "B B T T*", K::Plain, &CScriptVM::OpWP},
    {0x22, "WL", "B N", K::Plain, &CScriptVM::OpWL},
    {0x23, "WW", "B V V B", K::Plain, &CScriptVM::OpWW},
    {0x24, "CN", "B B", K::Plain, &CScriptVM::OpCN},
    {0x25, "CNS", "B B X", K::Plain, &CScriptVM::OpCNS},
    {0x26, "PF", "B V", K::Plain, &CScriptVM::OpPF},
    {0x27, "PB", "B V", K::Plain, &CScriptVM::OpPB},
    {0x28, "PJ", "B B", K::Plain, &CScriptVM::OpPJ},
    {0x29, "WO", "B", K::Plain, &CScriptVM::OpWO},
    {0x2A, "WC", "B", K::Plain, &CScriptVM::OpWC},
    {0x2B, "PM", "", K::Message, &CScriptVM::OpPM},
    {0x2C, "PMP", "", K::Message, &CScriptVM::OpPMP},
    {0x2D, "WSH", "V", K::Plain, &CScriptVM::OpWSH},
    {0x2E, "WSS", "V", K::Plain, &CScriptVM::OpWSS},
    {0x30, "FLN", "W", K::Plain, &CScriptVM::OpFLN},
    {0x31, "SK", "W B", K::Plain, &CScriptVM::OpSK},
    {0x32, "SKS", "W W B", K::Plain, &CScriptVM::OpSKS},
    {0x33, "HF", "W L", K::Plain, &CScriptVM::OpHF},
    {0x34, "FT", "W W W", K::Plain, &CScriptVM::OpFT},
    {0x35, "SP", "", K::Pattern, &CScriptVM::OpSP},
    {0x36, "HP", "B L", K::Plain, &CScriptVM::OpHP},
    {0x37, "STS", "V V", K::Plain, &CScriptVM::OpSTS},
    {0x38, "ES", "W W", K::Plain, &CScriptVM::OpES},
    {0x39, "EC", "W W", K::Plain, &CScriptVM::OpEC},
    {0x3A, "STC", "B B L", K::Plain, &CScriptVM::OpSTC},
    {0x3B, "HN", "W L", K::Plain, &CScriptVM::OpHN},
    {0x3C, "HXP", "B B L", K::Plain, &CScriptVM::OpHXP},
    {0x40, "HLN", "W", K::Plain, &CScriptVM::OpHLN},
    {0x41, "HS", "W V", K::Plain, &CScriptVM::OpHS},
    {0x42, "HINC", "W", K::Plain, &CScriptVM::OpHINC},
    {0x43, "HDEC", "W", K::Plain, &CScriptVM::OpHDEC},
    {0x44, "CALC", "", K::Calc, &CScriptVM::OpCALC},
    {0x45, "HSG", "W W V", K::Plain, &CScriptVM::OpHSG},
    {0x46, "HT", "W W W", K::Plain, &CScriptVM::OpHT},
    {0x47, "IF", "", K::If, &CScriptVM::OpIF},
    {0x48, "EXA", "W W", K::Plain, &CScriptVM::OpEXA},
    {0x49, "EXS", "V V V B", K::Plain, &CScriptVM::OpEXS},
    {0x4A, "EXC", "V V V B", K::Plain, &CScriptVM::OpEXC},
    {0x4B, "SCP", "W B", K::Plain, &CScriptVM::OpSCP},
    {0x4C, "SSP", "W B", K::Plain, &CScriptVM::OpSSP},
    {0x50, "VSET", "V V V", K::Plain, &CScriptVM::OpVSET},
    {0x51, "GN", "V V V", K::Plain, &CScriptVM::OpGN},
    {0x52, "GF", "", K::Plain, &CScriptVM::OpGF},
    {0x53, "GC", "V B B B", K::Plain, &CScriptVM::OpGC},
    {0x54, "GI", "V V B B B", K::Plain, &CScriptVM::OpGI},
    {0x55, "GO", "V B B B B", K::Plain, &CScriptVM::OpGO},
    {0x56, "GL", "V T", K::Plain, &CScriptVM::OpGL},
    {0x57, "GP", "", K::Gp, &CScriptVM::OpGP},
    {0x58, "GB", "V B B B B V V V V", K::Plain, &CScriptVM::OpGB},
    {0x59, "GPB", "V", K::Plain, &CScriptVM::OpGPB},
    {0x5A, "GPJ", "B", K::Plain, &CScriptVM::OpGPJ},
    {0x5B, "PR", "V V V X", K::Plain, &CScriptVM::OpPR},
    {0x5C, "GASTART", "B V V", K::Plain, &CScriptVM::OpGASTART},
    {0x5D, "GASTOP", "B V V", K::Plain, &CScriptVM::OpGASTOP},
    {0x5E, "GPI", "", K::Gpi, &CScriptVM::OpGPI},
    {0x5F, "GPO", "", K::Gpo, &CScriptVM::OpGPO},
    {0x60, "GGE", "V V V V V N", K::Plain, &CScriptVM::OpGGE},
    {0x61, "GPE", "B V*10", K::Plain, &CScriptVM::OpGPE},
    {0x62, "GSCRL", "B V*14", K::Plain, &CScriptVM::OpGSCRL},
    {0x63, "GV", "V V V V", K::Plain, &CScriptVM::OpGV},
    {0x64, "GAL", "V B", K::Plain, &CScriptVM::OpGAL},
    {0x65, "GAOPEN", "V N", K::Plain, &CScriptVM::OpGAOPEN},
    {0x66, "GASET", "V V V V", K::Plain, &CScriptVM::OpGASET},
    {0x67, "GAPOS", "V W W", K::Plain, &CScriptVM::OpGAPOS},
    {0x68, "GACLOSE", "", K::Plain, &CScriptVM::OpGACLOSE},
    {0x69, "GADELETE", "V", K::Plain, &CScriptVM::OpGADELETE},
    {0x6F, "SGL", "V V V V", K::Plain, &CScriptVM::OpSGL},
    {0x70, "ML", "N B", K::Plain, &CScriptVM::OpML},
    {0x71, "MP", "B V", K::Plain, &CScriptVM::OpMP},
    {0x72, "MF", "V", K::Plain, &CScriptVM::OpMF},
    {0x73, "MS", "", K::Plain, &CScriptVM::OpMS},
    {0x74, "SER", "N V", K::Plain, &CScriptVM::OpSER},
    {0x75, "SEP", "V V", K::Plain, &CScriptVM::OpSEP},
    {0x76, "SED", "V", K::Plain, &CScriptVM::OpSED},
    {0x77, "PCMON", "B", K::Plain, &CScriptVM::OpPCMON},
    {0x78, "PCML", "N", K::Plain, &CScriptVM::OpPCML},
    {0x79, "PCMS", "V", K::Plain, &CScriptVM::OpPCMS},
    {0x7A, "PCMEND", "", K::Plain, &CScriptVM::OpPCMEND},
    {0x7B, "SES", "V V", K::Plain, &CScriptVM::OpSES},
    {0x7C, "BGMGETPOS", "B W", K::Plain, &CScriptVM::OpBGMGETPOS},
    {0x7D, "SEGETPOS", "V B W", K::Plain, &CScriptVM::OpSEGETPOS},
    {0x7E, "PCMGETPOS", "B W", K::Plain, &CScriptVM::OpPCMGETPOS},
    {0x7F, "PCMCN", "", K::Plain, &CScriptVM::OpPCMCN},
    {0x80, "IM", "B N", K::Plain, &CScriptVM::OpIM},
    {0x81, "IC", "B", K::Plain, &CScriptVM::OpIC},
    {0x82, "IMS", "V V V V", K::Plain, &CScriptVM::OpIMS},
    {0x83, "IXY", "V V", K::Plain, &CScriptVM::OpIXY},
    {0x84, "IH", "B V V V V B W B B B", K::Plain, &CScriptVM::OpIH},
    {0x85, "IG", "W W B B", K::Plain, &CScriptVM::OpIG},
    {0x86, "IGINIT", "", K::Plain, &CScriptVM::OpIGINIT},
    {0x87, "IGRELEASE", "", K::Plain, &CScriptVM::OpIGRELEASE},
    {0x88, "IHK", "B V*8", K::Plain, &CScriptVM::OpIHK},
    {0x89, "IHKDEF", "V", K::Plain, &CScriptVM::OpIHKDEF},
    {0x8A, "IHGL", "T V V", K::Plain, &CScriptVM::OpIHGL},
    {0x8B, "IHGC", "", K::Plain, &CScriptVM::OpIHGC},
    {0x8C, "IHGP", "V*9", K::Plain, &CScriptVM::OpIHGP},
    {0x8D, "CLK", "B V", K::Plain, &CScriptVM::OpCLK},
    {0x8E, "IGN", "V", K::Plain, &CScriptVM::OpIGN},
    {0x90, "DAE", "V V", K::Plain, &CScriptVM::OpDAE},
    {0x91, "DAP", "V B V", K::Plain, &CScriptVM::OpDAP},
    {0x92, "DAS", "V", K::Plain, &CScriptVM::OpDAS},
    {0x9F, "SETINSIDEVOL", "B V", K::Plain, &CScriptVM::OpSETINSIDEVOL},
    {0xA0, "KIDCLR", "", K::Plain, &CScriptVM::OpKIDCLR},
    {0xA1, "KIDMOJI", "B*6", K::Plain, &CScriptVM::OpKIDMOJI},
    {0xA2, "KIDPAGE", "B B B B B B W B W W", K::Plain, &CScriptVM::OpKIDPAGE},
    {0xA3, "KIDSET", "D", K::Plain, &CScriptVM::OpKIDSET},
    {0xA4, "KIDEND", "", K::Plain, &CScriptVM::OpKIDEND},
    {0xA5, "KIDFN", "D", K::Plain, &CScriptVM::OpKIDFN},
    {0xA6, "KIDHABA", "B W W", K::Plain, &CScriptVM::OpKIDHABA},
    {0xA7, "KIDSCAN", "W V", K::Plain, &CScriptVM::OpKIDSCAN},
    {0xAD, "SETFACEPOS", "V V V", K::Plain, &CScriptVM::OpSETFACEPOS},
    {0xAE, "SETKIDWNDPUTPOS", "B V V V V", K::Plain, &CScriptVM::OpSETKIDWNDPUTPOS},
    {0xAF, "SETMESWNDPUTPOS", "B V V V V", K::Plain, &CScriptVM::OpSETMESWNDPUTPOS},
    {0xB3, "MSGBOX", "V S B", K::Plain, &CScriptVM::OpMSGBOX},
    {0xB4, "SETSMPRATE", "V", K::Plain, &CScriptVM::OpSETSMPRATE},
    {0xBD, "CLKEXMCSET", "V V V V", K::Plain, &CScriptVM::OpCLKEXMCSET},
    {0xBE, "IRCLK", "", K::Plain, &CScriptVM::OpEndAtOnce},
    {0xBF, "IROPN", "", K::Plain, &CScriptVM::OpEndAtOnce},
    {0xD6, "MPM", "", K::MultiLine, &CScriptVM::OpMPM},
    {0xD7, "VOC", "", K::Voc, &CScriptVM::OpVOC},
    {0xD8, "PM2", "", K::Plain, nullptr},
    {0xD9, "MPM2", "", K::Plain, nullptr},
    {0xDA, nullptr, "V", K::Plain, &CScriptVM::OpSetDefaultSpeaker},  // the default speaker
    {0xE0, "TAGSET", "B T", K::Plain, &CScriptVM::OpTAGSET},
    {0xE1, "FRAMESET", "B B S", K::Plain, &CScriptVM::OpFRAMESET},
    {0xE2, "RBSET", "B B B W T", K::Plain, &CScriptVM::OpRBSET},
    {0xE3, "CBSET", "B B B W T", K::Plain, &CScriptVM::OpCBSET},
    {0xE4, "SLDRSET", "B B B B T T T B V V V B W W", K::Plain, &CScriptVM::OpSLDRSET},
    {0xE5, "OPSL", "B", K::Plain, &CScriptVM::OpOPSL},
    {0xE6, "OPPROP", "", K::Plain, &CScriptVM::OpOPPROP},
    {0xE7, "DISABLE", "B B B", K::Plain, &CScriptVM::OpDISABLE},
    {0xE8, "ENABLE", "B B B", K::Plain, &CScriptVM::OpENABLE},
    {0xE9, "TITLE", "V", K::Plain, &CScriptVM::OpTITLE},
    {0xEF, "EXT", "", K::Ext, &CScriptVM::OpEXT},
    {0xF0, "CNF", "B N", K::Plain, &CScriptVM::OpCNF},
    {0xF1, "ATIMES", "V", K::Plain, &CScriptVM::OpATIMES},
    {0xF2, "AWAIT", "", K::Plain, &CScriptVM::OpAWAIT},
    {0xF3, "AVIP", "V V V V N", K::Plain, &CScriptVM::OpAVIP},
    {0xF4, "PPF", "B", K::Plain, &CScriptVM::OpPPF},
    {0xF5, "SVF", "B", K::Plain, &CScriptVM::OpSVF},
    {0xF6, "PPE", "", K::Plain, nullptr},
    {0xF7, "SETGAMEINFO", "S", K::Plain, &CScriptVM::OpSETGAMEINFO},
    {0xF8, "SETFONTSTYLE", "B B", K::Plain, &CScriptVM::OpSETFONTSTYLE},
    {0xF9, "SETFONTCOLOR", "B B V V V", K::Plain, &CScriptVM::OpSETFONTCOLOR},
    {0xFA, "TIMERSET", "V", K::Plain, &CScriptVM::OpTIMERSET},
    {0xFB, "TIMEREND", "", K::Plain, &CScriptVM::OpTIMEREND},
    {0xFC, "TIMERGET", "W", K::Plain, &CScriptVM::OpTIMERGET},
    {0xFD, "GRPOUT", "V N B B N N", K::Plain, &CScriptVM::OpGRPOUT},
    {0xFE, "BREAK", "", K::Plain, nullptr},
    {0xFF, nullptr, "", K::Plain, &CScriptVM::OpEndAtOnce},  // ends at once, so the script runs on
};

// The class declares kRows without a bound, so its size is known only here, below the definition.
// std::size of an array is a constant expression, so the count is set before any dynamic
// initialiser runs, and a new row changes it without further edits.
const size_t OpcodeTable::kRowCount = std::size(kRows);

// The span views static storage and copies nothing, so references taken from it stay valid after
// the span itself is gone. Both Find overloads rely on that when they return the address of a row.
std::span<const OpcodeRow> OpcodeTable::Rows() { return {kRows, kRowCount}; }

// Returns null for an opcode without a row, such as 0x19. A row that is found may still have a
// null handler (0xD8) or a null mnemonic (0xDA), so a caller has to test the field it needs as
// well as the pointer.
const OpcodeRow* OpcodeTable::Find(uint8_t op) {
    // Built once, on the first call; the language makes the initialisation of a function-local
    // static safe when several threads arrive together. The empty braces set every slot to null,
    // which is what marks an opcode without a row.
    static const std::array<const OpcodeRow*, 256> byOpcode = [] {
        std::array<const OpcodeRow*, 256> index{};
        // The loop variable has to be a reference: the address of a copy would dangle as soon as
        // the iteration ended. If two rows had the same opcode the later one would win here,
        // whereas the mnemonic lookup returns the earlier of two equal names.
        for (const OpcodeRow& row : Rows()) index[row.op] = &row;
        return index;
    }();
    // No range check is needed, because a uint8_t cannot exceed 255 and the index has 256 slots.
    return byOpcode[op];
}

// A linear scan with an exact, case-sensitive comparison, so "ws" does not find WS. The result is
// null when no row matches, and an empty name also gives null because no row has an empty
// mnemonic.
const OpcodeRow* OpcodeTable::Find(std::string_view mnemonic) {
    for (const OpcodeRow& row : Rows()) {
        // The null test must come first. Rows such as 0xDA and 0xFF have no mnemonic, and
        // comparing a string_view with a null character pointer is undefined behaviour.
        if (row.mnemonic && mnemonic == row.mnemonic) return &row;
    }
    return nullptr;
}

namespace opcode {

// The mode ranges do not overlap, so the order of the tests does not affect the result, and a mode
// outside them gives 0. For GP in mode 16 the operands are one mode byte, eight values and two
// extras: 1 + 32 + 8 = 41 bytes.
int TransitionExtras(int mode, bool gp) {
    if (mode >= 15 && mode <= 18) return 2;
    if (mode == 28 || mode == 29) return 4;
    // The same mode byte means a different length depending on the instruction. Mode 20 gives 1 +
    // 32 + 4 = 37 operand bytes for GP but 33 for GPO, so a caller passing the wrong flag would
    // leave four bytes unread or run out of input.
    if (gp && (mode == 20 || mode == 21)) return 1;
    return 0;
}

// Scans the form once from left to right and emits one item per letter. "B V*10" becomes {B, 1}
// and {V, 10}; "B B T T*" becomes four items, the last with rest set. An empty form gives an empty
// list, meaning no operands. Letters are not checked here: one without a meaning passes through,
// and the code that reads operands has to reject it.
std::vector<FormItem> ParseForm(std::string_view form) {
    std::vector<FormItem> items;
    size_t i = 0;
    while (i < form.size()) {
        // Spaces only separate items for the reader of the table, so "VV" and "V V" parse alike.
        if (form[i] == ' ') {
            ++i;
            continue;
        }
        // The letter is consumed here, leaving i on the character behind it. A bare letter keeps
        // these defaults: once, and not open-ended.
        FormItem item{form[i++], 1, false};
        if (i < form.size() && form[i] == '*') {
            ++i;
            // A digit right after the star makes it a fixed count. A space, another letter or the
            // end of the form makes it open-ended.
            if (i < form.size() && form[i] >= '0' && form[i] <= '9') {
                // The default of 1 must be cleared before digits are added, or "V*8" would come
                // out as 1 * 10 + 8 = 18. With the reset, "V*14" goes 0, 1, 14.
                item.repeat = 0;
                while (i < form.size() && form[i] >= '0' && form[i] <= '9')
                    item.repeat = item.repeat * 10 + (form[i++] - '0');
            } else {
                // The repeat stays at 1 for an open-ended item and is not its count, so a consumer
                // has to test rest before it looks at repeat. Nothing here requires the starred
                // letter to be last, but an item behind it would find no operands left.
                item.rest = true;
            }
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace opcode
