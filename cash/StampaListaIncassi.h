#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

namespace bn {

namespace db {
class Connection;
}
namespace vistora {
class VantuPreview;
}

// The takings list as the takings panel shows it: 42-column text on the
// serial receipt printer of the non-fiscal copies when one is configured,
// otherwise the report incassi.mod of the data folder through the preview.
class StampaListaIncassi {
public:
    using Righe = QList<QStringList>;
    // The lists' texts, each row its columns in display order.
    struct Liste {
        Righe incassi, totali, tipiDoc, aliquote, reparti, clienti;
    };
    enum class Esito { Niente, Seriale, Report, ErroreSeriale, ModuloMancante, ErroreReport };

    StampaListaIncassi(db::Connection* conn, vistora::VantuPreview* preview) : m_conn(conn), m_preview(preview) {}

    // The period [dal, al) the lists hold, which the title names.
    Esito stampa(const Liste& liste, const QDateTime& dal, const QDateTime& al);

    // The printer's codes: ESC "!" n (print mode) and GS "V" A/B (cut).
    static QByteArray ImpostaStileCarattere(bool b1, bool b2, bool b3, bool b4, bool b5);
    static QByteArray TagliaCarta(bool completo);
    // The whole text print, codes included.
    static QByteArray testoSeriale(const Liste& liste, const QDateTime& dal, const QDateTime& al);
    // One 42-column line: text in 22, two amounts right-aligned in 10.
    static QByteArray rigaTesto(const QString& testo, const QString& a, const QString& b);

    // The body of the report, one line per call, in phases 0 to 17.
    class Fasi {
    public:
        struct Linea {
            QString tipo, mezzo, descrizione, importo, incassa;
        };
        explicit Fasi(const Liste& liste) : m_liste(liste) {}
        // The next body line; `fine` becomes true with the last one.
        Linea prossima(bool& fine);
        Currency totImporto() const { return m_totImporto; }
        Currency totInCassa() const { return m_totInCassa; }
        int fase() const { return m_fase; }

    private:
        const Liste& m_liste;
        int m_fase = 0;
        int m_riga = 1;
        Currency m_totImporto;
        Currency m_totInCassa;
    };

    // How long a write may take to leave the port.
    static int& attesaScritturaMs();

private:
    Esito stampaSeriale(const Liste& liste, const QDateTime& dal, const QDateTime& al);
    Esito stampaReport(const Liste& liste, const QDateTime& dal, const QDateTime& al);

    db::Connection* m_conn;
    vistora::VantuPreview* m_preview;
};

} // namespace bn
