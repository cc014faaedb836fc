/*
 * Converts UTF-16 text to Windows-1251 one code unit at a time: ASCII passes unchanged, the
 * contiguous range U+0410 to U+044F maps arithmetically, and every other code unit is looked up in
 * a 64-entry table.
 */
#include "results/cp1251.h"

#include <array>

namespace {

// Unicode code points of the bytes 0x80 to 0xBF; 0x98 is unassigned. 0xC0 to 0xFF are А to я.
constexpr std::array<char16_t, 64> upperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

} // namespace

std::optional<char> Cp1251Byte(char16_t c)
{
    if (c < 0x80)
        return static_cast<char>(c);
    if (c >= 0x0410 && c <= 0x044F)
        return static_cast<char>(0xC0 + (c - 0x0410));
    for (std::size_t i = 0; i < upperHalf.size(); ++i) {
        // Table position i stands for byte 0x80 + i, and the zero entry is never matched.
        if (upperHalf[i] == c && c != 0)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

bool IsCp1251(QStringView text)
{
    for (QChar c : text) {
        // Any code unit without a byte fails the whole text, surrogate halves included.
        if (!Cp1251Byte(c.unicode()))
            return false;
    }
    return true;
}

QByteArray ToCp1251(QStringView text)
{
    QByteArray bytes;
    // Each code unit yields at most one byte, so the reserved size is never exceeded.
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (const auto b = Cp1251Byte(c)) {
            bytes.append(*b);
        } else {
            bytes.append('?');
            // A surrogate pair is one character and gets one mark.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
    }
    return bytes;
}

QByteArray Cp1251Line(QStringView text)
{
    return ToCp1251(text) + "\r\n";
}
