#pragma once

#include <QString>
#include <stdexcept>

// Base of the program's own exceptions. The message is kept as a QString (Japanese text);
// what() returns it in UTF-8.
class RibbotaError : public std::runtime_error
{
public:
    explicit RibbotaError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }
    // What the user is shown: the message itself, unless the error comes with another
    // program's text (the database engine's), which belongs in the log only.
    virtual QString userMessage() const { return m_message; }

private:
    QString m_message;
};

// A log, configuration or other file operation that failed.
class EInOutError : public RibbotaError
{
public:
    using RibbotaError::RibbotaError;
};

// A strictly converted configuration value that is not a whole number.
class EConvertError : public RibbotaError
{
public:
    using RibbotaError::RibbotaError;
};

// Message text of any exception.
QString exceptionMessage(const std::exception& e);
// The text the user is shown for an exception (RibbotaError::userMessage).
QString userMessage(const std::exception& e);
