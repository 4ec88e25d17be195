#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// One row of the fast-key list, as its columns hold it.
struct RigaTasto {
    QString codice;
    QString descrizione;
    QString prezzo;  // as shown, formatted with gFormatoValuta
    QString reparto; // the department's description
    QString descTasto;
    QString codReparto; // the department's number
    QString immagine;   // the picture name as stored
    QString pesata = QStringLiteral("0");
    QString pagina = QStringLiteral("1");
};

struct PaginaTasti {
    QString descrizione;
    QString immagine;
    bool caricata = false; // the table had a row for it
};

// The file of a picture name: the folder "immagini" of the data folder and
// the name, whose "\" are separators. A stored "X:\..." loses its drive.
// Nothing for an empty name, "..", an absolute path or another drive form.
std::optional<QString> fileImmagine(const QString& dataPath, const QString& nome);

// The keys in TR_ID order with their department's description; false when
// the table could not be read.
bool leggiTasti(db::Connection& conn, std::vector<RigaTasto>& tasti);
// The eight pages by PTR_ID; a row outside 0 to 7 is passed over.
bool leggiPagine(db::Connection& conn, std::array<PaginaTasti, 8>& pagine);

// The lines of the price-difference message, one per key whose price
// differs from its article's list price (keys without a code left out).
QStringList differenzePrezzo(db::Connection& conn, const std::vector<RigaTasto>& tasti);
QString testoDifferenzePrezzo(const QStringList& righe);

// Rewrites TASTIRAPIDI from the list in one transaction (TR_ID the place in
// the list from 1), so a sales screen loading meanwhile reads the old set
// or the new one. Throws on failure, with the table as it was.
void salvaTasti(db::Connection& conn, const std::vector<RigaTasto>& tasti);
// Rewrites PAGINETASTIRAPIDI with PTR_ID 0 to 7 in one transaction and
// moves the server's identity past them. Throws on failure.
void salvaPagine(db::Connection& conn, const std::array<PaginaTasti, 8>& pagine);

} // namespace bn
