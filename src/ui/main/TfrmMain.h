#pragma once

#include "app/Lifecycle.h"
#include "calls/TUpTable.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QStringList>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class AcceptDayTab;
class CallCenter;
class CustPages;
class LinkMenu;
class LogGridModel;
class MasterMenu;
class PageTabBar;
class PhoneBookLauncher;
class SearchIndex;
class TfrmMemo;
class TroubleNotices;
class TfrmSetTelPort;
class QAction;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class DesktopNotifier;
class QTabWidget;
class QTableView;
class QTimer;

// The main window: the call log of a day, the button pages, the call line, the tray icon in
// resident mode. Its constructor runs the ordered start-up; its shutdown runs once.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 770;
    static constexpr int kDesignHeight = 688;
    static constexpr int kMinTrackHeight = 250;

    // args: the command-line parameters without the program path. The window is the view of
    // the call centre (which holds the database and the phones).
    TfrmMain(CallCenter& center, const QStringList& args, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Start-up stopped after the window was created (database or login failure).
    bool startupAborted() const { return m_startupAborted; }
    // The window is not shown when the message loop starts (resident mode, start hidden).
    bool startHidden() const { return m_startHidden; }
    bool trayIconShown() const { return m_trayIconShown; }
    int lastSysCommand() const { return m_lastSysCommand; }
    // The window was closed for good: the program ends (not hidden in resident mode).
    bool closedForGood() const { return m_closed; }

    // Whether the desktop has a tray to keep the icon in (QSystemTrayIcon's answer; tests
    // replace it). Without one, resident mode minimises the window instead of hiding it.
    static inline std::function<bool()> trayAvailable = [] {
        return QSystemTrayIcon::isSystemTrayAvailable();
    };

    // Ends the program's event loop after the window closed for good. Tests replace it: a
    // quit would end every event loop the test process starts later at once.
    static inline std::function<void()> quitApplication = [] { QCoreApplication::exit(0); };

    // Resident mode.
    void BeginJouchu();
    void EndJouchu();
    void CreateTaskBarIcon();
    void ShowHelpBalloon(const QString& text);
    void DeleteTaskBarIcon();
    QSystemTrayIcon* trayIcon() const { return m_tray; }

    // The shutdown sequence (FormDestroy); runs at most once. Also run on session end and on
    // SIGTERM. Returns true when this call ran it.
    bool FormDestroy();
    // The desktop asks to save the session's state, which does not mean it ends: the window
    // placement is saved; the phones stay open.
    void commitSession();
    bool shutdownDone() const { return m_shutdown.done(); }

    // "開く(&O)": show the window. "終了(&C)": end without the close query.
    void Open1Click();
    void Exit1Click();
    void btnCloseClick();
    void btnHelpClick();
    // The manual's page of the tab on show (F1).
    const char* helpPageNow() const;

    // The version label "Mobile Ver. <version> (<role>)".
    static QString versionLabel();

    // ---- the call log
    void InitLogGrid();
    void MakeLogGrid();
    // Reloads what the request names; an incoming call may cancel it between its steps.
    void RefreshTables(const TUpTable& r);
    void DateTimePicker1Change();
    void RadioGroup1Click();
    void BtnRefreshClick();
    void TitleBlink();
    void sgdLogClick();
    void sgdLogDblClick(int row, int column);
    void btnMemoClick();
    // The memo of a call (from the call log or a customer's call history).
    void editMemo(int logNo, const QString& memo);
    // "顧客情報(&I)": with the link on, the default linked program for the number in the call
    // line; otherwise that number's customer page. Its context menu offers every link.
    void btnCustInfoClick();
    // The link menu of btnCustInfo: rebuilt from the table, its default item marked again
    // (the settings window calls this after it closes).
    void SetLinkMenu();
    void SetLinkMenuDefault();
    // "外部接続": the link window, then the menu is rebuilt.
    void btnInterFaceClick();
    // "電話帳(&T)" and the call log's number: the phone book entry window on a number; its
    // number and name come back into the call line.
    void btnTelBookClick();
    void openTelBook(const QString& telNo);
    void edtCallExit();
    // The blink of the caller-name panel after a call (about 3.6 s, the window stays usable).
    void TelBringProc();
    bool blinking() const;
    // ---- outgoing calls
    void btnCallClick();
    void buildCallMenu();
    void btnRecorderSetClick();
    // "環境設定": the settings window; a change that needs a restart closes this window, and
    // the program starts again as it ends.
    void btnSetupClick();
    // The reception-record tab 対応履歴 (BASIC USE_ACCEPT).
    void setAcceptTabVisible(bool visible);

    CallCenter& center() { return m_center; }
    LogGridModel* logModel() const { return m_logModel; }
    TfrmMemo* memoWindow() const { return m_memo; }
    CustPages* custPages() const { return m_custPages; }
    SearchIndex* searchIndex() const { return m_searchIndex.get(); }
    PhoneBookLauncher* phoneBook() const { return m_phoneBook; }
    TfrmSetTelPort* portWindow() const { return m_setTelPort; }
    MasterMenu* masterMenu() const { return m_masterMenu; }
    // The reception page (which holds the reception search).
    AcceptDayTab* acceptDay() const { return m_acceptDay; }
    LinkMenu* linkMenu() const { return m_linkMenu; }

    // Widgets other parts of the program and the tests reach.
    QLabel* ImgTitle = nullptr;
    QLabel* ImgTitle2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QPushButton* BtnNextDay = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Buttons = nullptr;
    QPushButton* BtnRefresh = nullptr;
    QTabWidget* PageMenu = nullptr;
    QPushButton* btnCustInfo = nullptr;
    QPushButton* btnCall = nullptr;
    QPushButton* btnTelBook = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnMemo = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnPort = nullptr;
    QPushButton* btnSetup = nullptr;
    QPushButton* BtnExport = nullptr;
    QPushButton* BitDelete = nullptr;
    QPushButton* btnRecorderSet = nullptr;
    QPushButton* btnInterFace = nullptr;
    QPushButton* btnMaster = nullptr;
    QPushButton* btnClose2 = nullptr;
    QLineEdit* edtCall = nullptr;
    QLabel* pnlCallName = nullptr;
    QTabWidget* PageMain = nullptr;
    QWidget* tabLog = nullptr;
    QTableView* sgdLog = nullptr;
    QWidget* tabAccept = nullptr;
    QLabel* pnlCalledTelNo = nullptr;
    QLabel* pnlCalledName = nullptr;
    QLabel* statusHint = nullptr;
    QLabel* statusEmpty = nullptr;
    QLabel* statusVersion = nullptr;
    QMenu* PopLog = nullptr;
    QAction* ItemLog = nullptr;
    QAction* ItemLogOpen = nullptr;
    QMenu* PopClose = nullptr;
    QMenu* TaskMenu = nullptr;
    QAction* Open1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Exit2 = nullptr;
    QMenu* PopMaster = nullptr;
    QMenu* PopCallCom = nullptr;
    QMenu* PopLinkMenu = nullptr;
    PageTabBar* pageTabs = nullptr;
    QTimer* MobileTimer = nullptr; // the phone supervision's timer

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QPushButton* menuButton(QWidget* page, const QString& caption);
    void FormCreate(const QStringList& args);
    void FormShow();
    void ReadRegistry();
    void WriteRegistry();
    void ItemLogClick();
    void ItemLogOpenClick();
    void updateLogMenu();
    void hideToTray();
    void explainNoTray();
    DesktopNotifier* desktopNotifier();
    void skipStep(int step, const char* what);
    // Reads the next part of the search index; true when it is done (or failed: without it the
    // search windows run their statements).
    bool loadSearchIndex();
    void abortStartup();
    void setCloseButtons(const QString& caption, const QString& hint, bool withMenu);
    void connectCallCenter();
    bool loginAtStart(const QStringList& args);
    void logGridSelectionChanged();
    // The LOG_NO of the current row, 0 when none.
    int currentLogNo() const;
    // Makes the row of the call logNo current (the first row when it is not listed) without
    // touching the call line.
    void selectLogRow(int logNo);
    // Closes the window as the program asks (its own button, a restart), never taken for
    // the user's close from the title bar.
    void closeFromCode();
    // Before the program ends: true when nothing typed would be lost, or the user agreed to
    // lose it.
    bool mayDiscardUnsaved();
    void tabLogShow();
    void setNamePanelColour(const QColor& c);

    bool m_startupAborted = false;
    bool m_startHidden = false;
    bool m_trayIconShown = false;
    bool m_shown = false;
    bool m_restoringRow = false;
    bool m_noTrayExplained = false;
    int m_lastSysCommand = 0;
    bool m_closingFromCode = false;
    bool m_closed = false;
    bool m_discardAgreed = false;
    int m_minTrackWidth = kDesignWidth;
    QSystemTrayIcon* m_tray = nullptr;
    TroubleNotices* m_notices = nullptr;
    DesktopNotifier* m_notifier = nullptr;
    CallCenter& m_center;
    LogGridModel* m_logModel = nullptr;
    TfrmMemo* m_memo = nullptr;
    CustPages* m_custPages = nullptr;
    PhoneBookLauncher* m_phoneBook = nullptr;
    TfrmSetTelPort* m_setTelPort = nullptr;
    MasterMenu* m_masterMenu = nullptr;
    AcceptDayTab* m_acceptDay = nullptr;
    LinkMenu* m_linkMenu = nullptr;
    QTimer* m_blinkTimer = nullptr;
    int m_blinkStep = 0;
    QTimer* m_titleBlinkTimer = nullptr;
    int m_titleBlinkStep = 0;
    std::unique_ptr<SearchIndex> m_searchIndex;
    Lifecycle::RunOnce m_shutdown;
};
