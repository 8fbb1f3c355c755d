#include "textwnd/LogEntry.h"

#include "io/FileUtil.h"

void CLogEntry::Reset() {
    pageStart = pageStartRequested = 0;
    fontSize = kDefaultFontSize;
    text.clear();
}

size_t CLogEntry::TextLength() const {
    size_t bytes = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\t') {
            // An escape is the tab and three digits; a cut-short one ends the text.
            i += 4;
            continue;
        }
        const size_t n = size_t(CharLengthSjis(text.c_str() + i));
        bytes += n;
        i += n;
    }
    return bytes;
}
