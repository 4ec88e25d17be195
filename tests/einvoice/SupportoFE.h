#pragma once

#include "einvoice/DocumentoXml.h"

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace bn::fe::test {

// The lines of a built text, without their CR LF; false-proof: a text that
// does not end with CR LF gets a last line "<no CR LF>".
inline QStringList righe(const QString& testo) {
    QStringList r = testo.split(QStringLiteral("\r\n"));
    if (r.last().isEmpty())
        r.removeLast();
    else
        r << QStringLiteral("<no CR LF>");
    return r;
}

} // namespace bn::fe::test
