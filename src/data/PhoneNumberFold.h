#pragma once

#include <QString>

// A telephone number in the one form numbers are compared in: full-width digits and signs as
// their ASCII forms, hyphens of every kind, blanks, dots and brackets left out, and the
// country code of Japan ("+81", also "+81 (0)") written as the leading 0 it stands for.
// "+81 90-1234-5678", "０９０（１２３４）５６７８" and "09012345678" all become "09012345678".
// Other characters stay as they are, so a text that is no number still compares as typed.
QString foldPhoneNumber(const QString& number);
