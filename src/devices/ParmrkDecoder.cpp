/*
 * Turns bytes from a terminal with error marking into plain data plus counts of breaks and damaged
 * characters, one byte at a time. m_state survives between feed() calls, so a marking split across
 * reads finishes in the next call.
 */
#include "devices/ParmrkDecoder.h"

ParmrkDecoder::Result ParmrkDecoder::feed(const char* bytes, qsizetype size)
{
    Result r;
    r.data.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        switch (m_state) {
        case State::Data:
            if (c == 0xFF)
                m_state = State::Mark;
            else
                r.data.append(static_cast<char>(c));
            break;
        case State::Mark:
            if (c == 0xFF) {
                r.data.append(static_cast<char>(0xFF));
                m_state = State::Data;
            } else if (c == 0x00) {
                m_state = State::MarkZero;
            } else {
                // Not a marking the driver makes: keep both bytes as data.
                r.data.append(static_cast<char>(0xFF));
                r.data.append(static_cast<char>(c));
                m_state = State::Data;
            }
            break;
        case State::MarkZero:
            // A 0xFF at the end of one read and two zero bytes at the start of the next count one
            // break in the second result.
            if (c == 0x00)
                ++r.breaks;
            else
                ++r.errorChars;
            m_state = State::Data;
            break;
        }
    }
    return r;
}
