#pragma once

#include <QByteArray>

// Undoes the terminal driver's error marking (PARMRK without ISTRIP): "\377\377" is a data
// byte 0xFF, "\377\0\0" a break, "\377\0c" a character c received with a parity or framing
// error (dropped). A marking split across reads is completed by the next feed().
class ParmrkDecoder
{
public:
    struct Result
    {
        QByteArray data;
        int breaks = 0;
        int errorChars = 0; // characters received with a parity or framing error
    };

    Result feed(const char* bytes, qsizetype size);
    void reset() { m_state = State::Data; }

private:
    enum class State
    {
        Data,
        Mark,     // after \377
        MarkZero, // after \377 \0
    };
    State m_state = State::Data;
};
