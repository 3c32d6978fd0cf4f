// INI files as the client reads them (vchat.ini, vverinfo.ini, vset.ini ...): any bytes parse,
// and what the writer makes of a parsed document reads back as the same document.
#include "storage/IniFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const IniDocument doc = IniDocument::Parse(text);
    const QByteArray written = doc.Serialize();
    if (IniDocument::Parse(written).Serialize() != written)
        std::abort();
    for (const IniSection& section : doc.sections) {
        for (const QByteArray& line : section.lines)
            Ini::SplitEntry(line);
    }
    return 0;
}
