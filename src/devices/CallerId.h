#pragma once

#include <QString>

// What a phone's lines say about a caller, and what may be dialled.
namespace CallerId {

// The number given for a ring whose caller-ID line came but could not be read.
inline const QString kReadError = QStringLiteral("着信番号読み込みエラー");
// The numbers given for a caller who sent none, by the reason the network gives.
inline const QString kWithheld = QStringLiteral("非通知");
inline const QString kUnavailable = QStringLiteral("通知不可");
inline const QString kPayphone = QStringLiteral("公衆電話");

// A ring: a line that is exactly "RING" (surrounding white space aside), or an extended ring
// "+CRING: …". Text that merely contains RING (a caller named "SPRING CO") is no ring.
bool isRing(const QString& trimmedLine);
bool isClipLine(const QString& trimmedLine);

struct Clip
{
    enum class Kind
    {
        Number,     // number holds the caller's number as the phone sent it
        Withheld,   // number holds kWithheld, kUnavailable or kPayphone
        Unreadable, // the number field could not be read
    };
    Kind kind = Kind::Unreadable;
    QString number;
};

// Reads a "+CLIP:" line: +CLIP: "<number>",<type>[,<subaddr>,<satype>[,<alpha>[,<validity>]]].
// An empty number is a caller without a number; the sixth field (the CLI validity) gives the
// reason: 1 or none withheld, 2 or 4 not available, 3 a payphone. A number with anything but
// digits, "+", "*", "#", hyphens and spaces, or a line without a quoted number, is unreadable.
Clip parseClip(const QString& trimmedLine);

// True for the numbers of callers who sent none (kWithheld, kUnavailable, kPayphone).
bool isWithheld(const QString& telNo);
// How such a caller is said aloud.
QString withheldReading(const QString& telNo);

// The number a phone is asked to dial, from what was typed or handed over: digits, "*", "#",
// "+" and the pause "," (also written p or w) are dialled; hyphens, spaces, dots, slashes and
// brackets (ASCII and full width) are dropped; full-width digits count as digits. Returns false
// (dialled empty) when anything else is there, a line end above all, or when no digit is left.
bool dialString(const QString& typed, QString* dialled);

} // namespace CallerId
