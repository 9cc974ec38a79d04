#pragma once

#include "records/OptionItems.h"

#include <QDialog>

class CodeMasterPanel;
class QLabel;
class QListWidget;
class QPushButton;
class TdmCmn;

// The customer option items ("顧客補足登録"): the twenty items on the left, the selected one's
// label and kind, and for an item of kind "m" its choices.
class TfrmCustOption : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCustOption(TdmCmn& db, QWidget* parent = nullptr);

    // Reads the twenty items again and selects the entry at index.
    void MakeMainList(int index = 0);
    // Opens the editor for the selected entry (also a double click).
    void btnEditClick();
    // Deletes the selected item after the question.
    void btnDeleteClick();
    const OptionItems::Item* selectedItem() const;
    // The editor opened by btnEditClick, while it is open (tests fill it in).
    QDialog* editor() const { return m_editor; }

    QListWidget* lstItems = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblKind = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    CodeMasterPanel* choices = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void itemSelected(int index);

    TdmCmn& m_db;
    QList<OptionItems::Item> m_items;
    QDialog* m_editor = nullptr;
};
