#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TdmCmn;

// The staff search ("ユーザ検索"): the names of the accounts valid today, filtered by a part
// of the name.
class TfrmSearchUser : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSearchUser(TdmCmn& db, QWidget* parent = nullptr);

    // Fills the list; the search button is disabled until the filter changes again.
    void MakeMainList();
    // The USERID of the selected name (empty when none is selected).
    QString selectedUserId() const;

    QLineEdit* edtName = nullptr;
    QToolButton* btnSearch = nullptr;
    QListWidget* lstNames = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TdmCmn& m_db;
    QStringList m_ids;
};
