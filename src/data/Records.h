#pragma once

#include <QDateTime>
#include <QString>
#include <array>

// Records passed to and from the record operations of TdmCmn. A null QDateTime means
// "no date" (stored as null). The logged-in staff member is a TUser (app/User.h).

// Phone book entry (TELS).
struct TTels
{
    QString TEL_NO;
    QString CUST_TEL_NON;
    QString CALLER;
    QString READ_NAME;
};

// Customer (CUSTOMER) with its twenty option values (OPTION_01 ... OPTION_20 in OPTION[0..19]).
struct TCust
{
    QString CUST_TEL;
    QString CUST_TEL_NON;
    QString CUST_NAME;
    QString CUST_KANA;
    QString FAX_NO;
    QString FAX_NO_NON;
    QString ZIP_CD;
    QString ADDRESS;
    QString MAP_URL;
    QString EMAIL;
    QString HP_URL;
    QDateTime BIRTH_DT;
    qint16 SEX = 0; // 0 not stated, 1 male, 2 female
    QString OTHERS;
    qint32 CUST_NO = 0;
    QString USERID;
    std::array<QString, 20> OPTION;
};

// Call history row (LOG).
struct TLog
{
    int LOG_NO = 0;
    QDateTime DT_FROM;
    QString TEL_NO;
    QString TEL_TYPE; // "着信" incoming, "発信" outgoing
    QDateTime DT_TO;
    QString TEL_TERM;
    QString TEL_MEMO;
    double TEL_TIME = 0;
    int PORT_NO = 0;
    // Used by the call handling only; never stored.
    QString CALLER;
};

// Reception record (ACCEPT_T). LOG_NO and CUST_NO hold a number as text, or are empty.
struct TAccept
{
    int ACT_NO = 0;
    QDateTime ACT_DT;
    QString USERID;
    QString TYPE_ID;
    QString RESULT_ID;
    QString TITLE;
    QString CONTENT;
    QString LOG_NO;
    QString CUST_NO;
};

// Row of the call-total work table (PRINT1).
struct TPrint
{
    QString TEL_NO;
    QString CALLER;
    int TOTAL = 0;
};

// External program link definition (INTERFACE row) as GetInterfaceInfo reads it.
struct TInterface
{
    QString IF_NAME;
    QString IF_TYPE;
    QString EXEC_PATH;
    QString TEXT_PATH;
    QString COMMAND;
    QString CAPTION;
    int START_REQ = 0;
    int END_REQ = 0;
    QString EVERY_CLOSE;
    QString TEXT_PORT;
    QString TEXT_DT;
};
