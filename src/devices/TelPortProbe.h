#pragma once

#include <QObject>
#include <QString>
#include <memory>

class TTellAccess;

// Tests a port for the port entry window: opens it with a phone link of its own (device log
// "mobile_set.txt", started afresh), asks the phone for its own number and closes it again.
// Every failure is shown to the user through the prompter.
class TelPortProbe : public QObject
{
    Q_OBJECT
public:
    explicit TelPortProbe(QObject* parent = nullptr);
    ~TelPortProbe() override;

    static QString logPath();

    // True when the phone on the port answered with its own number.
    bool probe(int portNo);
    const QString& ownNumber() const { return m_ownNumber; }
    TTellAccess& tellAccess() { return *m_tell; }

private:
    std::unique_ptr<TTellAccess> m_tell;
    QString m_ownNumber;
};
