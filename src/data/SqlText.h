#pragma once

#include <QDateTime>
#include <QString>

// Pieces of statement text the program builds. Every value typed by a user goes into a
// statement through one of these, so no text can end a literal early.

// The value in single quotes with every single quote inside it doubled: abc -> 'abc',
// O'Brien -> 'O''Brien', the empty text -> ''.
QString QuoteSql(const QString& value);

// A number held in a text, written without quotes, or the word null when the text is empty
// (after trimming blanks). Throws RibbotaError when the text is not a number, so that no
// other text reaches the statement unquoted.
QString NullOrValue(const QString& number);

// The number as written when it is an integer; throws RibbotaError otherwise.
QString sqlInteger(const QString& number);

// Dates: QuoteSql of "yyyy/mm/dd" and of "yyyy/mm/dd hh:nn:ss" (24-hour clock). A null or
// invalid QDateTime stands for "no date"; the OrNull forms write the word null for it.
QString sqlDate(const QDateTime& value);
QString sqlDateTime(const QDateTime& value);
QString sqlDateOrNull(const QDateTime& value);
QString sqlDateTimeOrNull(const QDateTime& value);

// A floating value as the database reads it (locale-independent).
QString sqlFloat(double value);

// A phone or fax number without separators: every ASCII "-" removed. The full-width
// "－" stays.
QString withoutSeparators(const QString& number);
