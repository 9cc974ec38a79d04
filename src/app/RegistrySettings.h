#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// Values kept in the user hive under Software\kanterra\ribbota3\Initialize: the main window's
// placement and the export choices.
struct RegistrySettings
{
    int windowState = 0; // 1 normal, 2 maximised, other: 0,0 with the design size
    int left = 0;
    int top = 0;
    int height = 250;
    int width = 770;
    int actWidth = 0;
    QString expPath, expTaiPath, expCustPath, expTelsPath;
    bool exportDelCrlfTel = true;
    bool exportDelCrlfTai = true;
    bool exportDelCrlfCust = true;
};

namespace RegistryStore {

inline const QString kRootKey = QStringLiteral("Software\\kanterra\\ribbota3");
inline const QString kInitKey = QStringLiteral("Software\\kanterra\\ribbota3\\Initialize");

// Reads the values (defaults for missing ones); designWidth is the window's design width.
RegistrySettings read(int designWidth);
// Writes every value; nothing happens when the hive cannot be written.
bool write(const RegistrySettings& s);

// The top-left corner to use: (left, top) when that point lies on one of the monitors,
// else 0,0.
QPoint placeOnMonitor(QPoint topLeft, const QList<QRect>& monitors);

} // namespace RegistryStore
