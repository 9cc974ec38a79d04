#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text in the Japanese Windows code page (CP932, "windows-31j"): used where a file is made for
// spreadsheet users, where lengths are counted in those bytes (a full-width character and a
// line break count 2), and for data that older workstations wrote in it.
namespace AnsiText {

// Characters that Unicode has twice, as a JIS form and as a Microsoft form (〜 and ～, − and －,
// ‖ and ∥, ¢ £ ¬ ¦ ￣ — and their full-width forms): the code page holds only the Microsoft
// form, and Windows writes the JIS form with the same bytes. Every encoder here does so too,
// so text from Linux input methods and web pages keeps its Shift-JIS form.
// True when the character is a JIS form that stands for a CP932 character.
bool hasWindowsForm(QChar c);
// Replaces the JIS forms by the Microsoft forms, one UTF-16 unit for one (offsets stay).
void toWindowsForms(QString& text);

QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
qsizetype byteLength(const QString& text);

// Encodes without substitutes: false when a character has no CP932 form; *firstBad (when
// given) is then that character and out is left unspecified.
bool encodeStrict(const QString& text, QByteArray& out, QString* firstBad = nullptr);
// Decodes; every byte sequence that is not CP932 text becomes U+FFFD.
QString decodeStrict(QByteArrayView bytes);
// True when the bytes are valid UTF-8 (plain ASCII is).
bool isUtf8(QByteArrayView bytes);

} // namespace AnsiText
