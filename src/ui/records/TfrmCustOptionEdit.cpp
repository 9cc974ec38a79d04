/*
 * Edits one numbered customer option item. The constructor prefills the label and the kind, and
 * the OK button passes both, with the item's number, to OptionItems::save. The outcome decides
 * what happens next: an invalid field gets the focus and the window stays open, and only a store
 * that changed something closes it with accept.
 */
#include "ui/records/TfrmCustOptionEdit.h"

#include "records/OptionItems.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/DialogButtons.h"
#include "ui/devices/EnterFocusFilter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCustOptionEdit::TfrmCustOptionEdit(TdmCmn& db, int number, const QString& name,
                                       const QString& kindLetter, QWidget* parent)
    : QDialog(parent), m_db(db), m_number(number)
{
    HelpLink::attach(this, QStringLiteral("masters.html"));
    setObjectName(QStringLiteral("frmCustOptionEdit"));
    setWindowTitle(QStringLiteral("顧客補足項目編集"));
    auto* grid = new QGridLayout;
    edtName = new QLineEdit(name, this);
    cbxKind = new QComboBox(this);
    // Row 0 is an empty entry with no data, so a spare item, or a stored letter that matches no
    // kind, shows no kind.
    cbxKind->addItem(QString());
    for (const OptionItems::Kind& k : OptionItems::kinds())
        cbxKind->addItem(k.name, k.letter);
    // Kinds are found by their letter in the item data, trimmed so that a padded stored letter
    // still matches.
    const int at = cbxKind->findData(kindLetter.trimmed());
    cbxKind->setCurrentIndex(kindLetter.trimmed().isEmpty() || at < 0 ? 0 : at);
    grid->addWidget(new QLabel(QStringLiteral("項目名"), this), 0, 0);
    grid->addWidget(edtName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("入力値の種類"), this), 1, 0);
    grid->addWidget(cbxKind, 1, 1);
    grid->setColumnStretch(1, 1);

    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    DialogButtons::addOkCancel(this, v, &btnOk, &btnCancel, QStringLiteral("OK(&O)"),
                               QStringLiteral("取消(&C)"));
    connect(btnOk, &QPushButton::clicked, this, &TfrmCustOptionEdit::btnOkClick);
    EnterFocusFilter::install(this);
    resize(340, 120);
    setMinimumSize(340, 120);
    edtName->setFocus();
}

void TfrmCustOptionEdit::btnOkClick()
{
    // The empty first row has no data, so an item without a kind is passed with an empty letter.
    const MasterOutcome o =
        OptionItems::save(m_db, m_number, edtName->text(), cbxKind->currentData().toString());
    if (o.invalid == MasterField::Name)
        edtName->setFocus();
    else if (o.invalid == MasterField::Kind)
        cbxKind->setFocus();
    // Both checks run: an outcome can name an invalid field and report no change, which leaves the
    // window open with the focus set.
    if (o.changed)
        accept();
}
