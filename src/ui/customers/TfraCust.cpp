/*
 * Shows one customer's page: a tabbed form (basic fields, notes, related telephone numbers, two
 * option grids) over a history area with the call log and, when reception records are on, a list
 * of those records. The constructor builds every widget, then Load fetches the customer by key
 * through TdmCmn, fills the form and picks browse or edit mode, then rebuilds the history lists.
 * m_custNo is -1 while the page holds no stored customer, and m_frameKey is the telephone key that
 * the related-number and call lists are read by. Saving, deleting and record commands go through
 * CustomerRecord and AcceptRecord, and the page asks the main window for further work through
 * signals.
 */
#include "ui/customers/TfraCust.h"

#include "app/Config.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "platform/ShellOpen.h"
#include "records/AcceptRecord.h"
#include "records/CustomerGrids.h"
#include "records/CustomerRecord.h"
#include "ui/accept/AcceptTabs.h"
#include "ui/common/DateColumn.h"
#include "ui/common/FieldLimit.h"
#include "ui/common/FrameKeys.h"
#include "ui/common/InputColours.h"
#include "ui/common/InputModes.h"
#include "ui/common/ReadingCapture.h"
#include "ui/customers/OptionGrid.h"
#include "ui/main/LogGridModel.h"
#include "ui/main/PageTabBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <tuple>

namespace {

// Field backgrounds while browsing; applyMode swaps it for white in edit mode.
const QString kBrowseBackground = QStringLiteral("#ffffe1"); // tool-tip background
const QString kFocusBackground = QStringLiteral("#ffc8c8");
// The birthday picker's "no date": its lowest date, shown as an empty text.
const QDate kNoBirthday(1800, 1, 1);

// Tabs of a customer page: the selected one light blue, captions centred.
const QString kTabStyle = QStringLiteral("QTabBar::tab:selected { background: #a6caf0; }");

// Picks the reading label from gConfig.kanaType: 1 gives the hiragana form, 2 the half-width
// katakana form, any other value the full-width katakana form.
QString kanaLabel()
{
    switch (gConfig.kanaType) {
    case 1:
        return QStringLiteral("顧客かな");
    case 2:
        return QStringLiteral("顧客ｶﾅ");
    default:
        return QStringLiteral("顧客カナ");
    }
}

// Builds every push button of the page; the hint becomes a tool tip only when it is non-empty.
QPushButton* frameButton(const QString& caption, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    // Auto-default is off so that a button does not become the default button when it takes the
    // focus.
    b->setAutoDefault(false);
    return b;
}

// Grid cells made here are selectable but lack ItemIsEditable, so the list grids stay read-only
// even without their edit triggers.
QTableWidgetItem* textItem(const QString& text)
{
    auto* i = new QTableWidgetItem(text);
    // Replaces the default flags, which would include ItemIsEditable.
    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return i;
}

// The picture shown while a customer has none.
QPixmap placeholderPicture()
{
    // A 96×96 light grey square with a circle for a head and an arc for shoulders; showPicture
    // shows it unscaled in the 120×120 frame, centred.
    QPixmap pm(96, 96);
    pm.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter p(&pm);
    p.setPen(QColor(0xa0, 0xa0, 0xa0));
    p.drawEllipse(QRect(30, 14, 36, 36));
    // Arc angles are in sixteenths of a degree: 0 to 180×16 = 2880 draws the upper half of the
    // 68×60 ellipse.
    p.drawArc(QRect(14, 56, 68, 60), 0, 180 * 16);
    return pm;
}

} // namespace

// The steps depend on order: buildLayout creates every widget the later lines touch, the option
// grids learn their kinds and the inputs their limits before Load, and Load runs last so the first
// customer is shown in the finished form.
TfraCust::TfraCust(TdmCmn& db, const CustomerLists& lists, const QString& key, QWidget* parent)
    : QWidget(parent), m_db(db), m_lists(lists), m_key(key)
{
    setObjectName(QStringLiteral("fraCust"));
    // Every widget pointer used below is null until buildLayout has run.
    buildLayout();
    btnZipSearch->setVisible(zipLookupAvailable);
    btnAvaterStrech->setChecked(gConfig.imageStretch);
    // Only the tab shows or hides: showing the page itself would paint it over the current one.
    PageHistory->setTabVisible(PageHistory->indexOf(tabAcceptHistory), gConfig.useAccept);
    sgdLog->setColumnHidden(CallLog::ColAct, !gConfig.useAccept);
    // Each staff member becomes one entry with the ID as item data, which clearForm, show and
    // collect look up through findData and currentData; a missing name gives an entry with empty
    // text.
    for (int i = 0; i < m_lists.staffIds.size(); ++i)
        cbxTantou->addItem(m_lists.staffNames.value(i), m_lists.staffIds.at(i));
    // The reading follows typing in the name, in the form of COMMON KANA_TYPE.
    new ReadingCapture(edtCustName, edtCustKana, gConfig.kanaType);
    applyInputMode(edtCustName, SearchInput::Hiragana, gConfig.kanaType);
    applyInputMode(edtCustKana, SearchInput::Kana, gConfig.kanaType);
    // The first grid holds options 0–9 and the second options 10–19, matching the split in show
    // and collect.
    sgdOption10->setOptions(m_lists, 0);
    sgdOption20->setOptions(m_lists, 10);
    // Runs after setOptions so the grids know their kinds before they get text widths.
    limitInputs();
    // m_key is kept as well, so a cancelled new customer can be reloaded from the key the page was
    // opened with.
    Load(key);
}

// Applies each CUSTOMER column's limits to its line edit and gives each option row its column
// width.
void TfraCust::limitInputs()
{
    const QString table = QStringLiteral("CUSTOMER");
    // Each entry is an input, its CUSTOMER column and the label used for it; the reading's label
    // is read from lblCustKana so it matches the form chosen by kanaLabel.
    const std::initializer_list<std::tuple<QLineEdit*, const char*, QString>> fields = {
        {edtTel, "CUST_TEL", QStringLiteral("代表電話番号")},
        {edtFax, "FAX_NO", QStringLiteral("FAX番号")},
        {edtCustName, "CUST_NAME", QStringLiteral("顧客名")},
        {edtCustKana, "CUST_KANA", lblCustKana->text()},
        {edtZip, "ZIP_CD", QStringLiteral("郵便番号")},
        {edtAddress, "ADDRESS", QStringLiteral("住所")},
        {edtEmail, "EMAIL", QStringLiteral("電子メール")},
        {edtHpUrl, "HP_URL", QStringLiteral("ホームページ")},
        {edtMapUrl, "MAP_URL", QStringLiteral("地図URL")},
    };
    for (const auto& [edit, column, label] : fields)
        FieldLimit::apply(edit, m_db, table, QLatin1String(column), label);
    // Row r of a grid maps to column OPTION_nn, numbered from 1 and padded to two digits: row 0 of
    // sgdOption10 is OPTION_01, row 3 of sgdOption20 is 10+3+1 = OPTION_14.
    for (OptionGrid* grid : {sgdOption10, sgdOption20}) {
        // sgdOption20 starts at option 10.
        const int first = grid == sgdOption10 ? 0 : OptionGrid::kRows;
        std::array<int, OptionGrid::kRows> widths{};
        for (int r = 0; r < OptionGrid::kRows; ++r)
            widths[static_cast<size_t>(r)] = m_db.columnWidths().width(
                table, QStringLiteral("OPTION_%1").arg(first + r + 1, 2, 10, QLatin1Char('0')));
        grid->setTextWidths(widths);
    }
}

// On closing, stores the width of the reception list as the user left it, so buildHistory can
// restore it next time.
TfraCust::~TfraCust()
{
    // Only when the reception tab was shown at least once; before that its width has not been laid
    // out by the user.
    if (gConfig.useAccept && m_acceptShown) {
        const int w = sgdAccept->width();
        // A zero width or an unchanged value writes nothing to the settings.
        if (w > 0 && w != gConfig.actWidth) {
            gConfig.actWidth = w;
            writeSetting(QStringLiteral("CUST_FRAME"), QStringLiteral("ACT_WIDTH"),
                         QString::number(w));
        }
    }
}

// ---------------------------------------------------------------- layout

void TfraCust::buildLayout()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    // The form and the history share one vertical splitter, form above, history below.
    auto* split = new QSplitter(Qt::Vertical, this);

    PageCust = new QTabWidget(split);
    // On the tab bar alone: a style sheet on the page control would reach every widget below.
    if (auto* bar = PageCust->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setStyleSheet(kTabStyle);
    // On a short window the basic tab scrolls rather than letting its fields overlap.
    auto* basicScroll = new QScrollArea;
    // Placing the basic tab in a resizable scroll area keeps its own layout and lets it scroll
    // when the window is short.
    basicScroll->setFrameShape(QFrame::NoFrame);
    basicScroll->setWidgetResizable(true);
    basicScroll->setWidget(buildBasicTab());
    PageCust->addTab(basicScroll, QStringLiteral("基　本"));
    memOthers = new QPlainTextEdit;
    PageCust->addTab(memOthers, QStringLiteral("備　考 "));
    PageCust->addTab(buildTelsTab(), QStringLiteral("関連TEL"));
    // The option grids are direct tabs, so PageCust->widget(0) in applyMode is only the basic
    // tab's scroll area.
    sgdOption10 = new OptionGrid;
    sgdOption20 = new OptionGrid;
    PageCust->addTab(sgdOption10, QStringLiteral("補足１"));
    PageCust->addTab(sgdOption20, QStringLiteral("補足２"));
    // Changing tabs closes both option editors, so no editor is left open on a grid that is no
    // longer visible.
    connect(PageCust, &QTabWidget::currentChanged, this, [this] {
        sgdOption10->closeEditor();
        sgdOption20->closeEditor();
    });
    split->addWidget(PageCust);
    split->addWidget(buildHistory());
    // The form gets three parts of the extra height and the history two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    btnAdd = frameButton(QStringLiteral("新規(&A)"), QStringLiteral("新規(Alt+A)"), this);
    btnEdit = frameButton(QStringLiteral("編集(&E)"), QStringLiteral("編集(Alt+E)"), this);
    btnDelete = frameButton(QStringLiteral("削除(&D)"), QStringLiteral("削除(Alt+D)"), this);
    btnSearch = frameButton(QStringLiteral("検索(&S)"), QStringLiteral("検索(Alt+S)"), this);
    btnOk = frameButton(QStringLiteral("保存(&V)"), {}, this);
    btnCancel = frameButton(QStringLiteral("取消(&C)"), {}, this);
    FrameKeys::claim(this, {btnAdd, btnEdit, btnDelete, btnSearch, btnOk, btnCancel});
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnSearch})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Lays out the basic fields in a label/input grid on the left and the picture, birthday, age and
// sex on the right.
QWidget* TfraCust::buildBasicTab()
{
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* g = new QGridLayout;
    g->setVerticalSpacing(3);
    int row = 0;
    // Adds one grid row: the label in column 0; without an extra widget the input spans columns
    // 1–2, with one the input takes column 1 and the extra column 2 (as for the e-mail field and
    // its 起動... button).
    const auto add = [&](const QString& label, QWidget* input, QWidget* extra = nullptr) {
        g->addWidget(new QLabel(label, page), row, 0);
        g->addWidget(input, row, 1, 1, extra ? 1 : 2);
        if (extra)
            g->addWidget(extra, row, 2);
        ++row;
    };
    edtTel = new QLineEdit(page);
    // Numeric and address fields turn the input method off, so they are typed without conversion;
    // name, reading and address keep it.
    edtTel->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtFax = new QLineEdit(page);
    edtFax->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtCustName = new QLineEdit(page);
    edtCustKana = new QLineEdit(page);
    edtZip = new QLineEdit(page);
    edtZip->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtZip->setMaximumWidth(100);
    btnZipSearch = frameButton(QStringLiteral("検索"), {}, page);
    edtAddress = new QLineEdit(page);
    edtEmail = new QLineEdit(page);
    edtEmail->setAttribute(Qt::WA_InputMethodEnabled, false);
    BtnEmail = frameButton(QStringLiteral("起動..."), {}, page);
    edtHpUrl = new QLineEdit(page);
    edtHpUrl->setAttribute(Qt::WA_InputMethodEnabled, false);
    BtnHpUrl = frameButton(QStringLiteral("起動..."), {}, page);
    edtMapUrl = new QLineEdit(page);
    edtMapUrl->setAttribute(Qt::WA_InputMethodEnabled, false);
    BtnMapUrl = frameButton(QStringLiteral("起動..."), {}, page);
    cbxTantou = new QComboBox(page);

    add(QStringLiteral("代表電話番号"), edtTel);
    add(QStringLiteral("FAX番号"), edtFax);
    add(QStringLiteral("顧客名"), edtCustName);
    // The reading label is kept as a member because limitInputs reads its text.
    lblCustKana = new QLabel(kanaLabel(), page);
    g->addWidget(lblCustKana, row, 0);
    g->addWidget(edtCustKana, row, 1, 1, 2);
    ++row;
    auto* zipRow = new QHBoxLayout;
    zipRow->setContentsMargins(0, 0, 0, 0);
    zipRow->addWidget(edtZip);
    zipRow->addWidget(btnZipSearch);
    zipRow->addStretch();
    g->addWidget(new QLabel(QStringLiteral("郵便番号"), page), row, 0);
    g->addLayout(zipRow, row, 1, 1, 2);
    ++row;
    add(QStringLiteral("住所"), edtAddress);
    add(QStringLiteral("電子メール"), edtEmail, BtnEmail);
    add(QStringLiteral("ホームページ"), edtHpUrl, BtnHpUrl);
    add(QStringLiteral("地図URL"), edtMapUrl, BtnMapUrl);
    add(QStringLiteral("社内担当"), cbxTantou);
    g->setRowStretch(row, 1);
    h->addLayout(g, 3);

    // The right column: picture, birthday with age, sex.
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("画像"), page));
    imgCustAvater = new QLabel(page);
    // The frame is a fixed 120×120, the size showPicture scales pictures to.
    imgCustAvater->setFixedSize(120, 120);
    imgCustAvater->setAlignment(Qt::AlignCenter);
    imgCustAvater->setFrameShape(QFrame::Box);
    right->addWidget(imgCustAvater, 0, Qt::AlignHCenter);
    auto* picButtons = new QHBoxLayout;
    btnAvater = frameButton(QStringLiteral("読込..."), {}, page);
    btnAvaterStrech = frameButton(QStringLiteral("調整"), {}, page);
    btnAvaterStrech->setCheckable(true);
    picButtons->addWidget(btnAvater);
    picButtons->addWidget(btnAvaterStrech);
    right->addLayout(picButtons);
    right->addWidget(new QLabel(QStringLiteral("生年月日"), page));
    auto* birthRow = new QHBoxLayout;
    chkCustBirth = new QCheckBox(page);
    dtpCustBirth = new QDateEdit(page);
    dtpCustBirth->setCalendarPopup(true);
    // No birthday: the picker rests on its lowest date, which it shows as an empty text.
    dtpCustBirth->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    // With the minimum at kNoBirthday and a special value text of one space, the picker shows an
    // empty field whenever its date is 1800/01/01.
    dtpCustBirth->setMinimumDate(kNoBirthday);
    dtpCustBirth->setSpecialValueText(QStringLiteral(" "));
    chkCustBirth->setToolTip(QStringLiteral("外すと生年月日を消します。"));
    birthRow->addWidget(chkCustBirth);
    birthRow->addWidget(dtpCustBirth, 1);
    right->addLayout(birthRow);
    auto* ageRow = new QHBoxLayout;
    ageRow->addWidget(new QLabel(QStringLiteral("年齢"), page));
    pnlAge = new QLabel(page);
    pnlAge->setFrameShape(QFrame::Panel);
    pnlAge->setFrameShadow(QFrame::Sunken);
    pnlAge->setMinimumWidth(40);
    pnlAge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ageRow->addWidget(pnlAge);
    ageRow->addWidget(new QLabel(QStringLiteral("歳"), page));
    ageRow->addStretch();
    right->addLayout(ageRow);
    auto* sexRow = new QHBoxLayout;
    sexRow->addWidget(new QLabel(QStringLiteral("性別"), page));
    cbxSex = new QComboBox(page);
    // The index is what is stored as SEX: 0, 1 or 2.
    cbxSex->addItems({QStringLiteral("不明"), QStringLiteral("男"), QStringLiteral("女")});
    sexRow->addWidget(cbxSex, 1);
    right->addLayout(sexRow);
    right->addStretch();
    h->addLayout(right, 1);

    connect(btnZipSearch, &QPushButton::clicked, this, [this] { btnZipSearchClick(); });
    // The zip search button follows the text only while editing, and stays off for a blank or
    // all-space code.
    connect(edtZip, &QLineEdit::textChanged, this, [this](const QString& t) {
        btnZipSearch->setEnabled(m_editing && !t.trimmed().isEmpty());
    });
    connect(BtnEmail, &QPushButton::clicked, this, [this] { BtnEmailClick(); });
    connect(BtnHpUrl, &QPushButton::clicked, this, [this] { BtnHpUrlClick(); });
    connect(BtnMapUrl, &QPushButton::clicked, this, [this] { BtnMapUrlClick(); });
    connect(btnAvater, &QPushButton::clicked, this, [this] { btnAvaterClick(); });
    connect(btnAvaterStrech, &QPushButton::clicked, this, [this] { btnAvaterStrechClick(); });
    // The check box says whether there is a birthday: ticking it starts from today, clearing
    // it empties the picker; a date chosen or typed ticks it.
    connect(chkCustBirth, &QCheckBox::toggled, this, [this](bool on) {
        // Blocking the picker's signals keeps its dateChanged handler from setting the check box
        // again while this handler is running.
        const QSignalBlocker block(dtpCustBirth);
        if (!on)
            dtpCustBirth->setDate(kNoBirthday);
        else if (dtpCustBirth->date() == kNoBirthday)
            dtpCustBirth->setDate(QDate::currentDate());
        updateAge();
    });
    // Any date change that reaches this handler comes from the user, since code that sets the date
    // blocks the signals; it ends the pending state of birthPickerEvent and ticks the box unless
    // the date is the no-birthday value.
    connect(dtpCustBirth, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        m_birthPending = false;
        // Blocking the check box keeps its toggled handler from resetting the date just chosen.
        const QSignalBlocker block(chkCustBirth);
        chkCustBirth->setChecked(date != kNoBirthday);
        updateAge();
    });
    // The picker's focus events go to birthPickerEvent, and the line edits' Enter keys to
    // eventFilter.
    dtpCustBirth->installEventFilter(this);
    for (QWidget* w : {edtTel, edtFax, edtCustName, edtCustKana, edtZip, edtAddress, edtEmail,
                       edtHpUrl, edtMapUrl})
        w->installEventFilter(this);
    return page;
}

// Lists the phone book entries linked to the customer's telephone key, which is shown in
// pnlTelsKey.
QWidget* TfraCust::buildTelsTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("代表電話番号"), page));
    pnlTelsKey = new QLabel(page);
    pnlTelsKey->setFrameShape(QFrame::Panel);
    pnlTelsKey->setFrameShadow(QFrame::Sunken);
    pnlTelsKey->setMinimumWidth(120);
    top->addWidget(pnlTelsKey);
    top->addWidget(
        new QLabel(QStringLiteral("に紐づけて「電話帳」に登録されている内容です。"), page));
    top->addStretch();
    v->addLayout(top);
    // Starts with one row, and MakeTelsGrid never goes below one, so an empty list still shows a
    // blank row.
    sgdTels = new QTableWidget(1, 3, page);
    sgdTels->setHorizontalHeaderLabels(
        {QStringLiteral("電話番号"), QStringLiteral("名前"), QStringLiteral("音声読上名")});
    sgdTels->setColumnWidth(0, 90);
    sgdTels->setColumnWidth(1, 236);
    sgdTels->setColumnWidth(2, 309);
    sgdTels->verticalHeader()->hide();
    sgdTels->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdTels->setSelectionMode(QAbstractItemView::SingleSelection);
    sgdTels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(sgdTels, 1);
    connect(sgdTels, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { sgdTelsDblClick(row); });
    return page;
}

// Builds the history tabs: the call log and the reception records, with records opened on further
// tabs by AcceptTabs.
QWidget* TfraCust::buildHistory()
{
    // Drawn like the main window's pages: reception records open on tabs of their own, with
    // a close mark on the current one.
    auto* history = new PageControl;
    PageHistory = history;
    // AcceptTabs gets a function rather than a number, so it reads m_custNo when it needs it,
    // including after a save gives a new customer its number.
    m_acceptTabs = new AcceptTabs(
        *PageHistory, m_db, [this] { return m_custNo; }, this);
    connect(history->pageTabs(), &PageTabBar::closeRequested, m_acceptTabs, &AcceptTabs::closeTab);
    // Refresh requests from record tabs leave with this page's telephone key filled in.
    connect(m_acceptTabs, &AcceptTabs::refreshRequested, this, [this](TUpTable request) {
        request.custKey = m_frameKey;
        Q_EMIT refreshRequested(request);
    });
    tabLogHistory = new QWidget;
    auto* lv = new QVBoxLayout(tabLogHistory);
    lv->setContentsMargins(0, 0, 0, 0);
    m_logModel = new LogGridModel(this);
    sgdLog = m_logModel->makeView(tabLogHistory);
    // Seven widths for the first seven log columns; the hidden ones are then taken out of view.
    static const int widths[] = {149, 118, 50, 50, 159, 193, 35};
    for (int c = 0; c < 7; ++c)
        sgdLog->setColumnWidth(c, widths[c]);
    // The port and caller columns, and every column from ColCustTelNon to the end, stay in the
    // model for sgdLogDblClick and the click handler but are not shown.
    sgdLog->setColumnHidden(CallLog::ColPort, true);
    sgdLog->setColumnHidden(CallLog::ColCaller, true);
    // The hidden data columns run from ColCustTelNon up to ColumnCount.
    for (int c = CallLog::ColCustTelNon; c < CallLog::ColumnCount; ++c)
        sgdLog->setColumnHidden(c, true);
    lv->addWidget(sgdLog);
    connect(sgdLog, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { sgdLogDblClick(i.row(), i.column()); });

    tabAcceptHistory = new QWidget;
    auto* ah = new QHBoxLayout(tabAcceptHistory);
    ah->setContentsMargins(0, 0, 0, 0);
    auto* acceptSplit = new QSplitter(Qt::Horizontal, tabAcceptHistory);
    ah->addWidget(acceptSplit);
    // Eight columns: five shown, then the act number (5), an empty column (6) and the content (7),
    // which MakeAcceptGrid fills and selectedActNo reads from column 5.
    sgdAccept = new QTableWidget(1, 8, acceptSplit);
    sgdAccept->setHorizontalHeaderLabels({QStringLiteral("日時"),
                                          QStringLiteral("件名"),
                                          QStringLiteral("区分"),
                                          QStringLiteral("結果"),
                                          QStringLiteral("対応者"),
                                          {},
                                          {},
                                          {}});
    static const int acceptWidths[] = {124, 150, 80, 80, 80};
    for (int c = 0; c < 5; ++c)
        sgdAccept->setColumnWidth(c, acceptWidths[c]);
    // The date column is widened when DateColumn needs more than 124 pixels for the grid's font.
    sgdAccept->setColumnWidth(0, std::max(acceptWidths[0], DateColumn::width(sgdAccept->font())));
    for (int c = 5; c < 8; ++c)
        sgdAccept->setColumnHidden(c, true);
    sgdAccept->verticalHeader()->hide();
    sgdAccept->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdAccept->setSelectionMode(QAbstractItemView::SingleSelection);
    sgdAccept->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* rightPanel = new QWidget(acceptSplit);
    auto* right = new QVBoxLayout(rightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(new QLabel(QStringLiteral("内容"), tabAcceptHistory));
    richContent = new QTextEdit(tabAcceptHistory);
    richContent->setReadOnly(true);
    right->addWidget(richContent, 1);
    auto* ab = new QHBoxLayout;
    btnActSearch =
        frameButton(QStringLiteral("&S"), QStringLiteral("検索(Alt+S)"), tabAcceptHistory);
    btnActAdd = frameButton(QStringLiteral("&A"), QStringLiteral("新規(Alt+A)"), tabAcceptHistory);
    btnActEdit = frameButton(QStringLiteral("&E"), QStringLiteral("編集(Alt+E)"), tabAcceptHistory);
    btnActDelete =
        frameButton(QStringLiteral("削除"), QStringLiteral("削除(Alt+D)"), tabAcceptHistory);
    for (QPushButton* b : {btnActSearch, btnActAdd, btnActEdit, btnActDelete})
        ab->addWidget(b);
    FrameKeys::claim(tabAcceptHistory, {btnActSearch, btnActAdd, btnActEdit});
    // Alt+D for the delete button is claimed as its own key sequence, since that button's caption
    // has no & mark.
    FrameKeys::claim(tabAcceptHistory, QKeySequence(Qt::ALT | Qt::Key_D), btnActDelete);
    right->addLayout(ab);
    acceptSplit->addWidget(sgdAccept);
    acceptSplit->addWidget(rightPanel);
    connect(sgdAccept, &QTableWidget::currentCellChanged, this, [this] { showAcceptContent(); });
    connect(btnActSearch, &QPushButton::clicked, this,
            [this] { Q_EMIT actSearchRequested(m_custNo); });
    connect(btnActAdd, &QPushButton::clicked, this, &TfraCust::btnActAddClick);
    connect(btnActEdit, &QPushButton::clicked, this, &TfraCust::btnActEditClick);
    connect(btnActDelete, &QPushButton::clicked, this, &TfraCust::btnActDeleteClick);
    connect(sgdAccept, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { sgdAcceptDblClick(row); });
    // Clicking a call shows its memo in the content box.
    connect(sgdLog, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (m_logModel->isDataRow(i.row()))
            richContent->setPlainText(m_logModel->cell(i.row(), CallLog::ColMemo));
    });

    PageHistory->addTab(tabLogHistory, QStringLiteral("電話履歴"));
    PageHistory->addTab(tabAcceptHistory, QStringLiteral("対応履歴"));
    // Runs on every history tab change; the reception list's saved width is applied only the first
    // time that tab appears.
    connect(PageHistory, &QTabWidget::currentChanged, this, [this, acceptSplit](int index) {
        if (PageHistory->widget(index) == tabAcceptHistory && !m_acceptShown) {
            // The list's width as the user left it last time, when it fits.
            m_acceptShown = true;
            // The width is only restored when it is smaller than the whole splitter: with actWidth
            // 300 and total 800 the sizes become 300 and 500, while actWidth 900 leaves the
            // default split.
            const int total = acceptSplit->width();
            if (gConfig.actWidth > 0 && gConfig.actWidth < total)
                acceptSplit->setSizes({gConfig.actWidth, total - gConfig.actWidth});
        }
        // The signal is true only when the call log tab is the current one.
        Q_EMIT callHistoryShown(PageHistory->widget(index) == tabLogHistory);
    });
    return PageHistory;
}

// ---------------------------------------------------------------- load and modes

void TfraCust::clearForm()
{
    // -1 marks a page with no stored customer; applyMode and the delete and cancel commands test
    // for it.
    m_custNo = -1;
    m_frameKey.clear();
    for (QLineEdit* e : {edtTel, edtFax, edtCustName, edtCustKana, edtZip, edtAddress, edtEmail,
                         edtHpUrl, edtMapUrl})
        e->clear();
    setBirthday({});
    cbxSex->setCurrentIndex(0);
    memOthers->clear();
    // Staff defaults to the logged-in user, and to the first entry when the user is not in the
    // list (findData returns -1, raised to 0).
    cbxTantou->setCurrentIndex(std::max(0, cbxTantou->findData(gLoginUser.USERID)));
    sgdOption10->clearValues();
    sgdOption20->clearValues();
    m_picture = Picture();
    // The zip button goes off here; applyMode sets it again from the mode and the zip text.
    btnZipSearch->setEnabled(false);
}

// Fills the page from a key: an empty key opens a blank form in edit mode, a key with stored data
// shows it in browse mode, and any other key opens a new form in edit mode with the key as its
// telephone number.
void TfraCust::Load(const QString& keyIn)
{
    const QString key = keyIn; // may be the frame key, which the form clearing empties
    writeLog(QStringLiteral("TfraCust.Load key=") + key);
    // Clearing first means fields of a previous customer never survive into a new one.
    clearForm();
    if (key.isEmpty()) {
        setMode(true);
    } else {
        // The key is turned into the telephone key that the related lists and a later save use.
        m_frameKey = CustomerRecord::frameKeyFor(m_db, key);
        TCust c;
        // An empty telephone key skips the lookup and takes the new-customer path.
        if (!m_frameKey.isEmpty() && m_db.GetCustData(m_frameKey, c)) {
            show(c);
            setMode(false);
        } else {
            // A key without stored data becomes the telephone number of the new customer.
            edtTel->setText(m_frameKey);
            setMode(true);
        }
    }
    // The picture and the history lists follow whichever path was taken, so they always match
    // m_frameKey and m_custNo.
    showPicture();
    pnlTelsKey->setText(m_frameKey);
    MakeTelsGrid();
    MakeLogGrid();
    if (gConfig.useAccept)
        MakeAcceptGrid();
}

// Copies a stored customer into the form and loads its picture by customer number.
void TfraCust::show(const TCust& c)
{
    m_custNo = c.CUST_NO;
    edtTel->setText(c.CUST_TEL);
    edtFax->setText(c.FAX_NO);
    edtCustName->setText(c.CUST_NAME);
    edtCustKana->setText(c.CUST_KANA);
    edtZip->setText(c.ZIP_CD);
    edtAddress->setText(c.ADDRESS);
    edtEmail->setText(c.EMAIL);
    edtHpUrl->setText(c.HP_URL);
    edtMapUrl->setText(c.MAP_URL);
    setBirthday(c.BIRTH_DT.isValid() ? c.BIRTH_DT.date() : QDate());
    // A stored sex outside 0–2 shows as the first entry.
    cbxSex->setCurrentIndex(c.SEX >= 0 && c.SEX <= 2 ? c.SEX : 0);
    memOthers->setPlainText(c.OTHERS);
    cbxTantou->setCurrentIndex(std::max(0, cbxTantou->findData(c.USERID)));
    std::array<QString, OptionGrid::kRows> first;
    std::array<QString, OptionGrid::kRows> second;
    // Stored options 0–9 go to the first grid and 10–19 to the second.
    for (size_t k = 0; k < OptionGrid::kRows; ++k) {
        first[k] = c.OPTION[k];
        second[k] = c.OPTION[k + OptionGrid::kRows];
    }
    sgdOption10->setValues(first);
    sgdOption20->setValues(second);
    // Runs after m_custNo is set, since the picture is looked up by that number.
    m_db.LoadImageFromBlob(QStringLiteral("CUSTOMER"), QStringLiteral("AVATER"),
                           QStringLiteral("CUST_NO"), QString::number(m_custNo), m_picture);
}

QString TfraCust::caption() const
{
    return CustomerRecord::tabCaption(m_frameKey, m_editing);
}

void TfraCust::setMode(bool editing)
{
    FrameFocus::keepInside(this, [this, editing] { applyMode(editing); },
                           {btnEdit, btnAdd, edtTel});
}

// Sets the mode: inputs and option grids become editable or not, colours change, the page buttons
// are enabled to suit, and the caption is sent again.
void TfraCust::applyMode(bool editing)
{
    m_editing = editing;
    // The form's values are taken as a snapshot each time the mode changes.
    m_savedInputs = inputs();
    // The inputs follow the mode; the 起動... buttons stay usable on a stored customer.
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnAvater, btnAvaterStrech, memOthers, edtTel, edtFax, edtCustName, edtCustKana,
             edtZip, edtAddress, edtEmail, edtHpUrl, edtMapUrl, cbxTantou, chkCustBirth,
             dtpCustBirth, cbxSex})
        w->setEnabled(editing);
    // Same rule as the zip text handler, applied here because that handler only runs when the text
    // changes.
    btnZipSearch->setEnabled(editing && !edtZip->text().trimmed().isEmpty());
    sgdOption10->setEditable(editing);
    sgdOption20->setEditable(editing);
    btnOk->setEnabled(editing);
    btnCancel->setEnabled(editing);
    // Edit mode paints inputs white, browse mode in the light yellow of kBrowseBackground; the
    // focused input gets kFocusBackground either way.
    const QColor background(editing ? QStringLiteral("white") : kBrowseBackground);
    InputColours::paint(PageCust->widget(0), background, QColor(kFocusBackground));
    InputColours::paint(memOthers, background, QColor(kFocusBackground));
    btnOk->setStyleSheet(editing ? QStringLiteral("background: #80ff00;") : QString());
    btnCancel->setStyleSheet(editing ? QStringLiteral("background: #ffff60;") : QString());
    // New, edit and delete need a stored customer and browse mode: a page for a new customer has
    // all three off until it is saved.
    const bool stored = m_custNo != -1;
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete})
        b->setEnabled(stored && !editing);
    Q_EMIT captionChanged(caption());
}

// Shows a birthday or, for an invalid date, no birthday, without running the picker's and check
// box's handlers; the age follows.
void TfraCust::setBirthday(const QDate& date)
{
    // With both blocked, neither handler runs and m_birthPending stays unchanged.
    const QSignalBlocker block(dtpCustBirth);
    const QSignalBlocker blockCheck(chkCustBirth);
    chkCustBirth->setChecked(date.isValid());
    dtpCustBirth->setDate(date.isValid() ? date : kNoBirthday);
    updateAge();
}

void TfraCust::birthPickerEvent(QEvent* event)
{
    // An empty picker that gets the focus shows today to type over, part by part from the
    // year; it stays without a birthday until a part is changed, and is emptied again when
    // the focus leaves it unchanged (not for its own calendar).
    if (event->type() == QEvent::FocusIn && !chkCustBirth->isChecked() &&
        dtpCustBirth->isEnabled()) {
        // Signals are blocked so today's date does not reach the dateChanged handler, which would
        // tick the box and end the pending state.
        const QSignalBlocker block(dtpCustBirth);
        dtpCustBirth->setDate(QDate::currentDate());
        // Pending means today's date is only shown; the box stays clear, so collect still stores
        // no birthday.
        m_birthPending = true;
    } else if (event->type() == QEvent::FocusOut && m_birthPending &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // A focus move to the picker's own calendar (PopupFocusReason) keeps the pending state,
        // since the user is still choosing.
        m_birthPending = false;
        if (!chkCustBirth->isChecked()) {
            const QSignalBlocker block(dtpCustBirth);
            dtpCustBirth->setDate(kNoBirthday);
        }
    }
}

// The age is shown only when the box is ticked and CustomerRecord::ageOn gives zero or more for
// today; otherwise the panel is empty.
void TfraCust::updateAge()
{
    const bool on = chkCustBirth->isChecked();
    // -1 stands for no age when the box is clear.
    const int age = on ? CustomerRecord::ageOn(dtpCustBirth->date(), QDate::currentDate()) : -1;
    pnlAge->setText(age >= 0 ? QString::number(age) : QString());
}

// Shows the customer's picture, or the placeholder when there is none, fitted to the 120×120 frame
// by one of three rules.
void TfraCust::showPicture()
{
    // Pixmaps are scaled here, so the label itself never stretches them.
    imgCustAvater->setScaledContents(false);
    if (m_picture.isNull()) {
        imgCustAvater->setPixmap(placeholderPicture());
        return;
    }
    const QPixmap pm = QPixmap::fromImage(m_picture.image());
    // The stretch button fills the whole frame and ignores the aspect ratio; otherwise a larger
    // picture keeps its ratio (240×120 becomes 120×60), and a picture that fits is shown at its
    // own size, centred.
    if (btnAvaterStrech->isChecked())
        imgCustAvater->setPixmap(
            pm.scaled(imgCustAvater->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else if (pm.width() > imgCustAvater->width() || pm.height() > imgCustAvater->height())
        // Larger than the frame: shown whole, centred, rather than cut.
        imgCustAvater->setPixmap(
            pm.scaled(imgCustAvater->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imgCustAvater->setPixmap(pm);
}

// ---------------------------------------------------------------- grids

void TfraCust::MakeTelsGrid()
{
    // The telephone numbers registered under this page's key.
    const QList<TTels> rows = CustomerGrids::loadTels(m_db, m_frameKey);
    sgdTels->clearContents();
    // Always at least one row, so the grid keeps a blank row when the key has no entries.
    sgdTels->setRowCount(std::max<qsizetype>(1, rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        sgdTels->setItem(r, 0, textItem(rows[r].TEL_NO));
        sgdTels->setItem(r, 1, textItem(rows[r].CALLER));
        sgdTels->setItem(r, 2, textItem(rows[r].READ_NAME));
    }
}

void TfraCust::MakeLogGrid()
{
    m_logModel->setRows(CustomerGrids::loadHistory(m_db, m_frameKey, gConfig.useAccept));
}

void TfraCust::MakeAcceptGrid()
{
    // Fills the reception list and keeps two lists row by row beside it: act numbers and contents.
    const auto rows = CustomerGrids::loadAccepts(m_db, m_custNo);
    m_acceptActNos.clear();
    m_acceptContents.clear();
    sgdAccept->clearContents();
    // At least one row; for an empty list that row has no items and no entry in m_acceptActNos.
    sgdAccept->setRowCount(std::max<qsizetype>(1, rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const auto& a = rows[r];
        // Columns 5 and 7 are hidden; column 5 is the text selectedActNo reads back.
        const QString texts[] = {
            a.when, a.title, a.type, a.result, a.staff, QString::number(a.actNo), {}, a.content};
        for (int c = 0; c < 8; ++c)
            sgdAccept->setItem(r, c, textItem(texts[c]));
        m_acceptActNos << a.actNo;
        m_acceptContents << a.content;
    }
    // Edit and delete need at least one record.
    btnActEdit->setEnabled(!rows.isEmpty());
    btnActDelete->setEnabled(!rows.isEmpty());
    // The first record becomes current, so its content shows at once.
    if (!rows.isEmpty())
        sgdAccept->setCurrentCell(0, 0);
    showAcceptContent();
}

void TfraCust::showAcceptContent()
{
    // QStringList::value gives an empty text for row -1 and for the blank row of an empty list.
    richContent->setPlainText(m_acceptContents.value(sgdAccept->currentRow()));
}

// Brings a record into view by its act number, switching to the reception tab first.
void TfraCust::showAcceptRow(int actNo)
{
    PageHistory->setCurrentWidget(tabAcceptHistory);
    // An unknown act number (indexOf returns -1) falls back to row 0.
    const int row = std::max<int>(0, static_cast<int>(m_acceptActNos.indexOf(actNo)));
    // An empty list has no row 0 to select, so only the content box is updated.
    if (row < m_acceptActNos.size())
        sgdAccept->setCurrentCell(row, 0);
    showAcceptContent();
}

void TfraCust::setMasters(const MasterCache* masters)
{
    m_acceptTabs->setMasters(masters);
}

void TfraCust::OpenAcceptTab(int actNo, const QString& logNo, bool browse)
{
    m_acceptTabs->OpenAcceptTab(actNo, logNo, browse);
}

// Returns 0 when nothing is selected or the current row has no record, -1 when column 5 of that
// row is missing or not a positive number, and the act number otherwise.
int TfraCust::selectedActNo() const
{
    const QList<QTableWidgetItem*> selected = sgdAccept->selectedItems();
    const int row = sgdAccept->currentRow();
    // The blank row of an empty list lands here: row 0 is not below a size of 0.
    if (selected.isEmpty() || row < 0 || row >= m_acceptActNos.size())
        return 0;
    bool ok = false;
    const QTableWidgetItem* cell = sgdAccept->item(row, 5);
    const int actNo = cell ? cell->text().toInt(&ok) : 0;
    // A text such as "0" reads fine but is not positive, so it gives -1, the same as unreadable
    // text.
    return ok && actNo > 0 ? actNo : -1;
}

void TfraCust::btnActAddClick()
{
    OpenAcceptTab(-1, QString(), false);
}

// Turns selectedActNo's three results into a warning to select a row, a load error, or an open
// record tab.
void TfraCust::openSelectedRecord(bool browse)
{
    const int actNo = selectedActNo();
    if (actNo == 0)
        prompter().warn(AcceptRecord::kSelectRow);
    else if (actNo < 0)
        prompter().error(AcceptRecord::kLoadFailed);
    else
        OpenAcceptTab(actNo, QString(), browse);
}

void TfraCust::btnActEditClick()
{
    openSelectedRecord(false);
}

// A double click makes its row current first, so the record opened is the one clicked and opens
// for browsing.
void TfraCust::sgdAcceptDblClick(int row)
{
    // The range check keeps the blank row of an empty list from being selected.
    if (row >= 0 && row < m_acceptActNos.size())
        sgdAccept->setCurrentCell(row, 0);
    openSelectedRecord(true);
}

void TfraCust::btnActDeleteClick()
{
    // Same three results as in openSelectedRecord: 0 warns before any question is asked.
    const int actNo = selectedActNo();
    if (actNo == 0) {
        prompter().warn(AcceptRecord::kSelectRow);
        return;
    }
    if (prompter().confirmDestructive(
            QStringLiteral("選択されている対応履歴を削除してよろしいですか？"),
            PromptButtons::OkCancel) != PromptAnswer::Ok)
        return;
    // A -1 result is reported only after the user has confirmed.
    if (actNo < 0) {
        prompter().error(AcceptRecord::kLoadFailed);
        return;
    }
    AcceptRecord::remove(m_db, actNo);
    // The refresh request carries this customer's key and number and the removed act number.
    TUpTable request = TUpTable::of({0, 2});
    request.custKey = m_frameKey;
    request.custNo = m_custNo;
    request.actNo = actNo;
    Q_EMIT refreshRequested(request);
}

// A double click on a call acts by column: the memo column asks for the memo editor, the number
// column for the phone book, the act column opens or creates a reception record.
void TfraCust::sgdLogDblClick(int row, int column)
{
    writeLog(QStringLiteral("TfrmMain.DBGrid1DblClick"));
    if (!m_logModel->isDataRow(row))
        return;
    const QString logNo = m_logModel->cell(row, CallLog::ColLogNo);
    switch (column) {
    case CallLog::ColMemo:
        Q_EMIT memoRequested(logNo.toInt(), m_logModel->cell(row, CallLog::ColMemo),
                             m_logModel->cell(row, CallLog::ColCustTelNon));
        break;
    case CallLog::ColTelNo:
        Q_EMIT phoneBookRequested(m_logModel->cell(row, CallLog::ColTelNo));
        break;
    case CallLog::ColAct: {
        // The mark opens the call's record; an empty cell a new record for the call.
        if (!gConfig.useAccept)
            break;
        const QString act = m_logModel->cell(row, CallLog::ColAct);
        bool ok = true;
        // An empty act cell gives -1, which opens a new record for this call in edit mode; a
        // number opens that record for browsing.
        const int actNo = act.isEmpty() ? -1 : act.toInt(&ok);
        if (!ok) {
            prompter().error(AcceptRecord::kLoadFailed);
            break;
        }
        // The call's log number goes with the request, so a new record can be tied to the call.
        OpenAcceptTab(actNo, logNo, actNo >= 0);
        break;
    }
    default:
        break;
    }
}

// Only a row whose number cell exists and is not empty asks for the phone book.
void TfraCust::sgdTelsDblClick(int row)
{
    const QTableWidgetItem* i = sgdTels->item(row, 0);
    if (i && !i->text().isEmpty())
        Q_EMIT phoneBookRequested(i->text());
}

// ---------------------------------------------------------------- commands

bool TfraCust::gather(TCust& c)
{
    // The form is read, then checked; on a problem the basic tab comes forward and the focus goes
    // to the telephone field for a telephone problem and to the name field for every other.
    c = collect();
    const CustomerRecord::Problem p = CustomerRecord::validate(c);
    if (!p.ok()) {
        prompter().warn(p.message);
        PageCust->setCurrentIndex(0);
        (p.field == CustomerRecord::Field::Tel ? edtTel : edtCustName)->setFocus();
        return false;
    }
    return true;
}

// Builds a customer from the form as it is, without checks; gather adds the checks and inputs uses
// it for the snapshot.
TCust TfraCust::collect() const
{
    TCust c;
    c.CUST_TEL = edtTel->text();
    // The separator-free numbers are stored alongside the numbers as typed, and the separator-free
    // telephone number becomes the page's key after a save.
    c.CUST_TEL_NON = withoutSeparators(c.CUST_TEL);
    c.CUST_NAME = edtCustName->text();
    c.FAX_NO = edtFax->text();
    c.FAX_NO_NON = withoutSeparators(c.FAX_NO);
    c.CUST_KANA = edtCustKana->text();
    c.ZIP_CD = edtZip->text();
    c.ADDRESS = edtAddress->text();
    c.MAP_URL = edtMapUrl->text();
    c.EMAIL = edtEmail->text();
    c.HP_URL = edtHpUrl->text();
    // With the box clear, BIRTH_DT stays a default QDateTime, which inputs turns into an empty
    // text.
    if (chkCustBirth->isChecked())
        c.BIRTH_DT = QDateTime(dtpCustBirth->date(), QTime(0, 0));
    // An index of -1 (no selection) is stored as 0.
    c.SEX = static_cast<qint16>(std::max(0, cbxSex->currentIndex()));
    c.OTHERS = memOthers->toPlainText();
    // The first staff entry is stored as an empty USERID.
    c.USERID = cbxTantou->currentIndex() > 0 ? cbxTantou->currentData().toString() : QString();
    const auto first = sgdOption10->values();
    const auto second = sgdOption20->values();
    for (size_t k = 0; k < OptionGrid::kRows; ++k) {
        c.OPTION[k] = first[k];
        c.OPTION[k + OptionGrid::kRows] = second[k];
    }
    c.CUST_NO = m_custNo;
    return c;
}

// Lists every value of the form as text, for comparison with the snapshot taken in applyMode.
QStringList TfraCust::inputs() const
{
    const TCust c = collect();
    QStringList out = {c.CUST_TEL,
                       c.FAX_NO,
                       c.CUST_NAME,
                       c.CUST_KANA,
                       c.ZIP_CD,
                       c.ADDRESS,
                       c.MAP_URL,
                       c.EMAIL,
                       c.HP_URL,
                       c.BIRTH_DT.toString(Qt::ISODate),
                       QString::number(c.SEX),
                       c.OTHERS,
                       c.USERID,
                       QString::number(m_pictureChanges)};
    // The 20 options follow the other values in order.
    for (const QString& option : c.OPTION)
        out << option;
    return out;
}

// In browse mode the focus goes to the edit button; in edit mode to an empty telephone field
// first, otherwise to the name.
void TfraCust::focusFirstField()
{
    PageCust->setCurrentIndex(0);
    if (!m_editing)
        btnEdit->setFocus(Qt::OtherFocusReason);
    else if (edtTel->text().trimmed().isEmpty())
        edtTel->setFocus(Qt::OtherFocusReason);
    else
        edtCustName->setFocus(Qt::OtherFocusReason);
}

void TfraCust::btnAddClick()
{
    Q_EMIT openCustomerRequested(QString());
}

// Edit mode starts only when the values now in the form pass CustomerRecord::validate.
void TfraCust::btnEditClick()
{
    TCust c;
    if (gather(c))
        setMode(true);
}

void TfraCust::btnSearchClick()
{
    writeLog(QStringLiteral("TfrmMain.btnSearchClick"));
    Q_EMIT searchRequested();
}

// Checks and saves the form; a duplicate telephone number offers the stored customer instead, and
// a save returns the page to browse mode with its lists rebuilt or a refresh asked for.
void TfraCust::btnOkClick()
{
    // Both option editors close before gather reads the grids.
    sgdOption10->closeEditor();
    sgdOption20->closeEditor();
    TCust c;
    if (!gather(c))
        return;
    const CustomerRecord::SaveResult r = CustomerRecord::save(m_db, c);
    // A duplicate leaves the page in edit mode with nothing written; Yes asks the main window to
    // open the stored customer by its separator-free number.
    if (r == CustomerRecord::SaveResult::Duplicate) {
        const PromptAnswer a = prompter().confirm(
            QStringLiteral("既に同じ代表電話番号が存在するため登録できません。\r\n登録済みの顧"
                           "客情報を開いて確認しますか？"),
            PromptButtons::YesNo, PromptIcon::Warning);
        if (a == PromptAnswer::Yes)
            Q_EMIT openCustomerRequested(c.CUST_TEL_NON);
        return;
    }
    // The number is read back from c after the save, and the new key is the separator-free
    // telephone number.
    m_custNo = c.CUST_NO;
    m_frameKey = c.CUST_TEL_NON;
    // The picture is written after the save because it is stored under the customer number.
    m_db.SaveImageToBlob(QStringLiteral("CUSTOMER"), QStringLiteral("AVATER"),
                         QStringLiteral("CUST_NO"), QString::number(m_custNo), m_picture);
    pnlTelsKey->setText(m_frameKey);
    setMode(false);
    Q_EMIT customerSaved(c.CUST_TEL_NON, c.CUST_NAME);
    // When syncing the phone book reports true, the page asks for a refresh instead of rebuilding
    // its own lists.
    if (CustomerRecord::syncPhoneBook(m_db, c))
        Q_EMIT refreshRequested(TUpTable::of({1}));
    else {
        // The key may be new: the page's own lists follow it.
        MakeTelsGrid();
        MakeLogGrid();
        if (gConfig.useAccept)
            MakeAcceptGrid();
    }
}

// Returns the form to the stored data, or for a customer never saved, reloads the opening key and
// closes the page.
void TfraCust::btnCancelClick()
{
    if (hasUnsavedChanges() &&
        prompter().confirmDestructive(kRevertQuestion, PromptButtons::YesNo, PromptIcon::Warning) !=
            PromptAnswer::Yes)
        return;
    sgdOption10->closeEditor();
    sgdOption20->closeEditor();
    // Load takes the key by reference and copies it first, since clearForm would empty m_frameKey
    // under it.
    Load(m_custNo == -1 ? m_key : m_frameKey);
    // m_custNo is read after Load: a page still without a stored customer asks to close.
    if (m_custNo == -1)
        Q_EMIT closeRequested();
}

// Removes a stored customer after a Yes answer and asks to close the page.
void TfraCust::btnDeleteClick()
{
    if (m_custNo == -1)
        return;
    if (prompter().confirmDestructive(QStringLiteral("このデータを削除してもよろしいですか？"),
                                      PromptButtons::YesNo,
                                      PromptIcon::Question) != PromptAnswer::Yes)
        return;
    CustomerRecord::remove(m_db, m_custNo);
    // Reset before the close request, so the page no longer holds the removed number.
    m_custNo = -1;
    Q_EMIT closeRequested();
}

// Loads a picture file chosen by the user into the page; it is written to the database only on
// save.
void TfraCust::btnAvaterClick()
{
    writeLog(QStringLiteral("TfraCust.btnAvaterClick"));
    const QString path = prompter().chooseOpenFile(
        QStringLiteral("画像を開く"), QDir::homePath(),
        QStringLiteral(
            "画像ファイル (*.jpg;*.jpeg;*.bmp;*.png)|*.jpg;*.jpeg;*.JPG;*.JPEG;*.bmp;*.BMP;"
            "*.png;*.PNG|JPEG イメージファイル (*.jpg)|*.jpg;*.jpeg;*.JPG;*.JPEG|ビットマ"
            "ップ (*.bmp)|*.bmp;*.BMP|PNG イメージファイル (*.png)|*.png;*.PNG"));
    // An empty path means the user cancelled the choice.
    if (path.isEmpty())
        return;
    const Picture p = Picture::fromImageFile(path);
    if (p.isNull()) {
        prompter().warn(QStringLiteral("画像を読み込めませんでした。JPEG、ビットマップ、PNG の"
                                       "画像ファイルを選んでください。\r\n") +
                        QDir::toNativeSeparators(path));
        return;
    }
    m_picture = p;
    // The counter is part of inputs, so a new picture makes the form differ from its snapshot.
    ++m_pictureChanges;
    showPicture();
}

// The stretch setting is shared by all pages through gConfig and written to the settings at once.
void TfraCust::btnAvaterStrechClick()
{
    gConfig.imageStretch = btnAvaterStrech->isChecked();
    writeSetting(QStringLiteral("CUST_INFO"), QStringLiteral("IMAGE_STRETCH"),
                 gConfig.imageStretch ? QStringLiteral("1") : QStringLiteral("0"));
    showPicture();
}

// Replaces the address with whatever GetZipAddress returns for the typed code.
void TfraCust::fillAddressFromZip()
{
    edtAddress->setText(m_db.GetZipAddress(edtZip->text()));
}

// A blank or all-space zip code does nothing.
void TfraCust::btnZipSearchClick()
{
    if (!edtZip->text().trimmed().isEmpty())
        fillAddressFromZip();
}

bool TfraCust::openUrl(const QUrl& url)
{
    return ShellOpen::openUrl(url);
}

// Opens the map: the typed map URL first, otherwise a search for the address, otherwise a warning.
void TfraCust::BtnMapUrlClick()
{
    writeLog(QStringLiteral("TfrmMain.BtnMapUrlClick"));
    QUrl url;
    // fromUserInput accepts an address without a scheme.
    if (!edtMapUrl->text().trimmed().isEmpty())
        url = QUrl::fromUserInput(edtMapUrl->text().trimmed());
    else if (!edtAddress->text().trimmed().isEmpty())
        url = QUrl(CustomerRecord::mapSearchUrl(edtAddress->text().trimmed()));
    else {
        prompter().warn(QStringLiteral("地図URLを入力してください。"));
        // In browse mode the field is disabled, so the focus is left where it is.
        if (edtMapUrl->isEnabled())
            edtMapUrl->setFocus();
        return;
    }
    if (!openUrl(url))
        prompter().warn(QStringLiteral("ブラウザの起動に失敗しました。"));
}

void TfraCust::BtnHpUrlClick()
{
    writeLog(QStringLiteral("TfrmMain.BtnHpUrlClick"));
    if (edtHpUrl->text().trimmed().isEmpty()) {
        prompter().warn(QStringLiteral("ホームページを入力してください。"));
        return;
    }
    if (!openUrl(QUrl::fromUserInput(edtHpUrl->text().trimmed())))
        prompter().warn(QStringLiteral("ブラウザの起動に失敗しました。"));
}

// Opens the mail program on the typed address; an empty field gives the bare URL "mailto:".
void TfraCust::BtnEmailClick()
{
    // The address is trimmed before being added to the scheme.
    const QUrl url(QStringLiteral("mailto:") + edtEmail->text().trimmed());
    if (!openUrl(url)) {
        writeLog(QStringLiteral("TfraClientInfo.btnClientEmailClick RetVal=0"));
        prompter().warn(QStringLiteral("メーラーの起動に失敗しました。"));
    }
}

// Watches the birthday picker for focus changes and the basic line edits for Enter, which moves to
// the next input.
bool TfraCust::eventFilter(QObject* watched, QEvent* event)
{
    // The picker's events go on to the default handling, so the focus changes still reach it.
    if (watched == dtpCustBirth) {
        birthPickerEvent(event);
        // Returning the base result lets the picker receive the event itself.
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter fills the address from the zip code only when lookup is available, a code is
            // typed and the address is still empty, so a typed address is never overwritten.
            if (zipLookupAvailable && !edtZip->text().trimmed().isEmpty() &&
                edtAddress->text().isEmpty())
                fillAddressFromZip();
            focusNextChild();
            // The key is consumed, so the line edit does not receive the Enter that moved the
            // focus.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
