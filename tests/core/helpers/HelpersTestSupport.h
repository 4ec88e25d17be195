#pragma once

#include <QString>
#include <ostream>

// Failure messages show texts as texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
