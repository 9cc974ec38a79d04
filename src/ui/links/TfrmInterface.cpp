/*
 * Maintains the INTERFACE rows one at a time in a form with three states: Browse, Insert and Edit.
 * The table object holds the rows and a current position. dsMstDataChange copies the current row
 * into the fields, ChangeSatet then enables and colours the fields by type and by the close check
 * box, and SetButton switches the buttons by m_state. Add and Edit leave Browse. OK writes
 * rowFromFields through insert or update and returns to Browse only when the write succeeds.
 * Cancel and close return to Browse and show the stored row again. SetButton follows every change
 * of m_state.
 */
#include "ui/links/TfrmInterface.h"

#include "app/AppException.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "records/SearchDefinition.h"
#include "ui/common/FieldLimit.h"
#include "ui/common/HelpLink.h"
#include "ui/common/InputModes.h"
#include "ui/devices/EnterFocusFilter.h"
#include "ui/phonebook/TfrmSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// ChangeSatet switches the start label between these two texts; the end label keeps kEndReq.
const QString kStartReqUser = QStringLiteral("開始リクエスト =  WM_USER + ");
const QString kStartReqCopy = QStringLiteral("開始リクエスト =  WM_COPYDATA");
const QString kEndReq = QStringLiteral("終了リクエスト =  WM_USER + ");

// Check boxes are stored as the text "1" or "0", the same values showRow compares against.
QString flag(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// build must run before refresh and dsMstDataChange, because those two fill the widgets that build
// creates.
TfrmInterface::TfrmInterface(TdmCmn& db, QWidget* parent) : QDialog(parent), m_db(db), m_table(db)
{
    HelpLink::attach(this, QStringLiteral("links.html"));
    setObjectName(QStringLiteral("frmInterface"));
    setWindowTitle(QStringLiteral("外部接続登録"));
    build();
    m_table.refresh();
    dsMstDataChange();
}

void TfrmInterface::build()
{
    const QString kTable = QStringLiteral("INTERFACE");
    auto* v = new QVBoxLayout(this);
    pnlFields = new QWidget(this);
    auto* g = new QGridLayout(pnlFields);
    g->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Each labelled field takes the next grid row, with the caption in column 0 and the field in
    // column 1; the check boxes below have no label and use column 1 only.
    const auto labelled = [&](const QString& caption, QWidget* field) {
        g->addWidget(new QLabel(caption, pnlFields), row, 0);
        g->addWidget(field, row++, 1);
    };
    edtIFNo = new QLineEdit(pnlFields);
    // Only 0 up to the largest 32-bit int is accepted, matching the int the link menu reads from
    // IF_NO.
    edtIFNo->setValidator(new QIntValidator(0, 2147483647, edtIFNo));
    edtIFNo->setMaximumWidth(80);
    labelled(QStringLiteral("外部接続番号"), edtIFNo);
    edtIFName = new QLineEdit(pnlFields);
    FieldLimit::apply(edtIFName, m_db, kTable, QStringLiteral("IF_NAME"),
                      QStringLiteral("外部接続名"), 64);
    labelled(QStringLiteral("外部接続名"), edtIFName);
    IFType = new QComboBox(pnlFields);
    // These texts are the IF_TYPE values that showRow looks up with findText and that ChangeSatet
    // compares against.
    IFType->addItems({QStringLiteral("EXE"), QStringLiteral("TXT"), QStringLiteral("URL")});
    IFType->setMaximumWidth(80);
    labelled(QStringLiteral("外部接続タイプ"), IFType);
    edtKidoPrg = new QLineEdit(pnlFields);
    FieldLimit::apply(edtKidoPrg, m_db, kTable, QStringLiteral("EXEC_PATH"),
                      QStringLiteral("起動プログラム"), 128);
    labelled(QStringLiteral("起動プログラム"), edtKidoPrg);
    edtKidoCmnd = new QLineEdit(pnlFields);
    FieldLimit::apply(edtKidoCmnd, m_db, kTable, QStringLiteral("COMMAND"),
                      QStringLiteral("起動ＵＲＬ/引数"), 128);
    labelled(QStringLiteral("起動ＵＲＬ/引数"), edtKidoCmnd);
    edtTextOutPath = new QLineEdit(pnlFields);
    FieldLimit::apply(edtTextOutPath, m_db, kTable, QStringLiteral("TEXT_PATH"),
                      QStringLiteral("テキスト出力先"), 128);
    labelled(QStringLiteral("テキスト出力先"), edtTextOutPath);
    cbxTextPort = new QCheckBox(
        QStringLiteral("ファイル名にポート番号付与（但し、手動連携時は0を付与）"), pnlFields);
    g->addWidget(cbxTextPort, row++, 1);
    cbxTextDt = new QCheckBox(QStringLiteral("ファイル名に日時を付与"), pnlFields);
    g->addWidget(cbxTextDt, row++, 1);
    edtWinCap = new QLineEdit(pnlFields);
    FieldLimit::apply(edtWinCap, m_db, kTable, QStringLiteral("CAPTION"),
                      QStringLiteral("起動キャプション"), 128);
    labelled(QStringLiteral("起動キャプション"), edtWinCap);
    chkClose = new QCheckBox(QStringLiteral("既にプログラム起動時は終了して再起動する"), pnlFields);
    g->addWidget(chkClose, row++, 1);
    lblSendMsg = new QLabel(QStringLiteral("既にプログラム起動時の送信メッセージ"), pnlFields);
    // The send-message caption spans both columns as a heading for the two request fields.
    g->addWidget(lblSendMsg, row++, 0, 1, 2);
    auto* reqs = new QGridLayout;
    lblStartReq = new QLabel(kStartReqUser, pnlFields);
    edtStartReq = new QLineEdit(pnlFields);
    lblEndReq = new QLabel(kEndReq, pnlFields);
    edtEndReq = new QLineEdit(pnlFields);
    for (QLineEdit* e : {edtStartReq, edtEndReq}) {
        // The offset above WM_USER (1024) within the 32 bits of a message number.
        e->setValidator(new QIntValidator(0, 2147483647, e));
        e->setMaximumWidth(80);
    }
    reqs->addWidget(lblStartReq, 0, 0);
    reqs->addWidget(edtStartReq, 0, 1);
    reqs->addWidget(lblEndReq, 1, 0);
    reqs->addWidget(edtEndReq, 1, 1);
    reqs->setColumnStretch(2, 1);
    g->addLayout(reqs, row++, 1);
    g->setColumnStretch(1, 1);
    v->addWidget(pnlFields);

    // The number, program, command and output-path fields get input mode Off, while the name and
    // the caption get Hiragana, all under the configured kana type.
    const int kana = gConfig.kanaType;
    for (QWidget* off : {static_cast<QWidget*>(edtIFNo), static_cast<QWidget*>(edtKidoPrg),
                         static_cast<QWidget*>(edtKidoCmnd), static_cast<QWidget*>(edtTextOutPath)})
        applyInputMode(off, SearchInput::Off, kana);
    applyInputMode(edtIFName, SearchInput::Hiragana, kana);
    applyInputMode(edtWinCap, SearchInput::Hiragana, kana);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        // With autoDefault off, no button becomes the dialog's default when focus lands on it.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnAdd = button(QStringLiteral("追加(&A)"));
    btnEdit = button(QStringLiteral("編集(&E)"));
    btnDelete = button(QStringLiteral("削除(&D)"));
    buttons->addSpacing(8);
    btnFirst = button(QStringLiteral("|◀"));
    btnPrior = button(QStringLiteral("◀"));
    btnNext = button(QStringLiteral("▶"));
    btnLast = button(QStringLiteral("▶|"));
    for (QPushButton* b : {btnFirst, btnPrior, btnNext, btnLast})
        b->setFixedWidth(34);
    btnFirst->setToolTip(QStringLiteral("先頭"));
    btnPrior->setToolTip(QStringLiteral("前へ"));
    btnNext->setToolTip(QStringLiteral("次へ"));
    btnLast->setToolTip(QStringLiteral("最後"));
    buttons->addSpacing(8);
    btnSearch = button(QStringLiteral("検索(&S)"));
    buttons->addStretch();
    btnOk = button(QStringLiteral("OK(&O)"));
    btnCancel = button(QStringLiteral("取消(&C)"));
    btnClose = button(QStringLiteral("閉じる(&X)"));
    v->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnFirst, &QPushButton::clicked, this, [this] { navigate(0); });
    // Prior stops at 0; Next passes current + 1 and Last passes count - 1 (which is -1 on an empty
    // table) unchanged to navigate.
    connect(btnPrior, &QPushButton::clicked, this,
            [this] { navigate(std::max(0, m_table.current() - 1)); });
    connect(btnNext, &QPushButton::clicked, this, [this] { navigate(m_table.current() + 1); });
    connect(btnLast, &QPushButton::clicked, this, [this] { navigate(m_table.count() - 1); });
    // Both change signals redo the field states; showRow blocks them while it fills the fields.
    connect(IFType, &QComboBox::currentIndexChanged, this, [this] { IFTypeChange(); });
    connect(chkClose, &QCheckBox::toggled, this, [this] { chkCloseClick(); });
    EnterFocusFilter::install(this);
    resize(560, sizeHint().height());
}

void TfrmInterface::showEvent(QShowEvent* event)
{
    writeLog(QStringLiteral("TfrmInterface.FormShow"));
    // Each showing starts in Browse, whatever state the dialog was left in.
    m_state = State::Browse;
    SetButton();
    ChangeSatet();
    QDialog::showEvent(event);
}

void TfrmInterface::SetButton()
{
    writeLog(QStringLiteral("TfrmInterface.SetButton"));
    const bool edit = editing();
    // While browsing, the whole field panel is disabled, so the fields only display. The number is
    // editable only while adding, so Edit cannot change an existing row's key.
    pnlFields->setEnabled(edit);
    edtIFNo->setEnabled(adding());
    for (QPushButton* b :
         {btnAdd, btnEdit, btnFirst, btnPrior, btnNext, btnLast, btnSearch, btnClose})
        b->setEnabled(!edit);
    // Delete also needs a row to remove.
    btnDelete->setEnabled(!edit && !m_table.isEmpty());
    btnOk->setEnabled(edit);
    btnCancel->setEnabled(edit);
}

void TfrmInterface::showRow(const InterfaceRow* row)
{
    // A null row shows a default-constructed row, which clears the fields for Add.
    const InterfaceRow empty;
    const InterfaceRow& r = row ? *row : empty;
    // The blockers keep IFTypeChange and chkCloseClick from running ChangeSatet on half-filled
    // fields; the callers run it once afterwards.
    const QSignalBlocker typeBlock(IFType);
    const QSignalBlocker closeBlock(chkClose);
    edtIFNo->setText(r.IF_NO);
    edtIFName->setText(r.link.IF_NAME);
    // A type that is none of the three items gives index -1 and an empty combo text, which
    // ChangeSatet then treats as neither EXE nor TXT.
    IFType->setCurrentIndex(IFType->findText(r.link.IF_TYPE));
    edtKidoPrg->setText(r.link.EXEC_PATH);
    edtKidoCmnd->setText(r.link.COMMAND);
    edtTextOutPath->setText(r.link.TEXT_PATH);
    edtWinCap->setText(r.link.CAPTION);
    // When adding, the request fields start blank instead of "0".
    edtStartReq->setText(row ? QString::number(r.link.START_REQ) : QString());
    edtEndReq->setText(row ? QString::number(r.link.END_REQ) : QString());
    chkClose->setChecked(r.link.EVERY_CLOSE == QLatin1String("1"));
    cbxTextPort->setChecked(r.link.TEXT_PORT == QLatin1String("1"));
    cbxTextDt->setChecked(r.link.TEXT_DT == QLatin1String("1"));
}

void TfrmInterface::dsMstDataChange()
{
    writeLog(QStringLiteral("TfrmInterface.dsMstDataChange"));
    showRow(m_table.currentRow());
    ChangeSatet();
}

InterfaceRow TfrmInterface::rowFromFields() const
{
    InterfaceRow r;
    // The number is trimmed before it becomes the key passed to insert or update.
    r.IF_NO = edtIFNo->text().trimmed();
    TInterface& l = r.link;
    l.IF_NAME = edtIFName->text();
    l.IF_TYPE = IFType->currentText();
    l.EXEC_PATH = edtKidoPrg->text();
    l.COMMAND = edtKidoCmnd->text();
    l.TEXT_PATH = edtTextOutPath->text();
    l.CAPTION = edtWinCap->text();
    // An empty request field reads as 0.
    l.START_REQ = edtStartReq->text().toInt();
    l.END_REQ = edtEndReq->text().toInt();
    l.EVERY_CLOSE = flag(chkClose);
    l.TEXT_PORT = flag(cbxTextPort);
    l.TEXT_DT = flag(cbxTextDt);
    return r;
}

void TfrmInterface::paint(QWidget* field, bool enabledByType)
{
    // Browse: the tooltip colour; editing: the window colour; off for this type: button face.
    const QPalette::ColorRole role =
        !enabledByType ? QPalette::Button : (editing() ? QPalette::Base : QPalette::ToolTipBase);
    QPalette p = field->palette();
    // The colour comes from the dialog's active palette and is set in all three groups, so a
    // disabled field keeps it instead of the style's disabled colour.
    const QColor c = palette().color(QPalette::Active, role);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, c);
    field->setPalette(p);
    field->setEnabled(enabledByType);
}

void TfrmInterface::ChangeSatet()
{
    writeLog(QStringLiteral("TfrmInterface.ChangeSatet"));
    const QString type = IFType->currentText();
    const bool exe = type == QLatin1String("EXE");
    const bool txt = type == QLatin1String("TXT");
    const bool running = exe || txt; // a running program can be found and told
    const bool closes = chkClose->isChecked();

    paint(edtIFNo, true);
    // paint has just enabled the number field; this turns it off again except in Insert.
    edtIFNo->setEnabled(adding());
    paint(edtIFName, true);
    paint(edtKidoPrg, true);
    paint(edtKidoCmnd, true);
    paint(edtTextOutPath, txt);
    paint(edtWinCap, running);
    chkClose->setEnabled(running);
    cbxTextPort->setEnabled(txt);
    cbxTextDt->setEnabled(txt);

    // For EXE the start value is hidden; its label reads WM_COPYDATA while close is unchecked and
    // the WM_USER text otherwise. Example: TXT with close unchecked leaves both request fields and
    // their labels active. Checking close greys all of them. URL makes running false, which turns
    // off the caption, the close box and both requests.
    edtStartReq->setVisible(!exe);
    lblStartReq->setText(exe && !closes ? kStartReqCopy : kStartReqUser);
    paint(edtStartReq, txt && !closes);
    paint(edtEndReq, running && !closes);
    lblSendMsg->setEnabled(running && !closes);
    lblStartReq->setEnabled(running && !closes);
    lblEndReq->setEnabled(running && !closes);
}

void TfrmInterface::IFTypeChange()
{
    writeLog(QStringLiteral("TfrmInterface.IFTypeChange"));
    ChangeSatet();
}

void TfrmInterface::chkCloseClick()
{
    writeLog(QStringLiteral("TfrmInterface.chkCloseClick"));
    ChangeSatet();
}

void TfrmInterface::navigate(int index)
{
    // Navigation is ignored while editing, so the typed fields are not replaced.
    if (editing())
        return;
    m_table.setCurrent(index);
    dsMstDataChange();
    SetButton();
}

void TfrmInterface::btnAddClick()
{
    writeLog(QStringLiteral("TfrmInterface.btnAddClick"));
    if (editing())
        return;
    m_state = State::Insert;
    showRow(nullptr);
    SetButton();
    ChangeSatet();
    edtIFNo->setFocus();
}

void TfrmInterface::btnEditClick()
{
    writeLog(QStringLiteral("TfrmInterface.btnEditClick"));
    // Edit needs a current row to work on.
    if (editing() || !m_table.currentRow())
        return;
    m_state = State::Edit;
    SetButton();
    ChangeSatet();
    edtIFName->setFocus();
}

void TfrmInterface::btnDeleteClick()
{
    writeLog(QStringLiteral("TfrmInterface.btnDeleteClick"));
    const InterfaceRow* row = m_table.currentRow();
    // Nothing is removed without a current row and a Yes answer.
    if (row && prompter().confirmDestructive(
                   QStringLiteral("このデータを削除してもよろしいですか？")) == PromptAnswer::Yes) {
        try {
            m_table.remove(row->IF_NO);
        } catch (const std::exception& e) {
            // A failed removal is reported, and the form still shows the current row again.
            handleAppException(e);
        }
        dsMstDataChange();
    }
    // The form returns to Browse whether or not anything was deleted.
    m_state = State::Browse;
    SetButton();
}

void TfrmInterface::btnOkClick()
{
    writeLog(QStringLiteral("TfrmInterface.btnOkClick"));
    if (!editing())
        return;
    const InterfaceRow row = rowFromFields();
    try {
        // adding() chooses insert for Add and update for Edit.
        if (adding())
            m_table.insert(row);
        else
            m_table.update(row);
    } catch (const std::exception& e) {
        // The database refused the row: its message, and the row stays as typed.
        handleAppException(e);
        return;
    }
    m_state = State::Browse;
    dsMstDataChange();
    SetButton();
}

void TfrmInterface::btnCancelClick()
{
    writeLog(QStringLiteral("TfrmInterface.btnCancelClick"));
    m_state = State::Browse;
    dsMstDataChange();
    SetButton();
}

void TfrmInterface::btnSearchClick()
{
    writeLog(QStringLiteral("TfrmInterface.btnSearchClick"));
    TfrmSearch search(SearchDefinition::kInterfaces, m_db, this);
    if (search.exec() != QDialog::Accepted)
        return;
    // The first column of the chosen search row is taken as the IF_NO; an empty value leaves the
    // form unchanged.
    const QString ifNo = search.currentRow().value(0);
    if (ifNo.isEmpty())
        return;
    if (!m_table.locate(ifNo)) {
        m_table.refresh(); // a row another workstation added meanwhile
        m_table.locate(ifNo);
    }
    dsMstDataChange();
    SetButton();
}

void TfrmInterface::btnCloseClick()
{
    writeLog(QStringLiteral("TfrmInterface.btnCloseClick"));
    reject();
}

void TfrmInterface::reject()
{
    // Escape, the title bar's close and the close button: the same question while editing
    // (QDialog's close event ends here too and keeps the window when it stays visible).
    writeLog(QStringLiteral("TfrmInterface.FormClose"));
    if (editing()) {
        // Any answer but Yes keeps the dialog open with the edits in place.
        if (prompter().confirmDestructive(
                QStringLiteral("データが編集状態です。キャンセルして画面を閉じても"
                               "よろしいですか？")) != PromptAnswer::Yes)
            return;
        // Cancel first restores Browse and the stored row, and then the dialog closes.
        btnCancelClick();
    }
    QDialog::reject();
}
