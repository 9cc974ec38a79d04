/*
 * Reads an external customer source either through Qt's QODBC driver, under a uniquely named
 * QSqlDatabase connection, or through FbConnection. isOdbc() decides which one from the connection
 * text. open() does nothing when a connection is already open, and select() opens on demand and
 * then dispatches on whether m_fb is set. selectOdbc() copies an ODBC result into the same
 * FbResult shape that the Firebird path returns. close() tears down whichever connection exists
 * and is also run by setConnectionString() and the destructor.
 */
#include "data/CustDbLink.h"

#include "app/Errors.h"
#include "data/FbConnection.h"
#include "data/TdmCmn.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Joins the driver and database texts with CRLF, and falls back to a fixed message when both are
// empty.
QString odbcMessage(const QSqlError& e)
{
    QString text = e.driverText();
    const QString db = e.databaseText();
    if (!db.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + db;
    return text.isEmpty() ? QStringLiteral("ODBC error") : text;
}

// QSqlDatabase connection names must be unique in the process. The atomic counter gives
// "CustDbLink-0", "CustDbLink-1" and so on, and never hands out the same name twice, even across
// threads.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("CustDbLink-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

CustDbLink::CustDbLink() = default;

CustDbLink::~CustDbLink()
{
    close();
}

void CustDbLink::setConnectionString(const QString& text)
{
    close();
    m_text = text;
}

// "Driver={x};Server=y" gives true. A path such as "/data/x.fdb" or "host:/data/x.fdb" has no '='
// and gives false. A part that has no '=', or that starts with one, is skipped.
bool CustDbLink::isOdbc(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = part.left(eq).trimmed().toUpper();
        if (key == QLatin1String("DRIVER") || key == QLatin1String("DSN") ||
            key == QLatin1String("FILEDSN"))
            return true;
    }
    return false;
}

bool CustDbLink::isOpen() const
{
    // For ODBC, m_odbcName is set only after a successful open, so a non-empty name means the
    // connection is open.
    return m_fb ? m_fb->isOpen() : !m_odbcName.isEmpty();
}

void CustDbLink::open()
{
    if (isOpen())
        return;
    if (m_text.trimmed().isEmpty())
        throw RibbotaError(QStringLiteral("接続文字列が設定されていません。"));
    if (isOdbc(m_text)) {
        const QString name = nextConnectionName();
        QString error;
        {
            // The handle lives in its own block so that it is gone before removeDatabase(), which
            // expects no copy of the connection to remain.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
            if (!db.isValid()) {
                error = QStringLiteral("ODBC ドライバ (QODBC) が見つかりません。パッケージ "
                                       "libqt6sql6-odbc をインストールしてください。");
            } else {
                db.setDatabaseName(m_text);
                // Lookups run while a call is handled: a source that does not answer must not
                // hold the call for long. The link only reads.
                db.setConnectOptions(QStringLiteral(
                    "SQL_ATTR_LOGIN_TIMEOUT=5;SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
                if (db.open())
                    m_odbcName = name;
                else
                    error = odbcMessage(db.lastError());
            }
        }
        if (!error.isEmpty()) {
            // Removing the registration after a failed open keeps failed attempts from leaving
            // connections behind.
            QSqlDatabase::removeDatabase(name);
            throw RibbotaError(error);
        }
        return;
    }
    // m_fb is assigned only after open() succeeds, so a failed open leaves m_fb null and isOpen()
    // false.
    auto fb = std::make_unique<FbConnection>();
    fb->open(m_text.trimmed(), TdmCmn::kUser, TdmCmn::password(m_text.trimmed()));
    m_fb = std::move(fb);
}

void CustDbLink::close() noexcept
{
    try {
        if (m_fb) {
            // m_fb is emptied before close() is called, so the link counts as closed even when
            // close() throws.
            std::unique_ptr<FbConnection> fb = std::move(m_fb);
            if (fb->isOpen())
                fb->close();
        }
    } catch (...) {
        // Closed all the same.
    }
    if (!m_odbcName.isEmpty()) {
        const QString name = m_odbcName;
        m_odbcName.clear();
        {
            // The false argument fetches the connection without opening it. The handle is scoped
            // so it ends before removeDatabase().
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

FbResult CustDbLink::select(const QString& sql, const QVariantList& params)
{
    open();
    if (m_fb)
        return m_fb->select(sql, params);
    return selectOdbc(sql, params);
}

FbResult CustDbLink::selectOdbc(const QString& sql, const QVariantList& params)
{
    QSqlDatabase db = QSqlDatabase::database(m_odbcName, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw RibbotaError(odbcMessage(q.lastError()));
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw RibbotaError(odbcMessage(q.lastError()));
    const QSqlRecord rec = q.record();
    QStringList columns;
    for (int c = 0; c < rec.count(); ++c) {
        // Some drivers report the length of a name that is not ASCII in bytes: the name is
        // followed by zero characters and filler, which are not part of it.
        QString name = rec.fieldName(c);
        // The name is cut at its first zero character.
        if (const qsizetype nul = name.indexOf(QChar(0)); nul >= 0)
            name.truncate(nul);
        columns << name;
    }
    FbResult result(columns);
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int c = 0; c < rec.count(); ++c) {
            const QVariant v = q.value(c);
            row << (v.isNull() ? QVariant() : v);
        }
        result.appendRow(std::move(row));
    }
    // A failure while rows are being fetched throws, instead of returning the rows read up to that
    // point.
    if (q.lastError().isValid())
        throw RibbotaError(odbcMessage(q.lastError()));
    return result;
}

QString CustDbLink::quoteName(const QString& name, const QString& quote)
{
    if (quote.isEmpty())
        return name;
    const QChar q = quote.at(0);
    // With quote "\"", the name a"b becomes "a""b".
    return q + QString(name).replace(q, QString(2, q)) + q;
}

QString CustDbLink::lookupSql(const QString& table, const QString& telColumn,
                              const QString& nameColumn, const QString& kanaColumn,
                              const QString& quote)
{
    // The number column is quoted once and used twice. For table CUST and columns TEL, NAME and
    // KANA with quote "\"", the result is: select "TEL", "NAME", "KANA" from "CUST" where "TEL" =
    // ?
    const QString tel = quoteName(telColumn, quote);
    return QStringLiteral("select ") + tel + QStringLiteral(", ") + quoteName(nameColumn, quote) +
           QStringLiteral(", ") + quoteName(kanaColumn, quote) + QStringLiteral(" from ") +
           quoteName(table, quote) + QStringLiteral(" where ") + tel + QStringLiteral(" = ?");
}
