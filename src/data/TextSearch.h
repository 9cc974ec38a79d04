#pragma once

#include "data/FbResult.h"
#include "data/FbTextCodec.h"

#include <QString>
#include <QStringList>

// A search for the rows whose text column contains, or starts with, a typed text, with or
// without regard to upper and lower case. The typed text is taken literally: "%", "_" and
// the quote are characters like any other.
//
// The caller puts condition() into the statement's WHERE clause, joined to the rest with
// "and", runs the statement and passes the rows through keepMatching():
//
//     const TextSearch search(typed, TextSearch::Match::Contains, Qt::CaseInsensitive);
//     const FbTextCodec& codec = db.connection().codec();
//     FbResult rows = db.query("select * from TELS where " + search.condition(codec, "CALLER")
//                              + " order by CALLER");
//     search.keepMatching(rows, codec, {"CALLER"});
//
// On a database of this program (UTF8) the engine compares characters and its answer is
// exact. On a database kept in Shift-JIS (character set NONE) the engine compares bytes: the
// second byte of a double-byte character can match an ASCII character ("ア" is 0x83 0x41, so
// a search for "A" finds it), and UPPER changes such bytes ("ッ" 0x83 0x62 becomes "イ"
// 0x83 0x42). There the condition finds every matching row and possibly a few more, and
// keepMatching() removes those by comparing the decoded texts. The statement must therefore
// hold the searched columns, in full, among its result columns, and must not cut the rows
// short (FIRST, ROWS) before keepMatching() has run.
class TextSearch
{
public:
    enum class Match
    {
        Contains,
        StartsWith
    };

    TextSearch(QString text, Match match, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    const QString& text() const { return m_text; }
    Match match() const { return m_match; }
    Qt::CaseSensitivity caseSensitivity() const { return m_cs; }

    // The condition on one column (a name or expression as the statement has it, such as
    // "a.TITLE"), for an attachment with the given codec: "a.TITLE like '%100!%%' escape '!'",
    // "CALLER starting with 'ソ'", "upper(NAME) like upper('%ab%') escape '!'". A text the
    // database's encoding cannot hold matches no row: the condition is then "1 = 0".
    QString condition(const FbTextCodec& codec, const QString& column) const;
    // The condition that any of the columns matches, in parentheses.
    QString condition(const FbTextCodec& codec, const QStringList& columns) const;

    // Whether a value matches, compared as text. A case-insensitive search compares the
    // upper-case forms of both texts, character by character, as the engine's UPPER does.
    bool matches(const QString& value) const;

    // Removes the rows in which none of the given result columns matches. Needed only where
    // the engine compares bytes; on a UTF8 attachment the result stays as it is.
    void keepMatching(FbResult& result, const FbTextCodec& codec,
                      const QStringList& resultColumns) const;

    // True when the engine's answer to condition() is exact for this codec.
    static bool exactInEngine(const FbTextCodec& codec)
    {
        return codec.kind() == FbTextCodec::Kind::Utf8;
    }

    // The escape character of the patterns: ASCII below 0x40, so it is never the second byte
    // of a Shift-JIS character (unlike the backslash 0x5C).
    static constexpr char16_t kEscape = u'!';

private:
    QString m_text;
    Match m_match;
    Qt::CaseSensitivity m_cs;
    QString m_compared; // the text as matches() compares it
};
