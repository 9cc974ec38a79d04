#pragma once

#include "data/FbResult.h"
#include "records/SearchDefinition.h"

#include <QDialog>
#include <functional>

class TdmCmn;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// The search window that picks one row: a phone book entry (mode 0), an external link (1), a
// customer of the program's database (2) or of the linked customer database (3). It runs
// the statements of SearchDefinition; the grid sorts by the column whose header is clicked.
// On OK the caller reads the cells of the current row with currentRow().
class TextSearch;
class SearchIndex;
class QTimer;

class TfrmSearch : public QDialog
{
    Q_OBJECT
public:
    // Runs a statement of the window and returns its rows.
    using Runner = std::function<FbResult(const QString& sql)>;

    // Modes 0 to 2 search the program's database, mode 3 the external customer database of
    // the LINK settings (TdmCmn::custDbQuery).
    TfrmSearch(int mode, TdmCmn& db, QWidget* parent = nullptr);
    // Any mode on the database the runner reaches (mode 3: the linked customer database).
    TfrmSearch(int mode, Runner runner, QWidget* parent = nullptr);
    ~TfrmSearch() override;

    int mode() const { return m_def.mode; }
    const SearchDefinition& definition() const { return m_def; }

    // The cells of the current row in the order of the mode's columns (empty texts when the
    // result was empty).
    QStringList currentRow() const;

    void btnSearchClick();
    void done(int result) override;

    // How long typing rests before the search runs: at once on the index, a moment on the
    // databases the statements run on (so that a statement is not sent per key).
    static constexpr int kIndexPause = 0;
    static constexpr int kStatementPause = 250;

    QComboBox* cbxItem = nullptr;
    QLineEdit* edtVal = nullptr;
    QRadioButton* rbLeft = nullptr;
    QRadioButton* rbPart = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QTableView* DBGrid1 = nullptr;
    QStandardItemModel* model = nullptr;
    QSortFilterProxyModel* proxy = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void restore();
    void cbxItemChange();
    void fill(const QString& sql, const TextSearch* recheck = nullptr, const QString& column = {});
    void fillRows(const QList<QStringList>& rows);
    // The search index answers this mode (the phone book and the program's customers).
    SearchIndex* index() const;
    void typed();
    void storePlacement();

    SearchDefinition m_def;
    Runner m_run;
    // The program's database: its codec decides whether the engine's matches are rechecked
    // on the decoded text (a database kept in Shift-JIS compares bytes).
    TdmCmn* m_db = nullptr;
    // Runs the search once typing rests.
    QTimer* m_typing = nullptr;
};
