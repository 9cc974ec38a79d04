#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// A text received on the command channel: "ribbota:" + command + optionally "?" + name=value
// pairs joined by "&" (compared in lower case), or any other text, which stands for the number
// of a simulated incoming call.
struct CommandMessage
{
    bool isCommand = false;
    QString text;                  // the whole text (the number of a simulated call)
    QString command;               // lower case
    QMap<QString, QString> params; // lower-case names and values

    // The text of a message body: up to the first zero byte, UTF-8.
    static QString textOf(const QByteArray& body);
    static CommandMessage parse(const QString& text);
};
