/*
 * Builds the three-line notice as a fixed-size top-level dialog and shows it so that it is painted
 * before a long build blocks the event loop. paintEvent counts every paint, and paintCount() reads
 * the count, so it is possible to check that the window really was drawn.
 */
#include "ui/data/TfrmIndexAlert.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

TfrmIndexAlert::TfrmIndexAlert(QWidget* parent)
    : QWidget(parent,
              Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmIndexAlert"));
    setWindowTitle(QStringLiteral("リボタ  データベース処理"));
    setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(8);
    // Each line becomes a bold maroon label below the previous one. The lambda returns the label
    // so that it can be kept in Label1, Label2 or Label3.
    const auto line = [this, layout](const QString& text) {
        auto* l = new QLabel(text, this);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00)); // maroon
        l->setPalette(p);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        layout->addWidget(l);
        return l;
    };
    Label1 = line(QStringLiteral("検索速度向上のためデータベースを更新中です。"));
    Label2 = line(QStringLiteral("数分かかる場合があります。"));
    Label3 = line(QStringLiteral("このまましばらくお待ちください。"));
    // The size is fixed to what the three labels need once they are in the layout.
    setFixedSize(sizeHint());
}

void TfrmIndexAlert::showNow()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // frameGeometry includes the title bar, so the whole window is centred. Without a primary
        // screen the window appears wherever the window system places it.
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    show();
    raise();
    // Let the window system map the window (at most half a second), then paint it now: the
    // index build that follows keeps the event loop busy for minutes.
    QElapsedTimer waited;
    waited.start();
    // The wait ends as soon as the window is exposed, or after 500 ms, whichever comes first.
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    repaint();
}

void TfrmIndexAlert::paintEvent(QPaintEvent* event)
{
    ++m_paints;
    QWidget::paintEvent(event);
}
