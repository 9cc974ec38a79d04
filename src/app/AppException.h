#pragma once

#include <QString>
#include <exception>
#include <functional>

// The application-wide handler for exceptions that reach the event loop: logs
// "This is on AppException Proc., E.Message=<message>", shows the message as an error and
// passes it to the reconnect hook (the database layer installs its reconnect there).
void handleAppException(const QString& message);
// The same for an exception: the log and the reconnect hook get its own text
// (exceptionMessage), the user the text meant for users (userMessage).
void handleAppException(const std::exception& e);

// Receives the message of every exception that reached the handler.
void setAppExceptionReconnect(std::function<void(const QString&)> hook);

// Runs one step of the start-up or the shutdown, outside the event loop: an exception is
// logged as "<what> failed" and goes through handleAppException, and the caller goes on with
// its next step. Returns whether the step ran through.
bool runGuarded(const QString& what, const std::function<void()>& step);
