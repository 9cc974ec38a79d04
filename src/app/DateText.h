#pragma once

#include <QDateTime>
#include <QString>

// How every window and list writes dates and times: "2026/03/15" and "2026/03/15 09:05:00"
// (four-digit year, 24-hour clock, seconds). Invalid values are empty.
namespace DateText {

inline const QString kDate = QStringLiteral("yyyy/MM/dd");
inline const QString kDateTime = QStringLiteral("yyyy/MM/dd HH:mm:ss");
// The widest text a date-time column shows, for its width.
inline const QString kDateTimeSample = QStringLiteral("0000/00/00 00:00:00");

inline QString date(const QDate& d)
{
    return d.isValid() ? d.toString(kDate) : QString();
}

inline QString dateTime(const QDateTime& t)
{
    return t.isValid() ? t.toString(kDateTime) : QString();
}

} // namespace DateText
