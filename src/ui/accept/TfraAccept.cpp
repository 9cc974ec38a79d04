/*
 * Shows or edits one reception record. The constructor builds the inputs, fills the three code
 * combos from the master cache, clears the inputs, loads the stored record when actNo is not
 * negative, and then sets the mode. applyMode switches enabling and colours and snapshots every
 * input so hasUnsavedChanges can compare later. Save gathers a TAccept for AcceptRecord::save and,
 * on success, takes over the stored numbers, returns to browse mode and emits a refresh request;
 * cancel and delete may emit closeRequested for the owner to remove the tab.
 */
#include "ui/accept/TfraAccept.h"

#include "app/Config.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/TdmCmn.h"
#include "records/AcceptRecord.h"
#include "records/MasterCache.h"
#include "ui/accept/CodeCombo.h"
#include "ui/common/FieldLimit.h"
#include "ui/common/FrameKeys.h"
#include "ui/common/InputColours.h"
#include "ui/common/InputModes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Inputs use this colour in browse mode; in edit mode they are white and the focused one takes
// kFocusBackground.
const QString kBrowseBackground = QStringLiteral("#ffffe1"); // tool-tip background
const QString kFocusBackground = QStringLiteral("#ffc8c8");

QPushButton* button(const QString& caption, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    // Without auto-default, a focused button does not become the one that Enter presses.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfraAccept::TfraAccept(TdmCmn& db, const MasterCache* masters, std::function<int()> custNo,
                       int actNo, const QString& logNo, bool browse, QWidget* parent)
    : QWidget(parent), m_db(db), m_masters(masters), m_custNo(std::move(custNo)),
      m_actNo(actNo < 0 ? -1 : actNo), m_logNo(logNo)
{
    setObjectName(QStringLiteral("fraAccept"));
    writeLog(QStringLiteral("TfraAccept.Create FLogNo=") + logNo);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto* grid = new QGridLayout;
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker2 = new QTimeEdit(this);
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm"));
    cbxTypeName = new QComboBox(this);
    cbxResultName = new QComboBox(this);
    cbxUserName = new QComboBox(this);
    for (QComboBox* c : {cbxTypeName, cbxResultName, cbxUserName})
        c->setMinimumWidth(120);
    edtTitle = new QLineEdit(this);
    FieldLimit::apply(edtTitle, m_db, QStringLiteral("ACCEPT_T"), QStringLiteral("TITLE"),
                      QStringLiteral("件名"), AcceptRecord::kTitleLength);
    richContent = new QTextEdit(this);
    // Only plain text is taken in, matching toPlainText when saving.
    richContent->setAcceptRichText(false);
    applyInputMode(edtTitle, SearchInput::Hiragana, gConfig.kanaType);
    applyInputMode(richContent, SearchInput::Hiragana, gConfig.kanaType);

    auto* when = new QHBoxLayout;
    when->addWidget(DateTimePicker1);
    when->addWidget(DateTimePicker2);
    when->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("日時"), this), 0, 0);
    grid->addLayout(when, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("区分"), this), 0, 2);
    grid->addWidget(cbxTypeName, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("結果"), this), 1, 2);
    grid->addWidget(cbxResultName, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("対応"), this), 1, 0);
    grid->addWidget(cbxUserName, 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("件名"), this), 2, 0);
    grid->addWidget(edtTitle, 2, 1, 1, 4);
    grid->setColumnStretch(4, 1);
    v->addLayout(grid);
    auto* contentRow = new QHBoxLayout;
    auto* contentLabel = new QLabel(QStringLiteral("内容"), this);
    contentLabel->setAlignment(Qt::AlignTop);
    contentRow->addWidget(contentLabel);
    contentRow->addWidget(richContent, 1);
    v->addLayout(contentRow, 1);

    auto* buttons = new QHBoxLayout;
    btnAdd = button(QStringLiteral("新規(&A)"), QStringLiteral("新規(Alt+A)"), this);
    btnEdit = button(QStringLiteral("編集(&E)"), QStringLiteral("編集(Alt+E)"), this);
    btnDelete = button(QStringLiteral("削除(&D)"), QStringLiteral("削除(Alt+D)"), this);
    btnSave = button(QStringLiteral("保存(&V)"), QStringLiteral("保存(Alt+V)"), this);
    btnCancel = button(QStringLiteral("取消(&C)"), QStringLiteral("取消(Alt+C)"), this);
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete})
        buttons->addWidget(b);
    FrameKeys::claim(this, {btnAdd, btnEdit, btnDelete, btnSave, btnCancel});
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, &TfraAccept::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfraAccept::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfraAccept::btnDeleteClick);
    connect(btnSave, &QPushButton::clicked, this, &TfraAccept::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfraAccept::btnCancelClick);
    // Enter moves to the next input (the content takes it as a line break).
    for (QWidget* w : std::initializer_list<QWidget*>{DateTimePicker1, DateTimePicker2, cbxTypeName,
                                                      cbxResultName, cbxUserName, edtTitle})
        w->installEventFilter(this);

    // The combos are filled first because clearInputs and load select entries through the ID
    // lists. load follows clearInputs so that a record that cannot be read leaves today's date and
    // empty inputs, and setMode comes last so that its snapshot holds the loaded values.
    fillChoices();
    clearInputs();
    if (m_actNo >= 0)
        load();
    setMode(!browse);
}

QString TfraAccept::caption() const
{
    return AcceptRecord::caption(m_actNo, m_editing);
}

void TfraAccept::fillChoices()
{
    CodeCombo::fill(cbxTypeName, m_masters ? &m_masters->actTypes() : nullptr, m_typeIds);
    CodeCombo::fill(cbxResultName, m_masters ? &m_masters->actResults() : nullptr, m_resultIds);
    CodeCombo::fill(cbxUserName, m_masters ? &m_masters->staff() : nullptr, m_userIds);
}

void TfraAccept::clearInputs()
{
    const QDateTime now = QDateTime::currentDateTime();
    DateTimePicker1->setDate(now.date());
    DateTimePicker2->setTime(now.time());
    // Type and result start with no entry at all (index -1), not the empty entry 0; idOf turns
    // either one into an empty ID.
    cbxTypeName->setCurrentIndex(-1);
    cbxResultName->setCurrentIndex(-1);
    // The staff combo starts on the logged-in user; a user missing from the list gives no
    // selection.
    CodeCombo::select(cbxUserName, m_userIds, gLoginUser.USERID);
    edtTitle->clear();
    richContent->clear();
}

void TfraAccept::load()
{
    TAccept a;
    // On failure, the inputs stay as clearInputs left them.
    if (!m_db.GetAcceptData(m_actNo, a))
        return;
    DateTimePicker1->setDate(a.ACT_DT.date());
    DateTimePicker2->setTime(a.ACT_DT.time());
    CodeCombo::select(cbxUserName, m_userIds, a.USERID);
    CodeCombo::select(cbxTypeName, m_typeIds, a.TYPE_ID);
    CodeCombo::select(cbxResultName, m_resultIds, a.RESULT_ID);
    edtTitle->setText(a.TITLE);
    richContent->setPlainText(a.CONTENT);
    // A call number given when the tab was opened wins over the one stored with the record.
    if (m_logNo.isEmpty())
        m_logNo = a.LOG_NO;
}

QStringList TfraAccept::inputs() const
{
    // Combos are compared by entry index, and dates and times in ISO form, so any change to a
    // shown value changes the list.
    return {DateTimePicker1->date().toString(Qt::ISODate),
            DateTimePicker2->time().toString(Qt::ISODate),
            QString::number(cbxTypeName->currentIndex()),
            QString::number(cbxResultName->currentIndex()),
            QString::number(cbxUserName->currentIndex()),
            edtTitle->text(),
            richContent->toPlainText()};
}

void TfraAccept::setMode(bool editing)
{
    FrameFocus::keepInside(this, [this, editing] { applyMode(editing); },
                           {btnEdit, btnAdd, edtTitle});
}

void TfraAccept::applyMode(bool editing)
{
    m_editing = editing;
    // The snapshot is retaken on every mode change, so hasUnsavedChanges counts only edits made
    // since the frame last entered edit mode.
    m_savedInputs = inputs();
    for (QWidget* w : std::initializer_list<QWidget*>{DateTimePicker1, DateTimePicker2, cbxTypeName,
                                                      cbxResultName, cbxUserName, edtTitle})
        w->setEnabled(editing);
    // The content stays enabled in browse mode but read-only, so its text can still be scrolled
    // and selected.
    richContent->setReadOnly(!editing);
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    const QColor background(editing ? QStringLiteral("white") : kBrowseBackground);
    InputColours::paint(this, background, editing ? QColor(kFocusBackground) : background);
    btnSave->setStyleSheet(editing ? QStringLiteral("background: #80ff00;") : QString());
    btnCancel->setStyleSheet(editing ? QStringLiteral("background: #ffff60;") : QString());
    const bool stored = m_actNo >= 0;
    // Add, edit and delete need a stored record and browse mode, so an unsaved new record has all
    // three disabled.
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete})
        b->setEnabled(stored && !editing);
    // The caption depends on m_editing and m_actNo, so the tab text follows each mode change.
    Q_EMIT captionChanged(caption());
}

void TfraAccept::btnAddClick()
{
    Q_EMIT newRecordRequested();
}

void TfraAccept::btnEditClick()
{
    setMode(true);
    DateTimePicker1->setFocus();
}

void TfraAccept::btnSaveClick()
{
    TAccept a;
    // This is -1 for a new record; after a successful save, m_actNo and m_logNo are taken back
    // from a.
    a.ACT_NO = m_actNo;
    a.ACT_DT = AcceptRecord::actDateTime(DateTimePicker1->date(), DateTimePicker2->time());
    a.USERID = CodeCombo::idOf(cbxUserName, m_userIds);
    a.TYPE_ID = CodeCombo::idOf(cbxTypeName, m_typeIds);
    a.RESULT_ID = CodeCombo::idOf(cbxResultName, m_resultIds);
    a.TITLE = edtTitle->text();
    a.CONTENT = richContent->toPlainText();
    // The number is asked for at save time, so a customer stored after the tab opened is used;
    // with no function the number is -1.
    const int custNo = m_custNo ? m_custNo() : -1;
    // Taken before the save, since m_actNo is replaced by the stored number afterwards.
    const bool isNew = m_actNo < 0;
    const AcceptRecord::SaveResult r = AcceptRecord::save(m_db, a, custNo, m_logNo);
    if (r != AcceptRecord::SaveResult::Saved) {
        prompter().warn(AcceptRecord::refusal(r));
        // On a length refusal, focus goes to the title when it is over kTitleLength and otherwise
        // to the content.
        if (r == AcceptRecord::SaveResult::TooLong)
            (edtTitle->text().size() > AcceptRecord::kTitleLength ? static_cast<QWidget*>(edtTitle)
                                                                  : richContent)
                ->setFocus();
        return;
    }
    m_actNo = a.ACT_NO;
    m_logNo = a.LOG_NO;
    setMode(false);
    // A new record puts its mark on its call: the call lists are refilled too.
    TUpTable request = isNew ? TUpTable::of({0, 2}) : TUpTable::of({2});
    request.custNo = custNo;
    Q_EMIT refreshRequested(request);
}

void TfraAccept::btnCancelClick()
{
    // Only changed inputs ask for confirmation; any answer but Yes keeps editing.
    if (hasUnsavedChanges() &&
        prompter().confirmDestructive(kRevertQuestion, PromptButtons::YesNo, PromptIcon::Warning) !=
            PromptAnswer::Yes)
        return;
    // A new record has nothing to go back to, so its tab is closed instead.
    if (m_actNo < 0) {
        Q_EMIT closeRequested();
        return;
    }
    // Clearing before the reload means that a record that can no longer be read shows empty
    // fields, not the abandoned edits; setMode(false) then retakes the snapshot.
    clearInputs();
    load();
    setMode(false);
}

void TfraAccept::btnDeleteClick()
{
    // Only stored records can be deleted.
    if (m_actNo < 0)
        return;
    if (prompter().confirmDestructive(
            QStringLiteral("開いているいる対応内容を削除してよろしいですか？"),
            PromptButtons::OkCancel) != PromptAnswer::Ok)
        return;
    AcceptRecord::remove(m_db, m_actNo);
    TUpTable request = TUpTable::of({0, 2});
    request.custNo = m_custNo ? m_custNo() : -1;
    // The deleted record's number travels with the request; m_actNo still holds it because it is
    // not reset.
    request.actNo = m_actNo;
    Q_EMIT refreshRequested(request);
    // Emitted last, so the refresh request goes out before the tab owner removes this frame.
    Q_EMIT closeRequested();
}

bool TfraAccept::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Only a bare Enter is taken; with Shift or Ctrl it passes on to the widget.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            k->modifiers() == Qt::NoModifier) {
            focusNextChild();
            // Returning true consumes the key, so the input never sees it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
