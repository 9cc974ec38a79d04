#pragma once

#include "records/CodeMaster.h"

#include <QGroupBox>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TdmCmn;

// The list and inputs of one code table (ID, name, display order): the reception types and
// results windows, and the choices of an option item inside the option window.
class CodeMasterPanel : public QGroupBox
{
    Q_OBJECT
public:
    CodeMasterPanel(TdmCmn& db, const CodeMasterKind& kind, QWidget* parent = nullptr);

    CodeMaster& master() { return m_master; }
    // The option item whose choices are shown (choices only); refills the list.
    void setOption(int optionId);

    // Fills the list, empties the inputs and puts the focus on the ID.
    void MakeMainGrid();
    void btnInsertClick();
    void btnDeleteClick();

    QTableWidget* grid = nullptr;
    QLineEdit* edtId = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtOrder = nullptr;
    QCheckBox* chkDeleted = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnDelete = nullptr;

private:
    void rowClicked(int row);
    void focusField(MasterField f);

    CodeMaster m_master;
};
