/*
 * Builds the one-row search dialog from its mode's SearchDefinition and fills a read-only grid,
 * either from the loaded SearchIndex or from statements run through the Runner. Typing, or
 * changing the item or the match, restarts a single-shot timer whose timeout runs btnSearchClick;
 * the button and Enter in the value box run it at once. Statement results can be rechecked on
 * decoded text before fillRows puts them into the model behind a sort proxy. Placement, column
 * widths, item and match are read from the SEARCH settings at construction and written back on
 * close.
 */
#include "ui/phonebook/TfrmSearch.h"
#include "app/DateText.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "data/TdmCmn.h"
#include "data/TextSearch.h"
#include "records/SearchIndex.h"
#include "ui/common/EnterAction.h"
#include "ui/common/HelpLink.h"
#include "ui/common/InputModes.h"
#include "ui/common/WindowPlacement.h"
#include "ui/devices/EnterFocusFilter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

namespace {

const QString kSection = QStringLiteral("SEARCH");

// An integer setting, or nothing when the text is not one.
std::optional<int> intSetting(const QString& key)
{
    bool ok = false;
    // trimmed lets " 120 " count as 120; an empty or non-numeric text gives nothing, so the caller
    // falls back to the current geometry.
    const int v = readSetting(kSection, key).trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

// The runner keeps a reference to db, so db must outlive the window. Mode 3 leaves m_db null,
// which turns off both the index and the recheck.
TfrmSearch::TfrmSearch(int mode, TdmCmn& db, QWidget* parent)
    : TfrmSearch(
          mode,
          [&db, mode](const QString& sql) {
              return mode == SearchDefinition::kLinkedCustomers ? db.custDbQuery(sql)
                                                                : db.query(sql);
          },
          parent)
{
    // The linked customer database decodes its own texts.
    if (mode != SearchDefinition::kLinkedCustomers)
        m_db = &db;
}

// Order matters: build creates the widgets that restore sets, and restore picks the item before
// the first fill runs initialSql. When the other constructor delegates here, m_db is still null
// during this first fill.
TfrmSearch::TfrmSearch(int mode, Runner runner, QWidget* parent)
    : QDialog(parent), m_def(SearchDefinition::forMode(mode, gConfig)), m_run(std::move(runner))
{
    HelpLink::attach(this, QStringLiteral("customers.html"));
    writeLog(QStringLiteral("TfrmSearchCust.construct"));
    build();
    restore();
    fill(m_def.initialSql());
}

TfrmSearch::~TfrmSearch() = default;

void TfrmSearch::build()
{
    setWindowTitle(m_def.caption);
    setSizeGripEnabled(true);
    resize(560, 380);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("項目"), this));
    cbxItem = new QComboBox(this);
    cbxItem->addItems(m_def.items);
    top->addWidget(cbxItem);
    edtVal = new QLineEdit(this);
    top->addWidget(edtVal, 1);
    rbLeft = new QRadioButton(QStringLiteral("左一致"), this);
    rbPart = new QRadioButton(QStringLiteral("部分一致"), this);
    rbLeft->setChecked(true);
    top->addWidget(rbLeft);
    top->addWidget(rbPart);
    btnSearch = new QPushButton(QStringLiteral("検索"), this);
    // Buttons do not take Enter as default; Enter is handled by the filters installed at the end
    // of build.
    btnSearch->setAutoDefault(false);
    top->addWidget(btnSearch);
    v->addLayout(top);

    // A column's index in the model equals its index in m_def.columns, which fill, restore,
    // storePlacement and currentRow all rely on.
    model = new QStandardItemModel(0, static_cast<int>(m_def.columns.size()), this);
    for (int c = 0; c < m_def.columns.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, m_def.columns.at(c).header);
    proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    DBGrid1 = new QTableView(this);
    DBGrid1->setModel(proxy);
    DBGrid1->setAlternatingRowColors(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->hide();
    // Rows stay in the statement's order until a header is clicked.
    DBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    DBGrid1->setSortingEnabled(true);
    // A definition width of 0 hides the column for good: restore never widens it, and
    // storePlacement writes 0 for it.
    for (int c = 0; c < m_def.columns.size(); ++c) {
        const int w = m_def.columns.at(c).width;
        if (w > 0)
            DBGrid1->setColumnWidth(c, w);
        else
            DBGrid1->setColumnHidden(c, true);
    }
    v->addWidget(DBGrid1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    v->addLayout(bottom);

    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
        writeLog(QStringLiteral("TfrmSearchCust.DBGrid1DblClick"));
        accept();
    });
    connect(cbxItem, &QComboBox::currentIndexChanged, this, [this] {
        cbxItemChange();
        typed();
    });
    // The search runs while the user types, and again when the match changes.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    connect(m_typing, &QTimer::timeout, this, [this] { btnSearchClick(); });
    connect(edtVal, &QLineEdit::textChanged, this, [this] { typed(); });
    connect(rbPart, &QRadioButton::toggled, this, [this] { typed(); });
    EnterFocusFilter::install(this);
    // Enter in the value box searches (the other fields move on to the next one); installed
    // after the window's filter, so it sees the key first.
    installEnterAction(edtVal, [this] { btnSearchClick(); });
}

void TfrmSearch::typed()
{
    // Guards against a call arriving before build has created the timer.
    if (!m_typing)
        return;
    // Each call restarts the timer, so only the last of several quick keystrokes searches. With
    // the index loaded the pause is 0 and the search runs on the next turn of the event loop.
    m_typing->start(index() ? kIndexPause : kStatementPause);
}

SearchIndex* TfrmSearch::index() const
{
    // Only windows built on TdmCmn in the phone book or customer modes use the index; a
    // runner-built window and mode 3 have no m_db.
    if (!m_db ||
        (m_def.mode != SearchDefinition::kPhoneBook && m_def.mode != SearchDefinition::kCustomers))
        return nullptr;
    // Until it has been read, the statements answer.
    SearchIndex* index = SearchIndex::of(*m_db);
    return index && index->loaded() ? index : nullptr;
}

void TfrmSearch::restore()
{
    // A saved left or top restores the whole rectangle, and a missing one takes the current x or
    // y; with neither, only the size is applied. A width or height of 0 or below keeps the current
    // one.
    const auto left = intSetting(QStringLiteral("LEFT"));
    const auto top = intSetting(QStringLiteral("TOP"));
    const auto width = intSetting(QStringLiteral("WIDTH"));
    const auto height = intSetting(QStringLiteral("HEIGHT"));
    if (left || top) {
        WindowPlacement::restore(this, QRect(left ? *left : x(), top ? *top : y(),
                                             width && *width > 0 ? *width : this->width(),
                                             height && *height > 0 ? *height : this->height()));
    } else {
        resize(width && *width > 0 ? *width : this->width(),
               height && *height > 0 ? *height : this->height());
    }

    // Widths are a comma list in column order. Extra entries are ignored, bad numbers are skipped
    // and hidden columns stay hidden; for example, "80,,120" sets column 0 to 80 and column 2 to
    // 120.
    const QStringList widths = readSetting(kSection, m_def.widthKey).split(QLatin1Char(','));
    for (int c = 0; c < widths.size() && c < m_def.columns.size(); ++c) {
        bool ok = false;
        const int w = widths.at(c).trimmed().toInt(&ok);
        if (ok && m_def.columns.at(c).width > 0)
            DBGrid1->setColumnWidth(c, w);
    }

    bool ok = false;
    const int index = readSetting(kSection, m_def.indexKey, m_def.indexDefault).toInt(&ok);
    {
        // Blocked so that choosing the saved item does not run the change handler and start the
        // timer; cbxItemChange is called by hand below for the input mode. An unreadable or
        // out-of-range index falls back to item 0.
        const QSignalBlocker block(cbxItem);
        cbxItem->setCurrentIndex(ok && index >= 0 && index < cbxItem->count() ? index : 0);
    }
    // Only the exact text "1" selects partial match.
    if (readSetting(kSection, m_def.partKey, QStringLiteral("0")) == QStringLiteral("1"))
        rbPart->setChecked(true);
    else
        rbLeft->setChecked(true);
    cbxItemChange();
}

void TfrmSearch::showEvent(QShowEvent* event)
{
    writeLog(QStringLiteral("TfrmSearchCust.FormShow"));
    // Each showing starts with an empty value box.
    edtVal->clear();
    edtVal->setFocus();
    QDialog::showEvent(event);
}

void TfrmSearch::cbxItemChange()
{
    writeLog(QStringLiteral("TfrmSearchCust.cbxItemChange"));
    const int item = cbxItem->currentIndex();
    // itemInput may be shorter than the item list; items past its end keep whatever input mode was
    // last applied.
    if (item >= 0 && item < m_def.itemInput.size())
        applyInputMode(edtVal, m_def.itemInput.at(item), gConfig.kanaType);
}

void TfrmSearch::btnSearchClick()
{
    // Stops a pending timer so that a click or Enter does not search twice.
    m_typing->stop();
    const int item = cbxItem->currentIndex();
    const QString typed = edtVal->text();
    // The index answers only non-blank text; blank text, or no loaded index, goes to the statement
    // that searchSql builds for the current item and match.
    if (SearchIndex* found = index(); found && !typed.trimmed().isEmpty()) {
        const bool partial = rbPart->isChecked();
        writeLog(QStringLiteral("Serarch index item=") + QString::number(item) +
                 QStringLiteral(" partial=") + QString::number(partial ? 1 : 0) +
                 QStringLiteral(" text=") + typed);
        fillRows(m_def.mode == SearchDefinition::kCustomers
                     ? found->customers(item, typed, partial)
                     : found->phoneBook(item, typed, partial));
        return;
    }
    // The recheck happens only with the program's database, non-blank text and an item that has a
    // field; otherwise the statement's rows are shown as they came.
    std::optional<TextSearch> recheck;
    if (m_db && !typed.trimmed().isEmpty() && item >= 0 && item < m_def.itemFields.size())
        recheck.emplace(typed, rbPart->isChecked() ? TextSearch::Match::Contains
                                                   : TextSearch::Match::StartsWith);
    fill(m_def.searchSql(item, typed, rbPart->isChecked()), recheck ? &*recheck : nullptr,
         recheck ? m_def.itemFields.at(item) : QString());
}

void TfrmSearch::fill(const QString& sql, const TextSearch* recheck, const QString& column)
{
    writeLog(QStringLiteral("Serarch SQL=") + sql);
    FbResult rows = m_run(sql);
    // The engine's matches on a Shift-JIS database may split a double-byte character.
    if (recheck && m_db)
        recheck->keepMatching(rows, m_db->connection().codec(), {column});
    QList<int> fields;
    // A negative column index gives empty texts for that column.
    for (const SearchColumn& c : m_def.columns)
        fields << rows.columnIndex(c.field);
    QList<QStringList> texts;
    texts.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList row;
        for (const int f : std::as_const(fields)) {
            const QVariant v = f >= 0 ? rows.value(r, f) : QVariant();
            // Date-times go through DateText; other values use toString, and an invalid value
            // becomes an empty text.
            if (v.typeId() == QMetaType::QDateTime)
                row << DateText::dateTime(v.toDateTime());
            else
                row << (v.isValid() ? v.toString() : QString());
        }
        texts << row;
    }
    fillRows(texts);
}

void TfrmSearch::fillRows(const QList<QStringList>& rows)
{
    // The grid is filled without sorting; a sorted column sorts the new rows once.
    const bool sorting = DBGrid1->isSortingEnabled();
    DBGrid1->setSortingEnabled(false);
    DBGrid1->setUpdatesEnabled(false);
    model->removeRows(0, model->rowCount());
    const int columns = static_cast<int>(m_def.columns.size());
    // The max keeps one row even for an empty result, so currentRow always has cells to read.
    model->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem(row.value(c)));
    }
    // An empty result keeps one empty row.
    if (rows.isEmpty()) {
        for (int c = 0; c < columns; ++c)
            model->setItem(0, c, new QStandardItem);
    }
    DBGrid1->setSortingEnabled(sorting);
    DBGrid1->setUpdatesEnabled(true);
    // The first match is chosen; the empty row of no match is not.
    if (rows.isEmpty())
        DBGrid1->selectionModel()->clear();
    else
        DBGrid1->setCurrentIndex(proxy->index(0, 0));
}

QStringList TfrmSearch::currentRow() const
{
    QStringList cells;
    const QModelIndex current = DBGrid1->currentIndex();
    // The view's index belongs to the proxy and is mapped back to the model. With no current row,
    // every cell is empty, one per model column.
    const int row = current.isValid() ? proxy->mapToSource(current).row() : -1;
    for (int c = 0; c < model->columnCount(); ++c)
        cells << (row >= 0 ? model->item(row, c)->text() : QString());
    return cells;
}

void TfrmSearch::done(int result)
{
    // Item and match are kept only on OK; placement and widths are kept on every close.
    if (result == QDialog::Accepted) {
        writeSetting(kSection, m_def.indexKey, QString::number(cbxItem->currentIndex()));
        writeSetting(kSection, m_def.partKey,
                     rbPart->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    storePlacement();
    QDialog::done(result);
}

void TfrmSearch::storePlacement()
{
    // Values of 0 or below are written as empty texts, which intSetting reads as nothing. Example:
    // a window at (0, 0) sized 600×400 writes "", "", "600" and "400", so restore then applies
    // only the size.
    const auto positive = [](int v) { return v > 0 ? QString::number(v) : QString(); };
    const QRect g = WindowPlacement::kept(this);
    writeSetting(kSection, QStringLiteral("LEFT"), positive(g.x()));
    writeSetting(kSection, QStringLiteral("TOP"), positive(g.y()));
    writeSetting(kSection, QStringLiteral("WIDTH"), positive(g.width()));
    writeSetting(kSection, QStringLiteral("HEIGHT"), positive(g.height()));
    QStringList widths;
    for (int c = 0; c < m_def.columns.size(); ++c)
        widths << QString::number(DBGrid1->isColumnHidden(c) ? 0 : DBGrid1->columnWidth(c));
    writeSetting(kSection, m_def.widthKey, widths.join(QLatin1Char(',')));
}
