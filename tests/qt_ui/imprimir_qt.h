#pragma once
// Lets GoogleTest show Qt texts readably in failure messages.
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& texto, std::ostream* os) { *os << '"' << texto.toStdString() << '"'; }

inline void PrintTo(const QStringList& lista, std::ostream* os)
{
    *os << '[' << lista.join("|").toStdString() << ']';
}
