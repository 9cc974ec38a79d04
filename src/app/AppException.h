#pragma once

#include <QString>
#include <functional>

// The application-wide handler for exceptions that reach the event loop: logs
// "This is on AppException Proc., E.Message=<message>", shows the message as an error and
// passes it to the reconnect hook (the database layer installs its reconnect there).
void handleAppException(const QString& message);

// Receives the message of every exception that reached the handler.
void setAppExceptionReconnect(std::function<void(const QString&)> hook);
