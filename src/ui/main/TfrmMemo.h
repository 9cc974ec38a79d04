#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "発着信メモ": the memo of one call. OK checks the length (at most 4000 bytes in the Windows
// Japanese code page) and keeps the window open with a warning when it is longer.
class TfrmMemo : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMemo(QWidget* parent = nullptr);

    int memoLogNo = 0;
    QString text() const;
    void setText(const QString& text);

    QPlainTextEdit* memMemo = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
