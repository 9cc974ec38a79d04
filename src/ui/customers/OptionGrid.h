#pragma once

#include "records/CustomerOptions.h"

#include <QStringList>
#include <QTableWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

// Ten option fields of a customer page: column 0 the label, column 1 the value shown, column 2
// (hidden) the choice ID of kind "m". While editable, the current labelled row carries an
// editor over its value cell that suits its kind: a line edit ("s", "n"), date and time
// pickers with check boxes ("d", "t", "e") or a choice list ("m"). Enter moves to the next
// labelled row.
class OptionGrid : public QTableWidget
{
    Q_OBJECT
public:
    static constexpr int kRows = 10;

    explicit OptionGrid(QWidget* parent = nullptr);

    // Options first .. first+9 (0-based) of the lists.
    void setOptions(const CustomerLists& lists, int first);
    // The widths of the rows' columns, for text rows ("s", "n"); 0: no limit.
    void setTextWidths(const std::array<int, kRows>& widths) { m_widths = widths; }
    // Shows stored values (one per row).
    void setValues(const std::array<QString, kRows>& stored);
    std::array<QString, kRows> values() const;
    void clearValues();
    OptionCell cell(int row) const;

    void setEditable(bool on);
    bool editable() const { return m_editable; }
    // Opens the editor of a row (labelled rows only, while editable).
    void openEditor(int row);
    void closeEditor();
    int editorRow() const { return m_editorRow; }
    // Enter: the next labelled row.
    void moveToNextRow();

    QString kindOf(int row) const { return m_kinds.value(row); }
    QStringList labels() const { return m_labels; }

    QLineEdit* edtOptValue = nullptr;
    QWidget* pnlOptDate = nullptr;
    QCheckBox* chkOptDate = nullptr;
    QDateEdit* dtpOptDate = nullptr;
    QCheckBox* chkOptTime = nullptr;
    QTimeEdit* dtpOptTime = nullptr;
    QComboBox* cbxOptNames = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setCellTexts(int row, const OptionCell& c);
    void placeEditor();
    void writeDateTime();
    QWidget* activeEditor() const;

    bool m_editable = false;
    bool m_loading = false;
    bool m_switching = false;
    int m_editorRow = -1;
    QStringList m_labels;
    QStringList m_kinds;
    std::array<QStringList, kRows> m_ids;
    std::array<QStringList, kRows> m_names;
    std::array<int, kRows> m_widths{};
};
