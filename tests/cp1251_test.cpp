// The conversion at the file boundary, checked against the code page as Qt's ICU knows it.

#include "results/cp1251.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

TEST(Cp1251, agreesWithQtForEveryBmpCharacter)
{
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        // Surrogates are no characters; ICU maps the unassigned byte 0x98 to the control U+0098, which a
        // name must never carry into a file.
        if ((code >= 0xD800 && code <= 0xDFFF) || code == 0x98)
            continue;
        const QString text(QChar(static_cast<char16_t>(code)));
        QStringEncoder encoder("windows-1251");
        const QByteArray expected = encoder.encode(text);
        const std::optional<char> byte = Cp1251Byte(static_cast<char16_t>(code));
        if (encoder.hasError()) {
            EXPECT_FALSE(byte.has_value()) << "U+" << std::hex << code;
        } else {
            ASSERT_TRUE(byte.has_value()) << "U+" << std::hex << code;
            EXPECT_EQ(QByteArray(1, *byte), expected) << "U+" << std::hex << code;
        }
    }
}

TEST(Cp1251, everyByteHasExactlyOneCharacterExceptTheUnassigned98)
{
    int assigned = 0;
    for (unsigned code = 0; code <= 0xFFFF; ++code)
        assigned += Cp1251Byte(static_cast<char16_t>(code)).has_value() ? 1 : 0;
    EXPECT_EQ(assigned, 255);
    EXPECT_FALSE(Cp1251Byte(0x98).has_value());
}

TEST(Cp1251, convertsALineWithCrLf)
{
    EXPECT_EQ(Cp1251Line(u"Ёж, №5 — «да»"), QByteArray("\xA8\xE6, \xB9" "5 \x97 \xAB\xE4\xE0\xBB\r\n"));
    EXPECT_EQ(Cp1251Line(u""), QByteArray("\r\n"));
}

TEST(Cp1251, marksEachMissingCharacterOnceNeverWithAControlByte)
{
    EXPECT_EQ(ToCp1251(u"a\u00E9b"), QByteArray("a?b"));
    EXPECT_EQ(ToCp1251(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y")); // one emoji, one mark
    EXPECT_EQ(ToCp1251(u"\u6F22"), QByteArray("?"));
    EXPECT_TRUE(IsCp1251(u"Имя Name 123 ё"));
    EXPECT_FALSE(IsCp1251(u"Zoë"));
}
