#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

namespace bn {
namespace db {
class Connection;
class Recordset;
} // namespace db

namespace articoli {

// How the picker matches its search text.
enum class ModoRicerca { InizioDescrizione = 0, ContenutoDescrizione = 1, CodiceBarcode = 2 };
// Which list the picker's categories come from.
enum class TipoCategoria { Reparto = 0, Categoria1 = 1, Categoria2 = 2 };

// A statement with its values for the "?" marks.
struct Interrogazione {
    QString sql;
    QVariantList valori;
};

// How a description is matched against a pattern on the connection's engine
// (both letter cases alike): on the server folded on both sides, which its
// index of the descriptions' three-character pieces serves, so that a
// fragment found in few of a million descriptions is not looked for in each.
QString confrontoDescrizione(const db::Connection& conn);

// The category list: every department or category with an empty text;
// otherwise only those holding articles that the text finds (`confronto`
// matches the description with the pattern).
Interrogazione interrogazioneCategorie(TipoCategoria tipo, const QString& testo, ModoRicerca modo,
                                       const QString& confronto = QStringLiteral("AR_DESCRIZIONE LIKE ?"));

// The article search: chiave is the chosen category's key ("*" for all),
// nascondi leaves hidden articles out. In code/barcode mode the three ways
// of matching are bracketed, so the category and the hidden-article filters
// apply to each.
// candidati, when given, is a statement reading a superset of the codes that
// hold the text (see candidatiCodice): the code/barcode search then reads
// only those codes and the barcodes' articles instead of every code.
Interrogazione interrogazioneArticoli(TipoCategoria tipo, const QString& chiave, const QString& testo,
                                      ModoRicerca modo, bool nascondi, const Interrogazione& candidati = {},
                                      const QString& confronto = QStringLiteral("AR_DESCRIZIONE LIKE ?"));

// The codes holding the text, from the index of the codes' three-character
// pieces; empty when that index cannot serve it: no three characters in a
// row without a wildcard, no index, or so many codes (kMassimoCandidati or
// more) that reading the articles by description finds a screenful sooner.
// Throws DbError.
Interrogazione candidatiCodice(db::Connection& conn, const QString& testo);
constexpr int kMassimoCandidati = 2000;

// The article search as the picker runs it, with the code candidates in
// code/barcode mode. Throws DbError.
Interrogazione ricercaArticoli(db::Connection& conn, TipoCategoria tipo, const QString& chiave,
                               const QString& testo, ModoRicerca modo, bool nascondi);

// One category entry: what the list shows and its key.
struct VoceCategoria {
    QString descrizione;
    QString chiave;
};
// The category list's entries, "----- tutto -----" with key "*" first.
// Throws DbError.
QList<VoceCategoria> leggiCategorie(db::Connection& conn, TipoCategoria tipo, const QString& testo,
                                    ModoRicerca modo);

// The result list: code, description and price, read from the database a
// screenful at a time (a LIMIT/OFFSET page of the search, ordered by
// description and code) as the view asks for more rows, so that a search
// over the whole catalogue shows its first rows at once and holds no
// statement open between pages.
class ModelloRisultati : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModelloRisultati(QObject* parent = nullptr);
    ~ModelloRisultati() override;

    // Starts a new search (the old rows go). Throws DbError when the
    // statement cannot be run.
    void cerca(db::Connection& conn, const Interrogazione& q);
    void svuota();

    QString codice(int riga) const;
    void setIntestazioni(const QStringList& intestazioni);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int kBlocco = 100;

private:
    struct Riga {
        QString codice;
        QString descrizione;
        QString prezzo;
    };
    std::vector<Riga> m_righe;
    db::Connection* m_conn = nullptr;
    Interrogazione m_q;
    bool m_altre = false;
    QStringList m_intestazioni;
};

} // namespace articoli
} // namespace bn
