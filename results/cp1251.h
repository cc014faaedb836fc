#pragma once
// The one conversion from the program's Unicode strings to the Windows-1251 bytes of its files.

#include <QByteArray>
#include <QStringView>

#include <optional>

// The Windows-1251 byte for a UTF-16 code unit, or nothing where the code page lacks the character.
std::optional<char> Cp1251Byte(char16_t c);

bool IsCp1251(QStringView text);

// Bytes of text in Windows-1251. Texts that reach a file are checked beforehand; should one still hold
// a character the code page lacks, it becomes '?', never a control byte.
QByteArray ToCp1251(QStringView text);

// One line of a file: the bytes of text followed by CR LF.
QByteArray Cp1251Line(QStringView text);
