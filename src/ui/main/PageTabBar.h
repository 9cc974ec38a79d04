#pragma once

#include <QTabBar>
#include <QTabWidget>

// The tabs of the main window's pages, drawn by the program: the selected tab filled light
// blue, each caption cut to 15 characters; a customer page (index 2 and up) ends its caption
// with a state letter, "B" (shown) or "E" (being edited), and its selected tab carries a close
// mark (state B) or an editing mark (state E) at its right end. Releasing the mouse on the
// close mark asks to close that page.
class PageTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit PageTabBar(QWidget* parent = nullptr);

    static constexpr int kFirstCustomerPage = 2;
    // The caption drawn for a page caption.
    static QString drawnCaption(const QString& caption);
    // The state letter of a customer page caption ('B', 'E' or 0).
    static QChar stateOf(const QString& caption);
    // The area of the mark of tab `index`.
    QRect markRect(int index) const;
    bool hoverOnMark() const { return m_hover; }

Q_SIGNALS:
    void closeRequested(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    QSize tabSizeHint(int index) const override;

private:
    bool m_hover = false;
};

// The page control of the main window, with the tabs above.
class PageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr) : QTabWidget(parent)
    {
        m_tabs = new PageTabBar(this);
        setTabBar(m_tabs);
    }
    PageTabBar* pageTabs() const { return m_tabs; }

private:
    PageTabBar* m_tabs = nullptr;
};
