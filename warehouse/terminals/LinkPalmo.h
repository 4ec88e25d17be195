#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace bn {

class FileWriter;

// What the serial data terminal's link needs of its port: lines and data
// are written as bytes, the speed changes between them, and every wait lets
// the window's events run (so the terminal's answers arrive inside it).
class PortaLinkPalmo {
public:
    virtual ~PortaLinkPalmo() = default;
    virtual void scrivi(const QByteArray& byte) = 0;
    virtual void impostaVelocita(int32_t baud) = 0;
    // Waits until everything written has left for the line.
    virtual void svuota() = 0;
    // Bytes written and not yet sent.
    virtual int32_t inUscita() const = 0;
    // A pause on the program's clock.
    virtual void pausa(int ms) = 0;
};

// What the link tells its window.
struct OspiteLinkPalmo {
    std::function<void(const QString&)> stato;
    std::function<void(const QString& programma, const QString& versione)> saluto;
    std::function<void(int percento)> avanzamento; // -1: the bar goes
    std::function<void()> programma;               // "PROGRAMMA?"
    std::function<void()> articoli;                // "ARTICOLI?", after "ATTESA"
    // A counted list arrived: true when its sums agree (lista.txt replaced),
    // false when it was not taken.
    std::function<void(bool)> ricevuto;
};

// The PalmoScan line protocol over bytes, apart from the port. The terminal
// leads: it greets and agrees a speed, then asks for its program or the
// article list, or uploads its counted list. Lines end with CR LF and go at
// 19200 baud; only file data travels at the agreed speed. A file is framed
// by its length line, the data and the byte sum of each side.
class LinkPalmo {
public:
    LinkPalmo(PortaLinkPalmo& porta, OspiteLinkPalmo ospite, QString percorsoLista);
    ~LinkPalmo();
    LinkPalmo(const LinkPalmo&) = delete;
    LinkPalmo& operator=(const LinkPalmo&) = delete;

    // The receive event: bytes that arrived. One line is handled per event;
    // further complete lines wait for the next one.
    void ricevi(const QByteArray& byte);
    // Sends a file (the article list), or the terminal's program, whose
    // first 20 bytes are a header that is not sent. False when the sums do
    // not agree or the terminal gave none within 5 s.
    bool inviaFile(const QByteArray& contenuto);
    bool inviaProgramma(const QByteArray& contenuto);
    // Called now and then by the window: an upload that stays silent before
    // its end byte for kSilenzioRicezioneMs is given up.
    void controllaSilenzio();
    // Ready for the next request after the window refused an article list.
    void annullaInvio();

    static constexpr int32_t kVelocitaLinee = 19200;
    static constexpr int32_t kVelocitaMassima = 57600;
    static constexpr int kSilenzioRicezioneMs = 20000;

    int32_t Velocita() const { return m_velocita; }
    int32_t MemoriaKB() const { return m_memoriaKB; }
    QString Programma() const { return m_programma; }
    QString Versione() const { return m_versione; }
    bool Occupato() const { return m_occupato; }
    bool InRicezione() const { return m_inRicezione; }
    bool InInvio() const { return m_inInvio; }

private:
    void riga(const QString& testo);
    void gestisci(const QByteArray& linea);
    void riceviFile();
    void fineRicezione(const QByteArray& linea);
    void abbandonaRicezione();
    bool invia(const QByteArray& dati, bool programma);
    void stato(const QString& testo);

    PortaLinkPalmo& m_porta;
    OspiteLinkPalmo m_ospite;
    QString m_percorsoLista;
    std::unique_ptr<FileWriter> m_file;

    QByteArray m_buffer;
    bool m_occupato = false;
    int32_t m_velocita = 0;
    int32_t m_memoriaKB = 0;
    QString m_programma;
    QString m_versione;
    bool m_inInvio = false;
    bool m_inRicezione = false;
    bool m_datiInArrivo = false;
    int64_t m_somma = 0;
    int32_t m_sommaTerminale = 0;
    int64_t m_ultimoByte = 0; // ms since the epoch, on the program's clock
};

} // namespace bn
