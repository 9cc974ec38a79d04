/*
 * Shows and edits the phone book entry of one number in three modes: View, Edit and Add. build
 * creates the fields and buttons, and SetButton sets which of them are enabled for the current
 * mode. Add and Edit keep the values on screen in m_savedTels so that Cancel can restore them. OK
 * cleans and checks the entry through PhoneBook, may offer to register the number as a customer,
 * then saves and returns to View. SearchShowModal loads a number, runs the dialog modally and
 * reports the fields as they were at close, and whether anything was written.
 */
#include "ui/phonebook/TfrmTels.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/Speaker.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "records/PhoneBook.h"
#include "records/SearchDefinition.h"
#include "ui/common/FieldLimit.h"
#include "ui/common/HelpLink.h"
#include "ui/common/InputModes.h"
#include "ui/common/ReadingCapture.h"
#include "ui/devices/EnterFocusFilter.h"
#include "ui/phonebook/TfrmSearch.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTels::TfrmTels(TdmCmn& db, Speaker& speaker, QWidget* parent)
    : QDialog(parent), m_db(db), m_speaker(speaker)
{
    HelpLink::attach(this, QStringLiteral("customers.html"));
    build();
    // SetButton enables and paints the widgets that build creates, so it must run after build.
    SetButton(Mode::View);
}

TfrmTels::~TfrmTels() = default;

int TfrmTels::speechForm(int kanaType)
{
    // Maps KANA_TYPE 2 to 0 and passes every other value through unchanged. For example, 1 gives 1
    // and 2 gives 0.
    return kanaType == 2 ? 0 : kanaType;
}

void TfrmTels::build()
{
    setWindowTitle(QStringLiteral("電話帳登録"));
    auto* v = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const auto label = [this](const QString& text) { return new QLabel(text, this); };
    edtTel = new QLineEdit(this);
    edtCustTel = new QLineEdit(this);
    btnCustTel = new QPushButton(QStringLiteral("顧客情報に関連付けする..."), this);
    edtCaller = new QLineEdit(this);
    edtReadName = new QLineEdit(this);
    btnReadTest = new QPushButton(QStringLiteral("テスト"), this);
    const QString table = QStringLiteral("TELS");
    // Each field is limited against its column in TELS, with its label and a number: 40 for the
    // two phone numbers and 100 for the name and the reading.
    FieldLimit::apply(edtTel, m_db, table, QStringLiteral("TEL_NO"), QStringLiteral("電話番号"),
                      40);
    FieldLimit::apply(edtCustTel, m_db, table, QStringLiteral("CUST_TEL_NON"),
                      QStringLiteral("代表電話番号"), 40);
    FieldLimit::apply(edtCaller, m_db, table, QStringLiteral("CALLER"), QStringLiteral("名前"),
                      100);
    FieldLimit::apply(edtReadName, m_db, table, QStringLiteral("READ_NAME"),
                      QStringLiteral("音声読上名"), 100);
    edtTel->setMinimumWidth(150);
    grid->addWidget(label(QStringLiteral("電話番号")), 0, 0);
    grid->addWidget(edtTel, 0, 1);
    grid->addWidget(label(QStringLiteral("代表電話番号")), 1, 0);
    grid->addWidget(edtCustTel, 1, 1);
    grid->addWidget(btnCustTel, 1, 2);
    grid->addWidget(label(QStringLiteral("名前")), 2, 0);
    grid->addWidget(edtCaller, 2, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("音声読上名")), 3, 0);
    grid->addWidget(edtReadName, 3, 1);
    grid->addWidget(btnReadTest, 3, 2);
    auto* note = label(QStringLiteral("※ひらがなと全角カナしか音声対応していません。"));
    grid->addWidget(note, 4, 1, 1, 2);
    // Only the field column stretches, so the labels and the side buttons keep their natural width
    // when the dialog grows.
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString& text) {
        auto* b = new QPushButton(text, this);
        // No button of the row becomes the default when focused, so pressing Enter in a field does
        // not press a button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnAdd = button(QStringLiteral("追加(&A)"));
    btnEdit = button(QStringLiteral("編集(&E)"));
    btnDelete = button(QStringLiteral("削除(&D)"));
    btnSearch = button(QStringLiteral("検索(&S)"));
    buttons->addSpacing(12);
    btnOk = button(QStringLiteral("OK(&O)"));
    btnCancel = button(QStringLiteral("取消(&C)"));
    btnClose = button(QStringLiteral("閉じる(&X)"));
    btnCustTel->setAutoDefault(false);
    btnReadTest->setAutoDefault(false);
    v->addLayout(buttons);

    // The phone numbers get input mode Off, and the name and reading get Hiragana, each with the
    // configured kana type.
    applyInputMode(edtTel, SearchInput::Off, gConfig.kanaType);
    applyInputMode(edtCustTel, SearchInput::Off, gConfig.kanaType);
    applyInputMode(edtCaller, SearchInput::Hiragana, gConfig.kanaType);
    applyInputMode(edtReadName, SearchInput::Hiragana, gConfig.kanaType);
    // The customer link button belongs to the program's own customers.
    btnCustTel->setVisible(!gConfig.custDbLink);
    readingCapture = new ReadingCapture(edtCaller, edtReadName, speechForm(gConfig.kanaType));

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnCustTel, &QPushButton::clicked, this, [this] { btnCustTelClick(); });
    connect(btnReadTest, &QPushButton::clicked, this, [this] { btnReadTestClick(); });
    // SetButton only looks at the number, name and reading when it decides Edit and Delete. So in
    // View, a change to any of these three, such as a search filling them, re-runs it. The
    // representative number is not watched.
    for (QLineEdit* e : {edtTel, edtCaller, edtReadName})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (m_mode == Mode::View)
                SetButton(Mode::View);
        });
    EnterFocusFilter::install(this);
}

TfrmTels::Outcome TfrmTels::SearchShowModal(const QString& telNo)
{
    writeLog(QStringLiteral("TfrmTels.SearchShowModal"));
    // The flag is reset for each showing, so Outcome reports only the writes made during this
    // call.
    m_dataChanged = false;
    TTels t;
    // When the number has no entry, t is replaced by an empty TTels and all four fields come up
    // blank.
    if (!m_db.GetTels(telNo, t))
        t = TTels();
    showTels(t);
    SetButton(Mode::View);
    Outcome out;
    out.result = exec();
    // The outcome is read from the fields after exec returns, so it holds what was on screen at
    // close, whether it was saved or not.
    out.tels = shown();
    out.dataChanged = m_dataChanged;
    return out;
}

void TfrmTels::showEvent(QShowEvent* event)
{
    writeLog(QStringLiteral("TfrmTels.FormShow"));
    QDialog::showEvent(event);
}

TTels TfrmTels::shown() const
{
    return {edtTel->text(), edtCustTel->text(), edtCaller->text(), edtReadName->text()};
}

void TfrmTels::showTels(const TTels& t)
{
    edtTel->setText(t.TEL_NO);
    edtCustTel->setText(t.CUST_TEL_NON);
    edtCaller->setText(t.CALLER);
    edtReadName->setText(t.READ_NAME);
}

void TfrmTels::paintField(QLineEdit* field, bool enabled)
{
    field->setEnabled(enabled);
    QPalette p = field->palette();
    // An enabled field takes the dialog's normal Base colour. A disabled field takes the
    // ToolTipBase colour, both directly and through the Disabled colour group.
    p.setColor(QPalette::Base, palette().color(enabled ? QPalette::Base : QPalette::ToolTipBase));
    p.setColor(QPalette::Disabled, QPalette::Base, palette().color(QPalette::ToolTipBase));
    field->setPalette(p);
}

void TfrmTels::SetButton(Mode mode)
{
    writeLog(QStringLiteral("TfrmTels.SetButton"));
    m_mode = mode;
    const bool view = mode == Mode::View;
    // The number can be typed only while adding. In Edit, the representative number, name and
    // reading open, but the number stays as loaded.
    paintField(edtTel, mode == Mode::Add);
    for (QLineEdit* e : {edtCustTel, edtCaller, edtReadName})
        paintField(e, !view);
    btnCustTel->setEnabled(!view);
    btnAdd->setEnabled(view);
    // Edit needs a number. Delete needs any one of number, name or reading; for example, an entry
    // with only a name still enables Delete.
    btnEdit->setEnabled(view && !edtTel->text().isEmpty());
    btnDelete->setEnabled(view && (!edtTel->text().isEmpty() || !edtCaller->text().isEmpty() ||
                                   !edtReadName->text().isEmpty()));
    btnSearch->setEnabled(view);
    // OK and Cancel are enabled exactly when not in View, and Close only in View. reject relies on
    // this and treats an enabled OK as "editing".
    btnOk->setEnabled(!view);
    btnCancel->setEnabled(!view);
    btnClose->setEnabled(view);
}

void TfrmTels::btnAddClick()
{
    writeLog(QStringLiteral("TfrmTels.btnAddClick"));
    // The entry on screen is saved before the fields are emptied, so that Cancel can bring it
    // back.
    m_savedTels = shown();
    SetButton(Mode::Add);
    showTels(TTels());
    edtTel->setFocus();
}

void TfrmTels::btnEditClick()
{
    writeLog(QStringLiteral("TfrmTels.btnEditClick"));
    SetButton(Mode::Edit);
    m_savedTels = shown();
    edtCustTel->setFocus();
}

void TfrmTels::btnCancelClick()
{
    writeLog(QStringLiteral("TfrmTels.btnCancelClick"));
    // Restores the values saved by Add or Edit, then returns to View.
    showTels(m_savedTels);
    SetButton(Mode::View);
}

void TfrmTels::btnDeleteClick()
{
    writeLog(QStringLiteral("TfrmTels.btnDeleteClick"));
    // Deletes only on Yes. The row is removed by its TEL_NO, which is passed through QuoteSql, and
    // the fields are emptied. SetButton runs either way, and with empty fields it disables Edit
    // and Delete.
    if (prompter().confirmDestructive(QStringLiteral("このデータを削除してもよろしいですか？")) ==
        PromptAnswer::Yes) {
        m_dataChanged = true;
        m_db.DeleteRecords(QStringLiteral("TELS"), QStringLiteral("TEL_NO"),
                           QuoteSql(edtTel->text()));
        showTels(TTels());
    }
    SetButton(Mode::View);
}

void TfrmTels::btnOkClick()
{
    writeLog(QStringLiteral("TfrmTels.btnOkClick"));
    // The cleaned entry is checked first. A non-empty refusal stops the save with the dialog still
    // in its mode, and moves the focus to the number when adding, or to the name otherwise.
    TTels entry = PhoneBook::cleaned(shown());
    if (const QString why = PhoneBook::refusal(entry); !why.isEmpty()) {
        prompter().warn(why);
        (m_mode == Mode::Add ? edtTel : edtCaller)->setFocus();
        return;
    }
    // The offer is made only when PhoneBook allows it and no customer exists for this number.
    // Cancel abandons the whole save. No saves only the phone book entry. Yes inserts the customer
    // first, links the entry to it and emits customerRegistered with TEL_NO.
    if (PhoneBook::mayOfferCustomer(entry, gConfig) &&
        !PhoneBook::customerExists(m_db, gConfig, entry.TEL_NO)) {
        const PromptAnswer a =
            prompter().confirm(QStringLiteral("この電話帳データを顧客情報にも登録しますか？"),
                               PromptButtons::YesNoCancel);
        if (a == PromptAnswer::Cancel)
            return;
        if (a == PromptAnswer::Yes) {
            const TCust customer = PhoneBook::customerFor(entry);
            m_db.InsertCustData(customer);
            // The entry belongs to the customer it made: its calls are the customer's.
            entry.CUST_TEL_NON = customer.CUST_TEL_NON;
            Q_EMIT customerRegistered(entry.TEL_NO);
        }
    }
    // The fields then show the cleaned entry as saved, not the text as typed.
    m_dataChanged = true;
    PhoneBook::save(m_db, entry);
    showTels(entry);
    SetButton(Mode::View);
}

void TfrmTels::btnSearchClick()
{
    writeLog(QStringLiteral("TfrmTels.btnSearchClick"));
    TfrmSearch search(SearchDefinition::kPhoneBook, m_db, this);
    if (search.exec() != QDialog::Accepted)
        return;
    const QStringList row = search.currentRow();
    // The first four columns of the chosen row fill the fields in TTels order. A missing column
    // becomes empty through value().
    showTels({row.value(0), row.value(1), row.value(2), row.value(3)});
    SetButton(Mode::View);
}

void TfrmTels::btnCustTelClick()
{
    writeLog(QStringLiteral("TfrmTels.btnCustTelClick"));
    TfrmSearch search(SearchDefinition::kCustomers, m_db, this);
    if (search.exec() != QDialog::Accepted)
        return;
    const QStringList row = search.currentRow();
    // The customer search returns a row even when nothing matched, with an empty first column, so
    // that case changes nothing.
    if (row.value(0).isEmpty())
        return; // the empty row of an empty result
    edtCustTel->setText(row.value(0));
    // The representative number is always taken. The name and reading are overwritten without
    // asking when both are empty, and otherwise only on Yes. The name comes from childName of
    // column 1 and the reading from column 2.
    if ((edtCaller->text().isEmpty() && edtReadName->text().isEmpty()) ||
        prompter().confirmDestructive(
            QStringLiteral("「名前」と「読み上げ名」も検索された顧客情報で上書きし"
                           "てもよろしいですか？")) == PromptAnswer::Yes) {
        edtCaller->setText(PhoneBook::childName(row.value(1)));
        edtReadName->setText(row.value(2));
    }
}

void TfrmTels::btnReadTestClick()
{
    // Speaking needs speech switched on in the configuration. The reading field is spoken as
    // typed, without saving it.
    if (!gConfig.speakEnabled) {
        prompter().warn(
            QStringLiteral("音声読上げの設定されていません。環境設定画面で設定してください。"));
        return;
    }
    m_speaker.SpeechTest(edtReadName->text());
}

void TfrmTels::btnCloseClick()
{
    writeLog(QStringLiteral("TfrmTels.btnCloseClick"));
    reject();
}

void TfrmTels::reject()
{
    // While in Add or Edit, any answer other than Yes keeps the dialog open. This covers the Close
    // button and every other path that ends in reject.
    if (btnOk->isEnabled() && prompter().confirmDestructive(QStringLiteral(
                                  "データが編集状態です。キャンセルして画面を閉じてもよ"
                                  "ろしいですか？")) != PromptAnswer::Yes)
        return;
    QDialog::reject();
}

void TfrmTels::done(int result)
{
    // Every close passes here, whether by accept, reject or exec's result, so the close is logged
    // once.
    writeLog(QStringLiteral("TfrmTels.FormClose"));
    QDialog::done(result);
}
