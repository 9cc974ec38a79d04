#pragma once

#include <QByteArray>
#include <QString>

// Text in the Japanese Windows code page (CP932, "windows-31j"): used where a file is made for
// spreadsheet users and where lengths are counted in those bytes (a full-width character and a
// line break count 2).
namespace AnsiText {

QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
qsizetype byteLength(const QString& text);

} // namespace AnsiText
