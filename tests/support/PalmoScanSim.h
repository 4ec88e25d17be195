#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QSerialPort;

namespace bn::test {

// A simulated PalmoScan data terminal on one end of a pseudo-terminal pair,
// in the test's own thread (it reads inside the window's waits). It greets,
// sends requests and uploads, and answers a file the workstation sends (its
// length line, data and sum line) with its own sum. Misbehaviour is written
// raw: two lines in one write, leading NULs, lower case, a wrong sum, no sum,
// silence before the end byte.
class PalmoScanSim {
public:
    explicit PalmoScanSim(const QString& device);
    ~PalmoScanSim();
    PalmoScanSim(const PalmoScanSim&) = delete;
    PalmoScanSim& operator=(const PalmoScanSim&) = delete;

    bool aperta() const;
    void scrivi(const QByteArray& byte);
    void riga(const QByteArray& testo); // CR LF added
    void saluta(const QString& programma, const QString& versione, int kb, int velocita);
    // An upload: the data, the end byte 26 and the sum line (its own sum
    // unless one is given; an empty one sends no sum line).
    void carica(const QByteArray& dati, const QByteArray& somma = QByteArray("*"));

    // Everything the workstation wrote that was not part of a file.
    QByteArray linee() const { return m_linee; }
    // The files the workstation sent, and its sum line for each.
    QList<QByteArray> file() const { return m_file; }
    QList<QByteArray> sommeRicevute() const { return m_somme; }
    // The next sum the terminal reports for a file it receives: its own
    // ("*"), or this text.
    void rispondiSomma(const QByteArray& somma) { m_rispondi = somma; }
    // Waits, running events, until the condition holds or ms pass.
    bool attendi(const std::function<bool()>& condizione, int ms = 5000);

private:
    void leggi();
    std::unique_ptr<QSerialPort> m_porta;
    QByteArray m_buffer;
    QByteArray m_linee;
    QList<QByteArray> m_file;
    QList<QByteArray> m_somme;
    QByteArray m_rispondi = "*";
    enum class Stato { Linee, Dati, Somma } m_stato = Stato::Linee;
    qsizetype m_attesi = 0;
    bool m_caricando = false;
    QByteArray m_dati;
};

} // namespace bn::test
