#pragma once

#include <QWidget>

class QLabel;

// The notice shown while the database builds its search indices: a small fixed-size window
// centred on the screen, always on top, without window buttons, with the busy cursor.
class TfrmIndexAlert : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmIndexAlert(QWidget* parent = nullptr);

    // Shows the window centred and paints it at once.
    void showNow();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;

    int paintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_paints = 0;
};
