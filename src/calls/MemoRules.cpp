/*
 * Turns editor text into the memo's stored form and checks its encoded byte length against
 * kMaxBytes.
 */
#include "calls/MemoRules.h"

#include "app/AnsiText.h"

#include <QStringList>

namespace MemoRules {

// CR LF, a lone CR and a lone LF each become one CR LF: "a\rb\nc" gives "a\r\nb\r\nc", which
// counts 2 bytes per break.
QString joinedText(const QString& editorText)
{
    QString t = editorText;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
}

bool fits(const QString& editorText)
{
    return AnsiText::byteLength(joinedText(editorText)) <= kMaxBytes;
}

} // namespace MemoRules
