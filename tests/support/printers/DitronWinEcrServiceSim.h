#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace bn::test {

// Ditron's WinECR register service, simulated on a thread that watches the
// shared folder: it takes the command file, records the script as executed,
// deletes the file, writes the error file and the answer files the script's
// INFO, LEGGI and DGFE lines name, numbers the fiscal receipts it closes, and
// misbehaves on cue.
class DitronWinEcrServiceSim {
public:
    enum class Guasto {
        Nessuno,
        Assente,       // never takes the command file
        Lento,         // takes it after `ritardoMs` real milliseconds
        FileErrore,    // takes it and writes `testo` into the error file
        SenzaRisposta, // takes it and writes no answer file
    };
    struct Cue {
        Guasto guasto = Guasto::Nessuno;
        int volte = 1; // -1: always
        QString testo;
        int ritardoMs = 0;
        QString contiene; // only scripts holding this line; empty: any
    };

    // `locale`: the folder as this computer sees it; `servizio`: the same
    // folder as the paths inside the scripts name it: a Windows folder
    // ("C:\...") takes "\" and "/" alike, a folder of "/" paths only "/".
    DitronWinEcrServiceSim(const QString& fileComandi, const QString& locale, const QString& servizio);
    ~DitronWinEcrServiceSim();

    void guasta(const Cue& cue);
    void azzera(); // the record and the cues

    // The answers it gives.
    void impostaMatricola(const QString& m);
    void impostaStatoRT(int stato);
    void impostaTabelle(const QStringList& iva, const QStringList& reparti, const QStringList& giornale);
    void impostaUltimo(int chiusura, int documento); // the last document's reference

    QList<QByteArray> script() const; // every command file taken, byte for byte
    QStringList ricevute() const;     // references of the fiscal receipts closed, "CCCCDDDD"

    class Stato;

private:
    std::shared_ptr<Stato> m_stato;
};

} // namespace bn::test
