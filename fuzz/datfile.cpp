// Record files (macros.dat, emotions.dat, vfilter.dat, catlist.dat ...) as the client reads them,
// plain and enciphered: any bytes give rows, every row of a table has the same number of fields,
// and a row is never made of more bytes than the file holds.
#include "storage/DatFile.h"
#include "storage/TextCipher.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const DatProfile* profiles[] = {&DatProfiles::Standard, &DatProfiles::Emotions, &DatProfiles::Category};
    const DatProfile& profile = *profiles[data[0] % 3];
    QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 4)
        text = TextCipher::CipherText(text, "806172935");
    const DatRead read = DatFile::ParseEntries(text, profile);
    for (const DatRow& row : read.rows) {
        if (row.fields.size() != read.rows.first().fields.size() || row.key.size() > text.size())
            std::abort();
    }
    return 0;
}
