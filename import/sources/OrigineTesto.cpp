/*
 * Serves a text file as a source with a single table. Each opening reads the file again from its
 * start: the constructor settles the column names, reading ahead if it must, and prossima() then
 * cuts one line at a time as the format says. The cutting itself is done by the helpers shared
 * through RigheTesto.h.
 */
#include "import/sources/LettoriOrigine.h"
#include "import/sources/RigheTesto.h"

#include <QFileInfo>

namespace bn::importa {

namespace {

class TabellaTesto final : public TabellaOrigine {
public:
    // Leaves the file just before the first data line, except where that line had to be read to
    // count the columns: it is then kept in primaRiga_. "a;b;c" gives Col.#1, Col.#2 and Col.#3
    // and is also the first row. An empty first line gives no names even when the format expects
    // them.
    TabellaTesto(const QString& percorso, const FormatoTesto& formato) : righe_(percorso), formato_(formato) {
        if (!righe_.aperto())
            return;
        if (formato_.fisso) {
            if (formato_.intestazioni) {
                QString scarta;
                righe_.leggi(scarta);
            }
            for (const CampoFisso& c : formato_.campi)
                colonne_ << c.Nome;
            return;
        }
        QString riga;
        if (formato_.intestazioni && righe_.leggi(riga) && !riga.isEmpty()) {
            colonne_ = dividiSeparato(riga, formato_.separatore);
            return;
        }
        // No names: the first line with something in it sets how many
        // columns there are, and is then the first row.
        while (righe_.leggi(riga)) {
            if (riga.isEmpty())
                continue;
            primaRiga_ = dividiSeparato(riga, formato_.separatore);
            numeroPrima_ = righe_.numeroRiga();
            for (qsizetype i = 1; i <= primaRiga_.size(); ++i)
                colonne_ << QStringLiteral("Col.#") + QString::number(i);
            haPrima_ = true;
            break;
        }
    }

    const QStringList& colonne() const override { return colonne_; }

    bool prossima(QVariantList& out) override {
        QStringList campi;
        // The constructor has already read past this line, so it is handed out before any other.
        if (haPrima_) {
            campi = std::move(primaRiga_);
            haPrima_ = false;
            numero_ = numeroPrima_;
        } else {
            QString riga;
            do {
                if (!righe_.leggi(riga))
                    return false;
            } while (riga.isEmpty());
            campi = formato_.fisso ? dividiFisso(riga, formato_.campi) : dividiSeparato(riga, formato_.separatore);
            numero_ = righe_.numeroRiga();
        }
        out.clear();
        out.reserve(campi.size());
        // Even an empty field is a text here, not a Null.
        for (QString& c : campi)
            out << QVariant(std::move(c));
        return true;
    }

    QString errore() const override { return righe_.errore(); }
    qint64 numeroRiga() const override { return numero_; }

private:
    RigheTesto righe_;
    FormatoTesto formato_;
    QStringList colonne_;
    QStringList primaRiga_;
    bool haPrima_ = false;
    qint64 numeroPrima_ = 0;
    qint64 numero_ = 0;
};

class OrigineTesto final : public Origine {
public:
    OrigineTesto(const QString& percorso, const FormatoTesto& formato) : percorso_(percorso), formato_(formato) {}
    QStringList tabelle() override { return {QFileInfo(percorso_).fileName()}; }
    std::unique_ptr<TabellaOrigine> apri(const QString&) override {
        auto t = std::make_unique<TabellaTesto>(percorso_, formato_);
        // The constructor already reads from the file, so a failure on its first lines is reported
        // here and not as a table without rows.
        if (!t->errore().isEmpty()) {
            errore_ = t->errore();
            return nullptr;
        }
        return t;
    }
    QString errore() const override { return errore_; }

private:
    QString percorso_;
    FormatoTesto formato_;
    QString errore_;
};

} // namespace

std::unique_ptr<Origine> apriTesto(const QString& percorso, const FormatoTesto& formato, QString& errore) {
    // Opened only to report an unreadable file at once; the tables open the file for themselves.
    RigheTesto prova(percorso);
    if (!prova.aperto()) {
        errore = prova.errore();
        return nullptr;
    }
    return std::make_unique<OrigineTesto>(percorso, formato);
}

} // namespace bn::importa
