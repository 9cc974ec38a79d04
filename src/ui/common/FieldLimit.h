#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class TdmCmn;

// A text input held to the width of the database column it is stored in. A longer text,
// whether typed, pasted, dropped or committed by the input method, is refused as a whole
// with a message naming the field: the input keeps what it had, nothing is cut silently.
class FieldLimit : public QObject
{
    Q_OBJECT
public:
    // The column's width as the database defines it; no limit when the column is unknown.
    // fallback: the width when the database does not know the column.
    static FieldLimit* apply(QLineEdit* edit, TdmCmn& db, const QString& table,
                             const QString& column, const QString& label, int fallback = 0);
    static FieldLimit* apply(QLineEdit* edit, int width, const QString& label);

    // A shared input that moves between fields (the option editor) takes the field's limit.
    void setLimit(int width, const QString& label);
    int width() const { return m_width; }

    // The message for a text longer than a field takes.
    static QString refusal(const QString& label, int width);

private:
    FieldLimit(QLineEdit* edit, int width, const QString& label);
    void edited(const QString& text);

    QLineEdit* m_edit;
    int m_width;
    QString m_label;
    QString m_accepted;
};
