/*
 * Shows a fixed number of customer option rows as a three-column table: the label, the shown text,
 * and a hidden column holding a choice's id. The table is never edited in place. One overlay
 * editor at a time, picked by the row's kind, lies over column 1 of the edited row: a line edit, a
 * date and time panel, or a choice box. That editor writes into the cells as it changes and is
 * repositioned on every scroll and resize. setOptions has to come before setValues, because values
 * are read through each row's label, kind and choices. Editors open only while setEditable(true)
 * is in force, and they follow the current row.
 */
#include "ui/customers/OptionGrid.h"

#include "ui/common/FieldLimit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimeEdit>

OptionGrid::OptionGrid(QWidget* parent) : QTableWidget(kRows, 3, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(24);
    setColumnWidth(0, 150);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The hidden column keeps a choice row's id out of sight; cell() reads both columns.
    setColumnHidden(2, true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell is edited in place; the overlay editors write into the cells instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setToolTip(QStringLiteral("保守タブ→マスタ登録ボタン→顧客補足登録 で項目を追加できます。"));
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < 3; ++c)
            setItem(r, c, new QTableWidgetItem);
        item(r, 0)->setBackground(palette().button());
    }
    m_labels = QStringList(kRows, QString());
    m_kinds = QStringList(kRows, QString());

    edtOptValue = new QLineEdit(viewport());
    edtOptValue->hide();
    connect(edtOptValue, &QLineEdit::textChanged, this, [this](const QString& t) {
        // m_loading keeps the text set while the editor is being opened from being written back.
        if (m_editorRow >= 0 && !m_loading)
            item(m_editorRow, 1)->setText(t);
    });

    pnlOptDate = new QWidget(viewport());
    pnlOptDate->setAutoFillBackground(true);
    auto* h = new QHBoxLayout(pnlOptDate);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    chkOptDate = new QCheckBox(pnlOptDate);
    dtpOptDate = new QDateEdit(pnlOptDate);
    dtpOptDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    dtpOptDate->setCalendarPopup(true);
    chkOptTime = new QCheckBox(pnlOptDate);
    dtpOptTime = new QTimeEdit(pnlOptDate);
    dtpOptTime->setDisplayFormat(QStringLiteral("HH:mm"));
    h->addWidget(chkOptDate);
    h->addWidget(dtpOptDate);
    h->addSpacing(7);
    h->addWidget(chkOptTime);
    h->addWidget(dtpOptTime);
    h->addStretch();
    pnlOptDate->hide();
    // Every part of the date panel rewrites the cell, so the cell always matches what the panel
    // shows.
    const auto changed = [this] { writeDateTime(); };
    connect(chkOptDate, &QCheckBox::toggled, this, changed);
    connect(chkOptTime, &QCheckBox::toggled, this, changed);
    connect(dtpOptDate, &QDateEdit::dateChanged, this, changed);
    connect(dtpOptTime, &QTimeEdit::timeChanged, this, changed);

    cbxOptNames = new QComboBox(viewport());
    cbxOptNames->hide();
    connect(cbxOptNames, &QComboBox::activated, this, [this](int index) {
        if (m_editorRow < 0)
            return;
        const QStringList& ids = m_ids[static_cast<size_t>(m_editorRow)];
        // Index 0, or an index past the ids, clears both the shown text and the id.
        if (index > 0 && index < ids.size())
            setCellTexts(m_editorRow, {cbxOptNames->itemText(index), ids.at(index)});
        else
            setCellTexts(m_editorRow, {});
    });

    // The filter turns Enter, and Tab in the text and choice editors, into a move to the next row.
    for (QWidget* w : {static_cast<QWidget*>(edtOptValue), static_cast<QWidget*>(dtpOptDate),
                       static_cast<QWidget*>(dtpOptTime), static_cast<QWidget*>(cbxOptNames),
                       static_cast<QWidget*>(chkOptDate), static_cast<QWidget*>(chkOptTime)})
        w->installEventFilter(this);

    // The editor follows the current row, however it was reached (Enter, Tab, arrows, mouse).
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row) {
        // m_switching keeps the row change made while an editor is opened or closed from opening
        // another one.
        if (m_editable && row >= 0 && !m_switching)
            openEditor(row);
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int row) {
        // A click on the current row reopens its editor after it was closed; the row being edited
        // is left alone.
        if (m_editable && !m_switching && row != m_editorRow)
            openEditor(row);
    });
}

void OptionGrid::setOptions(const CustomerLists& lists, int first)
{
    closeEditor();
    for (int r = 0; r < kRows; ++r) {
        // Rows are taken from index first on in the shared lists, which must hold at least first +
        // kRows entries.
        const auto k = static_cast<size_t>(first + r);
        m_labels[r] = lists.labels[k];
        // A blank label clears the kind, and openEditor never opens an editor on such a row.
        m_kinds[r] = lists.labels[k].trimmed().isEmpty() ? QString() : lists.kinds[k];
        m_ids[static_cast<size_t>(r)] = lists.choiceIds[k];
        m_names[static_cast<size_t>(r)] = lists.choiceNames[k];
        item(r, 0)->setText(m_labels[r]);
    }
}

void OptionGrid::setCellTexts(int row, const OptionCell& c)
{
    item(row, 1)->setText(c.shown);
    item(row, 2)->setText(c.id);
}

void OptionGrid::setValues(const std::array<QString, kRows>& stored)
{
    // Editors are closed first, so none stays over a cell whose value has just been replaced.
    closeEditor();
    for (int r = 0; r < kRows; ++r) {
        const auto k = static_cast<size_t>(r);
        setCellTexts(
            r, CustomerOptions::cellFor(m_labels[r], m_kinds[r], stored[k], m_ids[k], m_names[k]));
    }
}

std::array<QString, OptionGrid::kRows> OptionGrid::values() const
{
    std::array<QString, kRows> out;
    for (int r = 0; r < kRows; ++r)
        out[static_cast<size_t>(r)] = CustomerOptions::storedValue(m_kinds[r], cell(r));
    return out;
}

void OptionGrid::clearValues()
{
    closeEditor();
    for (int r = 0; r < kRows; ++r)
        setCellTexts(r, {});
}

OptionCell OptionGrid::cell(int row) const
{
    return {item(row, 1)->text(), item(row, 2)->text()};
}

void OptionGrid::setEditable(bool on)
{
    m_editable = on;
    if (!on)
        closeEditor();
}

QWidget* OptionGrid::activeEditor() const
{
    // Only one editor is shown at a time, so the first visible one is the active one.
    for (QWidget* w :
         {static_cast<QWidget*>(edtOptValue), pnlOptDate, static_cast<QWidget*>(cbxOptNames)}) {
        if (!w->isHidden())
            return w;
    }
    return nullptr;
}

void OptionGrid::openEditor(int row)
{
    // A blank-labelled row, or any row while the grid is not editable, only closes the editor.
    if (!m_editable || row < 0 || row >= kRows || m_labels[row].trimmed().isEmpty()) {
        closeEditor();
        return;
    }
    // Switching editors must not move the current row: hiding a focused editor would hand
    // focus to the grid as a Tab key, which moves to the next cell.
    const QScopedValueRollback<bool> switching(m_switching, true);
    closeEditor();
    // The currentCellChanged this fires is ignored, because m_switching is set.
    if (currentRow() != row)
        setCurrentCell(row, 1);
    m_editorRow = row;
    const QString kind = m_kinds[row];
    const QString text = item(row, 1)->text();
    // Filling the editors must not write back into the cells.
    m_loading = true;
    if (kind == QLatin1String("m")) {
        cbxOptNames->clear();
        cbxOptNames->addItems(m_names[static_cast<size_t>(row)]);
        const qsizetype at = m_ids[static_cast<size_t>(row)].indexOf(item(row, 2)->text());
        // An id not in the list, or the one at index 0, selects the first entry.
        cbxOptNames->setCurrentIndex(at > 0 ? static_cast<int>(at) : 0);
        cbxOptNames->show();
    } else if (kind == QLatin1String("d") || kind == QLatin1String("t") ||
               kind == QLatin1String("e")) {
        // Kind d is a date only, t a time only, and e both. An empty or unreadable cell shows the
        // current date and time with the boxes unchecked.
        const auto parsed = CustomerOptions::parseDateTime(text);
        const QDateTime when = parsed.value_or(QDateTime::currentDateTime());
        dtpOptDate->setDate(when.date());
        dtpOptTime->setTime(when.time());
        chkOptDate->setChecked(parsed.has_value());
        chkOptTime->setChecked(parsed.has_value());
        const bool date = kind != QLatin1String("t");
        const bool time = kind != QLatin1String("d");
        chkOptDate->setVisible(date);
        dtpOptDate->setVisible(date);
        // The time checkbox appears only on a time-only row; on a row with both, the date checkbox
        // decides, and the time can be set only once a date is checked.
        chkOptTime->setVisible(kind == QLatin1String("t"));
        dtpOptTime->setVisible(time);
        dtpOptTime->setFixedWidth(kind == QLatin1String("t") ? 81 : 65);
        dtpOptTime->setEnabled(kind == QLatin1String("t") || chkOptDate->isChecked());
        pnlOptDate->show();
    } else {
        FieldLimit::apply(edtOptValue, m_widths[static_cast<size_t>(row)], m_labels[row]);
        edtOptValue->setText(text);
        // Half-width text: no input method.
        edtOptValue->setAttribute(Qt::WA_InputMethodEnabled, kind != QLatin1String("n"));
        edtOptValue->show();
    }
    m_loading = false;
    // Placed after filling, so the shown editor covers the cell at the current scroll position.
    placeEditor();
    if (QWidget* w = activeEditor()) {
        w->raise();
        if (w == pnlOptDate)
            (dtpOptDate->isVisible() ? static_cast<QWidget*>(dtpOptDate) : dtpOptTime)->setFocus();
        else
            w->setFocus();
    }
}

void OptionGrid::closeEditor()
{
    // Focus goes to the grid before the editor is hidden, because a hidden focused editor would
    // pass focus on as a Tab and change the row; m_switching keeps this move from opening an
    // editor.
    if (QWidget* w = activeEditor();
        w && (w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()))) {
        const QScopedValueRollback<bool> switching(m_switching, true);
        setFocus(Qt::OtherFocusReason);
    }
    m_editorRow = -1;
    edtOptValue->hide();
    pnlOptDate->hide();
    cbxOptNames->hide();
}

void OptionGrid::placeEditor()
{
    if (m_editorRow < 0)
        return;
    // All three editors are placed on the cell, but only the shown one is visible.
    const QRect r = visualRect(model()->index(m_editorRow, 1));
    for (QWidget* w :
         {static_cast<QWidget*>(edtOptValue), pnlOptDate, static_cast<QWidget*>(cbxOptNames)})
        w->setGeometry(r);
}

void OptionGrid::writeDateTime()
{
    // Ignored while the panel is being filled and when no row is being edited.
    if (m_loading || m_editorRow < 0)
        return;
    const QString kind = m_kinds[m_editorRow];
    dtpOptTime->setEnabled(kind == QLatin1String("t") || chkOptDate->isChecked());
    const QDateTime when(dtpOptDate->date(), dtpOptTime->time());
    // A date row has no id, so its id column is cleared.
    setCellTexts(m_editorRow, {CustomerOptions::dateTimeText(kind, when, chkOptDate->isChecked(),
                                                             chkOptTime->isChecked()),
                               {}});
}

void OptionGrid::moveToNextRow()
{
    const int from = m_editorRow >= 0 ? m_editorRow : currentRow();
    // Rows with blank labels are skipped; with no further labelled row, to is -1 and the editor
    // stays where it is.
    const int to = CustomerOptions::nextLabelledRow(m_labels, from);
    if (to < 0)
        return;
    // setCurrentCell on the current row emits no currentCellChanged, so the editor is opened
    // directly.
    if (to == currentRow())
        openEditor(to);
    else
        setCurrentCell(to, 1); // opens its editor
}

bool OptionGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Enter in any part of an editor moves to the next row and is consumed.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            moveToNextRow();
            return true;
        }
        // Tab leaves a text or choice editor for the next row's (the pickers use it between
        // their parts).
        if (k->key() == Qt::Key_Tab && k->modifiers() == Qt::NoModifier &&
            (watched == edtOptValue || watched == cbxOptNames)) {
            moveToNextRow();
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

void OptionGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        moveToNextRow();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void OptionGrid::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    // The overlays are children of the viewport rather than of a cell, so every scroll and resize
    // has to move them.
    placeEditor();
}

void OptionGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    placeEditor();
}
