#pragma once

#include <QString>

// A staff member (USER_M row). The logged-in user is one process-wide TUser, empty when no
// login is configured.
struct TUser
{
    QString USERID;
    QString USERNM;
    QString PASSWD;
    int AUTH = 0;
};
