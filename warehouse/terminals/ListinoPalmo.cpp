/*
 * Builds the binary article list for a serial data terminal and works out how many articles its
 * memory takes. The build reads the chosen articles, sorts them by code and by barcode, saves the
 * barcode index in a side SQLite database, then packs both orders and the stock into fixed-width
 * records written in one go. The size checks come before the side table or the list file is
 * touched. The field widths must add up to the record length of the same version.
 */
#include "warehouse/terminals/ListinoPalmo.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/FileWriter.h"
#include "base/RuntimeError.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Recordset.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bn {

// Keeps the low 16 bits: 300 becomes the bytes 2C 01. The article limit keeps the indexes within
// range.
QByteArray BinarioInt(int32_t numero) {
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(numero & 0xFF);
    b[1] = static_cast<char>((numero >> 8) & 0xFF);
    return b;
}

QByteArray BinarioLong(const QVariant& numero) {
    // The sign is dropped, so -3 is stored as 3.
    const double v = numero.isNull() ? 0.0 : std::fabs(numero.toDouble());
    // The default rounding mode takes halves to the even number.
    const double r = std::min(std::nearbyint(v), 2147483647.0);
    // The value is capped before this cast, since converting a double beyond the integer's range
    // is undefined. 2.5 gives 2, 3.5 gives 4, and 1234 is stored as D2 04 00 00.
    const auto u = static_cast<uint32_t>(r);
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return b;
}

// Each length is the sum of the fields PreparaListino writes. For 1.09 that is 15 for the barcode,
// 2 for the index, 15 for the code, 20 for the description and three 4-byte fields, 64 in all.
int32_t lunghezzaRecordListino(const QString& versione) {
    const QString v = versione.left(4);
    if (v == QLatin1String("1.09")) return 64;
    if (v == QLatin1String("1.10")) return 74;
    return 84;
}

CapacitaPalmo capacitaPalmo(const QString& versione, int32_t memoriaKB) {
    CapacitaPalmo c;
    // Every version but 1.09 is counted with 86 bytes an article, more than
    // its record, as the terminal's own program reckons.
    c.lunghezzaRecord = versione.left(4) == QLatin1String("1.09") ? 64 : 86;
    // With 512 KB, version 1.09 holds 505 * 1024 / 64 = 8080 articles and the others 6013. Below 7
    // KB the result is negative, and PreparaListino then answers Troppi even for an empty
    // selection.
    c.maxArticoli = static_cast<int32_t>(std::nearbyint((memoriaKB - 7) * 1024.0 / c.lunghezzaRecord));
    return c;
}

namespace {

constexpr int32_t kErroreAccessoFile = 75; // the run-time's path/file access error

struct Larghezze {
    int barcode, codice, descrizione;
};

// Changing a width here means changing lunghezzaRecordListino too.
Larghezze larghezze(const QString& versione) {
    const QString v = versione.left(4);
    if (v == QLatin1String("1.09")) return {15, 15, 20};
    if (v == QLatin1String("1.10")) return {20, 20, 20};
    return {15, 15, 40};
}

// Converts first and cuts afterwards, so the width is counted in bytes and the padding length
// can't be negative.
QByteArray campo(const QString& testo, int larghezza) {
    QByteArray b = toCp1252(testo).left(larghezza);
    b.append(QByteArray(larghezza - b.size(), ' '));
    return b;
}

struct Voce {
    QString codice, barcode, desBreve;
    QVariant prezzo;
    int32_t indice = 0; // place in code order, from 1
};

// Texts that differ only in case are ordered by a second, case-sensitive comparison, so the order
// doesn't depend on how the rows arrived.
bool primaSenzaMaiuscole(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

RisultatoListino PreparaListino(db::Connection& conn, const RichiestaListino& richiesta) {
    RisultatoListino r;
    // Opened before the articles are read, so a side database that can't be used ends the work at
    // once.
    db::Connection appoggio;
    try {
        appoggio.open(QStringLiteral("Provider=QSQLITE;Data Source=") + richiesta.percorsoAppoggio +
                      QStringLiteral(";Create=yes"));
    } catch (const db::DbError&) {
        r.esito = EsitoListino::SenzaAppoggio;
        return r;
    }

    // The selection, each article once.
    const QString colonne = QStringLiteral("SELECT AR_CODICE, AR_BARCODE, AR_DESBREVE, ") +
                            (richiesta.costo ? QStringLiteral("AR_COSTO") : QStringLiteral("AR_PREZZO")) +
                            QStringLiteral(" FROM ARTICOLI WHERE AR_CODICE IS NOT NULL");
    db::Recordset rs;
    if (richiesta.scelta == SceltaListino::Movimentati) {
        // The limit is midnight, so the hour at which the list is built doesn't change the
        // selection.
        const QDateTime limite(Clock::now().date().addDays(-747), QTime(0, 0));
        // Read from the store's stock rows into the articles: a test of every
        // article against the stock walked the whole catalogue.
        rs.open(colonne + QStringLiteral(" AND AR_CODICE IN (SELECT MG_CODART FROM MAGAZZINO WHERE MG_CODPV=? AND "
                                         "MG_NUMMAG=0 AND (MG_UMOD>? OR MG_Q_ESI>0))"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, limite});
    } else {
        rs.open(colonne, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
    }
    std::vector<Voce> voci;
    for (; !rs.eof(); rs.moveNext()) {
        Voce v{rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString(), rs.value(3), 0};
        // An article without a barcode is indexed under its code, so it still gets an index entry.
        if (v.barcode.isEmpty()) v.barcode = v.codice;
        voci.push_back(std::move(v));
    }
    rs.close();
    r.articoli = static_cast<int32_t>(voci.size());
    if (r.articoli > richiesta.maxArticoli || r.articoli > kMaxArticoliListino) {
        r.esito = EsitoListino::Troppi;
        return r;
    }

    // Code order gives each article its place; the barcode index points at it.
    std::sort(voci.begin(), voci.end(),
              [](const Voce& a, const Voce& b) { return primaSenzaMaiuscole(a.codice, b.codice); });
    // Places count from 1 and are fixed after the sort by code; the barcode index stores them.
    for (size_t i = 0; i < voci.size(); ++i)
        voci[i].indice = static_cast<int32_t>(i + 1);
    // These point into voci, which must not grow or be reordered from here on.
    std::vector<const Voce*> perBarcode;
    perBarcode.reserve(voci.size());
    for (const Voce& v : voci)
        perBarcode.push_back(&v);
    // A stable sort keeps articles with equal barcodes in code order.
    std::stable_sort(perBarcode.begin(), perBarcode.end(),
                     [](const Voce* a, const Voce* b) { return primaSenzaMaiuscole(a->barcode, b->barcode); });

    // The side database keeps the last list built.
    {
        db::Transaction t(appoggio);
        appoggio.execute(QStringLiteral("DROP TABLE IF EXISTS OutList"));
        appoggio.execute(QStringLiteral("CREATE TABLE OutList (Codice TEXT, Barcode TEXT, Indice INTEGER)"));
        // 300 rows of three values bind 900 parameters in a statement, under SQLite's traditional
        // default limit of 999.
        constexpr size_t kBlocco = 300;
        for (size_t da = 0; da < voci.size(); da += kBlocco) {
            const size_t a = std::min(voci.size(), da + kBlocco);
            QStringList segni;
            QVariantList valori;
            for (size_t i = da; i < a; ++i) {
                segni << QStringLiteral("(?,?,?)");
                valori << voci[i].codice << voci[i].barcode << voci[i].indice;
            }
            appoggio.execute(QStringLiteral("INSERT INTO OutList (Codice, Barcode, Indice) VALUES ") +
                                 segni.join(QLatin1Char(',')),
                             valori);
        }
        t.commit();
    }

    // The stock of this store's warehouse 0: the first row of each article.
    QHash<QString, QVariant> giacenze;
    db::Recordset mg;
    mg.open(QStringLiteral("SELECT MG_CODART, MG_Q_ESI FROM MAGAZZINO WHERE MG_CODPV=? AND MG_NUMMAG=0 "
                           "ORDER BY MG_CODART, MG_SPECIF1, MG_SPECIF2"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV});
    for (; !mg.eof(); mg.moveNext()) {
        // Upper-cased here and in the lookup below, so stock and article codes match whatever
        // their case.
        const QString chiave = mg.value(0).toString().toUpper();
        // The query sorts by variant, so the row kept is the one with the lowest variants; the
        // quantities of the others are not added.
        if (!giacenze.contains(chiave)) giacenze.insert(chiave, mg.value(1));
    }
    mg.close();

    const Larghezze l = larghezze(richiesta.versione);
    const int lunghezza = lunghezzaRecordListino(richiesta.versione);
    QByteArray dati;
    dati.reserve(static_cast<qsizetype>(voci.size()) * lunghezza);
    const size_t n = voci.size();
    for (size_t i = 0; i < n; ++i) {
        // A record joins two unrelated articles: the i-th by barcode and the i-th by code. If A
        // has barcode 9 and B has barcode 5, the first record holds barcode 5 with index 2, then
        // the data of A.
        const Voce& b = *perBarcode[i];
        const Voce& v = voci[i];
        dati += campo(b.barcode.toUpper(), l.barcode);
        dati += BinarioInt(b.indice);
        dati += campo(v.codice.toUpper(), l.codice);
        dati += campo(v.desBreve, l.descrizione);
        // An article without a stock row gives a null value, stored as 0.
        dati += BinarioLong(giacenze.value(v.codice.toUpper()));
        dati += QByteArray(4, '\0');
        // The price is stored in hundredths: 12.50 becomes 1250.
        dati += BinarioLong(v.prezzo.isNull() ? 0.0 : v.prezzo.toDouble() * 100);
        // Packing reports the second half of the progress, from about 50 up to 100, every 256
        // records and at the last one. The test on i + 1 guarantees the final 100.
        if (richiesta.avanzamento && (i % 256 == 0 || i + 1 == n))
            richiesta.avanzamento(static_cast<int>((n + i + 1) * 100 / (2 * n)));
    }

    // Written whole or not at all: a failure keeps the list sent before.
    QString errore;
    if (!writeWholeFile(richiesta.percorsoListino, dati, FileAccess::Default, &errore))
        throw RuntimeError(kErroreAccessoFile, errore);
    return r;
}

} // namespace bn
