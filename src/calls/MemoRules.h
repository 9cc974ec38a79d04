#pragma once

#include <QString>

// The call memo (LOG.TEL_MEMO) holds at most 4000 bytes in the Windows Japanese code page:
// 4000 half-width characters, or 2000 full-width ones; a line break (CR LF) counts 2.
namespace MemoRules {

constexpr int kMaxBytes = 4000;
inline const QString kTooLong =
    QStringLiteral("文字数が規定範囲を超えています。(最大半角4000文字)");

// The memo as stored: lines joined with CR LF.
QString joinedText(const QString& editorText);
bool fits(const QString& editorText);

} // namespace MemoRules
