#pragma once

#include "platform/TextCodec.h"

#include <QString>
#include <QSysInfo>

#include <algorithm>
#include <cstring>

namespace qs {

// Records shared with the suite's other programs keep their integers in the
// machine's order, which those programs read as little-endian.
static_assert(QSysInfo::ByteOrder == QSysInfo::LittleEndian, "shared records are little-endian");

// A fixed-size string of the shared records: one length byte, then up to
// 255 bytes of Windows-1252 text. The bytes after the length are undefined.
struct TShortString {
    quint8 Length;
    char Chars[255];

    // Cuts the text to 255 characters; characters the code page lacks become "?".
    void set(const QString& text)
    {
        const QByteArray bytes = text::toAnsi(text.left(255));
        Length = static_cast<quint8>(std::min<qsizetype>(bytes.size(), 255));
        std::memcpy(Chars, bytes.constData(), Length);
    }
    // A length byte can never point past the 255 bytes.
    QString text() const { return text::fromAnsi(QByteArray(Chars, Length)); }
};
static_assert(sizeof(TShortString) == 256);

// Booleans read from another program's block may hold any byte; a bool
// holding something other than 0 or 1 is undefined, so every Boolean byte
// is made 0 or 1 before the bytes become a record.
inline void normalizeBooleanBytes(unsigned char* bytes, std::initializer_list<std::size_t> offsets)
{
    for (std::size_t o : offsets)
        bytes[o] = bytes[o] ? 1 : 0;
}

// A cross-process record copied out of raw bytes, its Boolean bytes (at
// booleanOffsets) made 0 or 1 on the way.
template <class Rec>
Rec recordFromBytes(const void* bytes, std::initializer_list<std::size_t> booleanOffsets)
{
    unsigned char raw[sizeof(Rec)];
    std::memcpy(raw, bytes, sizeof raw);
    normalizeBooleanBytes(raw, booleanOffsets);
    Rec r;
    std::memcpy(&r, raw, sizeof r);
    return r;
}

// A cross-process record with every byte 0.
template <class Rec> Rec zeroedRecord()
{
    Rec r;
    std::memset(&r, 0, sizeof r);
    return r;
}

} // namespace qs
