#pragma once

#include "base/Currency.h"

#include <array>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

namespace bn {

namespace db {
class Connection;
}

// The takings of this store over a period [dal, al): the opening cash
// balance, every cash movement with totals by payment type and by kind of
// document, the final balance, and the summaries by VAT rate, department and
// with or without a customer. Each list is its rows, each row the texts of
// its columns in display order (amounts formatted with gFormatoValuta).
// Rebuilt from the database on every call; nothing is written.
class AggiornaChiusure {
public:
    enum Monopoli { Tutti = 0, EscludiMonopoli = 1, SoloMonopoli = 2 };

    using Righe = QList<QStringList>;
    Righe LVSaldiIniziali; // 5 columns
    Righe LVIncassi;       // 6 columns
    Righe LVSaldiFinali;   // 6 columns
    Righe LVTotali;        // 6 columns, the 6th the payment type
    Righe LVTipiDoc;       // 6 columns, the 1st the document code
    Righe LVAli;           // 6 columns, the 1st the VAT key
    Righe LVRep;           // 2 columns
    Righe LVCli;           // 2 columns
    Currency SaldoCassa;
    Currency IncassoPeriodo;
    Currency TotaleDocumenti;

    // Runs the whole computation; false when an error stopped it (shown
    // with "calcolo incassi del giorno"), the lists keeping what was done.
    bool esegui(db::Connection& conn, const QDateTime& dal, const QDateTime& al, int opMonopoli);

private:
    struct Movimento {
        QString tipo;    // CA_TIPO
        int64_t totale;  // CA_TOTALE
        Currency importo;
        bool pagato;
        QString docum;
        QString cliente;
        int64_t idVendita;
        QVariant totaleDocumento;
    };
    void saldoIniziale(db::Connection& conn, const QDateTime& dal);
    void movimentiTutti(db::Connection& conn, const QDateTime& dal, const QDateTime& al);
    void movimentiMonopoli(db::Connection& conn, const QDateTime& dal, const QDateTime& al, bool soloMonopoli);
    // Steps shared by the branches: payment type, the two totals, the
    // description, the takings and the customer split of one movement line.
    void contaMovimento(QStringList& riga, int64_t tipoPagamento, const QString& docum, const QString& cliente,
                        bool pagato, Currency importo);
    // With documents of more than one register among the movements, each
    // description names its register: their receipt numbers repeat.
    void nominaRegistratori();
    void riepilogoAliquote(db::Connection& conn, const QDateTime& dal, const QDateTime& al);
    void riepilogoReparti(db::Connection& conn, const QDateTime& dal, const QDateTime& al, int opMonopoli);
    void caricaTotali(db::Connection& conn);

    struct TipoPagamento {
        QString descrizione;
        bool inCassa = false;
    };
    QHash<int64_t, TipoPagamento> m_tipi;
    // The exact sums behind the amount cells of LVTotali, LVTipiDoc, LVAli
    // (columns 4 and 5, by row) and LVCli.
    QList<std::array<Currency, 2>> m_sommeTotali;
    QList<std::array<Currency, 2>> m_sommeTipiDoc;
    QList<std::array<Currency, 2>> m_sommeAli;
    std::array<Currency, 2> m_sommeCli{};
    QList<int64_t> m_registri; // the register of each LVIncassi row's document, 0 when none
    QString m_filtroScaricoNF;
    int64_t m_ultimoIdVendita = 0;
    int64_t m_totaleBuoni = 3;
};

} // namespace bn
